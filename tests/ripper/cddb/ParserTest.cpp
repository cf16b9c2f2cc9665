// The pieces of a reply: its framing, disc titles, entry values and file-safe texts.

#include "ripper/CDDBReply.h"
#include "ripper/MMCDDB.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// A slash, with or without blanks, goes before a spaced hyphen even when the hyphen comes first:
// "A - B/C" gives "A - B" and "C". A bare hyphen does not split, and a text without a separator
// becomes both artist and title.
TEST(CddbParser, DiscTitleSplitsAtTheFirstSeparator) {
    const std::tuple<QString, QString, QString> cases[] = {
        {"A / B", "A", "B"},       {"A/B", "A", "B"},
        {"A - B", "A", "B"},       {"A-B", "A-B", "A-B"},
        {"AB", "AB", "AB"},        {"A / B / C", "A", "B / C"},
        {"A - B/C", "A - B", "C"}, {"Artist/Album", "Artist", "Album"},
    };
    for (const auto& [dtitle, artist, title] : cases) {
        QString a, t;
        TMMCDDB::SplitDiscTitle(dtitle, a, t);
        EXPECT_EQ(a, artist) << dtitle.toStdString();
        EXPECT_EQ(t, title) << dtitle.toStdString();
    }
}

// Each forbidden character, the dot included, becomes one blank, so the length stays the same.
TEST(CddbParser, SafeFileTextBlanksWhatNoFileNameMayHold) {
    EXPECT_EQ(TMMCDDB::SafeFileText(R"(a"b*c.d/e:f<g>h?i\j|k)"), "a b c d e f g h i j k");
    EXPECT_EQ(TMMCDDB::SafeFileText("Fine - name (2)"), "Fine - name (2)");
}

// The lines found are also taken out of the text passed in, as the last check shows. The equals
// sign in the key keeps "TTITLE1=" from matching the TTITLE10 line.
TEST(CddbParser, KeyValuesJoinLinesThatStartWithTheKey) {
    QString text =
        "# TTITLE0=comment\r\nTTITLE0=Part one\r\nTTITLE10=Ten\r\nTTITLE0=, part two\r\nTTITLE1=One";
    EXPECT_EQ(TMMCDDB::ExtractKeyValues(text, "TTITLE0="), "Part one, part two");
    EXPECT_EQ(TMMCDDB::ExtractKeyValues(text, "TTITLE1="), "One");
    EXPECT_EQ(TMMCDDB::ExtractKeyValues(text, "TTITLE2="), "");
    EXPECT_EQ(text, "# TTITLE0=comment\r\nTTITLE10=Ten\r\n");
}

// Replies with 210 or 211 run to a line with a lone dot; the 200 and 401 ones end with their first
// line, and what follows is ignored. Bare line feeds become CR LF, and a byte that is not valid
// UTF-8 is read as Latin-1.
TEST(CddbParser, RepliesEndByTheirCode) {
    struct Case {
        QByteArray bytes;
        bool complete;
        QString text;
    };
    const Case cases[] = {
        {"200 rock 1 A / B\r\nextra", true, "200 rock 1 A / B\r\n"},
        {"401 No such entry\r\n", true, "401 No such entry\r\n"},
        {"211 matches\r\nrock 1 A\r\n.\r\n", true, "211 matches\r\nrock 1 A\r\n.\r\n"},
        {"210 rock 1\nDTITLE=x\n.\n", true, "210 rock 1\r\nDTITLE=x\r\n.\r\n"},
        {"211 matches\r\nrock 1 A\r\n", false, "211 matches\r\nrock 1 A\r\n"},
        {"200 half a li", false, ""},
        {"210 rock 1\r\nDTITLE=Caf\xe9\r\n.\r\n", true, "210 rock 1\r\nDTITLE=Caf\u00e9\r\n.\r\n"},
        {"210 rock 1\r\nDTITLE=Caf\xc3\xa9\r\n.\r\n", true, "210 rock 1\r\nDTITLE=Caf\u00e9\r\n.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        TCDDBReply whole, bytewise;
        whole.Append(c.bytes);
        QStringList lines;
        // Append() returns the lines its bytes completed. Feeding single bytes splits the two-byte
        // é, so decoding has to wait for the whole line.
        for (char b : c.bytes)
            lines << bytewise.Append(QByteArray(1, b));
        EXPECT_EQ(whole.Complete(), c.complete);
        EXPECT_EQ(whole.Text(), c.text);
        EXPECT_EQ(bytewise.Text(), c.text);
        EXPECT_EQ(lines.join("\r\n") + (lines.isEmpty() ? "" : "\r\n"), c.text);
    }
}
