// SolvaneX: the DVD audio recorder.

#include "dvdrecorder/SolvaneStartup.h"
#include "platform/runtime/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return RunSolvaneX();
}
