/*
 * Presents a sound card as a mixer with two destinations, recording and speakers, where each wave
 * input is a source line of the first. The inputs and their channel counts are read once, when the
 * mixer is constructed; volumes are fetched or set on each call, in the Pulse server, in
 * TPlaybackMix or in stored values, depending on the control. The recording source is chosen
 * through the multiplexer control and kept by name in a global, so it outlives the mixer object.
 * gLock guards the globals.
 */
#include "platform/mmsystem/MixerDevice.h"

#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/PulseWaveDevice.h"
#include "platform/mmsystem/WaveDevice.h"

#include <mutex>

namespace {

constexpr std::uint32_t kRecordingID = 0xFFFF0000;
constexpr std::uint32_t kSpeakersID = 0xFFFF0001;
constexpr std::uint32_t kSourceIDBase = 0x00010000; // + the source's index
constexpr std::uint32_t kMultiplexerID = 1;
constexpr std::uint32_t kSpeakersVolumeID = 2;
constexpr std::uint32_t kSourceVolumeIDBase = 0x100; // + the source's index
constexpr std::uint32_t kFullScale = 65535;
const QString kMixName = QStringLiteral("mix");
// PulseAudio resolves this name to the current default output, so the speakers volume follows a
// change of default.
const QString kDefaultSink = QStringLiteral("@DEFAULT_SINK@");

std::mutex gLock;
TMixerMaker gMaker;
QString gRecordingSource = kMixName;
// Volumes of what has no sound server behind it: our output and the null input.
std::vector<std::uint32_t> gOutputVolume{kFullScale, kFullScale};
std::vector<std::uint32_t> gNullInputVolume{kFullScale, kFullScale};

// Returns a copy, so callers can go on using it after the lock is released. The argument must be
// one of the globals guarded by gLock.
std::vector<std::uint32_t> Stored(const std::vector<std::uint32_t>& volume) {
    std::lock_guard lock(gLock);
    return volume;
}

void Store(std::vector<std::uint32_t>& volume, const std::vector<std::uint32_t>& values) {
    std::lock_guard lock(gLock);
    volume = values;
}

class TSoundCardMixer : public TMixerDevice {
public:
    TSoundCardMixer() : FPulse(CurrentWaveBackend() == TWaveBackend::Pulse) {
        for (const TWaveDeviceInfo& input : WaveInDevices()) {
            std::vector<std::uint32_t> volume;
            // The mix is excluded because TPlaybackMix holds its volume, not the server.
            const bool server = FPulse && input.Name != kMixName;
            const bool known = server && PulseVolume(false, input.Name, volume);
            // The channel count is the number of volumes the server reports. Without an answer,
            // and for the mix, it is 2.
            FSources.push_back({input, known ? std::uint32_t(volume.size()) : 2u});
        }
        std::vector<std::uint32_t> speakers;
        FSpeakerChannels =
            FPulse && PulseVolume(true, kDefaultSink, speakers) ? std::uint32_t(speakers.size()) : 2u;
    }

    bool LineByComponentType(std::uint32_t type, TMixerLine& line) override {
        if (type == mixer::kDstWaveIn)
            line = {
                0, 0, kRecordingID, type, 2, std::uint32_t(FSources.size()), 1, QStringLiteral("Recording")};
        else if (type == mixer::kDstSpeakers)
            line = {1, 0, kSpeakersID, type, FSpeakerChannels, 0, 1, QStringLiteral("Speakers")};
        else
            return false;
        return true;
    }

    bool LineBySource(std::uint32_t destination, std::uint32_t source, TMixerLine& line) override {
        // Sources belong to the recording destination alone; the speakers line has none.
        if (destination != 0 || source >= FSources.size())
            return false;
        const TSource& s = FSources[source];
        line = {0,
                source,
                kSourceIDBase + source,
                s.Info.Name == kMixName ? mixer::kSrcWaveOut : mixer::kSrcAnalog,
                s.Channels,
                0,
                1,
                s.Info.ProductName};
        return true;
    }

    bool LineByID(std::uint32_t lineID, TMixerLine& line) override {
        if (lineID == kRecordingID)
            return LineByComponentType(mixer::kDstWaveIn, line);
        if (lineID == kSpeakersID)
            return LineByComponentType(mixer::kDstSpeakers, line);
        // The two destination IDs also lie above kSourceIDBase, so they are tested first. The
        // lower bound keeps the subtraction from wrapping, and LineBySource refuses an index past
        // the list.
        return lineID >= kSourceIDBase && LineBySource(0, lineID - kSourceIDBase, line);
    }

