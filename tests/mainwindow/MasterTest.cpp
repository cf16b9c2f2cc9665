/*
 * Drives the main window as a user would, with real MP3 files, a temporary program folder and
 * message boxes answered from a script. A test first puts files into the program folder, because
 * constructing Tmaster reads them, and then works the window through its actions, handlers and
 * public fields. Results are checked in the playlist (FPlaylist), in the widgets that show it and
 * in the files left on disk. Closing the window is what saves and cleans up, so a test that must
 * leave the folder untouched destroys the window without closing it. Box answers have to be queued
 * before the step that brings the box up.
 */
#include "mainwindow/SettingsPanel.h"
#include "mainwindow/Unit1.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/TempAppDir.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Both the shipped file's name in the test binaries' folder and its name in the program folder;
// comparisons with it are case-sensitive.
const QString Theme = "tarnwick.mp3";

class MainWindow : public ::testing::Test {
protected:
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music; // the user's files, outside the program folder

    // Needs TARNWICK_TEST_BIN to name the folder that holds the theme. A failed ASSERT leaves only
    // this helper, so the calling test runs on with the failure recorded.
    void ShipTheme() {
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/" + Theme, App.File(Theme)));
    }
    // The presence of License.txt makes the next start an ordinary one. Without it the window does
    // its first-run work, which puts a shipped theme at the top of the list.
    void MarkStarted() { WriteText(App.File("License.txt"), "started"); }
    // WriteOnly empties an existing file first, and the QFile destructor closes the file on
    // return, so the data can be read as soon as the helper is done.
    static void WriteText(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // An MP3 of the given length in the music folder, tagged with the artist unless empty.
    QString Mp3(const QString& name, double seconds, const QString& artist = {}) {
        const QString path = Music.filePath(name);
        MakeMp3(path, seconds, 44100, 2, {"-b", "64"});
        // EXPECT is used because the fatal ASSERT macros return without a value and so do not
        // compile in a function that returns a QString.
        if (!artist.isEmpty()) {
            EXPECT_EQ(RunTool("id3v2", {"-a", artist, path}).ExitCode, 0);
        }
        return path;
    }
    // The window lives on the heap so that one test can end it and start another on the same
    // folder, which is how restarts are played through.
    std::unique_ptr<Tmaster> Start() { return std::make_unique<Tmaster>(); }
    // Takes the pointer by reference and leaves it empty. close() runs the saving and deleting of
    // work files; reset() alone would skip both.
    static void Close(std::unique_ptr<Tmaster>& m) {
        m->close();
        m.reset();
    }
    // AddListedFiles takes its paths from ListBox2, so the box is emptied first; otherwise paths
    // from an earlier call would be offered again.
    static void Add(Tmaster& m, const QStringList& paths) {
        m.ListBox2->clear();
        m.ListBox2->addItems(paths);
        m.AddListedFiles();
    }
    // Reads the tree, not FPlaylist, so that a list which no longer matches its playlist shows up.
    static QStringList Captions(Tmaster& m) {
        QStringList out;
        for (int i = 0; i < m.mainlist->topLevelItemCount(); ++i)
            out << m.mainlist->topLevelItem(i)->text(0);
        return out;
    }
    // The Select flag adds each row to the selection, where a plain setCurrentItem would replace
    // the rows before it. The last row given ends up as the current one.
    static void Select(Tmaster& m, std::initializer_list<int> rows) {
        m.mainlist->clearSelection();
        for (int row : rows) {
            m.mainlist->setCurrentItem(m.mainlist->topLevelItem(row), 0, QItemSelectionModel::Select);
        }
    }
    // An item file with items of these lengths; the files themselves need not exist.
    void WritePlaylist(const std::vector<std::int64_t>& lengths, const QString& folder = {}) {
        // TPlaylist builds the captions and cells, so the written lines match what the program
        // makes itself. Files count from 0 and captions from 1: the first item is t0.mp3 with the
        // caption "1. t0".
        TPlaylist list;
        for (size_t i = 0; i < lengths.size(); ++i)
            list.Append(Music.filePath(QString("t%1.mp3").arg(i)), lengths[i], "[notag]");
        // The first line identifies the format and is needed for the file to be accepted. Each
        // item follows as one tab-separated line: caption, cells, then three more fields.
        QByteArray text = "MP3 Tarnwick Burn item list\t1\n";
        for (const TPlaylistItem& item : list.Items())
            text +=
                (QStringList{item.Caption} + item.Cells + QStringList{"0", "0", "3"}).join('\t').toUtf8() +
                '\n';
        // Folder and name are joined without a separator, so a folder passed in must end in one.
        WriteText((folder.isEmpty() ? App.Path() : folder) + "digitalhold.zrc", text);
    }
};
} // namespace

