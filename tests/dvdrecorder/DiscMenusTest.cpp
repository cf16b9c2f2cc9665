// The recorder's disc menus on the scripted navigator: the title and chapter menu with its
// checks, the audio languages, the disc's own menus and the enabling from the permitted
// operations.
#include "MenuItems.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveIn.h"
#include "dvdrecorder/DVDXS.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Application.h"
#include "support/FakeDVDNavigator.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

namespace {

// The window over the scripted navigator, with the meters' switching in the navigator's
// call list.
class TMenusWindow : public TSolvane {
public:
    // The lambda hands the navigator over to the window and keeps only a plain pointer to it.
    // Fake's own initialiser runs after the base constructor, so the pointer holds only because
    // the factory is called later, at the first play; until then Fake is null.
    TMenusWindow()
        : TSolvane([this] {
              auto navigator = std::make_unique<TFakeDVDNavigator>();
              Fake = navigator.get();
              return navigator;
          }) {
        // Selected before any test opens the wave input; the destructor sets Auto again, whatever
        // was selected before the window.
        SetWaveBackend(TWaveBackend::Null);
    }
    ~TMenusWindow() override { SetWaveBackend(TWaveBackend::Auto); }

    TFakeDVDNavigator* Fake = nullptr;
    TScriptedDialogs Dialogs;

    void LoadSettings() override {} // the settings stay out of the tests' registry
    // Recorded in the navigator's list, not in one of its own, so that a test can check the order
    // of "Run", the meters and the command after them. The base is not called. Without a navigator
    // there is no list yet, and the call is dropped.
    void SetMeterInput(const QString& state) override {
        if (Fake)
            Fake->Calls << "SetMeterInput " + state;
    }
    // Plays the scripted disc up to its first play; the calls start afresh.
    void PlayDisc() {
        Play1->trigger();
        FirstPlay();
    }
    // Fires the first play domain, which builds the title menu from the navigator's Chapters.
    // Tests call it again after changing Chapters. The calls made on the way are dropped, so
    // Commands() starts with what the test does next.
    void FirstPlay() {
        Fake->Fire(TDVDEvent::OfDomain(TDVDDomain::FirstPlay));
        Fake->Calls.clear();
    }
    // The calls in their order without the queries, which all begin with "Get". Tests can then
    // compare whole lists without depending on how often the window asks for its state.
    QStringList Commands() const {
        QStringList out;
        for (const QString& call : Fake->Calls)
            if (!call.startsWith("Get"))
                out << call;
        return out;
    }
};

// "Title 1 5 checked": caption, number of chapters, then the states.
QStringList TitleItems(const TSolvane& w) {
    QStringList out;
    // Each title item must carry a submenu, since menu() is followed without a check. The caption
    // is the item's text, so its number is the place in the menu and can differ from the disc's
    // title number.
    for (QAction* a : w.TitlesChapters1->actions()) {
        QString line = a->text() + " " + QString::number(a->menu()->actions().size());
        if (a->isChecked())
            line += " checked";
        if (!a->isEnabled())
            line += " disabled";
        out << line;
    }
    return out;
}

// The checked chapter items as "title position.chapter".
QStringList CheckedChapters(const TSolvane& w) {
    QStringList out;
    const QList<QAction*> titles = w.TitlesChapters1->actions();
    // Both numbers are places in the menu, counted from one. With titles 1 and 3 listed, chapter 4
    // of the disc's title 3 comes out as "2.4". An empty list means that no chapter is checked.
    for (int k = 0; k < titles.size(); ++k)
        for (int j = 0; j < titles[k]->menu()->actions().size(); ++j)
            if (titles[k]->menu()->actions()[j]->isChecked())
                out << QStringLiteral("%1.%2").arg(k + 1).arg(j + 1);
    return out;
}

QStringList Languages(const TSolvane& w) {
    QStringList out;
    for (QAction* a : w.DVDAudioLanguage1->actions())
        out << a->text() + (a->isChecked() ? " checked" : "");
    return out;
}

// A missing item fails the test here, but the assertion leaves only this function: the caller goes
// on, and its later expectations may fail as a consequence.
void Choose(QAction* item) {
    ASSERT_NE(item, nullptr);
    item->trigger();
}

} // namespace

