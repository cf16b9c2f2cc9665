#pragma once
// The screen as the main window sees it: its size in pixels, which decides on centring,
// and a canvas of the whole screen that is made by BeginPaint and let go by EndPaint.

#include <QObject>
#include <QPixmap>
#include <memory>

class QPainter;

class TBUScreenCanvas : public QObject {
    Q_OBJECT
public:
    explicit TBUScreenCanvas(QObject* owner = nullptr);
    ~TBUScreenCanvas() override;

    // The primary screen's size; 0 without a screen.
    int Width() const;
    int Height() const;

    // Unless already painting: makes a canvas the size of the screen and marks painting.
    // Without a screen it stays not painting.
    void BeginPaint();
    // If painting: lets the canvas go and marks not painting.
    void EndPaint();
    bool Painting() const { return FCanvas != nullptr; }
    // The canvas while painting, else null.
    QPainter* Canvas() const { return FCanvas.get(); }

private:
    QPixmap FDesktop;
    std::unique_ptr<QPainter> FCanvas;
};