// Of four paths offered, only the two real MP3s may enter the list, in the order given and
// numbered without gaps for the refused ones.
TEST_F(MainWindow, AddsFilesWithTimesTagsAndTotals) {
    MarkStarted();
    const QString a = Mp3("first song.mp3", 1.5, "Band One");
    const QString b = Mp3("second.mp3", 2.2);
    const QString junk = Music.filePath("junk.mp3");
    // An MPEG frame starts with a 0xFF byte, so 5000 times 'x' holds nothing that could pass for
    // audio despite the .mp3 name.
    WriteText(junk, QByteArray(5000, 'x'));
    auto m = Start();
    Add(*m, {a, Music.filePath("missing.mp3"), junk, b});

    // Fatal on a mismatch, because the loop below indexes both items.
    ASSERT_EQ(m->FPlaylist.Count(), 2);
    EXPECT_EQ(Captions(*m), QStringList({"1. first song", "2. second"}));
    // Summed from the items' own lengths, not from ffprobe's, so the labels can be compared
    // exactly although each length has a tolerance.
    std::int64_t total = 0;
    for (int i = 0; i < 2; ++i) {
        const TPlaylistItem& item = m->FPlaylist.Item(i);
        TToolResult probe = RunTool(
            "ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", item.Path()});
        const double expected = probe.Out.trimmed().toDouble() * 1000;
        // ffprobe prints seconds, hence the factor 1000. An MPEG-1 Layer III frame at 44100 Hz
        // lasts 1152 / 44100 s, about 26.12 ms, so the two lengths may differ by one frame.
        EXPECT_NEAR(double(item.Milliseconds()), expected, 26.2) << item.Path().toStdString();
        EXPECT_EQ(item.Cells[pcTime], TimeText(item.Milliseconds()));
        EXPECT_EQ(m->mainlist->topLevelItem(i)->text(1), item.Cells[pcTime]);
        total += item.Milliseconds();
    }
    EXPECT_EQ(m->FPlaylist.Item(0).Cells[pcTag], "Band One");
    EXPECT_EQ(m->FPlaylist.Item(1).Cells[pcTag], "[notag]");
    EXPECT_EQ(m->FPlaylist.Item(1).Cells[pcPath], b);
    EXPECT_EQ(m->Label3->text(), "Total Tracks: 2");
    // The prefix is "GLTime-" after files were added or deleted, but "GXTime-" after a playlist
    // was loaded at the start.
    EXPECT_EQ(m->Label4->text(), "GLTime- " + TimeText(total));

    // The gauges follow when the explorer's one-shot refresh runs.
    m->Timer7->start();
    // A QTimer fires only while events are processed, so the gauge is waited for instead of being
    // read right after start().
    ASSERT_TRUE(WaitUntil([&] { return m->Gauge1->value() == total; }));
    EXPECT_EQ(m->label5->text(), "DD74]-" + TimeText(CD74Budget - total));
    EXPECT_FALSE(m->Timer7->isActive());
    Close(m);
}

// An MP3 whose ID3v2 tag claims more bytes than the file holds (a tagger's fault): added,
// as long as the MP3 behind the tag (its length as ffprobe reads the MP3 without the tag);
// without audio behind the tag, a message names it and nothing is added.
TEST_F(MainWindow, AnMp3WhoseTagRunsPastItsEnd) {
    MarkStarted();
    const QString plain = Mp3("plain.mp3", 2.0);
    const QByteArray audio = ReadAll(plain);
    auto tagged = [&](const QString& name, const QByteArray& behind) {
        // The explicit lengths are needed because the literal contains zero bytes. The 12 bytes
        // are a four-byte size, two flag bytes, one encoding byte and "Title"; the size 6 counts
        // the encoding byte and the five letters.
        const QByteArray frame = QByteArray("TIT2") + QByteArray("\0\0\0\6\0\0\0Title", 12);
        // An ID3v2 size leaves out the ten header bytes, so frame plus audio is all that the file
        // holds for it, and the claim overshoots by exactly 50000 bytes.
        const int claimed = int(frame.size() + behind.size()) + 50000;
        QByteArray header("ID3\3\0\0", 6);
        // ID3v2 sizes carry seven bits per byte, highest first. Without audio the claim is 16 + 0
        // + 50000 = 50016, which becomes the bytes 0, 3, 6, 96: 3 * 16384 + 6 * 128 + 96.
        for (int shift : {21, 14, 7, 0})
            header.append(char((claimed >> shift) & 0x7F));
        return WriteAll(Music.filePath(name), header + frame + behind);
    };
    const QString withAudio = tagged("overlong.mp3", audio), without = tagged("no audio.mp3", {});
    auto m = Start();
    // One answer for two files: only the file without audio may bring up a message.
    Boxes.Answer(IDOK);
    Add(*m, {withAudio, without});
    ASSERT_EQ(m->FPlaylist.Count(), 1);
    EXPECT_EQ(m->FPlaylist.Item(0).Path(), withAudio);
    const TToolResult probe =
        RunTool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", plain});
    EXPECT_NEAR(double(m->FPlaylist.Item(0).Milliseconds()), probe.Out.trimmed().toDouble() * 1000, 26.2);
    EXPECT_EQ(Boxes.Texts(),
              QStringList({without + " was not added: its ID3v2 tag claims more bytes than the file "
                                     "holds, and no MP3 audio follows the tag."}));
    Close(m);
}