TEST(SolvaneDiscMenus, TheTitleMenuListsTheTitlesThatHaveChapters) {
    TMenusWindow w;
    w.PlayDisc();
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 5 checked", "Title 2 1", "Title 3 12"}));
    // This list is indexed by the disc's title number, so entry 0 belongs to no title and entry 3
    // holds the 12 chapters of title 3. ListedChapterCounts below holds only the listed titles, in
    // menu order from index 0.
    ASSERT_EQ(w.TitleChapterCounts.size(), 201u);
    EXPECT_EQ(w.TitleChapterCounts[0], 0);
    EXPECT_EQ(w.TitleChapterCounts[3], 12);
    EXPECT_EQ(w.ListedChapterCounts, std::vector<int>({5, 1, 12}));
    EXPECT_EQ(w.ListedTitleCount, 3);

    // Title play forbidden: a title of one chapter cannot be chosen.
    w.TitlePlayProhibited = "true";
    w.BuildTitleChapterMenu();
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 5 checked", "Title 2 1 disabled", "Title 3 12"}));

    // A rebuild keeps nothing of the menu before.
    w.Fake->Chapters = {{4, 2}};
    w.BuildTitleChapterMenu();
    // The guarded pointer turns null when the action is deleted, which shows that the rebuild
    // destroys the old items and does not just take them out of the menu.
    const QPointer<QAction> only = w.TitlesChapters1->actions().value(0);
    w.Fake->Chapters = {{2, 3}};
    w.BuildTitleChapterMenu();
    // Deferred deletions wait for an event loop, and none runs in this test, so they are delivered
    // by hand. Without this the old action would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(only.isNull());
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 3 checked"}));

    // Each stop empties it.
    w.Stop1->trigger();
    EXPECT_TRUE(w.TitlesChapters1->actions().isEmpty());
}

TEST(SolvaneDiscMenus, AChapterChosenPlaysTheDiscsOwnTitleNumber) {
    TMenusWindow w;
    w.PlayDisc();
    // The place in the menu and the title number now differ: place 2 is the disc's title 3. The
    // menu is rebuilt only by the FirstPlay() that follows.
    w.Fake->Chapters = {{1, 2}, {3, 4}}; // title 2 is missing
    w.FirstPlay();
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 2 checked", "Title 2 4"}));
    // The window reads the location back after the command, and the fake reports what is scripted
    // here, so it has to be set before the choice.
    w.Fake->Location = {3, 4, {}};
    Choose(Chapter(w, "Title 2", 4));
    EXPECT_EQ(w.Commands(), QStringList({"PlayChapterInTitle 3 4", "WaitForCommand"}));
    // The event carries the disc's number 3, and the second item gets the check. The lookup has to
    // go through the listed titles; using 3 as a place would find nothing in a menu of two.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 3));
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 4));
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 2", "Title 2 4 checked"}));
    EXPECT_EQ(CheckedChapters(w), QStringList({"2.4"}));
}

