/*
 * Drives the real main window, a Tmaster, through its menus, buttons and playlist files, and
 * compares the resulting playlist, captions, totals and settings with what was written to disk.
 * The fixture owns the program folder, a separate music folder, the registry file and a queue of
 * scripted dialog answers. Answers must be queued before the action that opens the dialog, because
 * the action runs to its end inside the trigger call. Tests stage files in ListBox2, move them in
 * with AddListedFiles, and set FPlaying by hand to see whether an operation stops playback. Where
 * settings must survive, the window is closed and a new one is started over the same folders.
 */
#include "mainwindow/FadingLabel.h"
#include "mainwindow/FileChooser.h"
#include "mainwindow/MRUList.h"
#include "mainwindow/PlaylistFile.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Registry.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Compared with the box text as a whole, so the spelling and the missing space around the hyphen
// matter.
const QString BareLineText =
    "Quarvel Studios does not support this M3U file-please update this file with a newer version of WinAmp";
// Open hands these to the scripted file dialog as the chosen file type, and the type goes with the
// format of the file: own, M3U or PLS.
enum { ftOwn = 1, ftM3U = 2, ftPLS = 3 };

// The length of an MP3 as the decoder counts it, in ms.
std::int64_t DecodedMs(const QString& mp3) {
    // Gapless trimming is turned off so that the encoder's delay and padding stay in the output
    // and the result covers whole MP3 frames. Rate and channels are forced so that the byte count
    // can be turned into time.
    const QByteArray pcm =
        RunTool("mpg123", {"-q", "--no-gapless", "-r", "44100", "--stereo", "-s", mp3}).Out;
    // One stereo frame of 16-bit samples takes 4 bytes, so 176400 bytes are 44100 frames and give
    // 1000 ms. The multiplication comes before the division by the rate, in 64 bits, to keep the
    // milliseconds from being truncated to whole seconds.
    return std::int64_t(pcm.size()) / 4 * 1000 / 44100;
}

// Common ground for the tests: members are built anew for each test, so no playlist, registry file
// or queued answer carries over. The helpers hide the order in which dialogs are answered and the
// window is shut down.
class PlaylistFiles : public ::testing::Test {
protected:
    // Must stay declared before Registry, whose initializer asks App for a path; members are
    // initialized in declaration order.
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music; // the user's files, outside the program folder
    QString Registry = App.File("registry.ini");

    void SetUp() override {
        WriteAll(App.File("License.txt"), "started");
        // The file name is static state of TRegistry, so it has to be set before a window or a
        // test opens a key, and TearDown sets it back because the setting would outlive the
        // fixture.
        TRegistry::SetFileName(Registry);
    }
    void TearDown() override { TRegistry::SetFileName({}); }

