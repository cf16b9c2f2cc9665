// The MP3 explorer over a folder tree made for each test: the header of the selected file
// (against ffprobe and mp3info), sending files to the main window's playlist, the selection
// limit, favourites, the search with its results panel, views and options, recent and
// shared folders, help, the settings panel's start folder, and the main window's link list.

#include "mainwindow/explorer.h"
#include "audio/chain/MMUtils.h"
#include "mainwindow/MRUList.h"
#include "mainwindow/NetDirect.h"
#include "mainwindow/SettingsPanel.h"
#include "mainwindow/Unit1.h"
#include "platform/runtime/Registry.h"
#include "platform/shell/FolderTree.h"
#include "support/Gui.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Gives each test its own application folder, registry file and music folder. SetUp makes no
// windows, so a test can put files and registry values in place first and then call Start. Stop
// followed by another Start imitates a restart of the program on the same settings.
class Explorer : public ::testing::Test {
protected:
    TTempAppDir App;
    TScriptedDialogs Boxes;
    QTemporaryDir Music;
    // Must stay declared after App, because members are initialised in declaration order and this
    // one asks App for its path.
    QString Registry = App.File("registry.ini");
    std::unique_ptr<Tmaster> M;
    // Owned by M, its parent, so it is valid only between Start and Stop and must not be deleted
    // here.
    Texplorerx* X = nullptr;

    void SetUp() override {
        // With this marker present the main window skips its first run, which would add the theme
        // track to the playlist that the tests compare as a whole.
        WriteAll(App.File("License.txt"), "started");
        TRegistry::SetFileName(Registry);
    }
    void TearDown() override {
        // The windows go first, while the registry still points at this test's file; after that
        // the file name is dropped, because its folder is about to disappear.
        Stop();
        TRegistry::SetFileName({});
    }
    void Start() {
        M = std::make_unique<Tmaster>();
        X = new Texplorerx(M.get());
        X->show();
    }
    void Stop() {
        // A test may have stopped already or never started, and TearDown calls this in either
        // case.
        if (!M)
            return;
        // The window gets a regular close before it is destroyed; the tests that restart rely on
        // the settings outliving this pair of calls.
        M->close();
        M.reset(); // the explorer goes with it
        X = nullptr;
    }
    // mkpath also makes missing parents, so "my.dir/Rock" works in one call, and naming an
    // existing folder again just returns its path.
    QString Folder(const QString& name) {
        QDir(Music.path()).mkpath(name);
        return Music.filePath(name);
    }
    // A one-second MP3 at path, copied from one made once; extra bytes may follow its frames.
    QString Mp3(const QString& path, const QByteArray& tail = {}) {
        // Both statics live for the whole test process, so the encoder runs once and later calls
        // only copy bytes. The folder must be declared before the file that is made inside it.
        static QTemporaryDir store;
        static const QString made = [] {
            const QString file = store.filePath("one.mp3");
            MakeMp3(file, 1.0, 44100, 2, {"-b", "128"});
            return file;
        }();
        // Lets callers name files in subfolders that do not exist yet, such as "deep/er/two.mp3".
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteAll(path, ReadAll(made) + tail);
        return path;
    }
    // Shows the folder and waits until its files are listed.
    void Show(const QString& folder, int files) {
        // The list fills after GoTo has returned, hence the wait for the expected number of files.
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        X->GoTo(folder);
        ASSERT_TRUE(WaitUntil([&] { return X->PTShellList1->Paths().size() == files; }))
            << X->PTShellList1->Paths().join(", ").toStdString();
    }
    QStringList Playlist() const {
        QStringList out;
        for (const TPlaylistItem& item : M->FPlaylist.Items())
            out << item.Path();
        return out;
    }
    // Returns the captions in the order of the rows. An empty list of favourites still yields one
    // entry, the placeholder "Empty...".
    QStringList Favourites() const {
        QStringList out;
        for (int i = 0; i < X->ElTree1->topLevelItemCount(); ++i)
            out << X->ElTree1->topLevelItem(i)->text(0);
        return out;
    }
};

} // namespace

