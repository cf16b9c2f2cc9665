/*
 * Packs a file's local modification time into a 32-bit stamp, unpacks such stamps, and builds
 * attribute bits from what QFileInfo reports.
 */
#include "platform/runtime/FileAge.h"

#include <QFileInfo>

std::int32_t FileAge(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    QDateTime t = info.lastModified().toLocalTime();
    const QDate d = t.date();
    if (d.year() < 1980)
        t = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    const QDate date = t.date();
    const QTime time = t.time();
    // 15 March 2024, 13:45:30 gives 44 << 9 | 3 << 5 | 15 = 22639 here and 13 << 11 | 45 << 5 | 15
    // = 28079 below. Years past 2107 are held at 127, the most that seven bits take.
    const std::uint32_t high =
        std::uint32_t(std::min(date.year() - 1980, 127)) << 9 | date.month() << 5 | date.day();
    const std::uint32_t low = std::uint32_t(time.hour()) << 11 | time.minute() << 5 | time.second() / 2;
    return std::int32_t(high << 16 | low);
}

QDateTime FileDateToDateTime(std::int32_t stamp) {
    if (stamp == -1 || stamp == 0)
        return {};
    // Unsigned, because stamps from 2044 on have the top bit set and are negative as signed
    // numbers.
    const std::uint32_t s = std::uint32_t(stamp);
    const std::uint32_t high = s >> 16, low = s & 0xFFFF;
    const QDate date(int(high >> 9) + 1980, int(high >> 5 & 15), int(high & 31));
    const QTime time(int(low >> 11), int(low >> 5 & 63), int(low & 31) * 2);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

int FileGetAttr(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    int attr = info.isDir() ? faDirectory : faArchive;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        attr |= faReadOnly;
    if (info.fileName().startsWith('.'))
        attr |= faHidden;
    return attr;
}
