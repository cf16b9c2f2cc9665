#include "platform/runtime/Application.h"

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/WidgetFit.h"

#include <QDebug>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // A system install's per-user program folder is there from the first start on.
    RunningProgramFolders();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // A window's platform window is told to show after the widget's own show event: the
    // size and place it gets now are the ones it appears with.
    if (event->type() == QEvent::Show && receiver->isWindowType())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == receiver) {
                PrepareWindowForShow(w);
                break;
            }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

namespace {
// How many ProcessMessages calls of this thread's current message level are running.
thread_local int gPumpDepth = 0;
} // namespace

void ProcessMessages() {
    if (gPumpDepth > 0)
        return;
    ++gPumpDepth;
    ServePendingCalls();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --gPumpDepth;
}

void HandleMessage(int maxWaitMs) {
    if (gPumpDepth > 0) {
        QThread::msleep(1);
        return;
    }
    ++gPumpDepth;
    ServePendingCalls();
    // The timer's own event ends the wait when nothing else comes.
    QTimer bound;
    bound.setSingleShot(true);
    bound.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    ServePendingCalls();
    --gPumpDepth;
}

TModalMessageLevel::TModalMessageLevel() : FSavedDepth(gPumpDepth) {
    gPumpDepth = 0;
}

TModalMessageLevel::~TModalMessageLevel() {
    gPumpDepth = FSavedDepth;
}

void HandleException(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown error");
    }
    qWarning().noquote() << "Unhandled exception:" << text;
    try {
        ShowException(text);
    } catch (...) {
        qWarning("The exception box itself failed");
    }
}

void RunGuarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        qDebug().noquote() << "Handler ended by an error:" << e.what();
    } catch (...) {
        qDebug("Handler ended by an unknown error");
    }
}
