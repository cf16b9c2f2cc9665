/*
 * Resolves a path from the root one part at a time, carrying the real spelling found so far into
 * the next folder's lookup; a part that matches nothing ends the walk with an empty result.
 */
#include "platform/runtime/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The entry of folder named name, as written or else without regard to case; empty when none.
QString FindEntry(const QString& folder, const QString& name, QDir::Filters kind) {
    if (QFileInfo::exists(folder + name))
        return name;
    const QStringList entries =
        QDir(folder).entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}
} // namespace

QString ExistingFile(const QString& path) {
    const QFileInfo written(path);
    if (written.isFile())
        return written.absoluteFilePath();
    // Cleaning takes out "." and ".." first, since the walk looks up each part as an entry name.
    const QString absolute = QDir::cleanPath(written.absoluteFilePath());
    const QStringList parts = absolute.split('/', Qt::SkipEmptyParts);
    QString found = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const QString entry = FindEntry(found, parts[i], last ? QDir::Files : QDir::Dirs);
        if (entry.isEmpty())
            return {};
        found += last ? entry : entry + '/';
    }
    // A name that exists as written is accepted whatever its kind, so the last part may still be a
    // folder.
    return QFileInfo(found).isFile() ? found : QString();
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    // A missing file's canonical path is empty, so two different missing files would compare equal
    // here.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}
