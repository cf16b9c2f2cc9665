#pragma once
// Files named in data made on Windows, where names were matched without regard to case:
// the name as written is tried first, then every part of the path that does not exist as
// written is matched against its folder's entries without regard to case.

#include <QString>

// The absolute path of the file, or empty when there is none.
QString ExistingFile(const QString& path);

// Whether two names name one file: the same file when both exist (links followed), else
// the same absolute path.
bool SameFile(const QString& a, const QString& b);
