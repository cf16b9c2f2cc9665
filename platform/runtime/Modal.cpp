/*
 * Runs a window modally in a local event loop that an event filter on the window ends. The result
 * travels as a dynamic property on the window itself: SetModalResult stores it and closes the
 * window, and ShowModal reads it once the loop has ended.
 */
#include "platform/runtime/Modal.h"

#include "platform/runtime/Application.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

const char* const kModalResult = "ModalResult";

// Ends the loop when the window's close is accepted; a hide alone does not end it.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QEventLoop& loop) : FLoop(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            watched->removeEventFilter(this);
            watched->event(event);
            watched->installEventFilter(this);
            // A window that refuses the close stays modal, and the loop goes on.
            if (event->isAccepted())
                FLoop.quit();
            // The window has already handled the event above; passing it on would deliver it a
            // second time.
            return true;
        }
        if (event->type() == QEvent::DeferredDelete)
            FLoop.quit();
        return false;
    }

private:
    QEventLoop& FLoop;
};

} // namespace

int ShowModal(QWidget* window) {
    QPointer<QWidget> guard(window);
    // Clears the result of an earlier run, which would otherwise be returned when this one closes
    // without setting any.
    window->setProperty(kModalResult, QVariant());
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    CloseWatcher watcher(loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    {
        const TModalMessageLevel level;
        loop.exec(QEventLoop::DialogExec);
    }
    // The window may have been deleted while the loop ran, so it must not be touched before this
    // check.
    if (!guard)
        return mrCancel;
    window->removeEventFilter(&watcher);
    window->setWindowModality(Qt::NonModal);
    QVariant result = window->property(kModalResult);
    return result.isValid() ? result.toInt() : int(mrCancel);
}

void SetModalResult(QWidget* window, int result) {
    // Stored before closing, so that ShowModal finds it; mrNone is stored but leaves the window
    // open.
    window->setProperty(kModalResult, result);
    if (result != mrNone)
        window->close();
}
