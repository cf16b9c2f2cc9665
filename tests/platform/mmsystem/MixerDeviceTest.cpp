// The sound card's mixer: the recording destination's sources are the capture devices,
// its multiplexer decides what capture device 0 records, the volumes reach the mix and the
// sound server; checked without a sound server and on a private one.
#include "platform/mmsystem/MixerDevice.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/FakeSleeper.h"
#include "support/PulseServer.h"
#include "support/Tools.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

using TValues = std::vector<std::uint32_t>;

// The mixer of the backend under test; the choices it makes are undone afterwards.
struct TCardMixer {
    std::unique_ptr<TMixerDevice> Device;
    TMixerLine Recording;
    TMixerControl Multiplexer;
    // The backend is selected before the mixer is opened, and Recording is filled before its
    // LineID is used to find the multiplexer. The checks are EXPECT because a fatal assertion
    // cannot return out of a constructor; testing Device first keeps a null mixer from being
    // dereferenced here.
    explicit TCardMixer(TWaveBackend backend) {
        SetWaveBackend(backend);
        Device = OpenMixerDevice(0);
        EXPECT_TRUE(Device && Device->LineByComponentType(mixer::kDstWaveIn, Recording));
        EXPECT_TRUE(Device && Device->LineControlByType(Recording.LineID, mixer::kMultiplexer, Multiplexer));
    }
    // Source, capture volume and backend are set through free functions and a singleton, so they
    // outlive Device and would leak into the next backend or test if they were not put back.
    ~TCardMixer() {
        SetRecordingSource("mix");
        TPlaybackMix::Instance().SetCaptureVolume(TPlaybackMix::kFullVolume, TPlaybackMix::kFullVolume);
        SetWaveBackend(TWaveBackend::Auto);
    }
    // The multiplexer's values with only item chosen.
    bool Choose(std::uint32_t item) {
        // One value per item and a single 1: with 3 items, Choose(2) sends {0, 0, 1}. An item
        // outside the list throws from at() before anything reaches the device.
        TValues values(Multiplexer.Items, 0);
        values.at(item) = 1;
        return Device->SetValues(Multiplexer.ControlID, 1, Multiplexer.Items, values);
    }
    // A line without a volume control is recorded as a failure, and the caller still gets a
    // default-made control.
    TMixerControl Volume(std::uint32_t lineID) {
        TMixerControl control;
        EXPECT_TRUE(Device->LineControlByType(lineID, mixer::kVolume, control));
        return control;
    }
};

// The backends: none, and the private server when it runs.
std::vector<TWaveBackend> Backends(const TPulseServer& server) {
    // An empty string means the server is in use; otherwise it is the reason why not, and the test
    // still runs on the null backend.
    if (const QString why = UsePulseServer(server); !why.isEmpty()) {
        std::cout << "Without a sound server only: " << why.toStdString() << "\n";
        return {TWaveBackend::Null};
    }
    return {TWaveBackend::Null, TWaveBackend::Pulse};
}

} // namespace

TEST(SoundCardMixer, RecordingSourcesAreTheCaptureDevicesAndTheMultiplexerChoosesDevice0) {
    TPulseServer server;
    for (TWaveBackend backend : Backends(server)) {
        SCOPED_TRACE(int(backend));
        // Made anew in each round, so its destructor undoes the choices before the next backend is
        // selected.
        TCardMixer m(backend);
        const std::vector<TWaveDeviceInfo> inputs = WaveInDevices();
        ASSERT_EQ(m.Recording.Connections, inputs.size());
        // With a single input the last item would be item 0, and choosing "another" source below
        // would prove nothing.
        ASSERT_GE(inputs.size(), 2u);
        EXPECT_EQ(m.Multiplexer.Items, inputs.size());
        std::vector<TMixerListText> texts;
        ASSERT_TRUE(m.Device->ListTexts(m.Multiplexer.ControlID, 1, m.Multiplexer.Items, texts));
        // One index serves the source lines, the multiplexer's texts and the capture devices: all
        // three must keep the same order.
        for (std::uint32_t i = 0; i < inputs.size(); ++i) {
            TMixerLine line, byID;
            ASSERT_TRUE(m.Device->LineBySource(m.Recording.Destination, i, line));
            EXPECT_EQ(line.Name, inputs[i].ProductName);
            // Compares two truths: source 0 must be of the wave-out type, and no later source may
            // be.
            EXPECT_EQ(line.ComponentType == mixer::kSrcWaveOut, i == 0);
            // Param1 carries the line's ID, which leads from a multiplexer item to its source
            // line.
            EXPECT_EQ(texts[i].Param1, line.LineID);
            ASSERT_TRUE(m.Device->LineByID(line.LineID, byID));
            EXPECT_EQ(byID.Name, line.Name);
        }
        TValues values;
        ASSERT_TRUE(m.Device->Values(m.Multiplexer.ControlID, 1, m.Multiplexer.Items, values));
        EXPECT_EQ(values[0], 1u);
        // Device 0 is opened anew after each choice, and its product name tells which source it
        // then got.
        EXPECT_EQ(OpenWaveInDevice(0, {44100, 2, 16}, 4096, 4)->ProductName(), "Wave Out Mix");

        // Another item: device 0 records that source, not the mix; nothing chosen is refused.
        const std::uint32_t last = m.Multiplexer.Items - 1;
        ASSERT_TRUE(m.Choose(last));
        EXPECT_EQ(RecordingSource(), inputs[last].Name);
        EXPECT_EQ(OpenWaveInDevice(0, {44100, 2, 16}, 4096, 4)->ProductName(), inputs[last].ProductName);
        EXPECT_FALSE(m.Device->SetValues(m.Multiplexer.ControlID, 1, m.Multiplexer.Items,
                                         TValues(m.Multiplexer.Items, 0)));
        // The refused all-zero set must leave the earlier choice in force.
        EXPECT_EQ(RecordingSource(), inputs[last].Name);
        ASSERT_TRUE(m.Choose(0));
        EXPECT_EQ(OpenWaveInDevice(0, {44100, 2, 16}, 4096, 4)->ProductName(), "Wave Out Mix");
        // There is one mixer, number 0; the next number gives null rather than an error.
        EXPECT_EQ(OpenMixerDevice(1), nullptr);
    }
}

