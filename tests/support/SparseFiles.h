#pragma once
// Disc files run to a hundred megabytes and more, nearly all holes: these read and copy
// only what is not a hole.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// A digest of a file's size and contents.
QByteArray SparseDigest(const QString& path);
// Copies a file keeping its holes, cut to `size` bytes when that is given.
void CopySparse(const QString& from, const QString& to, off_t size = -1);
