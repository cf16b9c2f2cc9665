/*
 * Maps a floating-point range onto the integer steps of a QSlider and keeps the exact value beside
 * it. SetRange and SetValue move the handle with FSetting raised, so the valueChanged handler
 * ignores them; other moves reach UserChanged, which derives FValue from the steps before it fires
 * the events.
 */
#include "audio/controls/MMSlider.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Enough steps for a smooth drag over a small range, one per unit over a large one.
constexpr double MinimumSteps = 1000;
} // namespace

TMMSlider::TMMSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    SetRange(0, 100);
    connect(this, &QSlider::valueChanged, this, [this](int steps) {
        if (!FSetting)
            UserChanged(steps);
    });
    connect(this, &QSlider::sliderPressed, this, [this] {
        if (OnTrack)
            OnTrack();
    });
    connect(this, &QSlider::sliderReleased, this, [this] {
        if (OnTrackEnd)
            OnTrackEnd();
    });
}

void TMMSlider::SetRange(double min, double max) {
    FMin = std::min(min, max);
    FMax = std::max(min, max);
    const double span = FMax - FMin;
    // A range of 0 to 100 gets 10 steps per unit, so 25.5 stands at step 255. An empty range takes
    // scale 1, which avoids a division by zero.
    FScale = span > 0 && span < MinimumSteps ? MinimumSteps / span : 1;
    FSetting = true;
    setRange(0, ToSteps(FMax));
    setPageStep(std::max(1, maximum() / 10));
    FSetting = false;
    SetValue(FValue);
}

void TMMSlider::SetValue(double value) {
    FValue = std::clamp(value, FMin, FMax);
    FSetting = true;
    setValue(ToSteps(FValue));
    FSetting = false;
}

int TMMSlider::ToSteps(double value) const {
    return int(std::clamp(std::round((value - FMin) * FScale), 0.0, double(INT_MAX)));
}

double TMMSlider::FromSteps(int steps) const {
    return std::clamp(FMin + steps / FScale, FMin, FMax);
}

void TMMSlider::UserChanged(int steps) {
    FValue = FromSteps(steps);
    if (isSliderDown() && OnTrack)
        OnTrack();
    if (OnSlide)
        OnSlide();
    if (!isSliderDown() && OnTrackEnd)
        OnTrackEnd();
}