TEST_F(MainWindow, TotalsOfALoadedPlaylistAgainstTheBudgets) {
    MarkStarted();
    // Gauge1 and Gauge2 are the values expected of both gauges, which are filled whichever disc
    // length is chosen.
    struct TCase {
        std::vector<std::int64_t> Lengths;
        bool Disc80;
        const char* Remaining;
        int Gauge1, Gauge2;
    };
    // The 74-minute mode has 4380000 ms to fill and the 80-minute mode 4740000. An exact fill
    // leaves 0:00.000 and one millisecond more is OVERTIME. Each gauge stops at its own limit: a
    // total of 4380001 shows as 4380000 on the first and in full on the second, and 4740001 shows
    // as 4740000 on the second.
    const TCase cases[] = {
        {{4000000, 380000}, false, "DD74]-0:00.000", 4380000, 4380000},
        {{4000000, 380001}, false, "DD74]-OVERTIME", 4380000, 4380001},
        {{4740000}, true, "DD80]-0:00.000", 4380000, 4740000},
        {{4740000, 1}, true, "DD80]-OVERTIME", 4380000, 4740000},
    };
    for (const TCase& c : cases) {
        WritePlaylist(c.Lengths);
        // Each case gets a new window, because the item file is read at the start and the
        // 80-minute choice of one case must not reach the next.
        auto m = Start();
        std::int64_t total = 0;
        for (auto ms : c.Lengths)
            total += ms;
        EXPECT_EQ(m->Label4->text(), "GXTime- " + TimeText(total));
        EXPECT_EQ(m->Label3->text(), QString("Total Tracks: %1").arg(c.Lengths.size()));
        if (c.Disc80)
            Trigger(m.get(), "N80MinutesCDR2");
        EXPECT_EQ(m->label5->text(), c.Remaining);
        EXPECT_EQ(m->Gauge1->value(), c.Gauge1);
        EXPECT_EQ(m->Gauge2->value(), c.Gauge2);
        EXPECT_EQ(m->mainlist->headerItem()->text(0),
                  c.Disc80 ? "MP3 Song Title: 80 MIN CDR Mode" : "MP3 Song Title: 74 MIN CDR Mode");
        EXPECT_EQ(m->flat2->isChecked(), c.Disc80);
        EXPECT_EQ(m->flat1->isChecked(), !c.Disc80);
        m.reset(); // without closing: the item file stays as written
    }
}

