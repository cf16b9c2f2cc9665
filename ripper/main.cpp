// kelbrun: the CD ripper.

#include "platform/runtime/Application.h"
#include "ripper/Kelbrun.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return RunKelbrun();
}
