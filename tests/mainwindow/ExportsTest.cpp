/*
 * Drives the playlist exports and the print preview through the main window's own menu actions and
 * buttons, then checks the files, dialogs and launches that result. The fixture gives each test a
 * new program folder, output folder and main window. A test fills the playlist with `Items`,
 * queues the answers to the coming dialogs in `Boxes`, and fires a control with `Run` or
 * `Trigger`; answers must be queued before the dialog that uses them appears. Results are then
 * read back from disk, partly with external tools such as `xmllint` and `pdftotext`. Other tests
 * put a small disk, read-only or full, under the target folder and expect a message box and no
 * partial file.
 */
#include "audio/chain/MMConnector.h"
#include "mainwindow/PrintView.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Title.h"
#include "support/ExportFiles.h"
#include "support/Gui.h"
#include "support/PdfFiles.h"
#include "support/Pixels.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Set as the application title in `SetUp`; the print tests later expect it exactly once on each
// page.
const QString Title = "MP3 Tarnwick Burn 3.4 ZQ Edition";

class Exports : public ::testing::Test {
protected:
    TTempAppDir App;
    TScriptedDialogs Boxes;
    TRecordingLauncher Launches;
    QTemporaryDir Out; // where the user saves
    // Declared after the folder, the scripted boxes and the launch recorder, and reset in
    // `TearDown`, so the window is gone while those helpers still exist.
    std::unique_ptr<Tmaster> M;

    void SetUp() override {
        WriteAll(App.File("License.txt"), "started"); // not the first run
        SetApplicationTitle(Title);
        M = std::make_unique<Tmaster>();
    }
    // The window is closed first and destroyed second, before the fixture's other members go.
    void TearDown() override {
        M->close();
        M.reset();
    }
    // Items with these captions; the times count up.
    void Items(const QStringList& captions) {
        std::vector<TPlaylistItem> items;
        for (int i = 0; i < captions.size(); ++i) {
            TPlaylistItem item;
            item.Caption = captions[i];
            // Both fields derive from the position: item 2 gets "0:02.002" and 2002 milliseconds,
            // item 299 gets "0:59.299". The seconds wrap at 60, but the last three digits are the
            // position itself, so times stay unique up to 1000 items and a test can find a row by
            // its time alone.
            item.Cells[pcTime] = QString("0:%1.%2").arg(i % 60, 2, 10, QChar('0')).arg(i, 3, 10, QChar('0'));
            item.Cells[pcMilliseconds] = QString::number(1000 * (i % 60) + i);
            item.Cells[pcIndex] = QString::number(i);
            items.push_back(item);
        }
        M->FPlaylist.Assign(items);
    }
    // Captions with the characters that HTML and XML must escape, with double quotes, and with
    // letters outside Latin-1, so an export that escapes or encodes wrongly shows up in a
    // comparison.
    QStringList Awkward() {
        return {"1. Rock & <Roll>", QString::fromUtf8("2. Motörhead – Ωmega 東京"), "3. Say \"hi\" > now"};
    }
    // Row texts "caption|time", one a line.
    QString Lines(const QStringList& header = {}) {
        // With the header {"Track", "Time"} the result starts "Track|Time", then "1. Rock &
        // <Roll>|0:00.000". With no header the rows start at once, without an empty first line.
        QString lines = header.isEmpty() ? QString() : header.join('|') + "\n";
        for (const TPlaylistItem& item : M->FPlaylist.Items())
            lines += item.Caption + "|" + item.Cells[pcTime] + "\n";
        return lines;
    }
    // Names beginning with "ImageButton" are clicked as buttons; other names are fired as actions.
    // This lets one list of names mix both ways of starting the same export.
    void Run(const QString& trigger) {
        if (trigger.startsWith("ImageButton"))
            Click(M.get(), trigger);
        else
            Trigger(M.get(), trigger);
    }
    bool ConnectorOn() const { return M->MMConnector1->Enabled(); }
};

QString PdfText(const QString& pdf) {
    // "-layout" keeps the columns where they stand on the page, and "-" sends the text to standard
    // output. A failed run is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    const TToolResult r = RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QString::fromUtf8(r.Out);
}

