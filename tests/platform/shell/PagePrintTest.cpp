/*
 * Checks ExpandBand, which fills a print band's codes from the page's title and address, today's
 * date and the page numbers, and splits the result.
 */
#include "platform/shell/PagePrint.h"
#include "support/QtPrinters.h"

#include <QDate>
#include <QLocale>
#include <gtest/gtest.h>

TEST(PagePrint, BandCodesFillInAndSplitTheLine) {
    const TPageBands bands{{}, {}, "Title & Co", "file:///tmp/export.htm"};
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    struct TCase {
        QString Band;
        QStringList Parts;
    };
    // Only the first two &b split, so a third one joins "more" to "right"; unknown codes and a
    // last lone & stay.
    const std::vector<TCase> cases = {
        {"&w&bPage &p of &P", {"Title & Co", "Page 2 of 7"}},
        {"&u&b&d", {"file:///tmp/export.htm", today}},
        {"left&bcentre&bright&bmore", {"left", "centre", "rightmore"}},
        {"A && B &x &", {"A & B x &"}},
        {"", {""}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandBand(c.Band, bands, 2, 7), c.Parts) << c.Band.toStdString();
}
