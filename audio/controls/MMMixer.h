#pragma once
// The mixer components: a mixer device, a line of it (a destination by its type, or the
// first source of a type on a destination), a slider bound to a control of a line, and a
// strip for a line with a logarithmic volume slider, a caption, a "Mute" check and a
// level display. A line or control the mixer does not have leaves its slider disabled.

#include "platform/mmsystem/MixerDevice.h"

#include <QSlider>
#include <QWidget>

class QCheckBox;
class QLabel;
class TMMLevel;

class TMMMixerDevice : public QObject {
public:
    explicit TMMMixerDevice(QObject* owner = nullptr) : QObject(owner) {}
    int DeviceID = 0;
    // The open device (opened on first use); null when there is none.
    TMixerDevice* Device();

private:
    std::unique_ptr<TMixerDevice> FDevice;
    bool FTried = false;
};

class TMMAudioLine : public QObject {
public:
    explicit TMMAudioLine(QObject* owner = nullptr) : QObject(owner) {}
    TMMMixerDevice* Mixer = nullptr;
    std::uint32_t DestinationType = mixer::kDstSpeakers;
    std::uint32_t SourceType = 0; // 0: the destination itself
    bool Line(TMixerLine& line) const;
};

class TMMMixerSlider : public QSlider {
public:
    explicit TMMMixerSlider(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    TMMAudioLine* Line = nullptr;
    std::uint32_t ControlType = mixer::kVolume;
    // Reads the control: its range becomes the slider's, its first channel the position.
    // False (and the slider disabled) when the line or the control is not there.
    bool Refresh();
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    // Sets every channel of the control.
    void SetPosition(int position);

private:
    bool Control(TMixerDevice*& device, TMixerLine& line, TMixerControl& control) const;
};

class TMMMixerBlock : public QWidget {
public:
    explicit TMMMixerBlock(QWidget* parent = nullptr);
    void SetLine(TMMAudioLine* line);
    // Slider steps: the left volume on a logarithmic scale.
    static constexpr int kSteps = 100;
    static std::uint32_t VolumeAt(int step, std::uint32_t maximum);
    static int StepOf(std::uint32_t volume, std::uint32_t maximum);

    QSlider* Slider;
    QLabel* Caption; // "REC Vol"
    QCheckBox* Mute;
    TMMLevel* Level;

private:
    void SliderMoved(int step);
    TMMMixerSlider* FVolume; // the control behind the slider
};