    // Creates the folder, with missing parents, below Music and returns its full path.
    QString Folder(const QString& name) {
        QDir(Music.path()).mkpath(name);
        return Music.filePath(name);
    }
    // A stereo 44.1 kHz MP3 at path, copied from one made once per length.
    QString Mp3(const QString& path, double seconds) {
        // Both statics last for the whole test run, so encoding happens once per length and later
        // calls just copy. The key is a double compared exactly, which works because callers pass
        // plain literals such as 1.0 or 1.5.
        static std::map<double, QString> made;
        static QTemporaryDir store;
        auto it = made.find(seconds);
        if (it == made.end()) {
            // The map's size before insertion gives unique names: the first length becomes 0.mp3,
            // the second 1.mp3.
            const QString file = store.filePath(QString("%1.mp3").arg(made.size()));
            MakeMp3(file, seconds, 44100, 2, {"-b", "64"});
            it = made.emplace(seconds, file).first;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy does not overwrite, so asking twice for the same path in one test fails
        // here.
        EXPECT_TRUE(QFile::copy(it->second, path));
        return path;
    }
    std::unique_ptr<Tmaster> Start() { return std::make_unique<Tmaster>(); }
    // Closes the window before destroying it, so that its close handling runs; the tests that
    // restart the program look for their settings afterwards. The pointer is left null and can
    // take the next Start.
    static void Close(std::unique_ptr<Tmaster>& m) {
        m->close();
        m.reset();
    }
    // Reads the captions from the visible list, while Paths reads the playlist behind it. Checking
    // both shows whether the view follows the data.
    static QStringList Captions(Tmaster& m) {
        QStringList out;
        for (int i = 0; i < m.mainlist->topLevelItemCount(); ++i)
            out << m.mainlist->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList Paths(Tmaster& m) {
        QStringList out;
        for (const TPlaylistItem& item : m.FPlaylist.Items())
            out << item.Path();
        return out;
    }
    // The totals labels and gauges agree with the items' lengths.
    static void ExpectTotals(Tmaster& m, std::int64_t total) {
        EXPECT_EQ(m.FPlaylist.TotalTime(), total);
        EXPECT_EQ(m.Label3->text(), "Total Tracks: " + QString::number(m.FPlaylist.Count()));
        EXPECT_EQ(m.Label4->text(), "GLTime- " + TimeText(total));
        // The gauge stops at the CD budget, whereas Label4 goes on showing the full total.
        EXPECT_EQ(m.Gauge1->value(), std::min(total, CD74Budget));
        EXPECT_EQ(m.label5->text(), BudgetView(total, false).Remaining);
    }
    // Opens a file through the open dialog; answers follows for the boxes after it.
    void Open(Tmaster& m, const QString& file, int type, const std::vector<int>& answers = {}) {
        // The file choice is queued first and the message boxes after it, in the order in which
        // the program will ask. The trigger comes last since it returns only when those dialogs
        // have been answered.
        Boxes.AnswerFile(file, type);
        for (int answer : answers)
            Boxes.Answer(answer);
        Trigger(&m, "FileOpenPlaylistFiles1");
    }
};
} // namespace

// Runs one window through three lists, so each case also starts from what the one before left
// behind. The expected paths name the files on disk, not the spelling in the list: "SUB\Track
// B.mp3" must come out as sub/track b.mp3. LOUD.MP3 exists and is still left out, because its
// extension is in capitals.
TEST_F(PlaylistFiles, M3UAndPLSListsReplaceThePlaylist) {
    const QString album = Folder("Album");
    const QString a = Mp3(album + "/Track A.mp3", 1.0);
    const QString b = Mp3(album + "/sub/track b.mp3", 2.0);
    const QString caps = Mp3(album + "/LOUD.MP3", 1.0);
    const QString corrupt = WriteAll(album + "/corrupt.mp3", QByteArray(3000, 'z'));
    const QString elsewhere = Mp3(Folder("Other") + "/far.mp3", 1.5);
    struct TCase {
        const char* Name;
        int Type;
        QByteArray Text;
        QStringList Paths;
        int BareLines;
    };
    // The first text ends in an #EXTINF line with no path after it, which must add nothing. In the
    // PLS text the title "My File" contains the word that marks an entry, and dropping File2 must
    // leave File1 and File3 in their order, giving b and then a.
    const TCase cases[] = {
        {"M3U: CRLF, relative, backslash and case-blind names; capitals and corrupt files left out",
         ftM3U,
         "#EXTM3U\r\n#EXTINF:1,A\r\nTrack A.mp3\r\n#EXTINF:2,B\r\nSUB\\Track "
         "B.mp3\r\n#EXTINF:1,C\r\nLOUD.MP3\r\n"
         "#EXTINF:1,D\r\ncorrupt.mp3\r\n#EXTINF:1,E\r\n" +
             elsewhere.toUtf8() + "\r\n#EXTINF:1,F\r\nmissing.mp3\r\n#EXTINF:",
         {a, b, elsewhere},
         0},
        {"M3U of bare paths: a message a line, nothing added",
         ftM3U,
         "Track A.mp3\nsub/track b.mp3\n",
         {},
         2},
        {"PLS: CRLF, a title holding File, relative and backslash names",
         ftPLS,
         "[playlist]\r\nFile1=sub\\track b.mp3\r\nTitle1=My "
         "File\r\nLength1=2\r\nFile2=LOUD.MP3\r\nFile3=Track "
         "A.mp3\r\nNumberOfEntries=3\r\n",
         {b, a},
         0},
    };
    auto m = Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Written into the album folder because the relative names in the text are resolved from
        // where the list lies.
        const QString list = WriteAll(album + (c.Type == ftM3U ? "/list.m3u" : "/list.pls"), c.Text);
        // What was there before is replaced, and a playing playlist stops.
        m->ListBox2->clear();
        m->ListBox2->addItem(a);
        m->AddListedFiles();
        m->FPlaying = true;
        // The parentheses matter: this makes BareLines copies of IDOK, so 2 queues two answers and
        // 0 queues none. Braces would make a list of the two numbers instead.
        Open(*m, list, c.Type, std::vector<int>(c.BareLines, IDOK));
        // An answer left over would mean that fewer boxes appeared than expected, and it would be
        // taken by a dialog of the next case.
        EXPECT_EQ(Boxes.Pending(), 0);
        EXPECT_EQ(Boxes.Texts().count(BareLineText), c.BareLines);
        Boxes.Clear();
        EXPECT_FALSE(m->FPlaying);
        EXPECT_EQ(Paths(*m), c.Paths);
        std::int64_t total = 0;
        for (int i = 0; i < m->FPlaylist.Count(); ++i) {
            const TPlaylistItem& item = m->FPlaylist.Item(i);
            EXPECT_EQ(item.Caption, ItemCaption(i + 1, item.Path()));
            // An MP3 frame holds 1152 samples, about 26.12 ms at 44.1 kHz, so the tolerance lets
            // the program's length differ from the decoder's by one frame and no more.
            EXPECT_NEAR(double(item.Milliseconds()), double(DecodedMs(item.Path())), 26.2);
            EXPECT_EQ(item.Cells[pcTime], TimeText(item.Milliseconds()));
            total += item.Milliseconds();
        }
        ExpectTotals(*m, total);
    }
    // Files left out of the playlist must still be on disk.
    EXPECT_TRUE(QFile::exists(caps) && QFile::exists(corrupt));
    Close(m);
}

