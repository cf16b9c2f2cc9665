/*
 * Scans the text once, skipping delimiters before each word, so leading, repeated or trailing ones
 * make no empty words.
 */
#include "dvdrecorder/NthWord.h"

QString NthWord(int n, const QString& text, const QString& delimiters) {
    int word = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.contains(text[i]))
            ++i;
        if (i == text.size())
            break;
        const qsizetype start = i;
        while (i < text.size() && !delimiters.contains(text[i]))
            ++i;
        // Word 2 of "a,,b" split at "," is "b"; an n below 1 never matches.
        if (++word == n)
            return text.mid(start, i - start);
    }
    return {};
}
