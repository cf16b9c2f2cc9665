#pragma once
// The sound card's mixer as the recorder's source selection and volume controls use it:
// lines (destinations and the sources connected to them), the controls of a line and
// their values. Mixer device 0 has two destinations:
//  - the recording destination (component type 7), whose sources are the capture devices
//    (WaveDevice.h): "Wave Out Mix" (type 0x1008, the playback mix of this process), then
//    the sound server's sources (monitors among them). Its multiplexer decides what capture
//    device 0 records; each source has a volume (the mix's own gain, the server source's
//    volume for the others);
//  - the speakers destination (type 4), whose volume is the default sink's (without a
//    sound server, our own output gain).
// Values are laid out item by channel: entry = item × channels + channel.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mixer {
// Component types of lines.
constexpr std::uint32_t kDstSpeakers = 4;
constexpr std::uint32_t kDstWaveIn = 7;
constexpr std::uint32_t kSrcWaveOut = 0x1008;
constexpr std::uint32_t kSrcAnalog = 0x100A;
// Control types; list controls are those above kListClassBelow.
constexpr std::uint32_t kListClassBelow = 0x6FFFFFFF;
constexpr std::uint32_t kSingleSelect = 0x70010000;
constexpr std::uint32_t kMultiplexer = 0x70010001;
constexpr std::uint32_t kMixer = 0x71010001;
constexpr std::uint32_t kVolume = 0x50030001;
// Control flags.
constexpr std::uint32_t kUniform = 0x1;
constexpr std::uint32_t kMultiple = 0x2;
} // namespace mixer

struct TMixerLine {
    std::uint32_t Destination = 0; // the destination's index
    std::uint32_t Source = 0;      // the source's index among the destination's connections
    std::uint32_t LineID = 0;
    std::uint32_t ComponentType = 0;
    std::uint32_t Channels = 0;
    std::uint32_t Connections = 0; // sources of a destination
    std::uint32_t Controls = 0;
    QString Name;
};

struct TMixerControl {
    std::uint32_t ControlID = 0;
    std::uint32_t ControlType = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Items = 0; // of a control with multiple items
    std::uint32_t Minimum = 0, Maximum = 0;
    QString Name;
};

// An item of a list control: Param1 is the line id of the source it stands for.
struct TMixerListText {
    std::uint32_t Param1 = 0, Param2 = 0;
    QString Name;
};

// An open mixer device. Every call answers false when it fails and then changes nothing.
class TMixerDevice {
public:
    virtual ~TMixerDevice() = default;
    // The destination of that component type.
    virtual bool LineByComponentType(std::uint32_t type, TMixerLine& line) = 0;
    // A source of a destination, by the indexes.
    virtual bool LineBySource(std::uint32_t destination, std::uint32_t source, TMixerLine& line) = 0;
    virtual bool LineByID(std::uint32_t lineID, TMixerLine& line) = 0;
    // All controls of a line, or the first of a type.
    virtual bool LineControls(std::uint32_t lineID, std::vector<TMixerControl>& controls) = 0;
    virtual bool LineControlByType(std::uint32_t lineID, std::uint32_t type, TMixerControl& control) = 0;
    // channels × items entries (items 1 for a control without multiple items).
    virtual bool ListTexts(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                           std::vector<TMixerListText>& texts) = 0;
    virtual bool Values(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                        std::vector<std::uint32_t>& values) = 0;
    virtual bool SetValues(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                           const std::vector<std::uint32_t>& values) = 0;
};

// Opens a mixer device; null when there is none of that number. Only device 0 exists.
std::unique_ptr<TMixerDevice> OpenMixerDevice(int deviceId);
// Makes OpenMixerDevice open what maker makes (tests); an empty maker restores the sound
// card's mixer.
using TMixerMaker = std::function<std::unique_ptr<TMixerDevice>(int deviceId)>;
void SetMixerMaker(TMixerMaker maker);

// The capture device (WaveInDevices' Name) that capture device 0 records, as the
// multiplexer chose it: the playback mix ("mix") until it chooses another.
QString RecordingSource();
void SetRecordingSource(const QString& name);