// Saves a playlist with a duplicate path, a tick, a filled cell and a non-idle image, then checks
// that loading gives it all back and that failed or cancelled opens leave both the items and the
// playing state alone.
TEST_F(PlaylistFiles, OwnPlaylistsRoundTripAndNeverLoseThePlaylist) {
    const QString a = Mp3(Music.filePath("a.mp3"), 1.0);
    const QString b = Mp3(Music.filePath("b.mp3"), 2.0);
    auto m = Start();
    m->ListBox2->addItems({a, b, a});
    m->AddListedFiles();
    // A reference into the playlist, so these changes reach the items themselves. They must come
    // before the copy in saved, which is the yardstick for the rest of the test.
    TPlaylistItem& second = m->FPlaylist.Item(1);
    second.CheckShown = second.Checked = true;
    second.Cells[pcConverted] = Music.filePath("b-normalised.mp3");
    m->FPlaylist.Item(2).ImageIndex = imgStored;
    const std::vector<TPlaylistItem> saved = m->FPlaylist.Items();

    // The button saves without stopping playback; the menu stops it. The extension is added.
    m->FPlaying = true;
    // Given without an extension; the file is then expected as album.qvl.
    Boxes.AnswerFile(Music.filePath("album"));
    Click(m.get(), "ImgBtn5");
    EXPECT_TRUE(m->FPlaying);
    ASSERT_EQ(LoadPlaylistFile(Music.filePath("album.qvl")), saved);
    Boxes.AnswerFile(Music.filePath("second.qvl"));
    Trigger(m.get(), "FileSaveall1");
    EXPECT_FALSE(m->FPlaying);
    // Stopped, every item shows idle, and is saved so.
    EXPECT_EQ(m->FPlaylist.Item(2).ImageIndex, imgIdle);
    // Compared with the current items and not with saved, since stopping has just changed the
    // third item's image from stored to idle.
    ASSERT_EQ(LoadPlaylistFile(Music.filePath("second.qvl")), m->FPlaylist.Items());

    // A foreign file, a damaged one, a missing one and a cancelled dialog change nothing.
    m->FPlaylist.Clear();
    m->ListBox2->clear();
    m->ListBox2->addItem(b);
    m->AddListedFiles();
    const std::vector<TPlaylistItem> current = m->FPlaylist.Items();
    const QString foreign = WriteAll(Music.filePath("foreign.qvl"), "#EXTM3U\n");
    // Takes a good file and turns zero fields between tabs into "x", so the header is intact but a
    // number can't be read.
    const QString damaged = WriteAll(Music.filePath("damaged.qvl"),
                                     ReadAll(Music.filePath("album.qvl")).replace("\t0\t", "\tx\t"));
    // Drops the two save dialogs from the record, so that the counts in the loop start from zero.
    Boxes.Clear();
    for (const QString& file : {foreign, damaged, Music.filePath("none.qvl")}) {
        m->FPlaying = true;
        Open(*m, file, ftOwn, {IDOK});
        // The first dialog is the file choice and the second is the error box, which must name the
        // file. The size is asserted because the next line indexes into the record.
        ASSERT_EQ(Boxes.Shown().size(), 2u);
        EXPECT_TRUE(Boxes.Shown()[1].Text.contains(file)) << Boxes.Shown()[1].Text.toStdString();
        Boxes.Clear();
        EXPECT_TRUE(m->FPlaying);
        EXPECT_EQ(m->FPlaylist.Items(), current);
    }
    // FPlaying is still true from the last failed open, so a cancel that stopped playback would
    // show here.
    for (int type : {ftOwn, ftM3U, ftPLS}) {
        Boxes.AnswerCancel(type);
        Trigger(m.get(), "FileOpenPlaylistFiles1");
        EXPECT_TRUE(m->FPlaying);
        EXPECT_EQ(m->FPlaylist.Items(), current);
    }

    // Opened again: cells, ticks and images as saved, counted, playback stopped.
    Open(*m, Music.filePath("album.qvl"), ftOwn);
    EXPECT_FALSE(m->FPlaying);
    EXPECT_EQ(m->FPlaylist.Items(), saved);
    EXPECT_EQ(Captions(*m), QStringList({"1. a", "2. b", "3. a"}));
    // The first file is listed twice, so its length counts twice: about 1 + 2 + 1 seconds.
    ExpectTotals(*m, saved[0].Milliseconds() * 2 + saved[1].Milliseconds());
    EXPECT_EQ(m->mainlist->topLevelItem(1)->checkState(0), Qt::Checked);

    // Moved files: listed with the captions they were saved with, none counted.
    std::vector<TPlaylistItem> moved = saved;
    // A number that doesn't fit row one: renumbering on load would turn it into 1, so the caption
    // shows that own playlists keep what was saved.
    moved[0].Caption = "7. gone";
    // Points the items at a folder that was never created. The stored lengths stay in the items,
    // yet the total must be 0 because the files don't exist.
    for (TPlaylistItem& item : moved)
        item.Cells[pcPath] = Music.filePath("moved/") + QFileInfo(item.Path()).fileName();
    ASSERT_TRUE(SavePlaylistFile(Music.filePath("moved.qvl"), moved));
    Open(*m, Music.filePath("moved.qvl"), ftOwn);
    EXPECT_EQ(m->FPlaylist.Items(), moved);
    EXPECT_EQ(Captions(*m)[0], "7. gone");
    ExpectTotals(*m, 0);
    Close(m);
}

