/*
 * Turns volume and panning into a left and a right factor and scales PCM in place, before a pushed
 * buffer goes on and after a pulled one has been filled.
 */
#include "audio/chain/MMVolume.h"

#include "audio/wave/MMPCMSup.h"

#include <algorithm>

void PanVolume(int v, int p, int& left, int& right) {
    // With v = 16,384 and p = 16,384 the left becomes 8,192 and the right stays 16,384.
    left = right = v;
    if (p > 0)
        left = int(std::int64_t(v) * (32768 - p) / 32768);
    else
        right = int(std::int64_t(32768 + p) * v / 32768);
}

void TMMVolume::SetVolume(int value) {
    FVolume = std::clamp(value, 0, 32768);
}

void TMMVolume::SetPanning(int value) {
    FPanning = std::clamp(value, -32768, 32768);
}

void TMMVolume::Process(PMMWaveHdr lpWaveHdr) const {
    const TWaveFormatEx* format = GetPWaveFormat();
    if (!FEnabled || !lpWaveHdr || lpWaveHdr->dwBytesRecorded == 0 || !format ||
        format->wFormatTag != WAVE_FORMAT_PCM ||
        (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
        return;
    int left = 0, right = 0;
    // Both settings are read once per buffer, so a change made meanwhile is heard from the next
    // buffer.
    PanVolume(FVolume, FPanning, left, right);
    if (left == 16384 && right == 16384)
        return;
    PCMVolume(format, lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded, left, right);
}

void TMMVolume::BufferReady(PMMWaveHdr lpWaveHdr) {
    Process(lpWaveHdr);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMVolume::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    Process(lpWaveHdr);
}
