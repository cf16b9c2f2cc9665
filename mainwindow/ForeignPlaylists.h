#pragma once
// Readers of the playlists other players write, M3U and PLS. They change nothing: they
// give the entries the main window may add, in the playlist's order, and the M3U lines it
// cannot take. Lines end with LF or CR LF; text is UTF-8, else Windows-1252. Only names
// that end in ".mp3" as written (exactly, so "X.MP3" is left out) are entries.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct TForeignPlaylist {
    QStringList Entries; // as written in the file
    int BareLines = 0;   // M3U lines that are a path without its "#EXTINF:" line
};

// M3U: a "#" line holding "EXTINF:" announces an entry on the next line; other "#"
// lines and empty lines are skipped; any other line is a bare line.
TForeignPlaylist ParseM3U(const QByteArray& data);
// PLS: a line holding "File" starts an entry whose name is the text after the first
// "="; every other line is ignored.
TForeignPlaylist ParsePLS(const QByteArray& data);

// The file an entry names: backslashes become "/", a relative name is taken from the
// playlist's folder, and a name not found as written is looked up without regard to
// case. A name that matches no file comes back as written there.
QString EntryPath(const QString& entry, const QString& playlistFolder);

// Reads a playlist file and gives its entries as paths; nothing, with the reason in
// error, when the file cannot be read.
std::optional<TForeignPlaylist> ReadForeignPlaylist(const QString& fileName, bool pls,
                                                    QString* error = nullptr);
