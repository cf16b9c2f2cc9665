// MP3TarnwickBurn: the main program.

#include "engine/scsi/MMCUnit.h"
#include "mainwindow/Startup.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/SessionEnd.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // Every loop ends, also a box's before the main loop runs (which quit() would not end).
    const auto quit = [] { QCoreApplication::exit(0); };
    TSessionEndWatch sessionEnd([quit] { EndTarnwickBurnSession(quit); });
    // The drives are found before any window is made.
    TMMCUnit disc;
    StartTarnwickBurn();
    // A request that came while the program started ended only the box or the splash
    // that was up.
    if (TSessionEndWatch::Requested()) {
        EndTarnwickBurnSession([] {});
        FreeTarnwickBurn();
        return 0;
    }
    const int code = app.exec();
    FreeTarnwickBurn();
    return code;
}