TEST(SolvaneDiscMenus, PlayingAChapterFromTheMenu) {
    // One row per situation. Refused names the navigator calls that fail, Uops the operations
    // forbidden at the time, and CommandsComplete is false for a command whose completion never
    // arrives. Commands and TitlesEnabled are what is expected afterwards.
    struct TCase {
        const char* Name;
        int State;
        QStringList Refused;
        std::uint32_t Uops;
        bool CommandsComplete;
        QStringList Commands;
        bool TitlesEnabled;
    };
    const QStringList play{"PlayChapterInTitle 3 4", "WaitForCommand"};
    const std::vector<TCase> cases = {
        {"playing", gsPlaying, {}, 0, true, play, true},
        {"paused", gsPaused, {}, 0, true, QStringList{"Run", "SetMeterInput on"} + play, true},
        {"paused, run refused",
         gsPaused,
         {"Run"},
         0,
         true,
         QStringList{"Run", "SetMeterInput on"} + play,
         true},
        // Not waited for; the location and the enabling are taken all the same.
        {"refused", gsPlaying, {"PlayChapterInTitle"}, 0, true, {"PlayChapterInTitle 3 4"}, true},
        {"not arriving", gsPlaying, {}, 0, false, play, true},
        {"chapter play forbidden", gsPlaying, {}, DVDUOP::PlayChapter, true, play, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMenusWindow w;
        w.PlayDisc();
        // The pause is reached through the window's own toggle, so that GraphState and PausedFlag
        // agree as they do in use. Setting GraphState alone would leave the flag behind.
        if (c.State == gsPaused)
            w.TogglePause();
        ASSERT_EQ(w.DVDGraph.GraphState, c.State);
        // Drops the calls made by the pause. The refusals are set only after this, because a
        // refusal during PlayDisc() or TogglePause() would spoil the starting state.
        w.Fake->Calls.clear();
        w.Fake->Refused = QSet<QString>(c.Refused.begin(), c.Refused.end());
        w.Fake->Uops = c.Uops;
        w.Fake->CommandsComplete = c.CommandsComplete;
        w.Fake->Location = {3, 4, {}};
        Choose(Chapter(w, "Title 3", 4));
        EXPECT_EQ(w.Commands(), c.Commands);
        // CheckedChapter is taken from the reported location even when the play command was
        // refused. The next chapter start uses it to find the item to uncheck.
        EXPECT_EQ(w.CheckedChapter.Title, 3);
        EXPECT_EQ(w.CheckedChapter.Chapter, 4);
        EXPECT_EQ(w.TitlesChapters1->menuAction()->isEnabled(), c.TitlesEnabled);
        // The flag and the graph part ways when the run is refused: PausedFlag is cleared in every
        // row, while GraphState stays gsPaused because the graph never ran.
        EXPECT_FALSE(w.PausedFlag);
        EXPECT_EQ(w.DVDGraph.GraphState, c.Refused.contains("Run") ? gsPaused : gsPlaying);
        // The chosen item is checked by the chapter start, not by the choice.
        EXPECT_TRUE(CheckedChapters(w).isEmpty());
    }
}

TEST(SolvaneDiscMenus, TheChapterCheckedBeforeIsUncheckedEvenFromAnEarlierDisc) {
    TMenusWindow w;
    w.PlayDisc();
    // The chapter start event carries only the chapter number; the title comes from the
    // navigator's location. The two have to be scripted together, here title 1 with chapter 2, to
    // check "1.2".
    w.Fake->Location = {1, 2, {}};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 2));
    ASSERT_EQ(CheckedChapters(w), QStringList({"1.2"}));
    w.Fake->Location = {3, 4, {}};
    // Choosing takes the check off 1.2 at once and sets none. Until the chapter start arrives no
    // chapter is checked.
    Choose(Chapter(w, "Title 3", 4));
    EXPECT_TRUE(CheckedChapters(w).isEmpty());

    // A check of a title this disc does not have is passed over.
    w.CheckedChapter = {7, 9};
    w.Fake->Location = {2, 1, {}};
    Choose(Chapter(w, "Title 2", 1));
    EXPECT_EQ(w.CheckedChapter.Title, 2);
    EXPECT_EQ(w.CheckedChapter.Chapter, 1);
    EXPECT_TRUE(w.TitlesChapters1->menuAction()->isEnabled());
}

