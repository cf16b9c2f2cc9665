// The WAVE reader on arbitrary bytes: parse, then read and seek through what it found.

#include "audio/wave/MMWaveIO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TWaveIOCBPtr block;
    if (WaveMemoryOpen(block, data, std::int64_t(size)) != WIOERR_NOERROR)
        return 0;
    GetWaveFormatText(block->WaveFormat.get());
    RiffGetInfo(block->InfoList.get(), "INAM");
    // What a copy of the file would write of its tags and DISP chunks (sized from what was read).
    RiffInfoBytes(block->InfoList.get());
    RiffDispBytes(block->DispList.get());
    if (WaveReopen(block.get()) == WIOERR_NOERROR) {
        std::vector<char> buffer(4096);
        while (WaveRead(block.get(), buffer.data(), std::int64_t(buffer.size())) > 0) {
        }
        WaveSeek(block.get(), block->Samples / 2);
        WaveRead(block.get(), buffer.data(), 100);
        WaveSeek(block.get(), block->Samples + 10);
        WaveRead(block.get(), buffer.data(), 100);
    }
    WaveFileFinish(block.get());
    WaveFileFree(block);
    return 0;
}
