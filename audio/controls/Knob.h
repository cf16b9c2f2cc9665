#pragma once
// A turning knob over a scale: ScaleMinValue to ScaleMaxValue, its KnobValue within them.
// OnTurn fires when the user turns it (not when the program sets the value), OnDblClick on
// a double click, OnEnter when it takes the focus.

#include <QDial>
#include <functional>

class TKnob : public QDial {
public:
    explicit TKnob(QWidget* parent = nullptr);

    double ScaleMinValue() const { return FMin; }
    void SetScaleMinValue(double value);
    double ScaleMaxValue() const { return FMax; }
    void SetScaleMaxValue(double value);
    // Kept within the scale.
    double KnobValue() const { return FValue; }
    void SetKnobValue(double value);

    std::function<void()> OnTurn, OnDblClick, OnEnter;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The dial's steps follow the scale; the value is clamped into it.
    void Rescale();

    double FMin = 0;
    double FMax = 100;
    double FValue = 0;
    bool FSetting = false;
};
