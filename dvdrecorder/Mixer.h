#pragma once
// The recording source selection: plain routines over mixer device 0 that choose, on its
// recording destination, the source that hears what the sound card plays ("Wave Out Mix")
// and set that source's volume. They share the unit's state below; every routine but
// OpenMixer and OpenRecordingMixerPanel answers false at once while the mixer is closed.

#include <cstdint>

// OpenMixer: false when already open or when the device does not open.
bool OpenMixer();
void CloseMixer();
// The first source of the recording destination of type "wave out", or named with "WAVE"
// or "MIX"; it becomes the unit's source (line id, channels, index).
bool FindRecordingSource();
// Three ways of making the source the one recorded: the destination's first list control,
// its mixer control or multiplexer by the source's index, or by looking up the lines the
// items stand for.
bool SelectSourceOnListControl();
bool SelectSourceOnMixerControl();
bool SelectSourceByLineLookup();
// The source's volume at percent of its range (the first of several channels a hundredth
// lower).
bool SetSourceVolume(std::uint8_t percent);
// Runs the system's recording mixer.
void OpenRecordingMixerPanel();

// The unit's state.
struct TMixerState {
    bool Open = false;
    std::uint32_t SourceLineID = 0;
    std::uint32_t SourceChannels = 0;
    std::uint32_t SourceIndex = 0;
};
TMixerState MixerState();
