#include "ripper/Kelbrun.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Title.h"
#include "ripper/CDMain.h"

#include <QEventLoop>
#include <QPointer>
#include <exception>
#include <utility>

namespace {
// The window once it is whole; a session's end that comes before waits for it.
QPointer<TCDMainForm> gWindow;
std::function<void()> gPendingEnd;
} // namespace

int RunKelbrun() {
    try {
        new TCDMainForm;
    } catch (...) {
        CDMainForm = nullptr;
        HandleException(std::current_exception());
        return 1;
    }
    gWindow = CDMainForm;
    SetApplicationTitle("Fenwright");
    QEventLoop loop;
    QObject::connect(CDMainForm, &QObject::destroyed, &loop, &QEventLoop::quit);
    CDMainForm->show();
    if (gPendingEnd)
        gWindow->EndSession(std::exchange(gPendingEnd, nullptr));
    if (gWindow && gWindow->isVisible())
        loop.exec();
    // A window closed by the session's end is freed here, the loop being over.
    delete gWindow.data();
    return 0;
}

void EndKelbrunSession(const std::function<void()>& Quit) {
    if (gWindow)
        gWindow->EndSession(Quit);
    else
        gPendingEnd = Quit;
}
