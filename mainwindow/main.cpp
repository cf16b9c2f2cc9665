// MP3TarnwickBurn: the main program.

#include "engine/scsi/MMCUnit.h"
#include "mainwindow/Startup.h"
#include "platform/runtime/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // The drives are found before any window is made.
    TMMCUnit disc;
    StartTarnwickBurn();
    return app.exec();
}
