#pragma once
// A slider over a floating-point range (Min to Max) with a floating-point Value. While the
// user drags it, OnTrack fires at the press and at every move and OnTrackEnd at the
// release; OnSlide fires for every change the user makes (a drag, a click on the groove,
// a key), after which a change made without dragging also ends with OnTrackEnd. Values set
// by the program fire nothing.

#include <QSlider>
#include <functional>

class TMMSlider : public QSlider {
public:
    explicit TMMSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    double Min() const { return FMin; }
    double Max() const { return FMax; }
    void SetMin(double value) { SetRange(value, FMax); }
    void SetMax(double value) { SetRange(FMin, value); }
    // A range turned round is taken the right way round; the value is kept within it.
    void SetRange(double min, double max);
    double Value() const { return FValue; }
    void SetValue(double value);
    bool Tracking() const { return isSliderDown(); }

    std::function<void()> OnSlide, OnTrack, OnTrackEnd;

private:
    int ToSteps(double value) const;
    double FromSteps(int steps) const;
    void UserChanged(int steps);

    double FMin = 0;
    double FMax = 100;
    double FValue = 0;
    double FScale = 1; // steps per unit of the range
    bool FSetting = false;
};
