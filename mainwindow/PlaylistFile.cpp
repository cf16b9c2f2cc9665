#include "mainwindow/PlaylistFile.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/PropertySaver.h"

#include <QFile>
#include <limits>

namespace {
const QByteArray Magic = "MP3 Tarnwick Burn item list\t1";
constexpr int FieldCount = 1 + pcCellCount + 3;

const QByteArray Utf8Bom = "\xEF\xBB\xBF";
// No item is longer than a day, and a key stays far enough from the top of its type that
// the next key and the sum of every length cannot overflow.
constexpr qlonglong MaxItemMilliseconds = 24LL * 60 * 60 * 1000;
constexpr qlonglong MaxItemKey = std::numeric_limits<int>::max();

bool InRange(const QString& text, qlonglong low, qlonglong high) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

bool ParseFlag(const QString& text, bool& flag) {
    if (text != "0" && text != "1")
        return false;
    flag = text == "1";
    return true;
}
} // namespace

QByteArray EncodePlaylistItems(const std::vector<TPlaylistItem>& items) {
    QByteArray out = Magic + '\n';
    for (const TPlaylistItem& item : items) {
        QStringList fields{EscapeIniValue(item.Caption)};
        for (const QString& cell : item.Cells)
            fields << EscapeIniValue(cell);
        fields << QString::number(item.CheckShown) << QString::number(item.Checked)
               << QString::number(item.ImageIndex);
        out += fields.join('\t').toUtf8() + '\n';
    }
    return out;
}

std::optional<std::vector<TPlaylistItem>> DecodePlaylistItems(const QByteArray& data, QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A byte-order mark and CRLF line ends, as editors on other systems leave them, are
    // read like the plain file; a carriage return inside a field is always escaped.
    QList<QByteArray> lines = data.sliced(data.startsWith(Utf8Bom) ? Utf8Bom.size() : 0).split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty() || lines.first() != Magic)
        return fail(QStringLiteral("not an item list of this program"));
    if (lines.last().isEmpty())
        lines.removeLast();
    std::vector<TPlaylistItem> items;
    items.reserve(lines.size() - 1);
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList fields = QString::fromUtf8(lines[n]).split('\t');
        TPlaylistItem item;
        bool ok = fields.size() == FieldCount && UnescapeIniValue(fields[0], item.Caption);
        for (int c = 0; ok && c < pcCellCount; ++c)
            ok = UnescapeIniValue(fields[1 + c], item.Cells[c]);
        ok = ok && ParseFlag(fields[FieldCount - 3], item.CheckShown) &&
             ParseFlag(fields[FieldCount - 2], item.Checked);
        bool number = false;
        if (ok)
            item.ImageIndex = fields[FieldCount - 1].toInt(&number);
        ok = ok && number && item.ImageIndex >= imgPlaying0 && item.ImageIndex <= imgIdle;
        ok = ok && InRange(item.Cells[pcMilliseconds], 0, MaxItemMilliseconds) &&
             InRange(item.Cells[pcIndex], 0, MaxItemKey);
        if (!ok)
            return fail(QStringLiteral("damaged item on line %1").arg(n + 1));
        items.push_back(std::move(item));
    }
    return items;
}

bool SavePlaylistFile(const QString& path, const std::vector<TPlaylistItem>& items, QString* error) {
    return WriteFileAtomically(path, EncodePlaylistItems(items), error);
}

std::optional<std::vector<TPlaylistItem>> LoadPlaylistFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return DecodePlaylistItems(file.readAll(), error);
}
