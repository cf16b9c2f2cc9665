/*
 * Holds what the codec drivers share: building, testing and serialising format records, and
 * choosing the driver set in force. Lookups go through one atomic pointer; while it is null, they
 * fall back to a full set built on first use. The record helpers read extra bytes straight behind
 * the struct, so a record passed by reference must really be followed by cbSize bytes.
 */
#include "platform/mmsystem/AcmDriver.h"

#include "platform/mmsystem/AcmAdpcm.h"
#include "platform/mmsystem/AcmG711.h"
#include "platform/mmsystem/AcmGsm.h"
#include "platform/mmsystem/AcmPcm.h"

#include <atomic>
#include <cstring>

const int kAcmStandardRates[7] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

bool TAcmDriver::SuggestPCM(const TWaveFormatEx& src, TWaveFormatEx& pcm) const {
    if (src.wFormatTag != Tag() || src.nChannels < 1 || src.nChannels > 2 || src.nSamplesPerSec == 0)
        return false;
    pcm = Pcm16(src.nChannels, int(src.nSamplesPerSec));
    return true;
}

TWaveFormatEx Pcm16(int channels, int rate) {
    TWaveFormatEx f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = std::uint16_t(channels);
    f.nSamplesPerSec = std::uint32_t(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = std::uint16_t(2 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    return f;
}

bool IsPcm816(const TWaveFormatEx& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec > 0;
}

bool MatchingPcm16(const TWaveFormatEx& pcm, const TWaveFormatEx& coded) {
    return pcm.wFormatTag == WAVE_FORMAT_PCM && pcm.wBitsPerSample == 16 &&
           pcm.nChannels == coded.nChannels && pcm.nSamplesPerSec == coded.nSamplesPerSec;
}

TWaveFormatBytes FormatBytes(const TWaveFormatEx& f) {
    // cbSize is ignored for PCM, so such a record gives just the 18 header bytes; a tag-2 record
    // with cbSize 32 gives 50.
    const int size = int(sizeof f) + (f.wFormatTag == WAVE_FORMAT_PCM ? 0 : f.cbSize);
    TWaveFormatBytes bytes(size);
    std::memcpy(bytes.data(), &f, size);
    if (f.wFormatTag == WAVE_FORMAT_PCM)
        bytes[16] = bytes[17] = 0;
    return bytes;
}

std::uint16_t ExtraWord(const TWaveFormatEx& f, int index) {
    // Index 0 needs a cbSize of at least 2, index 1 at least 4.
    if (f.cbSize < 2 * (index + 1))
        return 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&f) + sizeof f + 2 * index;
    return std::uint16_t(p[0] | p[1] << 8);
}

namespace {

const TAcmDriverSet& AllDrivers() {
    static const TAcmPcmDriver pcm;
    static const TAcmG711Driver alaw(WAVE_FORMAT_ALAW), mulaw(WAVE_FORMAT_MULAW);
    static const TAcmImaDriver ima;
    static const TAcmMsAdpcmDriver msadpcm;
    static const TAcmGsmDriver gsm;
    static const TAcmDriverSet all{true, {&pcm, &alaw, &mulaw, &ima, &msadpcm, &gsm}};
    return all;
}

std::atomic<const TAcmDriverSet*> gDriverSet{nullptr};

const TAcmDriverSet& DriverSet() {
    // Loaded once, so the null test and the dereference see the same pointer even if the set is
    // switched in between.
    const TAcmDriverSet* set = gDriverSet.load();
    return set ? *set : AllDrivers();
}

} // namespace

void UseAcmDrivers(const TAcmDriverSet* set) {
    // Only the pointer is kept: the caller's set must stay alive while it is in force.
    gDriverSet.store(set);
}

std::vector<const TAcmDriver*> AcmDrivers() {
    const TAcmDriverSet& set = DriverSet();
    return set.Present ? set.Drivers : std::vector<const TAcmDriver*>{};
}

bool AcmPresent() {
    return DriverSet().Present;
}
