/*
 * Reads the primary screen's size afresh on each call, and between BeginPaint and EndPaint keeps a
 * transparent off-screen pixmap with a painter on it. The painter's existence is the painting
 * state, so a repeated call of either returns at once.
 */
#include "mainwindow/BUScreenCanvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TBUScreenCanvas::TBUScreenCanvas(QObject* owner) : QObject(owner) {}

TBUScreenCanvas::~TBUScreenCanvas() {
    EndPaint();
}

int TBUScreenCanvas::Width() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TBUScreenCanvas::Height() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

void TBUScreenCanvas::BeginPaint() {
    if (Painting() || Width() <= 0 || Height() <= 0)
        return;
    FDesktop = QPixmap(Width(), Height());
    if (FDesktop.isNull())
        return;
    FDesktop.fill(Qt::transparent);
    auto canvas = std::make_unique<QPainter>();
    if (canvas->begin(&FDesktop))
        FCanvas = std::move(canvas);
    else
        FDesktop = QPixmap();
}

void TBUScreenCanvas::EndPaint() {
    if (!Painting())
        return;
    // The painter must let go of the pixmap before the pixmap is replaced.
    FCanvas->end();
    FCanvas.reset();
    FDesktop = QPixmap();
}