// b.mp3 is created before a.mp3, so creation order can't pass for name order. The capital
// extension, the nested folder and the file without audio must each be passed over, and the import
// must leave playback running.
TEST_F(PlaylistFiles, FolderImportAppendsTheFolderInNameOrder) {
    const QString folder = Folder("Import");
    const QString b = Mp3(folder + "/b.mp3", 1.0);
    const QString a = Mp3(folder + "/a.mp3", 2.0);
    Mp3(folder + "/C.MP3", 1.0);
    Mp3(folder + "/nested/d.mp3", 1.0);
    WriteAll(folder + "/e.mp3", "not audio");
    const QString first = Mp3(Music.filePath("first.mp3"), 1.0);
    auto m = Start();
    m->ListBox2->addItem(first);
    m->AddListedFiles();
    m->FPlaying = true;
    Boxes.AnswerFile(folder);
    Trigger(m.get(), "FileMP3DirectFolder1");
    // The folder choice is the sole dialog, so e.mp3 is skipped without a message.
    EXPECT_EQ(Boxes.Texts(), QStringList{"Direct MP3 Folder Load.."});
    EXPECT_EQ(Paths(*m), QStringList({first, a, b}));
    EXPECT_EQ(Captions(*m), QStringList({"1. first", "2. a", "3. b"}));
    EXPECT_TRUE(m->FPlaying);
    EXPECT_TRUE(m->isEnabled());
    ExpectTotals(*m, m->FPlaylist.Item(0).Milliseconds() + m->FPlaylist.Item(1).Milliseconds() +
                         m->FPlaylist.Item(2).Milliseconds());

    // A file that opens but cannot be read ends the import; what came before it stays.
    const QString broken = Folder("Broken");
    Mp3(broken + "/1.mp3", 1.0);
    // On Linux this link opens, but reading from its start fails because nothing is mapped at
    // address 0. That gives a read error in the middle of the import, which ordinary bad content
    // would not.
    ASSERT_TRUE(QFile::link("/proc/self/mem", broken + "/2.mp3"));
    Mp3(broken + "/3.mp3", 1.0);
    Boxes.Clear();
    Boxes.AnswerFile(broken);
    Boxes.Answer(IDOK);
    Trigger(m.get(), "FileMP3DirectFolder1");
    // Index 0 is the folder dialog. Using value() gives an empty string when the box is missing,
    // so the check fails instead of reading out of range.
    EXPECT_EQ(Boxes.Texts().value(1),
              "The following file is corrupt-" + broken + "/2.mp3" +
                  "--Please clean this file or manually input your files with Quarvel "
                  "File Explorer!");
    // The first three entries come from the earlier import. 3.mp3 is sound but comes after the
    // broken file, so it must not appear.
    EXPECT_EQ(Paths(*m).mid(3), QStringList{broken + "/1.mp3"});
    EXPECT_TRUE(m->isEnabled());
    // A cancelled choice imports nothing.
    Boxes.AnswerCancel();
    Trigger(m.get(), "FileMP3DirectFolder1");
    EXPECT_EQ(m->FPlaylist.Count(), 4);
    Close(m);
}

