#pragma once

#include <QString>

// Word n (from 1) of text, words being the longest runs of characters that are not in
// delimiters; empty when the text has fewer than n words.
QString NthWord(int n, const QString& text, const QString& delimiters);
