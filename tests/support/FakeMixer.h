#pragma once
// A scripted mixer device for tests: the test lays out the recording destination, its
// sources, the controls of every line with their list texts and values, and which calls
// fail; the mixer logs every call ("SetValues 7 1 5": control, channels, items) and keeps
// what was written. Installing it makes OpenMixerDevice open it, for the installer's life.

#include "platform/mmsystem/MixerDevice.h"

#include <QStringList>
#include <map>

struct TFakeMixerScript {
    bool OpenFails = false;
    TMixerLine Destination{0, 0, 0xD0, mixer::kDstWaveIn, 2, 0, 1, QStringLiteral("Recording Control")};
    std::vector<TMixerLine> Sources;                              // the destination's connections
    std::map<std::uint32_t, std::vector<TMixerControl>> Controls; // by line id
    std::map<std::uint32_t, std::vector<TMixerListText>> Texts;   // by control id
    std::map<std::uint32_t, std::vector<std::uint32_t>> Values;   // by control id; writes land here
    // Calls that fail: a call's whole log text, or its name for every call of it.
    QStringList Failing;
    QStringList Calls;
    int Opened = 0, Closed = 0;

    // A source line with id 0x100 + its index.
    TMixerLine& AddSource(const QString& name, std::uint32_t type, std::uint32_t channels = 2);
    // Calls of that name (the first word of the log).
    QStringList CallsOf(const QString& name) const;
};

class TFakeMixerInstaller {
public:
    explicit TFakeMixerInstaller(TFakeMixerScript& script);
    ~TFakeMixerInstaller();
    TFakeMixerInstaller(const TFakeMixerInstaller&) = delete;
    TFakeMixerInstaller& operator=(const TFakeMixerInstaller&) = delete;
};