// Five folders are shared but the menu has four places, so the fifth must be dropped. The names
// hold spaces and an ampersand to test how paths are turned into menu texts.
TEST_F(PlaylistFiles, SharedFoldersFromTheRegistry) {
    QStringList folders;
    for (const char* name : {"One", "Two", "Three", "Four", "Five"}) {
        folders << Folder(QString("%1 %2 & co").arg(folders.size() + 1).arg(name));
        Mp3(folders.last() + "/" + name + ".mp3", 1.0);
    }
    {
        // The block destroys reg before the file is read back as bytes below, so the snapshot is
        // taken with no writer left alive.
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Napster", true));
        reg.WriteString("CurrentUser", "someone");
        ASSERT_TRUE(reg.OpenKey("\\Software\\Napster\\someone\\Shared", true));
        // The folder path is the name of the value, not its data, which stays empty.
        for (const QString& folder : folders)
            reg.WriteString(folder, "");
    }
    const QByteArray registry = ReadAll(Registry);
    auto m = Start();
    QStringList offered;
    for (QAction* item : m->Napster) {
        EXPECT_TRUE(item->isEnabled());
        offered << item->data().toString();
    }
    EXPECT_EQ(offered, QStringList(folders.mid(0, 4)));
    // A single ampersand in a menu text marks the shortcut letter, so it is doubled for display.
    // The action's data keeps the plain path, which is the one to load from.
    EXPECT_EQ(m->Napster[1]->text(), QString(folders[1]).replace("&", "&&"));
    // This action loads the second folder, so the number in its name is not the position in the
    // array.
    Trigger(m.get(), "Napster3");
    EXPECT_EQ(Paths(*m), QStringList{folders[1] + "/Two.mp3"});
    Close(m);
    // Byte for byte the same: starting, importing and closing must not write to the registry.
    EXPECT_EQ(ReadAll(Registry), registry);

    // No user, or no shared key: four disabled empty items, and no key is created.
    for (const QByteArray& text :
         {QByteArray("[HKEY_LOCAL_MACHINE]\nSoftware\\Napster\\CurrentUser=nobody\n"), QByteArray()}) {
        WriteAll(Registry, text);
        m = Start();
        for (QAction* item : m->Napster) {
            EXPECT_FALSE(item->isEnabled());
            EXPECT_EQ(item->text(), ">Empty");
        }
        Close(m);
        EXPECT_EQ(ReadAll(Registry), text);
    }
}

