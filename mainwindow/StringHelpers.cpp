/*
 * Holds helpers without shared state, one for single bytes and the others for QString.
 */
#include "mainwindow/StringHelpers.h"

#include <algorithm>

std::uint8_t UpCaseChar(std::uint8_t c) {
    if (c >= 'a' && c <= 'z')
        return std::uint8_t(c - 'a' + 'A');
    static constexpr std::uint8_t Small[] = {0xFC, 0xE9, 0xEF, 0xE4, 0xE8, 0xEC, 0xE5, 0xBE,
                                             0x9E, 0xF4, 0xF6, 0xF9, 0xFD, 0x9D, 0xE1, 0xED,
                                             0xF3, 0xFA, 0xF2, 0x9A, 0xF8, 0xE0};
    static constexpr std::uint8_t Capital[] = {0xDC, 0xC9, 0xCF, 0xC4, 0xC8, 0xCC, 0xC5, 0xBC,
                                               0x8E, 0xD4, 0xD6, 0xD9, 0xDD, 0x8D, 0xC1, 0xCD,
                                               0xD3, 0xDA, 0xD2, 0x8A, 0xD8, 0xC0};
    // The tables are matched by position: 0xE9 is second in Small and gives the second of Capital,
    // 0xC9.
    const auto* at = std::find(std::begin(Small), std::end(Small), c);
    return at == std::end(Small) ? c : Capital[at - std::begin(Small)];
}

QString DropRight(const QString& s, int n) {
    // A negative n cuts nothing, and 3 characters less 5 is held at 0, which gives an empty
    // string.
    return s.left(std::max<qsizetype>(s.size() - std::max(n, 0), 0));
}

QString ReverseString(const QString& s) {
    QString r = s;
    std::reverse(r.begin(), r.end());
    return r;
}

QString ShortName(const QString& path) {
    // Without a slash the whole text is the name. "music/longsongname.mp3" becomes "longsong.mp3".
    const QString last = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = last.lastIndexOf('.');
    const QString name = dot < 0 ? last : last.left(dot);
    const QString extension = dot < 0 ? QStringLiteral(".") : last.mid(dot);
    return name.left(8) + extension.left(4);
}
