#pragma once
// Reading the designer's template and project files: lines ended by CR and one further
// byte (normally LF), with a lone LF kept inside the line, and raw picture bytes ended by
// "#/Image", both from one stream so that neither loses what the other has read.

#include <QByteArray>
#include <optional>

class QIODevice;

class TLineReader {
public:
    explicit TLineReader(QIODevice* device) : FDevice(device) {}

    // The next line without its end, or nothing at the end of the file. A last line without
    // a line end is returned; a file that ends with a line end gives no empty line after it.
    std::optional<QByteArray> ReadLine();
    // The bytes before the next "#/Image" (which is read too), or nothing when the file
    // ends first.
    std::optional<QByteArray> ReadPicture();

private:
    QIODevice* FDevice;
};

// Without the characters up to blank (control characters and blanks) at both ends.
QByteArray TrimLine(const QByteArray& line);
// ASCII letters in lower case, every other byte as it is.
QByteArray LowerAscii(const QByteArray& text);
// A decimal integer with an optional sign and blanks around it; nothing otherwise.
std::optional<int> ParseInteger(const QByteArray& text);