// Each step goes on from the order the last one left. The playing file is followed throughout:
// FPlayingIndex must track t2 to whatever row it moves to.
TEST_F(MainWindow, ReorderDeleteAndClear) {
    MarkStarted();
    // Rising lengths make the order by time the same as the order by name, so a sort can be read
    // off the digits.
    WritePlaylist({1000, 2000, 3000, 4000});
    auto m = Start();
    // Gives the playlist's order as the last digit of each name, so "0213" stands for t0, t2, t1,
    // t3. Captions() gives the tree's order, and the two are checked against each other.
    auto names = [&] {
        QString out;
        for (const TPlaylistItem& item : m->FPlaylist.Items())
            out += ItemName(item.Path()).right(1);
        return out;
    };
    m->FPlayingKey = 2; // the third file plays
    Select(*m, {0});
    // DFWImageButton6 moves the selected item up and DFWImageButton9 moves it down; at either end
    // the click changes nothing.
    Click(m.get(), "DFWImageButton6"); // the first stays first
    EXPECT_EQ(names(), "0123");
    Select(*m, {3});
    Click(m.get(), "DFWImageButton9"); // the last stays last
    EXPECT_EQ(names(), "0123");
    Select(*m, {1});
    Click(m.get(), "DFWImageButton9");
    EXPECT_EQ(names(), "0213");
    // Up and down keep the captions' numbers; a drop renumbers them.
    EXPECT_EQ(Captions(*m), QStringList({"1. t0", "3. t2", "2. t1", "4. t3"}));
    EXPECT_EQ(m->FPlayingIndex, 1);
    Select(*m, {1});
    Click(m.get(), "DFWImageButton6");
    EXPECT_EQ(Captions(*m), QStringList({"3. t2", "1. t0", "2. t1", "4. t3"}));
    EXPECT_EQ(m->FPlayingIndex, 0);
    // No new Select here: the selection has to travel with the moved item, so this click takes t2
    // back down from row 0.
    Click(m.get(), "DFWImageButton9");
    EXPECT_EQ(names(), "0213");
    Select(*m, {3});
    // Drops the selected last item on row 0: "0213" becomes "3021", and the playing t2 goes from
    // row 1 to row 2.
    m->mainlistDragDrop(0);
    EXPECT_EQ(names(), "3021");
    EXPECT_EQ(Captions(*m), QStringList({"1. t3", "2. t0", "3. t2", "4. t1"}));
    EXPECT_EQ(m->FPlayingIndex, 2);

    m->mainlistHeaderColumnClick(1); // by time
    EXPECT_EQ(names(), "0123");
    // A second click on the same column turns the order round.
    m->mainlistHeaderColumnClick(1);
    EXPECT_EQ(names(), "3210");
    EXPECT_EQ(Captions(*m).first(), "1. t3");

    // In the order "3210", rows 0 and 2 are t3 and t1. What stays is t2 and t0, 3000 + 1000 = 4000
    // ms, which leaves 4376000 ms of the 74-minute budget, or 1:12:56.000.
    Select(*m, {0, 2});
    m->mainlistKeyDown(Qt::Key_Delete);
    EXPECT_EQ(names(), "20");
    EXPECT_EQ(Captions(*m), QStringList({"1. t2", "2. t0"}));
    EXPECT_EQ(m->Label3->text(), "Total Tracks: 2");
    EXPECT_EQ(m->Label4->text(), "GLTime- 0:04.000");
    EXPECT_EQ(m->label5->text(), "DD74]-1:12:56.000");
    EXPECT_EQ(m->FPlayingIndex, 0);

    // "Delete All Files" leaves the gauges as they were; "<<Clear all" brings them to zero.
    Trigger(m.get(), "N80MinutesCDR2");
    Trigger(m.get(), "FileDeleteAllFiles1");
    EXPECT_EQ(m->FPlaylist.Count(), 0);
    EXPECT_EQ(m->mainlist->topLevelItemCount(), 0);
    // Still 4740000 - 4000 = 4736000 ms, the remainder from before the deletion, although the
    // count and total labels already show an empty list.
    EXPECT_EQ(m->label5->text(), "DD80]-1:18:56.000");
    EXPECT_EQ(m->Gauge2->value(), 4000);
    EXPECT_EQ(m->Label3->text(), "Total Tracks: 0");
    EXPECT_EQ(m->Label4->text(), "GLTime- 0:00.000");
    m->Clearall2Click();
    EXPECT_EQ(m->label5->text(), "DD80]-1:19:00.000");
    EXPECT_EQ(m->Gauge2->value(), 0);
    Close(m);
}

