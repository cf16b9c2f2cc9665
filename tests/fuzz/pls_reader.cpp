// The PLS reader on arbitrary bytes.

#include "ForeignPlaylistFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckForeignPlaylist(data, size, ParsePLS);
    return 0;
}
