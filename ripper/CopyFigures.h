#pragma once
// What the copy dialog works out without a window: the names of the copies and the
// figures of a progress row (percentage, speed against CD speed, elapsed and remaining
// time).

#include <QString>
#include <cstdint>

// The copy of list row index: the base name without its file name's extension (a dot after
// the last "/"), then the row index + 1 as two digits and ".wav". Folders keep their dots.
QString CopyFileName(const QString& BaseName, int index);

// A track title as a file name: "/" and control characters become blanks.
QString CopyTitleName(const QString& title);

struct TCopyFigures {
    QString Percent;   // "12.5 %"
    QString Speed;     // "3.2 X"
    QString Elapsed;   // time text of the elapsed milliseconds
    QString Remaining; // time text of what is left at the speed so far
};

// One progress row: done of total CD frames after elapsedMs. Speed and remaining time read
// "0.0 X" and the time text of 0 until both the elapsed time and the frames done are
// above 0.
TCopyFigures CopyFigures(std::int64_t done, std::int64_t total, std::int64_t elapsedMs);
