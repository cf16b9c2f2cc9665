// The M3U reader on arbitrary bytes.

#include "ForeignPlaylistFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckForeignPlaylist(data, size, ParseM3U);
    return 0;
}