TEST(SolvaneDiscMenus, TheChecksFollowTheTitleAndTheChapter) {
    TMenusWindow w;
    w.PlayDisc();
    w.Fake->Location = {1, 2, {}};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 2));
    EXPECT_EQ(CheckedChapters(w), QStringList({"1.2"}));
    w.Fake->Location = {3, 12, {}};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 12));
    EXPECT_EQ(CheckedChapters(w), QStringList({"3.12"}));
    EXPECT_EQ(w.CheckedChapter.Title, 3);

    // A title change moves only the check among the titles. The chapter check has its own event,
    // which is why the two are fired separately throughout.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 2));
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 5", "Title 2 1 checked", "Title 3 12"}));
    // A title or chapter the menu does not hold checks nothing.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::TitleChange, 9));
    EXPECT_EQ(TitleItems(w), QStringList({"Title 1 5", "Title 2 1", "Title 3 12"}));
    // Title 1 has five chapters, so chapter 40 has no item. The check on 3.12 is still taken off,
    // which leaves none. An unknown number is an ordinary case and must not bring up a message.
    w.Fake->Location = {1, 40, {}};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 40));
    EXPECT_TRUE(CheckedChapters(w).isEmpty());
    EXPECT_TRUE(w.Dialogs.Shown().empty());

    // A menu out of step with its lists: the message, and the check goes on.
    w.ClearTitleChapterMenu();
    // The answer is queued before the event, because the message comes up while Fire() is running.
    w.Dialogs.Answer(mrOk);
    w.Fake->Location = {1, 3, {}};
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, 3));
    EXPECT_EQ(w.Dialogs.Texts(), QStringList({"clearchapters error"}));
    EXPECT_EQ(w.CheckedChapter.Chapter, 3);
}

TEST(SolvaneDiscMenus, AudioLanguages) {
    TMenusWindow w;
    w.PlayDisc();
    // CurrentAudio is the index of the stream being played, counted from 0, so 1 checks the second
    // language. It is read when the menu is built.
    w.Fake->CurrentAudio = 1;
    w.BuildAudioLanguageMenu();
    EXPECT_EQ(Languages(w), QStringList({"English", "French checked"}));
    Choose(Item(w.DVDAudioLanguage1, "English"));
    EXPECT_EQ(Languages(w), QStringList({"English checked", "French"}));
    // The stream number sent is the item's place in the menu from 0. The check moves only after
    // the navigator has accepted it, as the refused choice below shows.
    EXPECT_EQ(w.Commands(), QStringList({"SelectAudioStream 0"}));
    EXPECT_EQ(w.CheckedAudioItem, Item(w.DVDAudioLanguage1, "English"));

    // Refused: the checks stay as they were.
    w.Fake->Refused << "SelectAudioStream";
    Choose(Item(w.DVDAudioLanguage1, "French"));
    EXPECT_EQ(Languages(w), QStringList({"English checked", "French"}));
    EXPECT_EQ(w.CheckedAudioItem, Item(w.DVDAudioLanguage1, "English"));

    // A stream without a language.
    w.Fake->Languages = {"de", ""};
    // A rebuild takes the check from the navigator and not from the item chosen last: CurrentAudio
    // is still 1 here, so the second item is checked although "English" was checked before.
    w.BuildAudioLanguageMenu();
    EXPECT_EQ(Languages(w), QStringList({"German", "Unknown checked"}));
}