// "Exact" means the lower-case ending ".mp3". B.MP3 is listed and counted in the selection, but it
// fills no header and is left out when the files are sent.
TEST_F(Explorer, HeaderOfExactMp3FilesOnlyAndSendingTheExactOnesInListOrder) {
    const QString dir = Folder("Mixed");
    const QString a = Mp3(dir + "/a.mp3"), b = Mp3(dir + "/B.MP3"), c = Mp3(dir + "/c.mp3");
    WriteAll(dir + "/notes.txt", "not listed");
    Start();
    EXPECT_EQ(X->windowTitle(), "MP3 Tarnwick Burn 3.4 - ZQ MP3 Explorer");
    EXPECT_TRUE(X->windowFlags() & Qt::WindowStaysOnTopHint);
    // Showing copies the main window's gauges.
    M->Gauge1->setValue(123000);
    M->Gauge2->setValue(456000);
    // Start has already shown the explorer, so it must be hidden first for the next show to pick
    // up the new gauge values.
    X->hide();
    X->show();
    EXPECT_EQ(X->Gauge1->value(), 123000);
    EXPECT_EQ(X->Gauge2->value(), 456000);
    EXPECT_EQ(X->Gauge1->maximum(), 4380000);
    EXPECT_EQ(X->Gauge2->maximum(), 4740000);
    Show(dir, 3);
    // The order ignores case: comparing character codes would put "B.MP3" before "a.mp3".
    EXPECT_EQ(X->PTShellList1->Paths(), (QStringList{a, b, c}));
    EXPECT_FALSE(X->KamButton4->isEnabled());

    X->PTShellList1->SetSelected(b, true);
    EXPECT_EQ(X->Filenamex->text(), "Filename:");
    EXPECT_EQ(X->Label6->text(), "");
    EXPECT_EQ(X->Label12->text(), "Selected-1");
    EXPECT_EQ(X->StatusPanel[1]->text(), "Selection File Range-1");
    EXPECT_TRUE(X->KamButton4->isEnabled());

    X->PTShellList1->ClearSelection();
    X->PTShellList1->SetSelected(a, true);
    const TToolResult probe = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                  "stream=sample_rate,bit_rate", "-of", "csv=p=0", a});
    // ffprobe prints one line with the sample rate before the bit rate, such as "44100,128000",
    // which splits into exactly two parts.
    const QStringList rateAndBits = QString(probe.Out).trimmed().split(',', Qt::SkipEmptyParts);
    ASSERT_EQ(rateAndBits.size(), 2) << probe.Out.toStdString();
    const TToolResult info = RunTool("mp3info", {"-p", "%L|%r|%S", a});
    const QStringList layerBitsSeconds = QString(info.Out).split('|');
    ASSERT_EQ(layerBitsSeconds.size(), 3) << info.Out.toStdString();
    EXPECT_EQ(X->Filenamex->text(), "MP3 File-a.mp3");
    EXPECT_EQ(X->Label8->text(), rateAndBits[0]);
    // ffprobe reports bits per second and the label shows thousands, so 128000 becomes "128". The
    // next check compares the same label with the second tool's figure.
    EXPECT_EQ(X->Label6->text(), QString::number(rateAndBits[1].toInt() / 1000));
    EXPECT_EQ(X->Label6->text(), layerBitsSeconds[1]);
    // mp3info gives the layer as a Roman numeral while the explorer shows a digit, so "III" is
    // translated before comparing.
    EXPECT_EQ(X->Label10->text(), layerBitsSeconds[0] == "III" ? "3" : layerBitsSeconds[0]);
    // 128 kbit/s at 44,100 Hz: 417 or 418 bytes a frame.
    EXPECT_TRUE(X->Label18->text() == "417" || X->Label18->text() == "418")
        << X->Label18->text().toStdString();
    // With 1 as the tool's seconds the label must begin with "0:01."; the digits after the point
    // stay open because the tool gives whole seconds only.
    EXPECT_TRUE(X->Label7->text().startsWith("0:0" + layerBitsSeconds[2] + "."))
        << X->Label7->text().toStdString();
    EXPECT_EQ(X->esttime->text(), "EST-" + X->Label7->text());

    // c is selected before b, so the playlist below shows that files are sent in list order and
    // not in the order of selection.
    for (const QString& path : {c, b})
        X->PTShellList1->SetSelected(path, true);
    EXPECT_EQ(X->Label12->text(), "Selected-3");
    Click(X, "KamButton4");
    EXPECT_EQ(Playlist(), (QStringList{a, c}));
    EXPECT_FALSE(X->isVisible());
    // Sending also clears the selection and records the folder among the recent ones.
    EXPECT_EQ(X->PTShellList1->SelectedCount(), 0);
    EXPECT_EQ(X->LMDMRUList1->Items(), QStringList{dir});
    EXPECT_TRUE(M->Timer7->isActive()); // the gauges are refreshed once after the close
}

