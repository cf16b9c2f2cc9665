#pragma once
// Colours as label files store them: a signed decimal of 0x00BBGGRR for a plain colour, or
// 0x80000000 plus an index for a colour of the system's scheme (files made on Windows),
// which is read through a fixed table of the classic scheme.

#include <QColor>

QColor ColorFromValue(qint64 value);
// The plain-colour value 0x00BBGGRR.
qint32 ColorValue(const QColor& color);
