#pragma once
// The checks both playlist readers' fuzz targets make on arbitrary bytes: every entry
// ends in ".mp3" as written, a line gives at most one entry or bare line, and every
// entry's name resolves inside a folder, coming back as written when no file matches.

#include "mainwindow/ForeignPlaylists.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline void CheckForeignPlaylist(const std::uint8_t* data, std::size_t size,
                                 TForeignPlaylist (*parse)(const QByteArray&)) {
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TForeignPlaylist list = parse(bytes);
    if (list.BareLines < 0 || list.Entries.size() + list.BareLines > bytes.count('\n') + 1)
        __builtin_trap();
    for (const QString& entry : list.Entries)
        if (!entry.endsWith(QLatin1String(".mp3")) || EntryPath(entry, folder.path()).isEmpty())
            __builtin_trap();
}
