#pragma once
// The volume stage of a chain: scales 8- and 16-bit PCM by Volume (16,384 is unity) and
// spreads it by Panning, pulled or pushed. Disabled, or at unity without panning, it passes
// the sound on untouched. Volume, Panning and Enabled may change while the chain runs.

#include "audio/chain/MMDSPObj.h"

#include <atomic>

class TMMVolume : public TMMDSPComponent {
public:
    using TMMDSPComponent::TMMDSPComponent;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    // Limited to 0..32,768 (twice unity).
    int Volume() const { return FVolume; }
    void SetVolume(int value);
    // Positive lowers the left channel, negative the right; limited to -32,768..32,768.
    int Panning() const { return FPanning; }
    void SetPanning(int value);

    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    void Process(PMMWaveHdr lpWaveHdr) const;

    std::atomic<bool> FEnabled{true};
    std::atomic<int> FVolume{16384};
    std::atomic<int> FPanning{0};
};

// The left and right volumes of a volume v spread by a panning p (scale 32,768): the side
// the panning points away from is lowered in proportion.
void PanVolume(int v, int p, int& left, int& right);
