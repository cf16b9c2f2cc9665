#pragma once
// The file name an MP3 rip writes for a name of the rip list.

#include <QString>

// The name with every character that may not stand in a file name (the path separators
// among them) and every control character turned into a blank, blanks at either end
// dropped, and ".mp3" appended, so a name's own dots stay ("Mr. Jones" gives
// "Mr. Jones.mp3", "Live?" gives "Live.mp3"). Empty when the name holds nothing but blanks.
QString Mp3RipName(const QString& name);