TEST_F(Explorer, SendingNothingAndTheDoubleClick) {
    const QString dir = Folder("Two");
    const QString a = Mp3(dir + "/a.mp3"), b = Mp3(dir + "/b.mp3");
    Start();
    Show(dir, 2);
    // A leftover row makes the count of 0 below meaningful: the list must have been emptied, not
    // merely never filled.
    M->ListBox2->addItem("left over");
    // With nothing selected the command still empties the list, closes the explorer and records
    // the folder; only the playlist stays as it was.
    Trigger(X, "SendFiles1");
    EXPECT_EQ(M->ListBox2->count(), 0);
    EXPECT_TRUE(Playlist().isEmpty());
    EXPECT_FALSE(X->isVisible());
    EXPECT_EQ(X->LMDMRUList1->Items(), QStringList{dir});
    // Emptied so that the last check of this test can show that sending by double click records no
    // recent folder.
    X->LMDMRUList1->Clear();

    X->show();
    for (const QString& path : {b, a})
        X->PTShellList1->SetSelected(path, true);
    bool handled = false;
    // The flag is an output: true tells the list that the double click has been dealt with.
    X->PTShellList1DblClickOpen(handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Playlist(), (QStringList{a, b}));
    EXPECT_FALSE(X->isVisible());

    // A double click in the list reaches the same step.
    X->show();
    QTreeView* report = X->PTShellList1->Report();
    // The row's rectangle and the mouse events below need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(X));
    // Row 1 is b.mp3, the second of the two files, which is why the playlist ends with a second b:
    // a path already in it is added again.
    const QRect row = report->visualRect(report->model()->index(1, 0, report->rootIndex()));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(report->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Playlist(), (QStringList{a, b, b}));
    EXPECT_FALSE(X->isVisible());
    EXPECT_TRUE(X->LMDMRUList1->Items().isEmpty());
}

TEST_F(Explorer, TheSeventyFirstSelectedFileAndTheFirstAreDeselected) {
    const QString dir = Folder("Many");
    QStringList files;
    // Numbers padded to two digits keep the name order equal to the index order, f00 to f74. The
    // content can be plain text, as only the selection is tested.
    for (int i = 0; i < 75; ++i)
        files << WriteAll(dir + QString("/f%1.mp3").arg(i, 2, 10, QChar('0')), "no audio");
    Start();
    Show(dir, 75);
    for (int i = 0; i < 71; ++i)
        X->PTShellList1->SetSelected(files[i], true);
    // Selecting f00 to f70 makes 71. The last one, f70, and the first, f00, are dropped, which
    // leaves the 69 files f01 to f69. The label keeps the 71 that was reached.
    QStringList expected = files.mid(1, 69);
    EXPECT_EQ(X->PTShellList1->SelectedPaths(), expected);
    EXPECT_EQ(X->Label12->text(), "Selected-71");
}

