#pragma once
// Helpers the multimedia components and their windows share.

#include <QString>
#include <cstdint>

// Milliseconds as the multimedia time text: "m:ss.mmm" below an hour, "h:mm:ss.mmm" below
// a day, "d:hh:mm:ss.mmm" beyond.
QString TimeText(std::int64_t milliseconds);
