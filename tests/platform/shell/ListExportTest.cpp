/*
 * Exports one table of awkward captions to XML, HTML, a spreadsheet and a text document and reads
 * each back with a reader other than the writer under test. The XML is also compared byte for
 * byte, and xmllint checks both markup formats. Table rows are turned into caption|time lines so
 * that different readers can be held against the same expected text. The last test runs all four
 * writers on a disk that refuses them and expects an error text and no leftover file.
 */
#include "platform/shell/ListExport.h"
#include "support/ExportFiles.h"
#include "support/QtPrinters.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Captions that markup, quoting and encodings get wrong.
const TExportTable Awkward{{"MP3 Track Title-", "Time-"},
                           {{"1. Rock & <Roll>", "3:07.250"},
                            {QString::fromUtf8("2. Motörhead – Ωmega 東京"), "0:59.001"},
                            {"3. Say \"hi\" 'there' > now", "1:00:00.000"}}};

// The captions python's ElementTree reads back, one a line.
QString ElementTreeCaptions(const QString& xml) {
    // The script takes the path as its argument and writes UTF-8 bytes itself, so the result does
    // not depend on the console encoding. A wrong root tag trips the assert, and the exit code is
    // then not 0. The inner Track element holds the caption, the outer one the row.
    const TToolResult r =
        RunTool("/usr/bin/python3", {"-c",
                                     "import sys, xml.etree.ElementTree as E\n"
                                     "root = E.parse(sys.argv[1]).getroot()\n"
                                     "assert root.tag == 'MP3List'\n"
                                     "for t in root.findall('Track'):\n"
                                     "    sys.stdout.buffer.write((t.find('Track').text + '|' + "
                                     "t.find('Time').text + '\\n').encode('utf-8'))\n",
                                     xml});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QString::fromUtf8(r.Out);
}

// Builds the same caption|time form that the readers return, one row a line, without the column
// headings. Each row needs at least two cells.
QString ExpectedLines(const TExportTable& table) {
    QString lines;
    for (const QStringList& row : table.Rows)
        lines += row[0] + "|" + row[1] + "\n";
    return lines;
}

} // namespace

TEST(ListExport, XmlHasTheLinesAndReadsBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xml");
    ASSERT_TRUE(SaveXML(path, Awkward));
    // Fixes the exact bytes: &, < and > are escaped, while quotes and apostrophes stay as they are
    // in element text. Letters outside ASCII are written directly as UTF-8, not as numeric
    // references.
    const QByteArray golden =
        "<?xml version=\"1.0\"?>\n"
        "<MP3List>\n"
        "<Track>\n<Track>1. Rock &amp; &lt;Roll&gt;</Track>\n<Time>3:07.250</Time>\n</Track>\n"
        "<Track>\n<Track>2. Motörhead – Ωmega 東京</Track>\n<Time>0:59.001</Time>\n</Track>\n"
        "<Track>\n<Track>3. Say \"hi\" 'there' &gt; now</Track>\n"
        "<Time>1:00:00.000</Time>\n</Track>\n"
        "</MP3List>\n";
    EXPECT_EQ(ReadAll(path), golden);
    const TToolResult lint = RunTool("xmllint", {"--noout", path});
    EXPECT_EQ(lint.ExitCode, 0) << lint.Err.toStdString();
    EXPECT_EQ(ElementTreeCaptions(path), ExpectedLines(Awkward));

    // An empty list is still a well-formed file; control characters are left out.
    ASSERT_TRUE(SaveXML(path, {{}, {{QString("4. bell\x07"), "0:01.000"}}}));
    // XML 1.0 does not allow the character 07 even as a reference, so leaving it out is the way to
    // keep the file readable. The rest of the caption stays.
    EXPECT_EQ(ElementTreeCaptions(path), "4. bell|0:01.000\n");
    // Written over the longer file from before: the exact comparison would also show any of the
    // old text left behind it.
    ASSERT_TRUE(SaveXML(path, {}));
    EXPECT_EQ(ReadAll(path), "<?xml version=\"1.0\"?>\n<MP3List>\n</MP3List>\n");
}

