#pragma once
// Small string helpers of the file tools: upper case by table, cutting, reversing, and the
// 8.3-style short form of a file name.

#include <QString>
#include <cstdint>

// a..z and the 22 accented small letters of the central European code page (1250) as
// their capitals; every other byte as it is.
std::uint8_t UpCaseChar(std::uint8_t c);
// s without its last n characters.
QString DropRight(const QString& s, int n);
// s backwards, all of it.
QString ReverseString(const QString& s);
// The last name of the path in 8.3 style: its first 8 characters before the extension,
// then the extension's first 4 (the dot with 3 more), or "." when it has none.
QString ShortName(const QString& path);
