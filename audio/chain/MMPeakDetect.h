#pragma once
// The peak detector: passes every buffer on unchanged, pulled or pushed, and measures it:
// the spectrum of the latest FFTLength frames (the mean of the channels) with each bin's
// amplitude in 16-bit units (a full-scale sine at a bin's centre reads about 32,767
// there), and the block's total peak, its largest absolute sample over all channels.
// Measured in the chain's thread, read from any thread.

#include "audio/chain/MMDSPObj.h"

#include <mutex>
#include <vector>

class TMMPeakDetect : public TMMDSPComponent {
public:
    using TMMDSPComponent::TMMDSPComponent;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    int FFTLength() const;
    // A power of two from 8 to 4,096; other values are refused. Starts the measuring afresh.
    void SetFFTLength(int value);

    int Bins() const { return FFTLength() / 2; }
    double BinAmplitude(int bin) const; // 0 outside the bins
    // The bin whose centre lies nearest to the frequency, at most the last bin.
    int FrequencyBin(double hz) const;
    // Hz between bins: the sound's rate over the FFT length.
    double Resolution() const;
    int TotalPeak() const;

    // Measures interleaved 8- or 16-bit PCM of the format (what a buffer brings).
    void Analyse(const TWaveFormatEx* format, const char* data, std::uint32_t bytes);

    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    mutable std::mutex FLock;
    int FFFTLength = 1024;
    int FRate = 44100;
    std::vector<float> FFrames;                               // the latest frames, oldest first
    std::vector<float> FAmplitudes = std::vector<float>(512); // by bin
    int FTotalPeak = 0;
};
