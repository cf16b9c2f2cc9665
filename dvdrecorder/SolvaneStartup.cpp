#include "dvdrecorder/SolvaneStartup.h"

#include "dvdrecorder/BigScreen.h"
#include "dvdrecorder/DVDXS.h"
#include "dvdrecorder/Splasf.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"

#include <QApplication>

int RunSolvaneX() {
    {
        TSplashC splash;
        ShowModal(&splash);
    }
    SetApplicationTitle(QString::fromLatin1(SolvaneTitle));
    auto* main = new TSolvane;
    main->FormCreate();
    new TFormX(*main);
    main->show();
    const int code = QApplication::exec();
    delete FormX;
    delete main;
    return code;
}
