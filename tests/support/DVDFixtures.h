#pragma once
// The DVD-Video test discs that scripts/make-dvd-fixtures.sh makes for the build tree:
// "video" (a VIDEO_TS folder), "video.iso", "menu", "scrambled", "truncated".

#include <QString>

QString DVDFixture(const QString& name);
// A copy of "video" in dir whose manager claims the chapter count for the title (1 and
// up) that its title set does not hold, as a damaged or hostile disc may; dir, or empty
// when it could not be made.
QString DVDFixtureClaimingChapters(const QString& dir, int title, int chapters);
