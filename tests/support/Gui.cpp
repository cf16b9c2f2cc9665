/*
 * Finds widgets and actions by object name, acts on them as a user would, and waits by serving
 * events on the calling thread. A name that is not found fails the test, and the step is then
 * skipped. The window watchers and AtEachGaugeMove do not act inside the event or signal they
 * catch: they queue their call, so it runs from whichever event loop turns next, a modal one
 * included.
 */
#include "support/Gui.h"

#include "platform/runtime/Threads.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <memory>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        // The condition is asked once more after the deadline, as it may have come true since the
        // check above.
        if (timer.elapsed() > timeoutMs)
            return condition();
        ServePendingCalls();
        // Five milliseconds at most, so a steady stream of events cannot keep the condition from
        // being looked at.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents leaves objects given to deleteLater alone, so their deletion is delivered
        // here; a condition that waits for one to go could otherwise wait in vain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::yieldCurrentThread();
    }
}

void Click(QObject* root, const QString& name) {
    QWidget* w = Get<QWidget>(root, name);
    if (!w)
        return;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        EXPECT_TRUE(button->isEnabled()) << name.toStdString() << " is disabled";
        button->click();
    } else {
        QTest::mouseClick(w, Qt::LeftButton);
    }
}

void TypeInto(QObject* root, const QString& name, const QString& text) {
    QWidget* w = Get<QWidget>(root, name);
    if (!w)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A fixed list can only choose among its items: a text that is not in it leaves the choice
        // as it was.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentText(text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
        spin->selectAll();
        QTest::keyClicks(spin, text);
        // Turns the typed text into the value now, without waiting for Enter or a loss of focus.
        spin->interpretText();
    } else {
        QTest::keyClicks(w, text);
    }
}

void Trigger(QObject* root, const QString& name) {
    QAction* action = root->findChild<QAction*>(name);
    // ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(action, nullptr) << "no action named " << name.toStdString();
    EXPECT_TRUE(action->isEnabled()) << name.toStdString() << " is disabled";
    action->trigger();
}

namespace {

bool IsShownWindow(QObject* watched, QEvent* event) {
    // A filter on the application sees events of every object, so the widget check must come
    // before the cast. Child widgets get show events too and are left out by isWindow.
    return event->type() == QEvent::Show && watched->isWidgetType() &&
           static_cast<QWidget*>(watched)->isWindow();
}

} // namespace

TWhenShown::TWhenShown(QWidget* window, std::function<void()> action)
    : FWindow(window), FAction(std::move(action)) {
    if (window->isVisible())
        Post();
    else
        window->installEventFilter(this);
}

bool TWhenShown::eventFilter(QObject* watched, QEvent* event) {
    if (IsShownWindow(watched, event)) {
        // Removed before posting, so a window that is hidden and shown again does not post a
        // second action.
        watched->removeEventFilter(this);
        Post();
    }
    return false;
}

void TWhenShown::Post() {
    // With this as the context, the queued call is dropped when the watcher is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!FWindow)
                return;
            // Set before the action, which may serve events for long, so Fired is true already
            // while it runs.
            FFired = true;
            FAction();
        },
        Qt::QueuedConnection);
}

TWhenNamedShown::TWhenNamedShown(const QString& objectName, std::function<void(QWidget*)> action)
    : FName(objectName), FAction(std::move(action)) {
    // A window that is up already sends no further show event, so it is looked for before the
    // filter goes in.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == FName && window->isVisible()) {
            Post(window);
            return;
        }
    qApp->installEventFilter(this);
}

bool TWhenNamedShown::eventFilter(QObject* watched, QEvent* event) {
    if (IsShownWindow(watched, event) && watched->objectName() == FName) {
        qApp->removeEventFilter(this);
        Post(static_cast<QWidget*>(watched));
    }
    return false;
}

void TWhenNamedShown::Post(QWidget* window) {
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QWidget>(window)] {
            if (!shown)
                return;
            FFired = true;
            FAction(shown);
        },
        Qt::QueuedConnection);
}

void AtEachGaugeMove(QProgressBar* gauge, std::function<bool()> look) {
    // True while a look runs and for good once one has returned true. If the looks answer false
    // and then true, the third move is not looked at.
    auto acted = std::make_shared<bool>(false);
    QObject::connect(
        gauge, &QProgressBar::valueChanged, gauge,
        [acted, look = std::move(look)] {
            // Set while it looks, as a look that serves events meets later moves.
            if (*acted)
                return;
            *acted = true;
            *acted = look();
        },
        Qt::QueuedConnection);
}