// Four exports, each as its menu action followed by its button (HTML, XML, spreadsheet, document),
// and then printing, which appears here only as a menu action.
const QStringList NineTriggers = {"ExportQVLExporttoHTML1", "ImageButton4",    "ExportQVLXML1",
                                  "ImageButton2",           "ExportQVLExcel1", "ImageButton3",
                                  "ExportQVLWordDocument2", "ImageButton1",    "FilePrintPlaylist1"};

} // namespace

TEST_F(Exports, AnEmptyPlaylistExportsAndPrintsNothing) {
    for (const QString& trigger : NineTriggers) {
        // Until a menu opens its items are on: the handlers themselves refuse.
        SCOPED_TRACE(trigger.toStdString());
        Run(trigger);
    }
    // No answers were queued, so a save dialog or an error box from one of the nine triggers would
    // be listed here.
    EXPECT_TRUE(Boxes.Shown().empty());
    EXPECT_TRUE(Launches.Launches().empty());
    for (const QString& page : QStringList{"outputx.htm", "export.htm"})
        EXPECT_FALSE(QFile::exists(App.File(page)));
    EXPECT_TRUE(QDir(Out.path()).isEmpty());
    // The menus show them off until the playlist has items.
    M->Export2Click();
    M->File1Click();
    for (const QString& item : QStringList{"ExportQVLExporttoHTML1", "ExportQVLXML1", "ExportQVLExcel1",
                                           "ExportQVLWordDocument2", "FilePrintPlaylist1"})
        EXPECT_FALSE(Get<QAction>(M.get(), item)->isEnabled()) << item.toStdString();
    EXPECT_TRUE(Get<QAction>(M.get(), "FilePrinterSetup1")->isEnabled());
    EXPECT_FALSE(Get<QAction>(M.get(), "ExportQVLDigitalExportEngine1")->isEnabled());
    Items({"1. a"});
    // The enabled states are worked out when the menu opens, so the click handler has to run again
    // after the playlist changes.
    M->Export2Click();
    EXPECT_TRUE(Get<QAction>(M.get(), "ExportQVLXML1")->isEnabled());
    EXPECT_FALSE(Get<QAction>(M.get(), "ExportQVLDigitalExportEngine1")->isEnabled());
}

TEST_F(Exports, HtmlPageOpensByItsFullPathWithHeaderAndFooterOfTheProgramFolder) {
    Items(Awkward());
    WriteAll(App.File("planetheader.htm"), "<p>Planet banner</p>\n");
    WriteAll(App.File("brand.htm"), "<p>Brand line</p>\n");
    for (const QString& trigger : QStringList{"ExportQVLExporttoHTML1", "ImageButton4"}) {
        SCOPED_TRACE(trigger.toStdString());
        // Without this the second trigger could pass on the page that the first one left behind.
        QFile::remove(App.File("outputx.htm"));
        // The recorder keeps adding up over both triggers, so the check is for one launch more
        // than before. It is an ASSERT because `back()` needs at least one entry.
        const size_t before = Launches.Launches().size();
        Run(trigger);
        const QString page = QString::fromUtf8(ReadAll(App.File("outputx.htm")));
        ASSERT_EQ(Launches.Launches().size(), before + 1);
        const TLaunch open = Launches.Launches().back();
        EXPECT_EQ(open.Verb, "open");
        EXPECT_EQ(open.File, App.File("outputx.htm"));
        const qsizetype table = page.indexOf("<table");
        EXPECT_LT(page.indexOf("Planet banner"), table);
        EXPECT_GT(page.indexOf("Brand line"), page.indexOf("</table>"));
        EXPECT_TRUE(page.contains(">MP3 Track Title-<"));
        EXPECT_TRUE(page.contains(">Time-<"));
        EXPECT_TRUE(page.contains(">1. Rock &amp; &lt;Roll&gt;<"));
        EXPECT_TRUE(page.contains(QString::fromUtf8(">2. Motörhead – Ωmega 東京<")));
        // The time of the third item, whose position is 2.
        EXPECT_TRUE(page.contains(">0:02.002<"));
        const TToolResult lint = RunTool("xmllint", {"--html", "--noout", App.File("outputx.htm")});
        EXPECT_EQ(lint.ExitCode, 0);
        // `xmllint` reports markup problems on its error output, so that must be empty as well as
        // the exit code zero.
        EXPECT_EQ(lint.Err, "");
    }
    EXPECT_TRUE(Boxes.Shown().empty());
}