TEST_F(Explorer, FavouriteCaptionsEmptyPlaceholderAndAVanishedFolder) {
    // A caption can be shorter than the folder's name, so column 1 of each row holds the full
    // path. For a nested folder the caption comes from the last part alone.
    struct TCase {
        QString Folder, Caption;
    } cases[] = {{"Rock Classics", "Rock Cla"}, {"My.Songs", "My.So"}, {"my.dir/Rock", "Rock"}};
    Start();
    EXPECT_EQ(Favourites(), QStringList{"Empty..."});
    QStringList captions;
    for (const TCase& c : cases) {
        X->GoTo(Folder(c.Folder));
        Click(X, "KamButton7");
        captions << c.Caption;
        // The first favourite takes the placeholder's row; the later ones are appended, so the new
        // one is at index captions.size() - 1.
        EXPECT_EQ(Favourites(), captions);
        EXPECT_EQ(X->ElTree1->topLevelItem(captions.size() - 1)->text(1), Music.filePath(c.Folder));
    }

    // Open shows the favourite's folder; a folder gone since shows the error.
    const QString other = Folder("Other");
    // Moves away first, so that arriving in My.Songs can only come from opening the favourite.
    X->GoTo(other);
    X->ElTree1->setCurrentItem(X->ElTree1->topLevelItem(1));
    X->ElTree1DblClick();
    EXPECT_EQ(X->PTShellList1->Folder(), Music.filePath("My.Songs"));
    ASSERT_TRUE(QDir(Music.filePath("my.dir/Rock")).removeRecursively());
    X->ElTree1->setCurrentItem(X->ElTree1->topLevelItem(2));
    // The answer has to be queued before the double click, because the box appears and is answered
    // within that call.
    Boxes.Answer(IDOK);
    X->ElTree1DblClick();
    EXPECT_EQ(Boxes.Texts(),
              QStringList{"Error in opening your folder-your session may need to be restarted"});

    for (int i = 0; i < 3; ++i) {
        // Index 0 each time, since the remaining rows move up. Removing the third and last
        // favourite brings the placeholder back.
        X->ElTree1->setCurrentItem(X->ElTree1->topLevelItem(0));
        Click(X, "KamButton6");
    }
    EXPECT_EQ(Favourites(), QStringList{"Empty..."});
    // Files dropped on the list add the tree's folder; the root, whose short caption is
    // empty, shows its path when it replaces the placeholder, and no caption after it.
    X->GoTo("/");
    // The handler is called directly and gets no file names: it adds the folder shown in the tree.
    X->LMDFMDrop1FMDragDrop();
    Click(X, "KamButton7");
    EXPECT_EQ(Favourites(), (QStringList{"/", ""}));
    for (int i = 0; i < 2; ++i) {
        X->ElTree1->setCurrentItem(X->ElTree1->topLevelItem(0));
        Click(X, "KamButton6");
    }
    // Opening the placeholder does nothing.
    X->ElTree1->setCurrentItem(X->ElTree1->topLevelItem(0));
    X->ElTree1DblClick();
    // Still the one box from the vanished folder, so opening the placeholder raised no error.
    EXPECT_EQ(Boxes.Texts().size(), 1);
}

// The scanner breaks off (a mask it cannot read): the status still ends the search with
// its usual text, and a box tells why the results may be short.
TEST_F(Explorer, ASearchThatBreaksOffIsToldInABox) {
    Mp3(Folder("Broken") + "/one.mp3", "needle");
    Start();
    Boxes.Answer(mrOk);
    X->ContextScanner1.Directory = Folder("Broken");
    // Two masks separated by a semicolon: the first is valid, the second has a bracket that is
    // never closed, and it is the one the box names.
    X->ContextScanner1.Files = "*.mp3;[abc";
    X->ContextScanner1.Start();
    // Waits for both, since the end of the scan alone does not prove that the box has been shown.
    ASSERT_TRUE(WaitUntil([&] { return !X->ContextScanner1.Busy() && !Boxes.Texts().isEmpty(); }));
    EXPECT_EQ(X->Stausscore1->text(), "File Search Completed");
    EXPECT_EQ(Boxes.Texts(),
              QStringList{"The file search stopped before its end: '[abc' is an invalid mask at (1)"});
    EXPECT_EQ(Boxes.Shown().at(0).Type, mtError);
}

