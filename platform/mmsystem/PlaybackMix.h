#pragma once
// The playback mix: what this process plays, offered as a capture source ("Wave Out Mix",
// capture device 0), the way a sound card's "what you hear" input offers it. Players write
// their 44,100 Hz 16-bit stereo frames as they hand them to their output; the mix lays
// them on a timeline that runs with the runtime's clock, so a capture of it lasts as long
// as the clock ran and holds silence wherever nothing played. Any number of captures may
// read it at once, each at its own place.

#include "platform/mmsystem/WaveDevice.h"

#include <atomic>
#include <mutex>

class TPlaybackMix {
public:
    static TPlaybackMix& Instance();
    static TWaveDeviceFormat Format() { return {44100, 2, 16}; }
    static QString ProductName() { return QStringLiteral("Wave Out Mix"); }

    // Bytes of the timeline up to now (whole frames).
    std::int64_t Position() const;
    // The end of what the players have written; behind Position() when they fell behind.
    std::int64_t Written() const;
    // Lays whole frames on the timeline after what was written before, or at now when
    // that lies in the past (the gap stays silent). Frames more than the ring holds
    // ahead of now are dropped.
    void Write(const void* data, std::size_t bytes);
    // The next write starts at now: what was written ahead of now is taken back (a
    // player that stops, pauses or jumps).
    void Rewind();
    // Copies the timeline's bytes [at, at + bytes) (silence where nothing was written, or
    // where the ring no longer holds them). Reading ahead of now is the caller's error.
    void Read(std::int64_t at, void* data, std::size_t bytes) const;

    // The level captures hear the mix at, per channel on 0..65,535 (65,535: as played); the
    // mixer's volume of the "Wave Out Mix" source.
    void SetCaptureVolume(std::uint32_t left, std::uint32_t right);
    std::uint32_t CaptureVolume(int channel) const { return FCaptureVolume[channel & 1]; }
    static constexpr std::uint32_t kFullVolume = 65535;

    // How far the ring reaches back and ahead.
    static constexpr std::int64_t kCapacity = 44100 * 4 * 8;

private:
    TPlaybackMix();
    std::int64_t PositionLocked() const;
    void Zero(std::int64_t from, std::int64_t to);

    mutable std::mutex FMutex;
    mutable std::uint64_t FLastTick;
    mutable std::int64_t FMs = 0;
    std::vector<std::uint8_t> FRing;
    std::int64_t FWritten = 0; // the end of what was written
    std::atomic<std::uint32_t> FCaptureVolume[2] = {kFullVolume, kFullVolume};
};

// Capture device 0.
std::unique_ptr<TWaveInDevice> OpenPlaybackMixIn();
