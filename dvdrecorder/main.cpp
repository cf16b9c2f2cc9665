// SolvaneX: the DVD audio recorder.

#include "dvdrecorder/SolvaneStartup.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/SessionEnd.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // A logout closes the window as Exit does: a recording stops with storedvd.wav whole,
    // and the settings are written to the registry file.
    TSessionEndWatch sessionEnd([] { EndSolvaneSession([] { QCoreApplication::exit(0); }); });
    return RunSolvaneX();
}