TEST_F(Exports, XmlGoesWhereTheDialogSaysAndReadsBack) {
    Items(Awkward());
    const QString file = Out.filePath("list.xml");
    for (const QString& trigger : QStringList{"ExportQVLXML1", "ImageButton2"}) {
        SCOPED_TRACE(trigger.toStdString());
        // The folder must be empty again before the cancelled dialog, because the check after it
        // looks for any file at all.
        QFile::remove(file);
        Boxes.Clear();
        Boxes.AnswerCancel();
        Run(trigger);
        EXPECT_TRUE(QDir(Out.path()).isEmpty());
        Boxes.AnswerFile(file);
        Run(trigger);
        // One dialog was cancelled and one answered, and no box followed. The size is asserted
        // before `back()` is read.
        ASSERT_EQ(Boxes.Shown().size(), 2u);
        const TDialogRequest asked = Boxes.Shown().back();
        EXPECT_EQ(asked.Kind, TDialogRequest::SaveFile);
        EXPECT_EQ(asked.Text, "Save Playlist as XML file-");
        EXPECT_EQ(asked.Filter, "XML Files|*.xml");
        EXPECT_EQ(asked.DefaultSuffix, "xml");
        // Compared byte for byte, so line breaks and UTF-8 encoding count too. In the text "&",
        // "<" and ">" are escaped while double quotes stay as they are. The row element and the
        // title element inside it are both named Track.
        const QByteArray golden =
            "<?xml version=\"1.0\"?>\n<MP3List>\n"
            "<Track>\n<Track>1. Rock &amp; &lt;Roll&gt;</Track>\n<Time>0:00.000</Time>\n"
            "</Track>\n"
            "<Track>\n<Track>2. Motörhead – Ωmega 東京</Track>\n<Time>0:01.001</Time>\n"
            "</Track>\n"
            "<Track>\n<Track>3. Say \"hi\" &gt; now</Track>\n<Time>0:02.002</Time>\n"
            "</Track>\n</MP3List>\n";
        EXPECT_EQ(ReadAll(file), golden);
        EXPECT_EQ(RunTool("xmllint", {"--noout", file}).ExitCode, 0);
    }
}