TEST_F(MainWindow, PopupEnablingAndNormaliseMarks) {
    MarkStarted();
    auto m = Start();
    // One digit per menu entry, in the order of the loop. Normalize1 is a submenu, so its enabled
    // state is read from its menuAction.
    auto enabled = [&] {
        QString s;
        for (QAction* a : {m->DeleteSelectedFiles1, m->Clearall2, m->EditID31, m->Normalize1->menuAction()})
            s += a->isEnabled() ? '1' : '0';
        return s;
    };
    m->PopupMenu20001Popup();
    EXPECT_EQ(enabled(), "0000");
    // Destroyed without closing and before the item file is written, so the next start finds
    // exactly the two items written here.
    m.reset();
    WritePlaylist({1000, 2000});
    m = Start();
    m->PopupMenu20001Popup();
    EXPECT_EQ(enabled(), "0100"); // "<<Clear all" keeps its state without a selection
    Select(*m, {1});
    m->PopupMenu20001Popup();
    EXPECT_EQ(enabled(), "1111");

    // A made-up path to tell the two commands apart: refreshing the list takes away only the check
    // mark, while clearing the file empties this cell too.
    m->FPlaylist.Item(1).Cells[pcConverted] = "/w/copy.mp3";
    Trigger(m.get(), "NormalizeQueFile1");
    EXPECT_EQ(m->mainlist->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(m->FPlaylist.Item(1).Checked);
    Trigger(m.get(), "NormalizeRefreshList1");
    EXPECT_FALSE(m->FPlaylist.Item(1).CheckShown);
    EXPECT_EQ(m->FPlaylist.Item(1).Cells[pcConverted], "/w/copy.mp3");
    // The role must hold no value at all, since Qt draws an empty check box for an item whose
    // state is Unchecked.
    EXPECT_FALSE(m->mainlist->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
    // Marks the item again, as the refresh above took the mark away and the clear command needs
    // one to remove.
    m->NormalizeQueFile1Click();
    Trigger(m.get(), "NormalizeClearFile1");
    EXPECT_FALSE(m->FPlaylist.Item(1).CheckShown);
    EXPECT_EQ(m->FPlaylist.Item(1).Cells[pcConverted], "");

    m->mainlistHotTrack(0);
    EXPECT_EQ(m->StatusPanel[1]->text(), "1. t0");
    EXPECT_EQ(m->StatusPanel[2]->text(), "Engine-Active");
    // Moving over the delete button gives the panel its resting text back.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), m->ImgBtn4->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the panel can be read on the next line.
    QApplication::sendEvent(m->ImgBtn4, &move);
    EXPECT_EQ(m->StatusPanel[1]->text(), "Memory- Loaded");
    m.reset();
}

TEST_F(MainWindow, ColumnSwitches) {
    MarkStarted();
    auto m = Start();
    QHeaderView* h = m->mainlist->header();
    // The designed widths; a shown column may be wider where its texts need it.
    auto widths = [&] {
        // Compares the real sections with the designed widths: a section may be wider but not
        // narrower, and it is zero exactly when its design is zero. The columns are caption, time
        // and artist.
        const std::array<int, 3> w = m->mainlist->ColumnWidths();
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(h->sectionSize(c), w[c]) << c;
            EXPECT_EQ(h->sectionSize(c) == 0, w[c] == 0) << c;
        }
        return QString("%1 %2 %3").arg(w[0]).arg(w[1]).arg(w[2]);
    };
    // Steps build on each other, so their order matters. With both columns hidden the caption's
    // width depends on which was hidden last: 352 after the time, 293 after the artist.
    const std::pair<const char*, const char*> steps[] = {
        {"ViewArtist1", "293 59 0"},         // artist hidden
        {"ViewLayoutTrackTime1", "352 0 0"}, // both hidden, time hidden last
        {"ViewTrackTime1", "293 59 0"},      // time shown again
        {"ViewArtist1", "233 59 60"},        // both shown
        {"ViewTrackTime1", "352 0 60"},      // time hidden
        {"ViewLayoutArtist1", "293 0 0"},    // both hidden, artist hidden last
        {"ViewLayoutArtist1", "352 0 60"},
    };
    for (auto [action, expected] : steps) {
        Trigger(m.get(), action);
        EXPECT_EQ(widths().toStdString(), expected) << action;
    }
    // The last step leaves the artist shown and the time hidden. Two actions switch the time
    // column, and their check marks must agree whichever was used.
    EXPECT_TRUE(m->ViewArtist1->isChecked());
    EXPECT_FALSE(m->ViewLayoutTrackTime1->isChecked());
    EXPECT_EQ(m->ViewTrackTime1->isChecked(), m->ViewLayoutTrackTime1->isChecked());

    Trigger(m.get(), "DigitalOptionsGlobalLayoutTime1");
    EXPECT_TRUE(m->globaltime->isVisible());
    EXPECT_TRUE(m->DigitalOptionsGlobalLayoutTime1->isChecked());
    // Closed through the window itself, not through the action, so the check mark has to follow
    // the window's own closing.
    m->globaltime->close();
    EXPECT_FALSE(m->DigitalOptionsGlobalLayoutTime1->isChecked());
    m.reset();
}

// Every shown column is wide enough for its header and for each text in it (a time is
// never elided), however long the names, with a check box or after a header change.
TEST_F(MainWindow, ColumnsShowTheirTextsWhole) {
    MarkStarted();
    const QString longName = Mp3("A rather long title of a song that goes on and on.mp3", 0.5,
                                 "The Extraordinarily Long-Named Orchestra and Choir");
    auto m = Start();
    Add(*m, {longName, Mp3("b.mp3", 0.6)});
    m->FPlaylist.Item(1).Cells[pcTime] = TimeText(90061001); // a day, an hour, a minute
    // The cell was changed in the playlist only; ShowItem brings it to the tree row, where the
    // widths are measured.
    m->mainlist->ShowItem(1, m->FPlaylist.Item(1));
    Select(*m, {0});
    m->NormalizeQueFile1Click(); // a check box beside the caption
    QTreeWidget* list = m->mainlist;
    // Compares the measured width of each header and cell text with the room its column leaves for
    // text. Hidden columns are passed over, since nothing fits into a width of zero.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int c = 0; c < 3; ++c) {
            if (list->header()->sectionSize(c) == 0)
                continue;
            EXPECT_LE(TextWidth(list->header(), list->headerItem()->text(c)),
                      HeaderTextRoom(list->header(), c))
                << c;
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const QModelIndex index = list->model()->index(row, c);
                EXPECT_LE(TextWidth(list, index.data().toString()), CellTextRoom(list, index))
                    << row << " " << c;
            }
        }
    };
    check("both columns");
    Trigger(m.get(), "N80MinutesCDR2");
    check("the 80-minute header");
    Trigger(m.get(), "ViewArtist1");
    check("artist hidden");
    Trigger(m.get(), "ViewArtist1");
    check("artist shown again");
    m.reset();
}