// Follows the recent list through opening, reordering, restart, a missing file and a program
// reset.
TEST_F(PlaylistFiles, RecentPlaylists) {
    const QString a = Mp3(Music.filePath("a.mp3"), 1.0);
    std::vector<QString> lists;
    for (int i = 0; i < 9; ++i) {
        lists.push_back(Music.filePath(QString("list%1.qvl").arg(i)));
        TPlaylist list;
        // List i gets i + 1 entries of the same file, so the item count later tells which list was
        // loaded.
        for (int n = 0; n <= i; ++n)
            list.Append(a, 1000, "[notag]");
        ASSERT_TRUE(SavePlaylistFile(lists.back(), list.Items()));
    }
    auto m = Start();
    EXPECT_TRUE(m->mrulist->Items().isEmpty());
    // Only playlists that load enter the list, newest first, at most seven.
    WriteAll(Music.filePath("foreign.qvl"), "x");
    Open(*m, Music.filePath("foreign.qvl"), ftOwn, {IDOK});
    for (const QString& list : lists)
        Open(*m, list, ftOwn);
    Open(*m, lists[4], ftOwn);
    // After nine opens the list runs 8, 7, 6, 5, 4, 3, 2, with 0 and 1 pushed out. Opening 4 again
    // moves it to the front without a second entry: 4, 8, 7, 6, 5, 3, 2.
    const QStringList expected{lists[4], lists[8], lists[7], lists[6], lists[5], lists[3], lists[2]};
    EXPECT_EQ(m->mrulist->Items(), expected);
    Close(m);

    m = Start();
    ASSERT_EQ(m->mrulist->Items(), expected);
    ASSERT_EQ(m->mrulist->MenuItems().size(), 7u);
    EXPECT_EQ(m->mrulist->MenuItems()[1]->text(), "&2 " + lists[8]);
    // Choosing an entry reloads it, renumbered, and puts it first.
    m->FPlaying = true;
    // Index 5 is lists[3], which has 4 entries. The total of 4000 comes from the stored 1000 ms
    // each, not from decoding the file.
    m->mrulist->MenuItems()[5]->trigger();
    EXPECT_FALSE(m->FPlaying);
    EXPECT_EQ(m->FPlaylist.Count(), 4);
    EXPECT_EQ(Captions(*m).last(), "4. a");
    EXPECT_EQ(m->mrulist->Items().first(), lists[3]);
    ExpectTotals(*m, 4000);
    // A vanished entry says so and keeps the playlist.
    QFile::remove(lists[8]);
    Boxes.Clear();
    Boxes.Answer(IDOK);
    // Since lists[3] moved to the front, the order is 3, 4, 8 and so on, which puts the deleted
    // lists[8] at index 2.
    m->mrulist->MenuItems()[2]->trigger();
    EXPECT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(m->FPlaylist.Count(), 4);

    // Answers the reset's question. The list is checked after closing and restarting, so a close
    // that wrote the old entries back would be noticed.
    Boxes.Answer(IDYES);
    Trigger(m.get(), "DigitalOptionsResetProgram1");
    Close(m);
    m = Start();
    EXPECT_TRUE(m->mrulist->Items().isEmpty());
    EXPECT_TRUE(m->mrulist->MenuItems().empty());
    Close(m);
}

