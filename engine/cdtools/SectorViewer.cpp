/*
 * Renders a block of bytes as text, twelve to a line, in a read-only fixed-pitch control; the
 * static DumpText builds the whole text and ShowSector puts it in place.
 */
#include "engine/cdtools/SectorViewer.h"

#include "platform/runtime/TextCodec.h"

#include <QFontDatabase>

namespace {
constexpr int BytesPerLine = 12;
}

TSectorViewer::TSectorViewer(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QString TSectorViewer::DumpText(const std::uint8_t* Buffer, int Length) {
    QStringList lines;
    for (int at = 0; at < Length; at += BytesPerLine) {
        // The last line may be short: 20 bytes give a line at 0000 with 12 and one at 0012 with 8.
        const int n = std::min(BytesPerLine, Length - at);
        QString line = QString::asprintf("%.4d:  ", at);
        QByteArray characters(n, '.');
        for (int i = 0; i < n; ++i) {
            const std::uint8_t byte = Buffer[at + i];
            line += QString::asprintf("%.2X ", byte);
            // Codes below 32 keep the dot, so a line feed in the data cannot break the row.
            if (byte >= 32)
                characters[i] = char(byte);
        }
        lines << line + " ; " + DecodeWindows1252(characters);
    }
    return lines.join('\n');
}

void TSectorViewer::ShowSector(const std::uint8_t* Buffer, int Length) {
    clear();
    setPlainText(DumpText(Buffer, Length));
}
