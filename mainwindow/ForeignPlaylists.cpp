/*
 * Turns the raw bytes of an M3U or PLS playlist into a list of file paths. ReadForeignPlaylist
 * loads the whole file, hands it to one of the two parsers, then runs EntryPath over each entry
 * they kept. The parsers work on bytes alone and touch no disk, so names stay as written until
 * that last step, which needs the playlist's folder.
 */
#include "mainwindow/ForeignPlaylists.h"

#include "platform/runtime/FileLookup.h"
#include "platform/runtime/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const QString Mp3Extension = QStringLiteral(".mp3");

QStringList TextLines(const QByteArray& data) {
    QString text = DecodeText(data);
    // A byte-order mark is no part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Text ending in a line feed yields one empty last line, which both parsers skip.
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The name is tested as written, before EntryPath changes it; an empty name fails the test and is
// dropped.
void AddEntry(TForeignPlaylist& list, const QString& name) {
    if (name.endsWith(Mp3Extension))
        list.Entries << name;
}

QString ValueOf(const QString& line) {
    // Only the first "=" splits, so "File1=a=b.mp3" gives "a=b.mp3".
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}
} // namespace

TForeignPlaylist ParseM3U(const QByteArray& data) {
    TForeignPlaylist list;
    const QStringList lines = TextLines(data);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty())
            continue;
        if (!line.startsWith('#')) {
            ++list.BareLines;
            continue;
        }
        // An announcement on the last line has no entry to announce.
        if (line.contains(QLatin1String("EXTINF:")) && i + 1 < lines.size())
            AddEntry(list, lines[++i]);
    }
    return list;
}

TForeignPlaylist ParsePLS(const QByteArray& data) {
    TForeignPlaylist list;
    // Holds the latest name until the next "File" line or the end of the loop adds it.
    QString pending;
    bool seen = false;
    for (const QString& line : TextLines(data)) {
        if (line.isEmpty() || !line.contains(QLatin1String("File")))
            continue;
        if (seen)
            AddEntry(list, pending);
        pending = ValueOf(line);
        seen = true;
    }
    if (seen)
        AddEntry(list, pending);
    return list;
}

QString EntryPath(const QString& entry, const QString& playlistFolder) {
    // Backslashes go first, because the path calls below split at "/": "..\Music\a.mp3" in
    // /home/lists becomes /home/Music/a.mp3.
    QString name = QString(entry).replace('\\', '/');
    if (QDir::isRelativePath(name))
        name = QDir(playlistFolder).filePath(name);
    name = QDir::cleanPath(name);
    const QString found = ExistingFile(name);
    return found.isEmpty() ? name : found;
}

std::optional<TForeignPlaylist> ReadForeignPlaylist(const QString& fileName, bool pls, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    // readAll has no failure result of its own, so without this test a partly read playlist would
    // pass as complete.
    if (file.error() != QFile::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    TForeignPlaylist list = pls ? ParsePLS(data) : ParseM3U(data);
    const QString folder = QFileInfo(fileName).absolutePath();
    for (QString& entry : list.Entries)
        entry = EntryPath(entry, folder);
    return list;
}
