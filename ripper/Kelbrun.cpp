#include "ripper/Kelbrun.h"

#include "platform/runtime/Application.h"
#include "platform/runtime/Title.h"
#include "ripper/CDMain.h"

#include <QEventLoop>
#include <exception>

int RunKelbrun() {
    try {
        new TCDMainForm;
    } catch (...) {
        CDMainForm = nullptr;
        HandleException(std::current_exception());
        return 1;
    }
    SetApplicationTitle("Fenwright");
    QEventLoop loop;
    QObject::connect(CDMainForm, &QObject::destroyed, &loop, &QEventLoop::quit);
    CDMainForm->show();
    loop.exec();
    return 0;
}
