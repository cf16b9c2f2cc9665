#pragma once
// The size of the screen in pixels, as the main window needs it to decide on centring.

#include <QObject>

class TBUScreenCanvas : public QObject {
    Q_OBJECT
public:
    explicit TBUScreenCanvas(QObject* owner = nullptr) : QObject(owner) {}
    // The primary screen's size; 0 without a screen.
    int Width() const;
    int Height() const;
};
