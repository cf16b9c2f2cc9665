/*
 * Plays samples into the process-wide mix and records them back through capture device 0, as
 * 16-bit stereo at 44,100 Hz. Tests that write rewind the shared mix first, so nothing left by
 * another test is heard. They also hold a fake clock, which a read moves forward by the length of
 * what it reads, so sound and silence fall at exact times without real waiting.
 */
#include "platform/mmsystem/PlaybackMix.h"
#include "support/FakeSleeper.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Consecutive samples make a lost, repeated or swapped one show up in a comparison. The highest
// value used here is 8820 (4410 frames from 1), well within 16 bits.
std::vector<std::int16_t> Ramp(std::size_t frames, std::int16_t from) {
    std::vector<std::int16_t> v(frames * 2);
    std::iota(v.begin(), v.end(), from);
    return v;
}

std::vector<std::int16_t> ReadFrames(TWaveInDevice& in, std::size_t frames) {
    std::vector<std::int16_t> v(frames * 2);
    EXPECT_TRUE(in.Read(v.data(), v.size() * 2));
    return v;
}

} // namespace

TEST(PlaybackMix, IsTheFirstCaptureDevice) {
    const std::vector<TWaveDeviceInfo> inputs = WaveInDevices();
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].ProductName, "Wave Out Mix");
    auto in = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 20);
    EXPECT_EQ(in->ProductName(), "Wave Out Mix");
    // A rate other than the mix's is refused with an exception, not resampled.
    EXPECT_THROW(OpenWaveInDevice(0, {22050, 2, 16}, 4096, 20), EWaveDeviceError);
}

// Two captures hear the same playback, each from where it stands; before and after it
// they hear silence, and each read lasts as long as the clock runs.
TEST(PlaybackMix, ReadersShareThePlaybackOnTheClocksTimeline) {
    TFakeSleeper clock;
    TPlaybackMix& mix = TPlaybackMix::Instance();
    mix.Rewind();
    auto a = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 20);
    auto b = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 20);
    a->Restart();
    b->Restart();
    const std::uint64_t start = GetTickCount64();

    const std::vector<std::int16_t> silence = ReadFrames(*a, 4410); // 100 ms, nothing plays
    EXPECT_EQ(std::count(silence.begin(), silence.end(), 0), std::ptrdiff_t(silence.size()));
    // 4410 frames at 44,100 Hz are exactly 100 ms of the clock.
    EXPECT_EQ(GetTickCount64() - start, 100u);

    // Played now: it lands at the clock's present, right after what a has read.
    const std::vector<std::int16_t> played = Ramp(4410, 1);
    mix.Write(played.data(), played.size() * 2);
    EXPECT_EQ(ReadFrames(*a, 4410), played);
    const std::vector<std::int16_t> afterwards = ReadFrames(*a, 441);
    EXPECT_EQ(std::count(afterwards.begin(), afterwards.end(), 0), std::ptrdiff_t(afterwards.size()));

    // b lags and reads the silence, then the same playback.
    EXPECT_EQ(ReadFrames(*b, 4410), silence);
    EXPECT_EQ(ReadFrames(*b, 4410), played);
}

// Two writes with no read between them are queued one after the other, not mixed on top of each
// other; the jump from 882 to 5000 marks the seam.
TEST(PlaybackMix, WritesAheadFollowOnAndARewindTakesThemBack) {
    TFakeSleeper clock;
    TPlaybackMix& mix = TPlaybackMix::Instance();
    mix.Rewind();
    auto in = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 20);
    in->Restart();
    const std::vector<std::int16_t> one = Ramp(441, 1), two = Ramp(441, 5000);
    mix.Write(one.data(), one.size() * 2);
    mix.Write(two.data(), two.size() * 2);
    std::vector<std::int16_t> both = one;
    both.insert(both.end(), two.begin(), two.end());
    EXPECT_EQ(ReadFrames(*in, 882), both);

    mix.Write(one.data(), one.size() * 2);
    // Nothing has read this write yet, so the rewind drops it and silence follows.
    mix.Rewind();
    const std::vector<std::int16_t> heard = ReadFrames(*in, 441);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0), std::ptrdiff_t(heard.size()));
}

TEST(PlaybackMix, InterruptEndsAWaitingRead) {
    auto in = OpenWaveInDevice(0, {44100, 2, 16}, 4096, 20);
    // The interrupt comes before the read and is remembered: Read returns false instead of waiting
    // for sound.
    in->Interrupt();
    std::int16_t buffer[64];
    EXPECT_FALSE(in->Read(buffer, sizeof buffer));
}
