#pragma once
// The item file of the playlist ("digitalhold.zrc", and the own playlists *.qvl): UTF-8
// text, a first line naming the format and its version, then one line per item with its
// caption, six cells, check box state and image, tab-separated and escaped. A foreign or
// damaged file is refused whole, so a playlist is never half loaded.

#include "mainwindow/Playlist.h"

#include <QByteArray>
#include <optional>

QByteArray EncodePlaylistItems(const std::vector<TPlaylistItem>& items);
// The items, or nothing with the reason in error.
std::optional<std::vector<TPlaylistItem>> DecodePlaylistItems(const QByteArray& data,
                                                              QString* error = nullptr);

// Written atomically; false (and the old file kept) on failure.
bool SavePlaylistFile(const QString& path, const std::vector<TPlaylistItem>& items, QString* error = nullptr);
std::optional<std::vector<TPlaylistItem>> LoadPlaylistFile(const QString& path, QString* error = nullptr);
