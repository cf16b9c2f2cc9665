// The downloaded link list's reader on arbitrary bytes: at most 100 groups of at most 100
// links, every group captioned, every link's caption and address trimmed, its image one of
// the three link images.

#include "mainwindow/NetDirect.h"
#include "platform/runtime/TextCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines =
        DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))).split('\n');
    const std::vector<TLinkGroup> groups = ParseLinkList(lines);
    if (groups.size() > 100)
        __builtin_trap();
    for (const TLinkGroup& g : groups) {
        if (g.Caption.isEmpty() || g.Links.size() > 100)
            __builtin_trap();
        for (const TLinkNode& l : g.Links)
            if (l.Caption != l.Caption.trimmed() || l.URL != l.URL.trimmed() || l.Image < liLink ||
                l.Image > liProgram || l.Image != LinkImage(l.URL))
                __builtin_trap();
    }
    return 0;
}