TEST_F(Explorer, SearchFillsTheResultsAndSendsTheChosenOnes) {
    const QString dir = Folder("Search");
    // The three hits cover what the search must accept: another case in the text, a match inside a
    // longer word, nested folders and an upper-case file ending.
    const QString one = Mp3(dir + "/one.mp3", "TAG Needle"), two = Mp3(dir + "/deep/er/two.mp3", "xneedlex"),
                  three = Mp3(dir + "/deep/Three.MP3", "NEEDLE");
    // Two near misses follow: the right ending with other text, and the right text in a file that
    // is no MP3.
    Mp3(dir + "/miss.mp3", "haystack");
    WriteAll(dir + "/text.txt", "needle, but no mp3");
    Start();
    X->GoTo(dir);
    X->searchfield->setEditText("needle");
    Click(X, "KamButton1");
    // Checked straight after the click, while the search is under way: the controls that start or
    // shape a search are locked and only the stop button works.
    EXPECT_FALSE(X->KamButton1->isEnabled());
    EXPECT_FALSE(X->searchfield->isEnabled());
    EXPECT_FALSE(X->AHMSpinEdit1->isEnabled());
    EXPECT_TRUE(X->KamButton3->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return X->Stausscore1->text() == "File Search Completed"; }));
    EXPECT_TRUE(X->KamButton1->isEnabled() && X->searchfield->isEnabled() && X->AHMSpinEdit1->isEnabled());
    EXPECT_FALSE(X->KamButton3->isEnabled());
    EXPECT_EQ(X->StatusPanel[0]->text(), "Engine-Active");
    EXPECT_EQ(X->StatusPanel[1]->text(), "Selection File Range-");
    // Keyed by the full path in column 3, because the order in which hits arrive is not part of
    // the test. Comparing whole maps catches missing and unexpected paths alike.
    std::map<QString, QStringList> rows;
    for (int i = 0; i < X->ElTree2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = X->ElTree2->topLevelItem(i);
        rows[item->text(3)] = {item->text(0), item->text(1), item->text(2)};
    }
    std::map<QString, QStringList> expected;
    for (const QString& path : {one, two, three})
        expected[path] = {QFileInfo(path).fileName(), QFileInfo(path).path() + "/",
                          QString::number(QFileInfo(path).size())};
    EXPECT_EQ(rows, expected);

    for (int i = 0; i < X->ElTree2->topLevelItemCount(); ++i)
        X->ElTree2->topLevelItem(i)->setSelected(X->ElTree2->topLevelItem(i)->text(3) != three);
    Click(X, "ExplorerButton1");
    EXPECT_TRUE(X->ExplorerPopup1->isVisible());
    Click(X->ExplorerPopup1, "KamButton2");
    QStringList sent = Playlist();
    sent.sort();
    // Three.MP3 was left unselected. After sorting, two comes first because its path continues
    // with "deep/", which sorts before "one.mp3".
    EXPECT_EQ(sent, (QStringList{two, one}));
    EXPECT_FALSE(X->isVisible());
    EXPECT_FALSE(X->ExplorerPopup1->isVisible());
    EXPECT_EQ(X->LMDMRUList1->Items(), QStringList{dir});
    // The results outlive both the sending and the closing of the panel; this button is what
    // empties them.
    Click(X->ExplorerPopup1, "KamButton8");
    EXPECT_EQ(X->ElTree2->topLevelItemCount(), 0);
}

