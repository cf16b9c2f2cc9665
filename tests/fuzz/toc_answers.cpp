// The READ TOC parsers on arbitrary answers: the full TOC, and the track TOC in both
// address formats with session numbers taken from the answer's last byte.

#include "engine/cdtools/TOCParsers.h"

#include <cstddef>
#include <cstdint>

namespace {

// What an accepted answer must hold: rows within the sessions and tracks its header names.
void Check(const std::optional<TTOCContents>& toc, const std::uint8_t* data, std::size_t size) {
    if (!toc)
        return;
    if (size < 4 || data[3] < data[2])
        __builtin_trap();
    for (const TTrackData& t : toc->Tracks)
        if (t.Mode != QString() || t.ByteSize != 0)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto full = ParseFullTOC(data, size);
    Check(full, data, size);
    if (full)
        for (const TTrackData& t : full->Tracks)
            if (t.Session < data[2] || t.Session > data[3] || t.Point < 1 || t.Point > 99 ||
                t.AdrControl >> 4 != 1)
                __builtin_trap();
    const std::uint8_t session = size ? data[size - 1] : 0;
    for (bool msf : {false, true}) {
        const auto toc = ParseTOC(data, size, session, std::uint8_t(session / 2), msf);
        Check(toc, data, size);
        if (toc && 4 + 8 * (toc->Tracks.size() + 1) > size)
            __builtin_trap(); // read past the bytes given
    }
    return 0;
}