    bool LineControls(std::uint32_t lineID, std::vector<TMixerControl>& controls) override {
        TMixerControl control;
        if (lineID == kRecordingID)
            control = {kMultiplexerID,
                       mixer::kMultiplexer,
                       mixer::kUniform | mixer::kMultiple,
                       std::uint32_t(FSources.size()),
                       0,
                       1,
                       QStringLiteral("Recording Source")};
        else if (lineID == kSpeakersID)
            control = {kSpeakersVolumeID, mixer::kVolume, 0, 0, 0, kFullScale, QStringLiteral("Volume")};
        else if (lineID >= kSourceIDBase && lineID - kSourceIDBase < FSources.size())
            control = {kSourceVolumeIDBase + (lineID - kSourceIDBase),
                       mixer::kVolume,
                       0,
                       0,
                       0,
                       kFullScale,
                       QStringLiteral("Volume")};
        else
            return false;
        // Each line has exactly one control, which is why LineControlByType need only look at the
        // first.
        controls = {control};
        return true;
    }

    bool LineControlByType(std::uint32_t lineID, std::uint32_t type, TMixerControl& control) override {
        std::vector<TMixerControl> controls;
        if (!LineControls(lineID, controls) || controls[0].ControlType != type)
            return false;
        control = controls[0];
        return true;
    }

    bool ListTexts(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                   std::vector<TMixerListText>& texts) override {
        // The item count must match the source list exactly; partial lists are refused.
        if (controlID != kMultiplexerID || channels == 0 || items != FSources.size())
            return false;
        texts.clear();
        // Entries are grouped by item, with the channels inside, as in Values and SetValues. A
        // source's text is repeated for each channel.
        for (std::uint32_t i = 0; i < items; ++i)
            for (std::uint32_t c = 0; c < channels; ++c)
                texts.push_back({kSourceIDBase + i, 0, FSources[i].Info.ProductName});
        return true;
    }

    bool Values(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                std::vector<std::uint32_t>& values) override {
        if (controlID == kMultiplexerID) {
            if (channels == 0 || items != FSources.size())
                return false;
            const std::size_t chosen = Chosen();
            values.assign(std::size_t(channels) * items, 0);
            // Marks the chosen item in each channel: with 2 channels and 3 items, choosing item 1
            // sets entries 2 and 3.
            for (std::uint32_t c = 0; c < channels; ++c)
                values[chosen * channels + c] = 1;
            return true;
        }
        std::vector<std::uint32_t> volume;
        // VolumeChannels must come first: ReadVolume takes the source index from the control ID
        // without checking it.
        if (!VolumeChannels(controlID, channels, items) || !ReadVolume(controlID, volume) || volume.empty())
            return false;
        // Asking for one channel gives the first channel's volume. If the device now reports fewer
        // channels than were asked for, the last volume fills the rest.
        values.assign(volume.begin(), volume.begin() + std::min<std::size_t>(channels, volume.size()));
        values.resize(channels, volume.back());
        return true;
    }

    bool SetValues(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                   const std::vector<std::uint32_t>& values) override {
        // Volume controls may pass 0 items and still carry one value per channel, so 0 counts as 1
        // here.
        if (values.size() != std::size_t(channels) * std::max(items, 1u))
            return false;
        if (controlID == kMultiplexerID) {
            if (channels == 0 || items != FSources.size())
                return false;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (values[i] != 0) {
                    // The first nonzero entry decides and later ones are ignored. Dividing by the
                    // channel count recovers the item: with 2 channels, entry 3 belongs to item 1.
                    // Storing the name instead of the index keeps the choice meaningful for a
                    // mixer with a different list.
                    SetRecordingSource(FSources[i / channels].Info.Name);
                    return true;
                }
            return false; // a multiplexer always has one item chosen
        }
        if (!VolumeChannels(controlID, channels, items))
            return false;
        // All values are checked before any is written, so a refused call changes nothing.
        for (std::uint32_t v : values)
            if (v > kFullScale)
                return false;
        // One value sets every channel.
        std::vector<std::uint32_t> volume = values;
        // On a stereo control {30000} becomes {30000, 30000}, while a full set keeps its size.
        volume.resize(ControlChannels(controlID), values.back());
        return WriteVolume(controlID, volume);
    }

private:
    struct TSource {
        TWaveDeviceInfo Info;
        std::uint32_t Channels;
    };