TEST_F(Explorer, SearchHistoryStopCloseAndTheRootRefused) {
    const QString dir = Folder("History");
    Mp3(dir + "/a.mp3");
    Start();
    // From the root folder the button must start nothing: the scanner stays idle and the button
    // stays enabled.
    X->GoTo("/");
    Click(X, "KamButton1");
    EXPECT_FALSE(X->ContextScanner1.Busy());
    EXPECT_TRUE(X->KamButton1->isEnabled());

    X->GoTo(dir);
    QStringList texts;
    auto history = [&] {
        QStringList out;
        for (int i = 0; i < X->searchfield->count(); ++i)
            out << X->searchfield->itemText(i);
        return out;
    };
    // Seven searches against a history of six: "text 1" falls out and "text 2" to "text 7" remain,
    // oldest first. Each round waits for the button, which is disabled during a search.
    for (int i = 1; i <= 7; ++i) {
        texts << QString("text %1").arg(i);
        X->searchfield->setEditText(texts.last());
        Click(X, "KamButton1");
        ASSERT_TRUE(WaitUntil([&] { return X->KamButton1->isEnabled(); }));
    }
    EXPECT_EQ(history(), texts.mid(1));
    EXPECT_EQ(X->searchfield->currentText(), "text 7");
    // A full history drops its oldest at every search; a text searched again is not added twice.
    Click(X, "KamButton1");
    ASSERT_TRUE(WaitUntil([&] { return X->KamButton1->isEnabled(); }));
    // Searching "text 7" again drops "text 2" without adding anything, so five entries are left,
    // "text 3" to "text 7".
    EXPECT_EQ(history(), texts.mid(2));

    // Big files (sparse, so quick to make) keep the search busy long enough to stop it.
    for (int i = 0; i < 6; ++i) {
        QFile big(dir + QString("/big%1.mp3").arg(i));
        // Each file is 400 << 20 = 419,430,400 bytes long, and there are six of them.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(400) << 20));
    }
    TypeInto(X, "AHMSpinEdit1", "64");
    EXPECT_EQ(X->ContextScanner1.Context.BufferSizeKb(), 64);
    X->searchfield->setEditText("not in any");
    Click(X, "KamButton1");
    // A search that had already finished would make the stop below prove nothing, so the test ends
    // here if the scanner is idle.
    ASSERT_TRUE(X->ContextScanner1.Busy());
    Click(X, "KamButton3");
    ASSERT_TRUE(WaitUntil([&] { return X->KamButton1->isEnabled(); }));
    EXPECT_FALSE(X->KamButton3->isEnabled());

    Click(X, "KamButton1");
    ASSERT_TRUE(X->ContextScanner1.Busy());
    // Stopped beforehand, so that a running timer afterwards must have been started by this close.
    M->Timer7->stop();
    X->close();
    EXPECT_FALSE(X->isVisible());
    EXPECT_TRUE(M->Timer7->isActive());
    EXPECT_TRUE(WaitUntil([&] { return !X->ContextScanner1.Busy(); }));
    EXPECT_TRUE(X->KamButton1->isEnabled());
}