// Whichever menu is about to open, the items of the other menus must be refreshed too, so each
// case checks the full set of names. With one item and no selection, for example, byItems are
// enabled and bySelection are not.
TEST_F(PlaylistFiles, MenusEnableTheirItemsByThePlaylist) {
    const QString a = Mp3(Music.filePath("a.mp3"), 1.0);
    auto m = Start();
    const QStringList byItems{"FileDeleteAllFiles1",    "FileSaveall1",
                              "FilePrintPlaylist1",     "ExportQVLExporttoHTML1",
                              "ExportQVLXML1",          "ExportQVLExcel1",
                              "ExportQVLWordDocument2", "VantryCDLabelPROCreateCDIncludePlaylist1"};
    const QStringList bySelection{"DigitalOptionsID31", "DigitalOptionsMP3ENV1", "DigitalOptionsMP3toWav1"};
    // Items whose handlers look at the playlist themselves.
    const QStringList always{"DigitalOptionsXTransferFiles1", "DigitalOptionsCorlith1", "FileProperties1",
                             "ViewSelectedFileProperties1",   "selectedproperties",     "MP3toWav1"};
    struct TCase {
        int Items;
        bool Selected;
        const char* Menu;
    };
    // Runs on one window, with neighbouring cases switching between empty and filled, so items
    // must be disabled again as well as enabled. Selected needs Items above 0, or there would be
    // no row to select.
    const TCase cases[] = {
        {0, false, "File1"}, {1, false, "DigitalOptions1"}, {1, true, "Export2"},   {0, false, "Export2"},
        {1, true, "File1"},  {0, false, "Handheld1"},       {1, false, "Handheld1"}};
    for (const TCase& c : cases) {
        m->Clearall2Click();
        if (c.Items) {
            m->ListBox2->clear();
            m->ListBox2->addItem(a);
            m->AddListedFiles();
        }
        if (c.Selected)
            m->mainlist->SelectRow(0);
        // Emits the signal directly: the handlers run at once and no menu has to appear on screen.
        emit Get<QMenu>(m.get(), c.Menu)->aboutToShow();
        for (const QString& name : byItems)
            EXPECT_EQ(Get<QAction>(m.get(), name)->isEnabled(), c.Items > 0) << name.toStdString() << c.Menu;
        for (const QString& name : bySelection)
            EXPECT_EQ(Get<QAction>(m.get(), name)->isEnabled(), c.Items > 0 && c.Selected)
                << name.toStdString() << c.Menu;
        for (const QString& name : always)
            EXPECT_TRUE(Get<QAction>(m.get(), name)->isEnabled()) << name.toStdString();
    }
    Close(m);
}

