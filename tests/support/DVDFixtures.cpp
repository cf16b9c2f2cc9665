/*
 * Finds the prebuilt DVD test discs and makes an altered copy of one, patching the same chapter
 * count into the manager's IFO and its BUP so that the two still agree.
 */
#include "support/DVDFixtures.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

QString DVDFixture(const QString& name) {
    return QStringLiteral(TARNWICK_DVD_FIXTURES "/") + name;
}

QString DVDFixtureClaimingChapters(const QString& dir, int title, int chapters) {
    const QDir from(DVDFixture(QStringLiteral("video/VIDEO_TS")));
    const QDir to(dir + QStringLiteral("/VIDEO_TS"));
    if (!QDir().mkpath(to.path()))
        return {};
    // QFile::copy does not overwrite, so a dir that already holds such a copy gives an empty
    // result.
    for (const QString& name : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            return {};
    // The manager's table of titles: its sector at 0xC4, then eight bytes of header and
    // twelve a title, its chapter count at 2.
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
        QFile ifo(to.filePath(QString::fromLatin1(name)));
        if (!ifo.open(QIODevice::ReadWrite) || !ifo.seek(0xC4))
            return {};
        const qint64 table = qint64(qFromBigEndian<quint32>(ifo.read(4).constData())) * 2048;
        const quint16 count = qToBigEndian(quint16(chapters));
        // Titles count from 1: title 2 has its count at table + 8 + 12 + 2, that is table + 22.
        if (!ifo.seek(table + 8 + (title - 1) * 12 + 2) ||
            ifo.write(reinterpret_cast<const char*>(&count), 2) != 2)
            return {};
    }
    return dir;
}