TEST_F(Explorer, ViewsAndOptions) {
    const QString dir = Folder("Views");
    Mp3(dir + "/shown.mp3");
    Mp3(dir + "/.hidden.mp3");
    Start();
    // Two files are expected because hidden ones are listed by default.
    Show(dir, 2);
    // Writes one digit per entry in the order of ViewItem, so "0001" means that only the fourth,
    // the report view, is checked.
    auto checked = [&] {
        QString out;
        for (QAction* a : X->ViewItem)
            out += a->isChecked() ? '1' : '0';
        return out;
    };
    EXPECT_EQ(X->PTShellList1->ViewStyle(), vsReport);
    EXPECT_EQ(checked(), "0001");
    // Names beginning with "Speed" are buttons and the others are menu actions. The order matters,
    // as each step starts from the view the previous one left: Icon1 chosen while the icon view is
    // already on ends in the report view, whereas Report1 chosen twice stays there.
    struct TStep {
        QString Control;
        TShellViewStyle Style;
        QString Checked;
    } steps[] = {
        {"SpeedButton1", vsIcon, "1000"}, {"Icon1", vsReport, "0001"},
        {"List1", vsList, "0010"},        {"SmallIcon1", vsSmallIcon, "0100"},
        {"Report1", vsReport, "0001"},    {"Report1", vsReport, "0001"},
        {"SpeedButton3", vsList, "0010"}, {"SpeedButton4", vsReport, "0001"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Control.toStdString());
        if (s.Control.startsWith("Speed"))
            Click(X, s.Control);
        else
            Trigger(X, s.Control);
        EXPECT_EQ(X->PTShellList1->ViewStyle(), s.Style);
        EXPECT_EQ(checked(), s.Checked);
        // The buttons are indexed by the style's value, so their order has to match that of
        // TShellViewStyle.
        EXPECT_TRUE(X->SpeedButton[s.Style]->isChecked());
    }
    EXPECT_EQ(X->PTShellList1->ColumnWidth(0), 320);
    EXPECT_EQ(X->PTShellList1->ColumnWidth(1), 75);

    X->hide();
    X->show();
    for (const char* name : {"AutoFill1", "Showhidden1", "DynamicRefresh1"})
        EXPECT_TRUE(X->findChild<QAction*>(name)->isChecked()) << name;
    EXPECT_FALSE(X->VirtualFolders1->isChecked());
    Trigger(X, "Showhidden1");
    EXPECT_FALSE(X->PTShellTree1->ShowHidden());
    // The option is switched on the tree, but the list has to follow, and it does so only after
    // reading the folder again.
    ASSERT_TRUE(WaitUntil([&] { return X->PTShellList1->Paths() == QStringList{dir + "/shown.mp3"}; }));
    Trigger(X, "VirtualFolders1");
    EXPECT_TRUE(X->VirtualFolders1->isChecked());
    Trigger(X, "DynamicRefresh1");
    EXPECT_FALSE(X->PTShellTree1->DynamicRefresh() || X->PTShellList1->DynamicRefresh());
    Trigger(X, "AutoFill1");
    EXPECT_FALSE(X->PTShellList1->AutoFill);
    // With automatic filling off, moving the tree must leave the list on its old folder.
    X->PTShellTree1->SelectPath(Music.path());
    EXPECT_EQ(X->PTShellList1->Folder(), dir);
}

