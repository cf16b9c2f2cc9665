#pragma once
// A file's age stamp and attributes as the programs keep them: the age stamp packs the
// local modification time into 32 bits (date in the high word: years since 1980 in bits
// 9-15, month 5-8, day 0-4; time in the low word: hours 11-15, minutes 5-10, seconds / 2
// in 0-4). Times before 1980 take the first moment of 1980, so that every existing file
// has a stamp that is not 0.

#include <QDateTime>
#include <QString>
#include <cstdint>

constexpr int faReadOnly = 0x01, faHidden = 0x02, faDirectory = 0x10, faArchive = 0x20;

// The stamp of the file's last modification; -1 when it does not exist.
std::int32_t FileAge(const QString& path);
// The stamp as a local date and time; invalid for -1 and 0.
QDateTime FileDateToDateTime(std::int32_t stamp);
// faReadOnly when the owner may not write, faDirectory, faHidden for dot names, else
// faArchive; -1 when the file does not exist.
int FileGetAttr(const QString& path);
