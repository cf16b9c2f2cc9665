/*
 * Keeps an exact real value behind an integer dial: FValue holds the number, the dial only its
 * rounded step. Changes made by the program run through Rescale and SetKnobValue, which raise
 * FSetting so that the valueChanged handler leaves FValue alone and OnTurn silent.
 */
#include "audio/controls/Knob.h"

#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
int Step(double value) {
    return int(std::clamp(std::round(value), double(INT_MIN), double(INT_MAX)));
}
} // namespace

TKnob::TKnob(QWidget* parent) : QDial(parent) {
    setNotchesVisible(true);
    setWrapping(false);
    setFocusPolicy(Qt::StrongFocus);
    Rescale();
    connect(this, &QDial::valueChanged, this, [this](int value) {
        if (FSetting)
            return;
        // A rounded end can lie outside the scale: with FMax 99.5 the dial reaches 100, and the
        // clamp brings that back to 99.5.
        FValue = std::clamp(double(value), std::min(FMin, FMax), std::max(FMin, FMax));
        if (OnTurn)
            OnTurn();
    });
}

void TKnob::SetScaleMinValue(double value) {
    FMin = value;
    Rescale();
}

void TKnob::SetScaleMaxValue(double value) {
    FMax = value;
    Rescale();
}

void TKnob::SetKnobValue(double value) {
    FValue = std::clamp(value, std::min(FMin, FMax), std::max(FMin, FMax));
    FSetting = true;
    setValue(Step(FValue));
    FSetting = false;
}

void TKnob::Rescale() {
    FSetting = true;
    setRange(Step(std::min(FMin, FMax)), Step(std::max(FMin, FMax)));
    setPageStep(std::max(1, (maximum() - minimum()) / 10));
    FSetting = false;
    // Changing the range may have moved the dial, so its step is set again from FValue.
    SetKnobValue(FValue);
}

void TKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    QDial::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

void TKnob::focusInEvent(QFocusEvent* event) {
    QDial::focusInEvent(event);
    if (OnEnter)
        OnEnter();
}