    // Looks the global name up anew on each call, so a choice made through another mixer or
    // SetRecordingSource shows here at once.
    std::size_t Chosen() const {
        const QString name = RecordingSource();
        for (std::size_t i = 0; i < FSources.size(); ++i)
            if (FSources[i].Info.Name == name)
                return i;
        return 0; // a source that went away: the mix again
    }

    std::uint32_t ControlChannels(std::uint32_t controlID) const {
        if (controlID == kSpeakersVolumeID)
            return FSpeakerChannels;
        // Unchecked index: callers first make sure that the ID is a known volume control.
        return FSources[controlID - kSourceVolumeIDBase].Channels;
    }

    // A volume control, read or written for every channel or as one value.
    bool VolumeChannels(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items) const {
        const bool known =
            controlID == kSpeakersVolumeID ||
            (controlID >= kSourceVolumeIDBase && controlID - kSourceVolumeIDBase < FSources.size());
        // Either one value for the whole control or exactly one per channel; a stereo control
        // refuses 3.
        return known && items <= 1 && (channels == 1 || channels == ControlChannels(controlID));
    }

    bool ReadVolume(std::uint32_t controlID, std::vector<std::uint32_t>& volume) const {
        if (controlID == kSpeakersVolumeID) {
            if (FPulse)
                return PulseVolume(true, kDefaultSink, volume);
            volume = Stored(gOutputVolume);
            return true;
        }
        const TWaveDeviceInfo& source = FSources[controlID - kSourceVolumeIDBase].Info;
        // Tested before FPulse, because the mix keeps its own capture volume with or without a
        // server.
        if (source.Name == kMixName) {
            const TPlaybackMix& mix = TPlaybackMix::Instance();
            volume = {mix.CaptureVolume(0), mix.CaptureVolume(1)};
            return true;
        }
        if (FPulse)
            return PulseVolume(false, source.Name, volume);
        // Inputs other than the mix share this one stored volume when there is no server.
        volume = Stored(gNullInputVolume);
        return true;
    }

    bool WriteVolume(std::uint32_t controlID, const std::vector<std::uint32_t>& volume) {
        if (controlID == kSpeakersVolumeID) {
            if (FPulse)
                return SetPulseVolume(true, kDefaultSink, volume);
            Store(gOutputVolume, volume);
            return true;
        }
        const TWaveDeviceInfo& source = FSources[controlID - kSourceVolumeIDBase].Info;
        if (source.Name == kMixName) {
            // Needs two entries. They are there because the constructor gives the mix 2 channels
            // and SetValues widens a single value to that count.
            TPlaybackMix::Instance().SetCaptureVolume(volume[0], volume[1]);
            return true;
        }
        if (FPulse)
            return SetPulseVolume(false, source.Name, volume);
        Store(gNullInputVolume, volume);
        return true;
    }

    // Fixed at construction: a mixer that is already open keeps its choice if the wave backend
    // changes later.
    const bool FPulse;
    // The order defines the line and control IDs, so it must not change after the constructor.
    std::vector<TSource> FSources;
    std::uint32_t FSpeakerChannels = 2;
};

} // namespace

std::unique_ptr<TMixerDevice> OpenMixerDevice(int deviceId) {
    TMixerMaker maker;
    {
        std::lock_guard lock(gLock);
        // Copied under the lock and called outside it, since a maker may use functions such as
        // RecordingSource that take gLock themselves.
        maker = gMaker;
    }
    // A maker decides for any device ID, and its answer is final, even null. Without one, only
    // device 0 exists.
    if (maker)
        return maker(deviceId);
    if (deviceId != 0)
        return nullptr;
    return std::make_unique<TSoundCardMixer>();
}

// An empty maker brings the built-in mixer back for later opens; mixers already open are
// unaffected.
void SetMixerMaker(TMixerMaker maker) {
    std::lock_guard lock(gLock);
    gMaker = std::move(maker);
}

QString RecordingSource() {
    std::lock_guard lock(gLock);
    return gRecordingSource;
}

// The name is not checked against the inputs. One that matches no source is shown by the mixer as
// its first source, while RecordingSource still returns it unchanged.
void SetRecordingSource(const QString& name) {
    std::lock_guard lock(gLock);
    gRecordingSource = name;
}
