#include "dvdrecorder/SolvaneStartup.h"

#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/DVDXS.h"
#include "dvdrecorder/Splasf.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"

#include <QApplication>

namespace {
bool gEnded = false;
} // namespace

int RunSolvaneX() {
    gEnded = false;
    {
        TSplashC splash;
        ShowModal(&splash);
    }
    if (gEnded)
        return 0;
    SetApplicationTitle(QString::fromLatin1(SolvaneTitle));
    auto* main = new TSolvane;
    main->FormCreate();
    new TFormX(*main);
    main->show();
    // A session's end that came while the windows were made closes the window now.
    if (gEnded)
        main->close();
    const int code = gEnded ? 0 : QApplication::exec();
    delete FormX;
    delete main;
    return code;
}

void EndSolvaneSession(const std::function<void()>& Quit) {
    gEnded = true;
    // A window not shown yet has loaded no settings, and closes once it is shown.
    if (Solvane && Solvane->isVisible())
        Solvane->close();
    Quit();
}