TEST_F(Exports, SpreadsheetAndDocumentHeadersFollowTheirTrigger) {
    Items(Awkward());
    // One run of one trigger: the dialog it must open and the column headers its file must hold.
    // Each case has its own file name, so no case reads the output of another.
    struct TCase {
        QString Trigger, Title, Filter, Suffix, File;
        QStringList Header;
    };
    const QString sheet = "Save XLS File- Quarvel Studios";
    const QString doc = "Save as Office 2000 Document";
    const std::vector<TCase> cases = {
        {"ExportQVLExcel1", sheet, "XLSX Files|*.xlsx", "xlsx", "menu.xlsx", {"MP3 Track Title-", "Time-"}},
        {"ImageButton3", sheet, "XLSX Files|*.xlsx", "xlsx", "button.xlsx", {"Track", "Time"}},
        // After the button's headers, the menu's come back.
        {"ExportQVLExcel1", sheet, "XLSX Files|*.xlsx", "xlsx", "again.xlsx", {"MP3 Track Title-", "Time-"}},
        {"ExportQVLWordDocument2",
         doc,
         "OpenDocument Text|*.odt",
         "odt",
         "menu.odt",
         {"MP3 Track Title-", "Time-"}},
        {"ImageButton1", doc, "OpenDocument Text|*.odt", "odt", "button.odt", {"MP3 Track Title-", "Time-"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Trigger + " " + c.File).toStdString());
        Boxes.Clear();
        Boxes.AnswerCancel();
        Run(c.Trigger);
        EXPECT_FALSE(QFile::exists(Out.filePath(c.File)));
        Boxes.AnswerFile(Out.filePath(c.File));
        Run(c.Trigger);
        ASSERT_EQ(Boxes.Shown().size(), 2u);
        const TDialogRequest asked = Boxes.Shown().back();
        EXPECT_EQ(asked.Text, c.Title);
        EXPECT_EQ(asked.Filter, c.Filter);
        EXPECT_EQ(asked.DefaultSuffix, c.Suffix);
        if (c.Suffix == "xlsx") {
            // The whole sheet must match, so extra, missing or reordered rows fail as well as
            // wrong cells.
            EXPECT_EQ(SpreadsheetLines(Out.filePath(c.File)), Lines(c.Header));
            continue;
        }
        const QString words = DocumentText(Out.filePath(c.File));
        // Each search starts where the previous text was found, so headers, captions and times
        // must appear in playlist order. Whatever the document text has between them is not
        // checked.
        qsizetype at = 0;
        QStringList expected = c.Header;
        for (const TPlaylistItem& item : M->FPlaylist.Items())
            expected << item.Caption << item.Cells[pcTime];
        for (const QString& e : expected) {
            at = words.indexOf(e, at);
            EXPECT_GE(at, 0) << e.toStdString() << " in " << words.toStdString();
        }
    }
}

