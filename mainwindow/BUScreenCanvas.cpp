#include "mainwindow/BUScreenCanvas.h"

#include <QGuiApplication>
#include <QScreen>

int TBUScreenCanvas::Width() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TBUScreenCanvas::Height() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}
