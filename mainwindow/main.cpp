// MP3TarnwickBurn: the main program.

#include "mainwindow/Startup.h"
#include "platform/runtime/Application.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    StartTarnwickBurn();
    return app.exec();
}