// Follows one program folder through several starts: saved values come back, an empty list does
// not overwrite the saved one, and a reset takes the settings back to their defaults.
TEST_F(MainWindow, PlaylistAndSettingsSurviveARestartUntilReset) {
    MarkStarted();
    const QString a = Mp3("a.mp3", 0.5), b = Mp3("b.mp3", 0.6);
    auto m = Start();
    Add(*m, {a, b});
    m->playlistx[0] = "/banks/rock.qvl";
    m->dxInspector1->SetText("proppregap", "75");
    Close(m);
    EXPECT_TRUE(QFile::exists(App.File("globalhex.gex")));

    m = Start();
    EXPECT_EQ(Captions(*m), QStringList({"1. a", "2. b"}));
    EXPECT_EQ(m->playlistx[0], "/banks/rock.qvl");
    EXPECT_EQ(m->playlistx[4], "done");
    EXPECT_EQ(m->PreGapSize(), 75);

    // Closing with an empty playlist keeps the saved one.
    m->Clearall2Click();
    // This close has no items to save, so the next start must still find the two from the first
    // close.
    Close(m);
    m = Start();
    EXPECT_EQ(m->FPlaylist.Count(), 2);

    // Answering No must leave the settings file alone; only Yes deletes it.
    Boxes.Answer(IDNO);
    Trigger(m.get(), "DigitalOptionsResetProgram1");
    EXPECT_TRUE(QFile::exists(App.File("globalhex.gex")));
    Boxes.Answer(IDYES);
    Trigger(m.get(), "DigitalOptionsResetProgram1");
    EXPECT_FALSE(QFile::exists(App.File("globalhex.gex")));
    EXPECT_TRUE(
        Boxes.Texts().last().startsWith("This option will reset your current program settings back to first "
                                        "startup!\r\nDo you want to continue? (Requires Restart)"));
    Close(m);
    // The close after a reset must not write the settings again, or the next start would bring
    // back the values just dropped.
    EXPECT_FALSE(QFile::exists(App.File("globalhex.gex")));
    m = Start();
    // Five empty entries and a pre-gap of 150 are the values without a settings file.
    EXPECT_EQ(m->playlistx, QStringList(5));
    EXPECT_EQ(m->PreGapSize(), 150);
    Close(m);
}

TEST_F(MainWindow, CloseDeletesOnlyRegisteredWorkFiles) {
    MarkStarted();
    ShipTheme();
    struct TFile {
        QString Name;
        bool Registered; // in the delete-at-close list
        bool Kept;
    };
    // Being registered decides, not the extension: storedvd.wav and x.WAV stay because they are
    // not in the list. The theme stays even when registered, and TARNWICK.mp3, which differs from
    // it only in case, is a file of its own.
    const TFile files[] = {
        {"STORAGE.wav", true, false},  {"directive.wav", true, false}, {"song normalised.TMP", true, false},
        {Theme, true, true},           {"storedvd.wav", false, true},  {"my recording.mp3", false, true},
        {"TARNWICK.mp3", false, true}, {"x.WAV", false, true},
    };
    auto m = Start();
    for (const TFile& f : files) {
        // ShipTheme has already put the theme there, so it is not overwritten.
        if (f.Name != Theme)
            WriteText(App.File(f.Name), "data");
        if (f.Registered)
            m->listholder.DeleteFiles << App.File(f.Name);
    }
    Close(m);
    for (const TFile& f : files)
        EXPECT_EQ(QFile::exists(App.File(f.Name)), f.Kept) << f.Name.toStdString();
}

