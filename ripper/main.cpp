// kelbrun: the CD ripper.

#include "platform/runtime/Application.h"
#include "platform/runtime/SessionEnd.h"
#include "ripper/Kelbrun.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    // A logout closes the window as Exit does: its close writes kelbrookzrc.bin and the
    // registry file; a copy or rip in progress is cancelled first, without its last file.
    TSessionEndWatch sessionEnd([] { EndKelbrunSession([] { QCoreApplication::exit(0); }); });
    return RunKelbrun();
}
