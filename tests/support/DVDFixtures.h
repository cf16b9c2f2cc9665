#pragma once
// The DVD-Video test discs that scripts/make-dvd-fixtures.sh makes for the build tree:
// "video" (a VIDEO_TS folder), "video.iso", "menu", "scrambled", "truncated".

#include <QString>

QString DVDFixture(const QString& name);