TEST_F(MainWindow, CloseDeletesConvertedCopiesBelowAHundredItems) {
    MarkStarted();
    // 100 is the first count at which the close leaves converted copies on disk and their paths in
    // the saved list; 2 stands for the lists below it.
    for (int count : {2, 100}) {
        SCOPED_TRACE(count);
        WritePlaylist(std::vector<std::int64_t>(count, 1000));
        auto m = Start();
        const QString copy = App.File("copy.mp3"), gone = App.File("gone.mp3");
        WriteText(copy, "mp3");
        m->FPlaylist.Item(0).Cells[pcConverted] = copy;
        // A path whose file is gone must be dropped on both sides of the limit, together with the
        // item's image and check mark.
        m->FPlaylist.Item(1).Cells[pcConverted] = gone; // no longer on disk
        m->FPlaylist.Item(1).ImageIndex = imgStored;
        m->FPlaylist.Item(1).CheckShown = m->FPlaylist.Item(1).Checked = true;
        Close(m);
        EXPECT_EQ(QFile::exists(copy), count >= 100);
        m = Start();
        EXPECT_EQ(m->FPlaylist.Item(0).Cells[pcConverted], count >= 100 ? copy : "");
        EXPECT_EQ(m->FPlaylist.Item(1).Cells[pcConverted], "");
        EXPECT_EQ(m->FPlaylist.Item(1).ImageIndex, imgIdle);
        EXPECT_FALSE(m->FPlaylist.Item(1).CheckShown);
        m.reset();
        QFile::remove(copy);
    }
}