// The mix's volume scales what device 0 records from it, channel by channel.
TEST(SoundCardMixer, TheMixVolumeScalesWhatDevice0Records) {
    TFakeSleeper clock;
    TCardMixer m(TWaveBackend::Null);
    TMixerLine mix;
    ASSERT_TRUE(m.Device->LineBySource(0, 0, mix));
    const TMixerControl volume = m.Volume(mix.LineID);
    EXPECT_EQ(volume.Maximum, 65535u);
    // Two channels with one item each: left at 32750, right at the maximum.
    ASSERT_TRUE(m.Device->SetValues(volume.ControlID, 2, 1, {32750, 65535}));
    TValues read;
    ASSERT_TRUE(m.Device->Values(volume.ControlID, 2, 1, read));
    EXPECT_EQ(read, (TValues{32750, 65535}));
    // 65536 is one above the maximum, so the whole set is refused.
    EXPECT_FALSE(m.Device->SetValues(volume.ControlID, 2, 1, {65536, 0}));

    TPlaybackMix& playback = TPlaybackMix::Instance();
    // The mix is shared by the whole process; what an earlier test played must not be heard here.
    playback.Rewind();
    auto in = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 4);
    in->Restart();
    // 4410 stereo frames, or 100 ms at 44,100 Hz, make 8820 samples; Write and Read count in
    // bytes, hence the factor 2 below.
    const std::vector<std::int16_t> tone(4410 * 2, 20000);
    playback.Write(tone.data(), tone.size() * 2);
    std::vector<std::int16_t> heard(tone.size());
    ASSERT_TRUE(in->Read(heard.data(), heard.size() * 2));
    // The quotient is 9994.66, so the scaled sample is cut off, not rounded to 9995.
    EXPECT_EQ(heard[0], 9994); // 20,000 × 32,750 / 65,535
    EXPECT_EQ(heard[1], 20000);
}

// The speakers' volume is the default sink's; a server source's volume is its own.
TEST(SoundCardMixer, VolumesReachTheSoundServer) {
    TPulseServer server;
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!HaveTool("pactl"))
        GTEST_SKIP() << "pactl is not installed";
    TCardMixer m(TWaveBackend::Pulse);
    TMixerLine speakers;
    ASSERT_TRUE(m.Device->LineByComponentType(mixer::kDstSpeakers, speakers));
    const TMixerControl master = m.Volume(speakers.LineID);
    // One value for each channel the speakers' line reports; 32768 of 65535 is the 50% looked for
    // below.
    ASSERT_TRUE(
        m.Device->SetValues(master.ControlID, speakers.Channels, 1, TValues(speakers.Channels, 32768)));
    EXPECT_TRUE(RunTool("pactl", {"get-sink-volume", TPulseServer::SinkName()}).Out.contains("50%"));
    TValues read;
    ASSERT_TRUE(m.Device->Values(master.ControlID, speakers.Channels, 1, read));
    // Scaling to the server's own volume range and back may shift the value by a step or so.
    EXPECT_NEAR(read[0], 32768, 2);

    const std::vector<TWaveDeviceInfo> inputs = WaveInDevices();
    // PulseAudio gives a sink a monitor source named after it with ".monitor" added, so the
    // private server's sink yields a capture device with a known name.
    const auto monitor = std::find_if(inputs.begin(), inputs.end(), [](const TWaveDeviceInfo& i) {
        return i.Name == TPulseServer::SinkName() + ".monitor";
    });
    ASSERT_NE(monitor, inputs.end());
    TMixerLine line;
    // The device's position in the input list is also its source number under destination 0.
    ASSERT_TRUE(m.Device->LineBySource(0, std::uint32_t(monitor - inputs.begin()), line));
    const TMixerControl volume = m.Volume(line.LineID);
    // 16384 of 65535 is 25%, read back from the source itself rather than from the sink.
    ASSERT_TRUE(m.Device->SetValues(volume.ControlID, 1, 1, {16384}));
    EXPECT_TRUE(RunTool("pactl", {"get-source-volume", monitor->Name}).Out.contains("25%"));
}
