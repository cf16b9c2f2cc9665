// The playlist's item file on arbitrary bytes: a file that is taken is written back and
// read again unchanged, and the lengths it lets in sum, show and make the next key without
// overflow (UBSan stops a run on one).

#include "mainwindow/Playlist.h"
#include "mainwindow/PlaylistFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    auto items = DecodePlaylistItems(bytes);
    if (!items)
        return 0;
    const auto again = DecodePlaylistItems(EncodePlaylistItems(*items));
    if (!again || *again != *items)
        __builtin_trap();
    TPlaylist list;
    list.Assign(std::move(*items));
    for (const TPlaylistItem& item : list.Items())
        TimeText(item.Milliseconds());
    TimeText(list.TotalTime());
    BudgetView(list.TotalTime(), true);
    list.Append("/music/next.mp3", 1000, "[notag]");
    list.Sort(1, true);
    list.Renumber();
    return 0;
}
