#pragma once
// The widget that shows a DVD's pictures, scaled to its size. It may be moved between
// parents (the main window's panel, a full-screen window) at any time.

#include <QImage>
#include <QWidget>

class TDVDVideoWindow : public QWidget {
public:
    explicit TDVDVideoWindow(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }
    // A point of the widget in the coded frame of the picture shown.
    QPoint MapToFrame(QPoint widgetPoint) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage FPicture;
};