// The items, covers and title-play text each bit of the permitted operations governs when
// they change; bit by bit, the others clear.
TEST(SolvaneDiscMenus, EnablingOnAChangeOfThePermittedOperations) {
    TMenusWindow probe;
    // The order matters: the table below names these items by their index. An item added in the
    // middle shifts the numbers of every row after it.
    const auto items = [](TSolvane& w) {
        return std::vector<QAction*>{w.Pause1,
                                     w.ReplayChapter1,
                                     w.TrackUp1,
                                     w.TrackDown1,
                                     w.TitlesChapters1->menuAction(),
                                     w.ResumeDVDPlayback1,
                                     w.Audio1,
                                     w.SubMenuReturn1,
                                     w.SubPicture1,
                                     w.Chapters1,
                                     w.Angle1,
                                     w.TitleMenu1,
                                     w.RootMenu1,
                                     w.DVDAudioLanguage1->menuAction()};
    };
    // A set bit forbids its operation. Each row lists what goes off for that bit alone: 0x8000
    // disables item 9, Chapters1, and shows cover 1, Image10. Anything not listed must stay
    // enabled or uncovered.
    struct TCase {
        std::uint32_t Bit;
        std::vector<int> Items;  // indexes into items()
        std::vector<int> Covers; // 0 Image23, 1 Image10, 2 Image21
    };
    const std::vector<TCase> cases = {
        {0x80000, {0}, {}},
        {0x20, {1}, {0}},
        {0x80, {2}, {}},
        {0x40, {3}, {}},
        {0x4, {4}, {}},
        {0x10000, {5}, {}},
        {0x2000, {6}, {}},
        {0x10, {7}, {}},
        {0x1000, {8}, {}},
        {0x8000, {9}, {1}},
        {0x4000, {10}, {}},
        {0x400, {11}, {}},
        {0x800, {12}, {2}},
        {0x100000, {13}, {}},
        // Bits of no item change nothing.
        {0x2, {}, {}},
        {0x200000, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Bit);
        // A new window for each bit, so that nothing disabled by the row before can pass for an
        // effect of this one.
        TMenusWindow w;
        w.PlayDisc();
        const QLabel* covers[] = {w.Image23, w.Image10, w.Image21};
        w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, c.Bit));
        const std::vector<QAction*> all = items(w);
        // Enabled exactly when the index is missing from the row, so the check fails both for an
        // item that stays on wrongly and for one that goes off without reason.
        for (int i = 0; i < int(all.size()); ++i)
            EXPECT_EQ(all[std::size_t(i)]->isEnabled(), std::count(c.Items.begin(), c.Items.end(), i) == 0)
                << all[std::size_t(i)]->text().toStdString();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(covers[i]->isHidden(), std::count(c.Covers.begin(), c.Covers.end(), i) == 0) << i;
        // The ban on title play is kept as the text "true" or "false", and later rebuilds of the
        // title menu read it from there. It changes only with the bit that governs the title menu.
        EXPECT_EQ(w.TitlePlayProhibited, c.Bit == 0x4 ? "true" : "false");
        // With its bit set the language menu holds no items at all; otherwise it lists the two
        // scripted languages.
        EXPECT_EQ(Languages(w).size(), c.Bit == 0x100000 ? 0 : 2);
        // Every bit set: all of them off and covered.
        w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0x1FFFFFF));
        for (QAction* a : items(w))
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        for (const QLabel* cover : covers)
            EXPECT_FALSE(cover->isHidden());
    }
    EXPECT_EQ(items(probe).size(), 14u);
}

TEST(SolvaneDiscMenus, TheAudioLanguageMenuOnAChange) {
    TMenusWindow w;
    w.PlayDisc();
    // A value of 0 forbids nothing, so this event enables everything and fills the language menu.
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0));
    ASSERT_EQ(Languages(w), QStringList({"English checked", "French"}));
    const QPointer<QAction> english = Item(w.DVDAudioLanguage1, "English");

    // No stream now: enabled, with the items from before.
    w.Fake->AudioStreams = 0;
    // Switched off by hand first; otherwise the menu would simply still be enabled, and the test
    // could not tell whether the event did it.
    w.DVDAudioLanguage1->menuAction()->setEnabled(false);
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0));
    EXPECT_TRUE(w.DVDAudioLanguage1->menuAction()->isEnabled());
    EXPECT_EQ(Languages(w), QStringList({"English checked", "French"}));
    // The same action object is still there, so the menu was left alone and not rebuilt with equal
    // captions.
    EXPECT_FALSE(english.isNull());

    // The audio cannot be asked: disabled.
    w.Fake->Refused << "GetCurrentAudio";
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0));
    EXPECT_FALSE(w.DVDAudioLanguage1->menuAction()->isEnabled());
    // The failed query costs only the language menu. The other items are still enabled from the
    // same event.
    EXPECT_TRUE(w.Pause1->isEnabled());
}