TEST(ListExport, HtmlPageWithAndWithoutHeaderAndFooter) {
    QTemporaryDir dir;
    THTMLExportSettings settings;
    settings.HeaderFile = dir.filePath("planetheader.htm");
    settings.FooterFile = dir.filePath("brand.htm");
    // The bare pass must come first. The settings name both files from the start, but they do not
    // exist until the framed pass writes them, so the first pass also covers missing files.
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "header and footer" : "bare");
        if (framed) {
            WriteAll(settings.HeaderFile, "<h1 id=\"banner\">Planet</h1>\n");
            WriteAll(settings.FooterFile, "<p id=\"brand\">Brand \xe9</p>\n"); // Windows-1252
        }
        const QString path = dir.filePath("outputx.htm");
        ASSERT_TRUE(SaveHTML(path, Awkward, settings));
        // Read as UTF-8, so the footer's single byte E9 must have been converted for its é to be
        // found in the checks below.
        const QString page = QString::fromUtf8(ReadAll(path));
        const TToolResult lint = RunTool("xmllint", {"--html", "--noout", path});
        EXPECT_EQ(lint.ExitCode, 0);
        // The HTML parser can complain and still exit with 0, so its messages must be empty too.
        EXPECT_EQ(lint.Err, "");
        EXPECT_TRUE(page.contains("charset=utf-8"));
        EXPECT_TRUE(page.contains("<table border=\"0\" cellspacing=\"1\" width=\"100%\">"));
        EXPECT_TRUE(page.contains("<font face=\"Tahoma, sans-serif\" size=\"1\">MP3 Track Title-</font>"));
        EXPECT_TRUE(page.contains(">1. Rock &amp; &lt;Roll&gt;<"));
        EXPECT_TRUE(page.contains(QString::fromUtf8(">2. Motörhead – Ωmega 東京<")));
        const qsizetype table = page.indexOf("<table"), end = page.indexOf("</table>");
        // The comparison with framed works both ways: the text must be there in the framed pass
        // and absent in the bare one.
        EXPECT_EQ(page.indexOf("Planet") >= 0, framed);
        EXPECT_EQ(page.indexOf(QString::fromUtf8("Brand é")) >= 0, framed);
        if (framed) {
            // The header has to come before the table starts and the footer after it has closed.
            EXPECT_LT(page.indexOf("banner"), table);
            EXPECT_GT(page.indexOf("brand"), end);
        }
        // The text as a browser reads it: captions first, then each row in order.
        const TToolResult text = RunTool("xmllint", {"--html", "--xpath", "string(//table)", path});
        const QString cells = QString::fromUtf8(text.Out);
        // Each search starts where the previous text was found, so the order is checked as well as
        // the presence. After a miss the position is -1, which starts the next search at the last
        // character, so one missing text usually makes the later ones fail too.
        qsizetype at = 0;
        for (const QString& expected : {QString("MP3 Track Title-"), QString("Time-"), Awkward.Rows[0][0],
                                        Awkward.Rows[1][0], Awkward.Rows[2][0], Awkward.Rows[2][1]}) {
            at = cells.indexOf(expected, at);
            EXPECT_GE(at, 0) << expected.toStdString();
        }
    }
}

TEST(ListExport, SpreadsheetAndDocumentHoldTheCaptionsAndRows) {
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("list.xlsx");
    ASSERT_TRUE(SaveXLSX(xlsx, Awkward));
    // The spreadsheet has the column headings as its first line, which the XML list does not
    // carry.
    EXPECT_EQ(SpreadsheetLines(xlsx), "MP3 Track Title-|Time-\n" + ExpectedLines(Awkward));

    const QString odt = dir.filePath("list.odt");
    ASSERT_TRUE(SaveODT(odt, Awkward));
    // Only the order of the texts is checked here, by searching onward from the last hit, so the
    // layout of the document may change freely. The text found is added to the failure message.
    const QString text = DocumentText(odt);
    qsizetype at = 0;
    for (const QString& expected : {QString("MP3 Track Title-"), QString("Time-"), Awkward.Rows[0][0],
                                    Awkward.Rows[0][1], Awkward.Rows[1][0], Awkward.Rows[2][0]}) {
        at = text.indexOf(expected, at);
        EXPECT_GE(at, 0) << expected.toStdString() << " in " << text.toStdString();
    }
}

TEST(ListExport, AWriterThatCannotFinishLeavesNoFile) {
    using TWriter = std::function<bool(const QString&, QString*)>;
    // The lambdas bring the four writers to one signature: a path and a place for the error text,
    // with true for success.
    const std::vector<std::pair<const char*, TWriter>> writers = {
        {"page.htm", [](const QString& p, QString* e) { return SaveHTML(p, Awkward, {}, e); }},
        {"list.xml", [](const QString& p, QString* e) { return SaveXML(p, Awkward, e); }},
        {"list.xlsx", [](const QString& p, QString* e) { return SaveXLSX(p, Awkward, e); }},
        {"list.odt", [](const QString& p, QString* e) { return SaveODT(p, Awkward, e); }},
    };
    // Each pass has its own folder and disk, so the state left by the read-only pass cannot affect
    // the full one.
    for (const bool readOnly : {true, false}) {
        QTemporaryDir dir;
        TSmallDisk disk(dir.path(), 64 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason().toStdString();
        // The disk is spoiled before anything is written, so no old file exists and whatever is
        // found afterwards was left by a writer.
        if (readOnly)
            disk.MakeReadOnly();
        else
            disk.Fill();
        // All four writers run on the same disk, one after the other, before the folder is listed
        // once at the end.
        for (const auto& [name, write] : writers) {
            SCOPED_TRACE(std::string(name) + (readOnly ? " read-only" : " full"));
            QString error;
            EXPECT_FALSE(write(dir.filePath(name), &error));
            EXPECT_FALSE(error.isEmpty());
        }
        // Nothing but what filled the disk.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        // The file that Fill made is expected; in the read-only pass there is none and this
        // removes nothing. Hidden files are listed as well, so a temporary file with a leading dot
        // would be noticed.
        left.removeAll(".filler");
        EXPECT_EQ(left, QStringList());
    }
}