TEST_F(MainWindow, FirstRun) {
    struct TCase {
        const char* Name;
        bool Started, Theme;
        int Items;
        QStringList Captions;
    };
    // The theme takes row 0 under a title without a number, so the playlist's own captions still
    // begin at 1. It is added only on a first run and only if its file is there.
    const TCase cases[] = {
        {"theme and a playlist", false, true, 3, {Tmaster::ThemeTitle, "1. t0", "2. t1", "3. t2"}},
        {"theme alone", false, true, 0, {Tmaster::ThemeTitle}},
        {"no theme", false, false, 2, {"1. t0", "2. t1"}},
        {"no theme, no playlist", false, false, 0, {}},
        {"started before", true, true, 1, {"1. t0"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case needs a folder of its own, since every start leaves a License.txt that would
        // turn the next case into an ordinary start. The window works in this folder, not in the
        // fixture's App.
        TTempAppDir app;
        if (c.Theme) {
            ASSERT_TRUE(
                QFile::copy(qEnvironmentVariable("TARNWICK_TEST_BIN") + "/" + Theme, app.File(Theme)));
        }
        if (c.Started)
            WriteText(app.File("License.txt"), "started");
        // With no items there is no item file at all, not an empty one.
        if (c.Items)
            WritePlaylist(std::vector<std::int64_t>(c.Items, 1000), app.Path());
        auto m = Start();
        EXPECT_EQ(Captions(*m), c.Captions);
        EXPECT_TRUE(QFile::exists(app.File("License.txt")));
        // The whole && expression is the condition: "Done" is expected only when a first run ends
        // with something in the list.
        EXPECT_EQ(m->playlistx[4], !c.Started && !c.Captions.isEmpty() ? "Done" : "");
        if (!c.Started && c.Theme) {
            EXPECT_EQ(m->FPlaylist.Item(0).Path(), app.File(Theme));
            EXPECT_EQ(m->mainlist->currentItem(), m->mainlist->topLevelItem(0));
        }
        Close(m);
        EXPECT_EQ(QFile::exists(app.File(Theme)), c.Theme);
    }
}

TEST_F(MainWindow, DamagedFilesWarnOnceAndTheStartGoesOn) {
    // A good value, a line that is no setting and a pre-gap outside its range: the first must be
    // taken although the others are refused.
    const QByteArray settings =
        "[GlobalHex]\nplaylistx.Item0=/banks/a.qvl\n\x7f\x01 not a setting\nproppregap.Text=4001\n";
    WriteText(App.File("globalhex.gex"), settings);
    // A copy of an earlier damaged load is there already, and stays.
    WriteText(App.File("digitalhold.zrc.damaged"), "earlier");
    // A playlist in another format lacks the item file's first line and is refused as a whole.
    WriteText(App.File("digitalhold.zrc"), "#EXTM3U\n/music/a.mp3\n");
    // One answer for two damaged files: the settings bring up the warning, while the item file is
    // put aside without a box.
    Boxes.Answer(IDOK);
    auto m = Start();
    ASSERT_EQ(Boxes.Texts().size(), 1);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith("MP3 Tarnwick Burn has experienced a Global GEX error\r\n"));
    EXPECT_EQ(Boxes.Shown()[0].Buttons, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(m->playlistx[0], "/banks/a.qvl");
    EXPECT_EQ(m->PreGapSize(), 150); // out of its row's range
    // Every later step still ran; the refused item file was put aside, not lost.
    EXPECT_TRUE(QFile::exists(App.File("CDDrives.ord")));
    EXPECT_TRUE(QFile::exists(App.File("License.txt")));
    EXPECT_EQ(ReadAll(App.File("digitalhold.zrc.damaged")), "earlier");
    // The name with ".damaged" is taken, so this copy gets a number and the earlier one is not
    // overwritten.
    EXPECT_EQ(ReadAll(App.File("digitalhold.zrc.damaged.1")), "#EXTM3U\n/music/a.mp3\n");
    EXPECT_EQ(m->FPlaylist.Count(), 0);
    // The settings as they were, before the close writes them anew.
    EXPECT_EQ(ReadAll(App.File("globalhex.gex.damaged")), settings);
    Close(m);
    EXPECT_NE(ReadAll(App.File("globalhex.gex")), settings);
}

// One value of 50 MB (no setting is a thousandth of that) is damage like any other: the
// warning, the file kept aside, the other settings taken, and the close writes it anew.
TEST_F(MainWindow, AnOversizedSettingIsDamageToo) {
    // The pre-gap stands behind the huge value, so reading 7 below shows that loading went on past
    // it.
    const QByteArray settings =
        "[GlobalHex]\nplaylistx.Item0=" + QByteArray(50 * 1024 * 1024, 'a') + "\nproppregap.Text=7\n";
    WriteText(App.File("globalhex.gex"), settings);
    Boxes.Answer(IDOK);
    auto m = Start();
    ASSERT_EQ(Boxes.Texts().size(), 1);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith("MP3 Tarnwick Burn has experienced a Global GEX error\r\n"));
    // The huge value is dropped entirely, not cut to a shorter one.
    EXPECT_EQ(m->playlistx[0], "");
    EXPECT_EQ(m->PreGapSize(), 7);
    EXPECT_EQ(ReadAll(App.File("globalhex.gex.damaged")), settings);
    Close(m);
    EXPECT_LT(QFileInfo(App.File("globalhex.gex")).size(), 100000);
}

TEST_F(MainWindow, ACloseThatCannotSaveSaysWhyAndKeepsTheOldFiles) {
    struct TCase {
        const char* Name;
        // Passed to Fill as the space to leave; a negative value chooses the read-only case
        // instead.
        int Leave; // bytes left free after the disk was filled; -1 read-only
        // In the order in which the messages come: the item file first, then the settings.
        QStringList Unsaved;
        const char* Reason;
    };
    const TCase cases[] = {
        // The item file of 300 items is longer than the space left; the settings fit.
        {"the disk fills up", 8192, {"digitalhold.zrc"}, "No space left on device"},
        {"the disk is full", 0, {"digitalhold.zrc", "globalhex.gex"}, "No space left on device"},
        {"the folder is read-only", -1, {"digitalhold.zrc", "globalhex.gex"}, "Read-only file system"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TTempAppDir app;
        // Set up on the program folder before any file is written, so that the files below land on
        // the small disk. Declared after app, it is also destroyed before it.
        TSmallDisk disk(app.Path(), 1024 * 1024);
        // GTEST_SKIP returns from the test, so the remaining cases are left out too.
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason().toStdString();
        WriteText(app.File("License.txt"), "started");
        WriteText(app.File("globalhex.gex"), "[GlobalHex]\nproppregap.Text=300\n");
        WritePlaylist(std::vector<std::int64_t>(300, 1000), app.Path());
        const QByteArray items = ReadAll(app.File("digitalhold.zrc"));
        auto m = Start();
        // Both files need a change to save; with the old contents written again, a refused save
        // could not be told from one that went through.
        m->dxInspector1->SetText("proppregap", "400");
        m->FPlaylist.Item(0).Caption = "renamed"; // what the close would save is new
        // Done only after the start, so the window could still read and write its files while
        // opening.
        if (t.Leave < 0)
            disk.MakeReadOnly();
        else
            disk.Fill(t.Leave);
        for (int i = 0; i < t.Unsaved.size(); ++i)
            Boxes.Answer(IDOK);
        Close(m);
        ASSERT_EQ(Boxes.Texts().size(), t.Unsaved.size());
        for (int i = 0; i < t.Unsaved.size(); ++i) {
            EXPECT_EQ(Boxes.Texts()[i], app.File(t.Unsaved[i]) + " could not be saved: " + t.Reason +
                                            ".\r\nIt keeps what it held before.");
            EXPECT_EQ(Boxes.Shown()[i].Buttons, unsigned(MB_OK | MB_ICONERROR));
        }
        // The old item file must survive byte for byte in every case, also where there was room
        // for a part of the new one.
        EXPECT_EQ(ReadAll(app.File("digitalhold.zrc")), items);
        // In the first case the settings still fit, so failing on the item file must not stop them
        // from being saved with the new 400.
        EXPECT_EQ(ReadAll(app.File("globalhex.gex")).contains("proppregap.Text=400"),
                  !t.Unsaved.contains("globalhex.gex"));
        // Boxes belongs to the fixture and outlives the case; without this the next case's texts
        // would not start at index 0.
        Boxes.Clear();
    }
}