TEST_F(Exports, AFileThatCannotBeCreatedIsReportedAndLeftOut) {
    Items(Awkward());
    // Declared before the disk that sits on it, so the disk object is destroyed first and the
    // folder is removed after it.
    QTemporaryDir target;
    TSmallDisk disk(target.path(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    disk.MakeReadOnly();
    for (const QString& trigger : QStringList{"ExportQVLXML1", "ImageButton3", "ExportQVLWordDocument2"}) {
        SCOPED_TRACE(trigger.toStdString());
        const QString file = target.filePath("list." + trigger);
        Boxes.Clear();
        Boxes.AnswerFile(file);
        // The second answer is for the error box that follows the save dialog.
        Boxes.Answer(mrOk);
        Run(trigger);
        // Index 0 is the save dialog and index 1 the error box. `value` gives an empty string if
        // no second box came, so the check fails instead of reading past the end.
        EXPECT_EQ(Boxes.Texts().value(1), "Cannot create file " + file);
        // Both queued answers were used, so neither the dialog nor the error box was left out.
        EXPECT_EQ(Boxes.Pending(), 0);
    }
    // Hidden entries are listed too, so a leftover temporary file with a dot name would be
    // noticed.
    EXPECT_TRUE(
        QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A destination that is full (a small file system): no export and no printout that looks
// whole is left, files of those names from before stay byte for byte, and a box names the
// file.
TEST_F(Exports, OnAFullDiskNoPartIsLeftAndOldFilesStay) {
    Items(Awkward());
    M->Timer5->stop();
    QTemporaryDir target;
    TSmallDisk disk(target.path(), 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    const QStringList triggers{"ExportQVLXML1", "ImageButton3", "ExportQVLWordDocument2",
                               "FilePrintPlaylist1"};
    for (const QString& trigger : triggers)
        WriteAll(target.filePath("old." + trigger), "an earlier file");
    // Filled only after the old files are in place, since they need room themselves.
    disk.Fill();
    // Each trigger runs twice: on a name that does not exist yet, which must not appear, and on
    // one that does, which must keep its content.
    for (const char* name : {"new.", "old."}) {
        for (const QString& trigger : triggers) {
            const QString file = target.filePath(name + trigger);
            SCOPED_TRACE(file.toStdString());
            Boxes.Clear();
            if (trigger == "FilePrintPlaylist1") {
                // Printing asks for its file from within the preview, so the answers are queued
                // and the buttons clicked in this callback. The first click prints and brings up
                // the error box, the second closes the preview.
                TWhenNamedShown watch("IEPrint", [&](QWidget* window) {
                    Boxes.AnswerPrintToPdf(file);
                    Boxes.Answer(mrOk);
                    Click(window, "FlatButton1");
                    Click(window, "FlatButton2");
                });
                Trigger(M.get(), trigger);
                ASSERT_TRUE(watch.Fired());
                EXPECT_EQ(Boxes.Texts().value(1), NotWrittenText(file));
            } else {
                Boxes.AnswerFile(file);
                Boxes.Answer(mrOk);
                Run(trigger);
                EXPECT_EQ(Boxes.Texts().value(1), "Cannot create file " + file);
            }
            EXPECT_EQ(Boxes.Pending(), 0);
        }
    }
    QStringList names = QDir(target.path()).entryList(QDir::Files);
    // Only the four old files may be listed; a partly written "new." file would raise the count.
    EXPECT_EQ(names.size(), triggers.size()) << names.join('|').toStdString();
    for (const QString& trigger : triggers)
        EXPECT_EQ(ReadAll(target.filePath("old." + trigger)), "an earlier file");
}

TEST_F(Exports, AProgramFolderThatCannotBeWrittenGetsNoPageAndNoPreview) {
    Items(Awkward());
    // The window was already built in `SetUp`, so the folder turns read-only under a running
    // program.
    TSmallDisk disk(App.Path(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason().toStdString();
    disk.MakeReadOnly();
    for (const auto& [trigger, page] :
         {std::pair{"ImageButton4", "outputx.htm"}, {"FilePrintPlaylist1", "export.htm"}}) {
        const QString pageFile = page;
        SCOPED_TRACE(trigger);
        Boxes.Clear();
        Boxes.Answer(mrOk);
        Run(trigger);
        // The whole list is compared: the error is the only box. The page path is fixed, so no
        // save dialog comes before it.
        EXPECT_EQ(Boxes.Texts(), QStringList{"Cannot create file " + App.File(pageFile)});
        EXPECT_FALSE(QFile::exists(App.File(pageFile)));
    }
    EXPECT_TRUE(Launches.Launches().empty());
    // The failed print must end in the same state as a finished one: connector on and no rows left
    // in the `export1` tree.
    EXPECT_TRUE(ConnectorOn());
    EXPECT_EQ(M->export1->topLevelItemCount(), 0);
}

// Rows in every script, some wrapping over many lines, the CJK ones drawn in a taller
// fallback face: each row's cells print on one page, and every page has its header and
// footer with the right count.
TEST_F(Exports, APrintedRowIsNeverSplitBetweenPages) {
    constexpr int count = 300;
    const QStringList scripts = {"Latin song title",     "Ελληνικό τραγούδι", "Русская песня",
                                 "日本語の歌のタイトル", "中文歌曲的名字",    "한국어 노래 제목",
                                 "שיר בעברית",           "أغنية عربية"};
    QStringList captions;
    for (int i = 0; i < count; ++i) {
        QString words = scripts[i % scripts.size()];
        // Every fifth title is its words repeated 14 times, which makes 60 of the 300 rows long.
        // As 5 and 8 share no factor, positions 0, 5, 10 to 35 reach all eight scripts, so each
        // script also gets long titles.
        if (i % 5 == 0) // a title of several lines
            words = QStringList(14, words).join(' ');
        // Both "%1" places take the row number, so row 12 starts with "r12a" and ends with "r12z".
        // The letters on either side keep one marker from matching inside another: "r1a" is not
        // part of "r11a" or "r21a".
        captions << QString("r%1a %2 r%1z").arg(i).arg(words);
    }
    Items(captions);
    M->Timer5->stop();
    const QString pdf = Out.filePath("mixed.pdf");
    // Set up before the trigger, because the preview is worked from inside the callback: print
    // first, then close.
    TWhenNamedShown watch("IEPrint", [&](QWidget* window) {
        Boxes.AnswerPrintToPdf(pdf);
        Click(window, "FlatButton1");
        Click(window, "FlatButton2");
    });
    Trigger(M.get(), "FilePrintPlaylist1");
    ASSERT_TRUE(watch.Fired());

    // pdftotext ends every page with a form feed; ligatures as their letters.
    QStringList pages = PdfText(pdf).normalized(QString::NormalizationForm_KC).split('\f');
    // Since the last page also ends with a form feed, the split gives one piece too many: three
    // pages make four pieces, the last one blank. It must be dropped before pages are counted.
    ASSERT_TRUE(pages.last().trimmed().isEmpty());
    pages.removeLast();
    const int n = int(pages.size());
    // A second count taken from the file itself, so the page numbers checked below do not rest on
    // form feeds alone.
    const QRegularExpressionMatch info =
        QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(RunTool("pdfinfo", {pdf}).Out));
    ASSERT_EQ(info.captured(1).toInt(), n);
    EXPECT_GE(n, 5);
    // The footer address is the file URL of the page that the preview loaded.
    const QString address = QUrl::fromLocalFile(App.File("export.htm")).toString();
    for (int p = 0; p < n; ++p) {
        EXPECT_EQ(pages[p].count(QString("Page %1 of %2").arg(p + 1).arg(n)), 1) << p + 1;
        EXPECT_EQ(pages[p].count(Title), 1) << p + 1;
        EXPECT_EQ(pages[p].count(address), 1) << p + 1;
    }
    // The page of a text: -1 when it is on none, -2 when on several.
    const auto pageOf = [&](const QString& text) {
        int found = -1;
        for (int p = 0; p < n; ++p)
            if (pages[p].contains(text))
                found = found == -1 ? p : -2;
        // A third match keeps -2, since only -1 is ever replaced by a page number.
        return found;
    };
    int lastPage = 0;
    for (int i = 0; i < count; ++i) {
        const TPlaylistItem& item = M->FPlaylist.Item(i);
        const int start = pageOf(QString("r%1a").arg(i));
        // Pages may only stay the same or grow from row to row. As `lastPage` starts at 0, a
        // marker found on no page (-1) or on several (-2) fails here too.
        ASSERT_GE(start, lastPage) << i;
        // The start marker, end marker and time must share one page; a wrapped title cut by a page
        // break would put its end on the next.
        EXPECT_EQ(pageOf(QString("r%1z").arg(i)), start) << i << ": the title's end";
        EXPECT_EQ(pageOf(item.Cells[pcTime]), start)
            << i << ": the time " << item.Cells[pcTime].toStdString();
        lastPage = start;
    }
}

TEST_F(Exports, ThePreviewPrintsEveryItemOncePerPrintOnPortraitPagesInsideTheMargins) {
    // Enough rows for three pages at the table's small type.
    constexpr int count = 200;
    QStringList captions;
    // Song 7 becomes "7. Song007x". The fixed width and the closing "x" let each name be counted
    // without matching part of another.
    for (int i = 1; i <= count; ++i)
        captions << QString("%1. Song%2x").arg(i).arg(i, 3, 10, QChar('0'));
    Items(captions);
    // Only the handler switches the connector: its periodic switch-on waits.
    M->Timer5->stop();
    // Printer Setup works on the printer the preview prints on.
    Boxes.AnswerCancel();
    // The cancelled setup dialog serves to get hold of the printer, which is compared with that of
    // each later dialog. For this the list of shown boxes is not cleared in this test.
    Trigger(M.get(), "FilePrinterSetup1");
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    QPrinter* printer = Boxes.Shown().front().Printer;
    EXPECT_EQ(Boxes.Shown().front().Kind, TDialogRequest::Print);
    ASSERT_NE(printer, nullptr);

    const QString pdf[3] = {Out.filePath("one.pdf"), Out.filePath("two.pdf"), Out.filePath("three.pdf")};
    const QDate day = QDate::currentDate();
    // The second preview shows whether the first left rows behind: they would make "Song007x"
    // appear twice.
    for (int preview = 0; preview < 2; ++preview) {
        SCOPED_TRACE(preview);
        // Filled inside the callback and checked after the trigger returns, so the connector's
        // state and the text are those of the open preview.
        bool offDuring = false;
        QString shown;
        TWhenNamedShown watch("IEPrint", [&](QWidget* window) {
            auto* view = qobject_cast<TIEPrint*>(window);
            // A failed ASSERT leaves only this lambda, not the test.
            ASSERT_NE(view, nullptr);
            offDuring = !ConnectorOn();
            EXPECT_EQ(view->windowTitle(), "Digital MP3 Playlist Print Preview-");
            EXPECT_EQ(view->FlatButton1->text(), "&Print Playlist");
            EXPECT_EQ(view->FlatButton2->text(), "&Close");
            EXPECT_EQ(view->wb->contextMenuPolicy(), Qt::NoContextMenu);
            shown = view->wb->toPlainText();
            // Cancel prints nothing; then one print, or two from the first preview.
            Boxes.AnswerCancel();
            Click(view, "FlatButton1");
            for (int p = preview; p < (preview == 0 ? 2 : 3); ++p) {
                Boxes.AnswerPrintToPdf(pdf[p]);
                Click(view, "FlatButton1");
            }
            Click(view, "FlatButton2");
        });
        Trigger(M.get(), "FilePrintPlaylist1");
        ASSERT_TRUE(watch.Fired());
        EXPECT_TRUE(offDuring);
        EXPECT_TRUE(ConnectorOn());
        EXPECT_TRUE(shown.contains("MP3 Track Title-"));
        EXPECT_EQ(shown.count("Song007x"), 1);
        EXPECT_TRUE(QFile::exists(App.File("export.htm")));
        // The rows are cleared after printing while the column headers stay.
        EXPECT_EQ(M->export1->topLevelItemCount(), 0);
        EXPECT_EQ(M->export1->headerItem()->text(0), "MP3 Track Title-");
        EXPECT_EQ(M->export1->headerItem()->text(1), "Time-");
    }
    for (const TDialogRequest& r : Boxes.Shown())
        EXPECT_EQ(r.Printer, printer);
    // Three files for the three names, so the cancelled prints left nothing behind.
    EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files).size(), 3);

    const QString address = QUrl::fromLocalFile(App.File("export.htm")).toString();
    for (const QString& file : pdf) {
        SCOPED_TRACE(file.toStdString());
        // Ligatures as their letters.
        const QString text = PdfText(file).normalized(QString::NormalizationForm_KC);
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(text.count(QString("Song%1x").arg(i, 3, 10, QChar('0'))), 1) << i;
        // The captions hold no "Page ", so each match is one footer. The count is then compared
        // with the one from `pdfinfo`.
        const int pages = int(text.count("Page "));
        EXPECT_GE(pages, 3);
        const QRegularExpressionMatch info =
            QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(RunTool("pdfinfo", {file}).Out));
        EXPECT_EQ(info.captured(1).toInt(), pages);
        for (int p = 1; p <= pages; ++p)
            EXPECT_TRUE(text.contains(QString("Page %1 of %2").arg(p).arg(pages))) << p;
        EXPECT_EQ(text.count(Title), pages);
        EXPECT_EQ(text.count(address), pages);
        // `day` was read before printing. If midnight passes in between, the printed date may be
        // the later one, so either is accepted.
        EXPECT_TRUE(text.contains(QLocale().toString(day, QLocale::ShortFormat)) ||
                    text.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
        const QSizeF size = PdfPageSize(file);
        EXPECT_LT(size.width(), size.height()); // portrait
        // No ink within 0.7 inch of any edge (the margins are 0.75 inch).
        const QImage page = PdfPageImage(file, 100);
        const QRect ink = InkBox(page, Qt::white);
        // A blank page has no ink to measure, so it must fail here before the position is checked.
        ASSERT_FALSE(ink.isEmpty());
        // At 100 pixels an inch the margin is 75 pixels wide. The limit of 70 leaves 5 pixels of
        // slack for rounding and soft edges.
        EXPECT_TRUE(page.rect().adjusted(70, 70, -70, -70).contains(ink)) << ink.x() << "," << ink.y();
    }
}
