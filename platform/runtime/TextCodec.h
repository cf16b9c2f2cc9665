#pragma once
// Text files are written as UTF-8. Files read may come from Windows: bytes that are not
// valid UTF-8 are taken as Windows-1252.

#include <QByteArray>
#include <QString>

QString DecodeText(const QByteArray& bytes);
QString DecodeWindows1252(const QByteArray& bytes);
