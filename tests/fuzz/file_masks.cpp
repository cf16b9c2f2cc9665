// The file scanner's masks on arbitrary text: the input up to the first newline is a mask
// list, every line after it a name matched against each mask that compiles.

#include "mainwindow/FileScanner.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    std::vector<TMultiMask> masks;
    try {
        masks = ParseMasks(lines.first());
    } catch (const EScanError&) {
        return 0;
    }
    for (qsizetype i = 1; i < lines.size(); ++i)
        for (const TMultiMask& m : masks)
            m.Mask.Matches(lines[i]);
    return 0;
}
