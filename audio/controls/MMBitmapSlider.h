#pragma once
// A slider of whole steps (Min to Max) with a Tag its owner tells several sliders apart
// by. OnChange fires for every change the user makes (a drag, a click on the groove, a
// key); a Position set by the program fires nothing.

#include <QSlider>
#include <functional>

class TMMBitmapSlider : public QSlider {
public:
    explicit TMMBitmapSlider(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    void SetRange(int min, int max);
    int Position() const { return value(); }
    void SetPosition(int value);

    int Tag = 0;
    std::function<void(TMMBitmapSlider* Sender)> OnChange;

private:
    bool FSetting = false;
};
