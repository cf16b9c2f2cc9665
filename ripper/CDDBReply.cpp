/*
 * Turns socket bytes into the decoded lines of one reply. Append cuts at each LF and holds an
 * unfinished line in FPending between calls; TakeLine decodes a whole line, adds it to the text
 * and decides whether the reply has ended, which stops Append's loop.
 */
#include "ripper/CDDBReply.h"

#include "platform/runtime/TextCodec.h"

void TCDDBReply::Clear() {
    *this = TCDDBReply();
}

QStringList TCDDBReply::Append(const QByteArray& bytes) {
    QStringList lines;
    qsizetype from = 0;
    while (!FComplete && !FOverflow && from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        FBytes += stop - from;
        if (FBytes > MaxBytes) {
            FOverflow = true;
            break;
        }
        // Decoding waits for the whole line, so a character split between two segments stays
        // whole.
        FPending.append(bytes.constData() + from, stop - from);
        if (end < 0)
            break;
        TakeLine(std::exchange(FPending, {}), lines);
        from = end + 1;
    }
    return lines;
}

void TCDDBReply::TakeLine(QByteArray line, QStringList& lines) {
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = DecodeText(line);
    FText += text + "\r\n";
    lines << text;
    if (FFirstLine) {
        FFirstLine = false;
        // 211 gives 21, then 1: a list. 200 gives 0, as does a line without a code, and the reply
        // ends here.
        FList = IsList(CodeOf(text));
        FComplete = !FList;
    } else if (text == ".") {
        FComplete = true;
    }
}

int TCDDBReply::CodeOf(const QString& text) {
    if (text.size() < 3)
        return 0;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        code = code * 10 + (text[i].unicode() - '0');
    }
    return code;
}

QString TCDDBReply::FirstLine(const QString& text) {
    const qsizetype end = text.indexOf('\n');
    QString line = end < 0 ? text : text.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}