TEST(SolvaneDiscMenus, OpeningThePopupRefreshesTheEnabling) {
    // Writes the state as one text: a digit for each of thirteen items in the order listed, then a
    // letter for each cover, "C" when it is shown and "-" when hidden. TitlesChapters1 is at index
    // 3, which the scanning check below relies on.
    const auto snapshot = [](TSolvane& w) {
        QString out;
        for (QAction* a : {w.Pause1, w.ResumeDVDPlayback1, w.ReplayChapter1, w.TitlesChapters1->menuAction(),
                           w.Angle1, w.Audio1, w.SubPicture1, w.Chapters1, w.TitleMenu1, w.RootMenu1,
                           w.TrackUp1, w.DVDAudioLanguage1->menuAction(), w.TrackDown1})
            out += a->isEnabled() ? "1" : "0";
        out += " ";
        for (QLabel* cover : {w.Image23, w.Image10, w.Image21})
            out += cover->isHidden() ? "-" : "C";
        return out;
    };
    // Emits the signal directly, since a popup that is really opened would wait for the user.
    const auto open = [](TSolvane& w) { emit w.PopupMenu20002->aboutToShow(); };
    {
        // Every bit set, then every bit clear: the rows that only disable keep what they have.
        TMenusWindow w;
        w.PlayDisc();
        w.Fake->Uops = 0x1FFFFFF;
        open(w);
        EXPECT_EQ(snapshot(w), "0000000000000 CCC");
        w.Fake->Uops = 0;
        open(w);
        // The covers go and seven items come back, but the six in the middle, Angle1 to RootMenu1,
        // stay off: opening the popup can disable them and never enables them. Only a change event
        // does that.
        EXPECT_EQ(snapshot(w), "1111000000111 ---");
        // Title play forbidden stays forbidden.
        w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, DVDUOP::PlayTitle));
        open(w);
        EXPECT_FALSE(w.TitlesChapters1->menuAction()->isEnabled());
        // Scanning: only the title menu goes off; paused: nothing.
        w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0));
        // The items are all enabled again by the event before, so an unchanged text means that the
        // popup ignored the forbidden bits while paused.
        w.TogglePause();
        const QString paused = snapshot(w);
        w.Fake->Uops = 0x1FFFFFF;
        open(w);
        EXPECT_EQ(snapshot(w), paused);
        w.TogglePause();
        w.ScanForward();
        ASSERT_EQ(w.DVDGraph.GraphState, gsScanning);
        const QString scanning = snapshot(w);
        open(w);
        // Every bit is still set in Uops, yet only index 3, the title menu, turns to "0" while
        // scanning.
        EXPECT_EQ(snapshot(w), QString(scanning).replace(3, 1, "0"));
    }
    {
        // Stopped: nothing changes.
        TMenusWindow w;
        w.PlayDisc();
        w.Stop1->trigger();
        const QString stopped = snapshot(w);
        w.Fake->Uops = 0;
        w.Fake->Calls.clear();
        open(w);
        EXPECT_EQ(snapshot(w), stopped);
        // The whole call list is checked here, not Commands(), so that even a query of the
        // navigator would fail the test.
        EXPECT_TRUE(w.Fake->Calls.isEmpty());
    }
    {
        // The meters' connector is switched on again while their input is open.
        TMenusWindow w;
        // No disc is played in this part: the connector follows the wave input alone. While the
        // input is closed, opening the popup leaves the connector off.
        w.MMConnector2->SetEnabled(false);
        open(w);
        EXPECT_FALSE(w.MMConnector2->Enabled());
        w.MMWaveIn1->Open();
        open(w);
        EXPECT_TRUE(w.MMConnector2->Enabled());
        w.MMWaveIn1->Close();
    }
}

