#pragma once
// One reply of a CDDB server as it arrives over the socket. The bytes are buffered and
// split into lines (CR LF, a bare LF is taken too); the code of the first line decides
// the reply's end: codes of the "list follows" kind (x1x, such as 210 and 211) run to a
// line holding only ".", every other reply is its first line. So a reply cut into any
// segments is read whole, and a one-line error to a command that expects a list ends the
// wait at once. Lines are UTF-8, or Windows-1252 where they are not valid UTF-8.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

class TCDDBReply {
public:
    // A reply that grows beyond this without ending is refused.
    static constexpr qsizetype MaxBytes = 16 * 1024 * 1024;

    void Clear();
    // Takes arriving bytes and returns the lines they completed (without their ends).
    // Bytes after the end of the reply are dropped.
    QStringList Append(const QByteArray& bytes);
    bool Complete() const { return FComplete; }
    bool Overflow() const { return FOverflow; }
    // The lines so far, each followed by CR LF.
    const QString& Text() const { return FText; }
    // The first line's code; 0 when there is none.
    int Code() const { return CodeOf(FText); }

    // The number the text starts with (its first three characters), 0 when they are no digits.
    static int CodeOf(const QString& text);
    // Whether a reply of this code is a list that ends at a "." line.
    static bool IsList(int code) { return code / 10 % 10 == 1; }
    // The text up to its first line end.
    static QString FirstLine(const QString& text);

private:
    void TakeLine(QByteArray line, QStringList& lines);

    QByteArray FPending; // the bytes of a line not ended yet
    QString FText;
    qsizetype FBytes = 0;
    bool FFirstLine = true, FList = false, FComplete = false, FOverflow = false;
};
