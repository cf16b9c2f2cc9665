#include "mainwindow/Startup.h"

#include "mainwindow/Unit1.h"
#include "mainwindow/splasher.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Title.h"

#include <QApplication>

void StartTarnwickBurn() {
    {
        Tsplashy splashy(nullptr);
        ShowModal(&splashy);
    }
    SetApplicationTitle(TarnwickBurnTitle);
    QApplication::setApplicationDisplayName(TarnwickBurnTitle);
    (new Tmaster)->show();
}