TEST(SolvaneDiscMenus, TheDiscsOwnMenus) {
    TMenusWindow probe;
    // Pairs each control with the menu number it must ask for. The chapters and root menus can be
    // reached from both an item and a button. The functions refer to the window, so they must not
    // outlive it.
    const auto controls = [](TSolvane& w) {
        return std::vector<std::pair<std::function<void()>, QString>>{
            {[&w] { w.Chapters1->trigger(); }, "ShowMenu 7"},
            {[&w] { w.ImgBtn24->click(); }, "ShowMenu 7"},
            {[&w] { w.TitleMenu1->trigger(); }, "ShowMenu 2"},
            {[&w] { w.SubPicture1->trigger(); }, "ShowMenu 4"},
            {[&w] { w.Audio1->trigger(); }, "ShowMenu 5"},
            {[&w] { w.Angle1->trigger(); }, "ShowMenu 6"},
            {[&w] { w.RootMenu1->trigger(); }, "ShowMenu 3"},
            {[&w] { w.ImgBtn25->click(); }, "ShowMenu 3"},
        };
    };
    EXPECT_EQ(probe.ImgBtn24->toolTip(), "Chapters Menu");
    EXPECT_EQ(probe.ImgBtn25->toolTip(), "Global Root");
    for (std::size_t i = 0; i < controls(probe).size(); ++i) {
        SCOPED_TRACE(i);
        TMenusWindow w;
        // Enabled by hand, so that a trigger gets through before any disc has been played.
        for (QAction* a : {w.Chapters1, w.TitleMenu1, w.SubPicture1, w.Audio1, w.Angle1, w.RootMenu1})
            a->setEnabled(true);
        // The pair is copied, because the list it comes from is gone at the end of this statement.
        // Only the root menu, number 3, is waited for.
        const auto [issue, show] = controls(w)[i];
        const QStringList wait = show == "ShowMenu 3" ? QStringList{"WaitForCommand"} : QStringList{};
        // Nothing rendered: no navigator is asked.
        issue();
        // Still null, so the window did not even create a navigator for a menu asked for before
        // the first play.
        EXPECT_EQ(w.Fake, nullptr);
        w.PlayDisc();
        issue();
        EXPECT_EQ(w.Commands(), QStringList{show} + wait);
        // Paused: runs and the meters go on, even when the run is refused.
        for (bool refused : {false, true}) {
            // State and flag are put back together so that both passes start from playing. The
            // toggle then pauses, and its own calls are cleared before the control is used.
            w.DVDGraph.GraphState = gsPlaying;
            w.PausedFlag = false;
            w.TogglePause();
            w.Fake->Calls.clear();
            if (refused)
                w.Fake->Refused << "Run";
            issue();
            EXPECT_EQ(w.Commands(), QStringList({"Run", "SetMeterInput on", show}) + wait);
            EXPECT_FALSE(w.PausedFlag);
            EXPECT_EQ(w.DVDGraph.GraphState, refused ? gsPaused : gsPlaying);
            w.Fake->Refused.clear();
        }
        // A refused menu is not waited for.
        w.DVDGraph.GraphState = gsPlaying;
        w.Fake->Refused << "ShowMenu";
        w.Fake->Calls.clear();
        issue();
        EXPECT_EQ(w.Commands(), QStringList{show});
        // As after a rendering that failed: nothing to ask.
        w.DVDGraph.GraphState = gsNothing;
        w.Fake->Calls.clear();
        issue();
        EXPECT_TRUE(w.Commands().isEmpty());
    }
}

TEST(SolvaneDiscMenus, CoversLieOverTheirButtonsUntilTheOperationIsPermitted) {
    TMenusWindow w;
    // childAt() finds only visible widgets, so the window has to be shown before positions can be
    // asked.
    w.show();
    const std::pair<QPushButton*, QLabel*> pairs[] = {
        {w.ImgBtn24, w.Image10}, {w.ImgBtn25, w.Image21}, {w.ImgBtn26, w.Image23}};
    // The widget a click on the middle of the button would reach: the cover while it is shown,
    // otherwise the button itself. The point is converted to the window's coordinates because
    // childAt() expects them.
    const auto at = [&](QWidget* button) { return w.childAt(button->mapTo(&w, button->rect().center())); };
    for (const auto& [button, cover] : pairs) {
        EXPECT_EQ(cover->geometry(), button->geometry());
        EXPECT_EQ(at(button), cover);
    }
    w.PlayDisc();
    w.Fake->Fire(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, 0));
    for (const auto& [button, cover] : pairs)
        EXPECT_EQ(at(button), button);
    // Stopping brings the covers back, so the buttons cannot be clicked until a disc permits the
    // operations again.
    w.Stop1->trigger();
    for (const auto& [button, cover] : pairs)
        EXPECT_EQ(at(button), cover);
}