// Covers the four favourite banks from unassigned through assignment, restart, a missing file and
// reset. Bank numbers in names and texts start at 1, while playlistx and FavoritesBank are indexed
// from 0.
TEST_F(PlaylistFiles, FavouriteBanks) {
    const QString a = Mp3(Music.filePath("a.mp3"), 1.0);
    const QString b = Mp3(Music.filePath("b.mp3"), 2.0);
    std::vector<QString> banks;
    for (int i = 0; i < 4; ++i) {
        banks.push_back(Music.filePath(QString("bank%1.qvl").arg(i + 1)));
        TPlaylist list;
        // Odd indexes use the 2-second file and even ones the 1-second file. The second entry
        // never exists on disk, so its 5000 ms must stay out of the totals.
        list.Append(i % 2 ? b : a, i % 2 ? 2000 : 1000, "[notag]");
        list.Append(Music.filePath("gone.mp3"), 5000, "[notag]");
        list.Item(0).Caption = QString("9. bank %1").arg(i + 1);
        ASSERT_TRUE(SavePlaylistFile(banks.back(), list.Items()));
    }
    auto m = Start();
    for (QAction* item : m->FavoritesBank)
        EXPECT_FALSE(item->isEnabled());
    // Unassigned banks change nothing.
    m->ListBox2->addItem(a);
    m->AddListedFiles();
    const std::vector<TPlaylistItem> before = m->FPlaylist.Items();
    for (int bank = 1; bank <= 4; ++bank)
        Click(m.get(), QString("DFWImageButton%1").arg(bank));
    EXPECT_EQ(m->FPlaylist.Items(), before);

    // Assigning: nothing before a bank is chosen, nothing for a key before a file is chosen.
    Click(m.get(), "DFWImageButton10");
    ASSERT_TRUE(m->ToolWindow972->isVisible());
    EXPECT_EQ(m->ToolWindow972->windowTitle(), "Assign Playlist Data");
    EXPECT_TRUE(m->faderx->Fading());
    EXPECT_EQ(m->faderx->text(), "Awaiting Assign-");
    EXPECT_EQ(m->AHMFileLookup2->Edit->text(), "Select Playlist....");
    // Sends the key straight to the edit field, so it needs no focus and is handled before the
    // call returns.
    auto key = [&m] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(m->AHMFileLookup2->Edit, &press);
    };
    Click(m.get(), "DFWImageButton24");
    EXPECT_EQ(m->faderx->text(), "Ready for Bank 3 data");
    key();
    EXPECT_EQ(m->playlistx[2], "");
    EXPECT_EQ(m->faderx->text(), "Ready for Bank 3 data");
    // Chosen: bank 3 holds it, captioned, still disabled, and its button loads it at once.
    Boxes.AnswerFile(banks[2]);
    Click(m->AHMFileLookup2, "Button");
    EXPECT_EQ(Boxes.Texts().last(), "Locate Favorites");
    EXPECT_EQ(m->playlistx[2], banks[2]);
    EXPECT_EQ(m->faderx->text(), "Bank (3) Loaded>>");
    EXPECT_EQ(m->FavoritesBank[2]->text(), banks[2]);
    // The bank's menu action stays disabled until the next start, although the button already
    // works.
    EXPECT_FALSE(m->FavoritesBank[2]->isEnabled());
    m->FPlaying = true;
    Click(m.get(), "DFWImageButton3");
    EXPECT_FALSE(m->FPlaying);
    // Not renumbered; only the file that exists counts.
    EXPECT_EQ(m->FPlaylist.Item(0).Caption, "9. bank 3");
    ExpectTotals(*m, 1000);
    EXPECT_EQ(m->mrulist->Items().first(), banks[2]);
    // A key assigns the chosen file to the chosen bank, without a caption.
    Click(m.get(), "DFWImageButton18");
    // The lookup still holds banks[2] from before, so bank 4 gets the same file until the next
    // choice replaces it.
    key();
    EXPECT_EQ(m->playlistx[3], banks[2]);
    EXPECT_EQ(m->FavoritesBank[3]->text(), "Bank4>>");
    EXPECT_EQ(m->faderx->text(), "Bank (4) Loaded>>");
    Boxes.AnswerFile(banks[3]);
    Click(m->AHMFileLookup2, "Button");
    // Queued before bank 1 is chosen; it is the lookup button two lines down that opens the dialog
    // and takes it.
    Boxes.AnswerFile(banks[0]);
    Click(m.get(), "DFWImageButton19");
    Click(m->AHMFileLookup2, "Button");
    m->ToolWindow972->close();
    EXPECT_EQ(m->faderx->text(), "Awaiting Data for Banks-");
    EXPECT_FALSE(m->faderx->Fading());
    EXPECT_FALSE(m->faderx->isVisible());
    Close(m);

    // After a restart the banks are enabled and load by key.
    m = Start();
    // Bank 2 was never assigned, so it alone stays disabled.
    const bool enabled[4] = {true, false, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m->FavoritesBank[i]->isEnabled(), enabled[i]) << i;
    EXPECT_EQ(m->FavoritesBank[3]->text(), banks[3]);
    Trigger(m.get(), "FavoritesBank42");
    EXPECT_EQ(m->FPlaylist.Item(0).Caption, "9. bank 4");
    // A vanished bank says so and keeps the playlist; a bank key pressed meanwhile is
    // ignored; the next bank loads.
    QFile::remove(banks[0]);
    {
        // Takes the dialogs in place of Boxes while it lives, and runs During from inside a box
        // that is still waiting, as if the user pressed a key meanwhile.
        struct TReentering : TScriptedDialogs {
            std::function<void()> During;
            TDialogAnswer Ask(const TDialogRequest& request) override {
                if (During)
                    std::exchange(During, nullptr)();
                return TScriptedDialogs::Ask(request);
            }
        } reentering;
        reentering.During = [&m] { Trigger(m.get(), "FavoritesBank31"); };
        reentering.Answer(IDOK);
        const std::vector<TPlaylistItem> fourth = m->FPlaylist.Items();
        Trigger(m.get(), "FavoritesBank11");
        ASSERT_EQ(reentering.Shown().size(), 1u);
        EXPECT_TRUE(reentering.Shown()[0].Text.contains(banks[0]));
        // Had the nested key press been obeyed, bank 3 would be loaded here. The same action works
        // a moment later, so the block lasts no longer than the box.
        EXPECT_EQ(m->FPlaylist.Items(), fourth);
        Trigger(m.get(), "FavoritesBank31");
        EXPECT_EQ(m->FPlaylist.Item(0).Caption, "9. bank 3");
    }

    Boxes.Answer(IDYES);
    Trigger(m.get(), "DigitalOptionsResetProgram1");
    Close(m);
    m = Start();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(m->FavoritesBank[i]->isEnabled());
        EXPECT_EQ(m->playlistx[i], "");
    }
    Close(m);
}
