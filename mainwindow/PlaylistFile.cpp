#include "mainwindow/PlaylistFile.h"

#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/PropertySaver.h"

#include <QFile>
#include <QStringDecoder>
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

// A field's text as it was written: a zero-width no-break space at its start is text of
// the field (a tag may begin with one), not a byte-order mark to drop.
QString FieldText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return utf8(bytes);
}

bool ParseFlag(QByteArrayView text, bool& flag) {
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
    // read like the plain file; a carriage return inside a field is always escaped. The
    // lines and fields are read in place: a playlist may hold a million items.
    QByteArrayView rest(data);
    if (rest.startsWith(Utf8Bom))
        rest = rest.sliced(Utf8Bom.size());
    bool more = true;
    const auto takeLine = [&rest, &more] {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        more = end >= 0;
        rest = more ? rest.sliced(end + 1) : QByteArrayView();
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    if (takeLine() != Magic)
        return fail(QStringLiteral("not an item list of this program"));
    std::vector<TPlaylistItem> items;
    items.reserve(std::size_t(data.count('\n')));
    for (qsizetype n = 2; more; ++n) {
        QByteArrayView line = takeLine();
        if (line.isEmpty() && !more)
            break; // the end of the last line
        QByteArrayView fields[FieldCount];
        int count = 0;
        for (bool last = false; !last; ++count) {
            const qsizetype tab = line.indexOf('\t');
            last = tab < 0;
            if (count < FieldCount)
                fields[count] = last ? line : line.first(tab);
            if (!last)
                line = line.sliced(tab + 1);
        }
        TPlaylistItem item;
        bool ok = count == FieldCount && UnescapeIniValue(FieldText(fields[0]), item.Caption);
        for (int c = 0; ok && c < pcCellCount; ++c)
            ok = UnescapeIniValue(FieldText(fields[1 + c]), item.Cells[c]);
        ok = ok && ParseFlag(fields[FieldCount - 3], item.CheckShown) &&
             ParseFlag(fields[FieldCount - 2], item.Checked);
        bool number = false;
        if (ok)
            item.ImageIndex = fields[FieldCount - 1].toInt(&number);
        ok = ok && number && item.ImageIndex >= imgPlaying0 && item.ImageIndex <= imgIdle;
        ok = ok && InRange(item.Cells[pcMilliseconds], 0, MaxItemMilliseconds) &&
             InRange(item.Cells[pcIndex], 0, MaxItemKey);
        if (!ok)
            return fail(QStringLiteral("damaged item on line %1").arg(n));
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
