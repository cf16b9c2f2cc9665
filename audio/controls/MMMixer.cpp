/*
 * Reaches a mixer control through a chain of pointers: a slider asks its Line, the line asks its
 * Mixer, and the mixer opens the device on demand. A missing link at any stage makes the lookup
 * fail. TMMMixerBlock puts a logarithmic slider in front of a hidden TMMMixerSlider, which holds
 * the control's real range and does the reading and writing.
 */
#include "audio/controls/MMMixer.h"

#include "audio/controls/MMLevel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

TMixerDevice* TMMMixerDevice::Device() {
    // A failed opening is remembered too and not repeated, so DeviceID has to be set before the
    // first call.
    if (!FTried) {
        FTried = true;
        FDevice = OpenMixerDevice(DeviceID);
    }
    return FDevice.get();
}

bool TMMAudioLine::Line(TMixerLine& line) const {
    TMixerDevice* device = Mixer ? Mixer->Device() : nullptr;
    TMixerLine destination;
    if (!device || !device->LineByComponentType(DestinationType, destination))
        return false;
    if (SourceType == 0) {
        line = destination;
        return true;
    }
    for (std::uint32_t i = 0; i < destination.Connections; ++i)
        if (device->LineBySource(destination.Destination, i, line) && line.ComponentType == SourceType)
            return true;
    return false;
}

TMMMixerSlider::TMMMixerSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setEnabled(false);
}

bool TMMMixerSlider::Control(TMixerDevice*& device, TMixerLine& line, TMixerControl& control) const {
    // The outputs are filled in order and each step needs the one before; they are usable only on
    // true.
    device = Line && Line->Mixer ? Line->Mixer->Device() : nullptr;
    return device && Line->Line(line) && device->LineControlByType(line.LineID, ControlType, control);
}

bool TMMMixerSlider::Refresh() {
    TMixerDevice* device;
    TMixerLine line;
    TMixerControl control;
    std::vector<std::uint32_t> values;
    const bool ok =
        Control(device, line, control) && device->Values(control.ControlID, 1, 1, values) && !values.empty();
    setEnabled(ok);
    if (ok) {
        // Loading the control's state must not look like a move of the slider.
        const QSignalBlocker quiet(this);
        setRange(int(control.Minimum), int(control.Maximum));
        setValue(int(values[0]));
    }
    return ok;
}

void TMMMixerSlider::SetPosition(int position) {
    const QSignalBlocker quiet(this);
    setValue(position);
    TMixerDevice* device;
    TMixerLine line;
    TMixerControl control;
    // Sends value() rather than position, because setValue has already limited it to the control's
    // range.
    if (Control(device, line, control))
        device->SetValues(control.ControlID, 1, 1, {std::uint32_t(value())});
}

TMMMixerBlock::TMMMixerBlock(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Slider = new QSlider(Qt::Horizontal);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->setRange(0, kSteps);
    Slider->setEnabled(false);
    Caption = new QLabel(QStringLiteral("REC Vol"));
    Mute = new QCheckBox(QStringLiteral("Mute"));
    Mute->setEnabled(false); // the mixer offers no mute on these lines
    Level = new TMMLevel;
    Level->SetEnabled(false);
    FVolume = new TMMMixerSlider(Qt::Horizontal, this);
    FVolume->hide();
    layout->addWidget(Caption);
    layout->addWidget(Slider, 1);
    layout->addWidget(Mute);
    layout->addWidget(Level);
    Mute->hide();
    Level->hide();
    connect(Slider, &QSlider::valueChanged, this, [this](int step) { SliderMoved(step); });
}

void TMMMixerBlock::SetLine(TMMAudioLine* line) {
    FVolume->Line = line;
    const bool ok = FVolume->Refresh();
    Slider->setEnabled(ok);
    if (ok) {
        // Without the blocker, showing the volume would run SliderMoved and write the rounded step
        // back to the mixer.
        const QSignalBlocker quiet(Slider);
        Slider->setValue(StepOf(std::uint32_t(FVolume->Position()), std::uint32_t(FVolume->Max())));
    }
}

// Equal steps of the slider are equal ratios of the volume: 40 dB over the scale.
std::uint32_t TMMMixerBlock::VolumeAt(int step, std::uint32_t maximum) {
    if (step <= 0)
        return 0;
    // With a maximum of 1000, step 100 gives 1000, step 50 gives 100 and step 1 about 10; step 0
    // is full silence, not the end of the curve.
    return std::uint32_t(std::lround(maximum * std::pow(10.0, 2.0 * (step - kSteps) / kSteps)));
}

int TMMMixerBlock::StepOf(std::uint32_t volume, std::uint32_t maximum) {
    if (volume == 0 || maximum == 0)
        return 0;
    // The inverse of VolumeAt: 100 of 1000 gives 100 + 50 * -1 = 50.
    const double step = kSteps + kSteps / 2.0 * std::log10(double(volume) / maximum);
    // A faint but audible volume stays at step 1 or above, since 0 means silence: 5 of 1000
    // computes to -15 and becomes 1.
    return std::clamp(int(std::lround(step)), 1, kSteps);
}

void TMMMixerBlock::SliderMoved(int step) {
    FVolume->SetPosition(int(VolumeAt(step, std::uint32_t(FVolume->Max()))));
}