TEST_F(Explorer, RecentAndSharedFoldersHelpAndAbout) {
    // Five folders for a menu with four entries: the fifth has no place there.
    QStringList shared;
    for (const char* name : {"S1", "S2", "S3", "S4", "S5"})
        shared << Folder(name);
    Mp3(shared[2] + "/x.mp3");
    {
        // Confined to its own block so that the object is gone before the file is read and the
        // windows start.
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Napster", true));
        reg.WriteString("CurrentUser", "someone");
        ASSERT_TRUE(reg.OpenKey("\\Software\\Napster\\someone\\Shared", true));
        // The folder's path is the name of the value and its data stays empty; the key it sits in
        // carries the user name written above.
        for (const QString& folder : shared)
            reg.WriteString(folder, "");
    }
    // A byte-for-byte copy, compared after the windows have closed, to show that a whole session
    // leaves this registry file unchanged.
    const QByteArray registry = ReadAll(Registry);
    Start();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(X->NapsterEmpty[i]->isEnabled());
        EXPECT_EQ(X->NapsterEmpty[i]->data().toString(), shared[i]);
    }
    // The action names count from 1 and the array from 0, so NapsterEmpty3 belongs to shared[2].
    Trigger(X, "NapsterEmpty3");
    EXPECT_EQ(X->PTShellList1->Folder(), shared[2]);
    ASSERT_TRUE(WaitUntil([&] { return X->PTShellList1->Paths().size() == 1; }));
    X->PTShellList1->SetSelected(shared[2] + "/x.mp3", true);
    Click(X, "KamButton4");

    // The recent folder survives a restart with the main window's settings.
    Stop();
    EXPECT_EQ(ReadAll(Registry), registry);
    // Emptying the registry before the second start separates the two sources: the shared folders
    // turn into ">Empty", while the recent folder is still there and so was not kept in this file.
    WriteAll(Registry, "");
    Start();
    for (QAction* item : X->NapsterEmpty) {
        EXPECT_FALSE(item->isEnabled());
        EXPECT_EQ(item->text(), ">Empty");
    }
    EXPECT_EQ(X->LMDMRUList1->Items(), QStringList{shared[2]});
    ASSERT_EQ(X->LMDMRUList1->MenuItems().size(), 1u);
    // Moves elsewhere first, so that the return to shared[2] must come from the menu entry.
    X->GoTo(shared[0]);
    X->LMDMRUList1->MenuItems()[0]->trigger();
    EXPECT_EQ(X->PTShellList1->Folder(), shared[2]);

    // Records what the explorer launches, which lets the test examine the help address it asked
    // for.
    TRecordingLauncher launcher;
    Trigger(X, "AboutOnlineSupport1");
    ASSERT_EQ(launcher.Launches().size(), 1u);
    const QUrl help(launcher.Launches()[0].File);
    EXPECT_TRUE(help.host().endsWith(".example"));
    EXPECT_EQ(help.path(), "/twhelp/");
    Boxes.Answer(IDOK);
    Trigger(X, "AboutAbout1");
    ASSERT_FALSE(Boxes.Shown().empty());
    EXPECT_EQ(Boxes.Shown().back().Caption, X->windowTitle());
    EXPECT_EQ(Boxes.Shown().back().Text, "VERSION- 3.4.0.0");
    for (const char* idle : {"DVD1", "HandHeld1"})
        EXPECT_FALSE(X->findChild<QMenu*>(idle)->isEnabled());
}

TEST_F(Explorer, StartFolderFromTheSettingsPanelAndItsButton) {
    const QString first = Folder("First"), second = Folder("Second");
    Mp3(first + "/a.mp3");
    Start();
    M->dxInspector1->SetText("propexplorerfolder", first);
    // The folder typed into the panel is checked through a restart: the second explorer must open
    // on it.
    Stop();
    Start();
    EXPECT_EQ(X->PTShellList1->Folder(), first);
    // The chosen folder is queued before the click that asks for it. Unlike the typed text, this
    // is checked without a restart: both the running explorer and the panel must show it at once.
    Boxes.AnswerFiles({second});
    Click(M.get(), "propexplorerfolderEditButton");
    EXPECT_EQ(X->PTShellList1->Folder(), second);
    EXPECT_EQ(M->dxInspector1->Text("propexplorerfolder"), second);
}

TEST_F(Explorer, TheMainWindowsLinkList) {
    Start();
    ASSERT_TRUE(M->NetDirect1);
    EXPECT_EQ(M->NetDirect1->Title(), "Quarvel Studios- User Community");
    EXPECT_TRUE(M->NetDirect1->URL.endsWith("/netdirect.inf"));
    EXPECT_TRUE(QUrl(M->NetDirect1->URL).host().endsWith(".example"));
    // No handler is attached to the selection of a link.
    EXPECT_FALSE(M->NetDirect1->OnURLSelected);
    EXPECT_GE(M->NetDirect1->Dialog()->minimumWidth(), 470);
    EXPECT_GE(M->NetDirect1->Dialog()->minimumHeight(), 310);
    M->NetDirect1->ShowLinks();
    EXPECT_TRUE(M->NetDirect1->Dialog()->isVisible());
    EXPECT_EQ(M->NetDirect1->Dialog()->windowTitle(), "Quarvel Studios- User Community");
    // The local copy of the list belongs in the application's folder, under the same file name
    // that ends the address.
    EXPECT_EQ(M->NetDirect1->Dialog()->LocalFile(), App.File("netdirect.inf"));
}
