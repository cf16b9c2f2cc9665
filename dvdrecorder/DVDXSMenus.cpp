// The main window's disc menus: "Titles : Chapters" with the checks that follow the
// playing title and chapter, "DVD Audio Language", the disc's own menus, and the enabling
// of those and of the transport items from the navigator's permitted operations.
#include "dvdrecorder/DVDXS.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveIn.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {
constexpr int kLastTitle = 200;

// Qt toggles a checkable item before it reports the choice; the handler starts from the
// menu as it was, and the checks are the handler's to set.
template <class Fn> void OnChosen(QAction* item, QObject* context, Fn handler) {
    QObject::connect(item, &QAction::triggered, context, [item, handler](bool checked) {
        item->setChecked(!checked);
        RunGuarded(handler);
    });
}

// One row of the enabling: a set bit disables the item and shows the cover; a clear one
// hides the cover and, where the row says so, enables the item.
void Permit(std::uint32_t forbidden, std::uint32_t bit, QAction* item, QLabel* cover = nullptr,
            bool clearEnables = true) {
    const bool set = (forbidden & bit) != 0;
    if (set) {
        item->setEnabled(false);
        if (cover)
            cover->show();
        return;
    }
    if (clearEnables)
        item->setEnabled(true);
    if (cover)
        cover->hide();
}
} // namespace

// --- The items of "Titles : Chapters" ---------------------------------------------------

QAction* TSolvane::TitleItem(int position) const {
    const QList<QAction*> items = TitlesChapters1->actions();
    return position >= 0 && position < items.size() ? items[position] : nullptr;
}

QAction* TSolvane::ChapterItem(int position, int chapterIndex) const {
    QAction* title = TitleItem(position);
    if (!title || !title->menu())
        return nullptr;
    const QList<QAction*> chapters = title->menu()->actions();
    return chapterIndex >= 0 && chapterIndex < chapters.size() ? chapters[chapterIndex] : nullptr;
}

int TSolvane::TitlePosition(int title) const {
    for (int k = 0; k < int(ListedTitleNumbers.size()); ++k)
        if (ListedTitleNumbers[std::size_t(k)] == title)
            return k;
    return -1;
}

// Every title the navigator knows with at least one chapter gets an item, numbered by its
// place in the list and playing the disc's own title number.
void TSolvane::BuildTitleChapterMenu() {
    ClearTitleChapterMenu();
    TitleChapterCounts.clear();
    ListedChapterCounts.clear();
    ListedTitleNumbers.clear();
    ListedTitleCount = 0;
    TDVDNavigator& nav = DVDGraph.Navigator();
    for (int title = 0; title <= kLastTitle; ++title) {
        int chapters = 0;
        if (!nav.GetNumberOfChapters(title, chapters))
            chapters = 0;
        TitleChapterCounts.push_back(chapters);
    }
    for (int title = 0; title <= kLastTitle; ++title)
        if (TitleChapterCounts[std::size_t(title)] > 0) {
            ListedChapterCounts.push_back(TitleChapterCounts[std::size_t(title)]);
            ListedTitleNumbers.push_back(title);
        }
    ListedTitleCount = int(ListedChapterCounts.size());

    for (int k = 0; k < ListedTitleCount; ++k) {
        const int count = ListedChapterCounts[std::size_t(k)];
        const int title = ListedTitleNumbers[std::size_t(k)];
        QMenu* item = TitlesChapters1->addMenu(QStringLiteral("Title ") + QString::number(k + 1));
        item->menuAction()->setCheckable(true);
        if (count == 1 && TitlePlayProhibited == QLatin1String("true"))
            item->menuAction()->setEnabled(false);
        for (int chapter = 1; chapter <= count; ++chapter) {
            QAction* chapterItem = item->addAction(QStringLiteral("Chapter ") + QString::number(chapter));
            chapterItem->setCheckable(true);
            OnChosen(chapterItem, this, [this, title, chapter] { PlayChapterFromMenu(title, chapter); });
        }
    }
    if (QAction* first = TitleItem(0))
        first->setChecked(true);
}

// The title items go at once; their menus after the event that may be choosing from one.
void TSolvane::ClearTitleChapterMenu() {
    const QList<QMenu*> titles = TitlesChapters1->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    TitlesChapters1->clear();
    for (QMenu* title : titles)
        title->deleteLater();
}

// A chosen chapter plays; its check follows from the chapter start. The item checked
// before is unchecked when it is in the menu (it may be of an earlier disc).
void TSolvane::PlayChapterFromMenu(int title, int chapter) {
    if (DVDGraph.GraphState == gsPaused)
        RunForMenuCommand();
    TDVDNavigator& nav = DVDGraph.Navigator();
    // Bounded: a command that does not arrive in time is taken as refused.
    if (nav.PlayChapterInTitle(title, chapter))
        nav.WaitForCommand();
    TDVDPlaybackLocation at;
    if (!nav.GetCurrentLocation(at))
        return;
    if (CheckedChapter.Chapter > 0 &&
        (CheckedChapter.Title != at.Title || CheckedChapter.Chapter != at.Chapter))
        if (QAction* before = ChapterItem(TitlePosition(CheckedChapter.Title), CheckedChapter.Chapter - 1))
            before->setChecked(false);
    CheckedChapter = {at.Title, at.Chapter};
    EnableTitlesForChapterPlay(at.Title);
}

// A title the menu does not hold leaves every title unchecked.
void TSolvane::TitleCheck(int title) {
    if (ListedTitleCount == 0)
        return;
    const QList<QAction*> titles = TitlesChapters1->actions();
    for (int k = 0; k < ListedTitleCount && k < titles.size(); ++k)
        titles[k]->setChecked(false);
    if (QAction* item = TitleItem(TitlePosition(title)))
        item->setChecked(true);
}

// False when the menu lacks an item that the list holds; the others are unchecked all
// the same. Each menu's items are taken once: a title of a thousand chapters is cleared at
// every chapter start.
bool TSolvane::ClearChapterChecks() {
    bool whole = true;
    const QList<QAction*> titles = TitlesChapters1->actions();
    for (int k = 0; k < ListedTitleCount; ++k) {
        const QMenu* title = k < titles.size() ? titles[k]->menu() : nullptr;
        const QList<QAction*> chapters = title ? title->actions() : QList<QAction*>();
        const int listed = ListedChapterCounts[std::size_t(k)];
        whole = whole && listed <= chapters.size();
        for (int j = 0; j < listed && j < chapters.size(); ++j)
            chapters[j]->setChecked(false);
    }
    return whole;
}

void TSolvane::ChapterCheck() {
    if (!ClearChapterChecks())
        ShowMessage(QStringLiteral("clearchapters error"));
    TDVDPlaybackLocation at;
    if (!DVDGraph.Navigator().GetCurrentLocation(at))
        return;
    if (QAction* item = ChapterItem(TitlePosition(at.Title), at.Chapter - 1))
        item->setChecked(true);
    CheckedChapter = {at.Title, at.Chapter};
}

// --- "DVD Audio Language" ---------------------------------------------------------------

void TSolvane::BuildAudioLanguageMenu() {
    TDVDNavigator& nav = DVDGraph.Navigator();
    int streams = 0, current = 0;
    if (!nav.GetCurrentAudio(streams, current)) {
        DVDAudioLanguage1->menuAction()->setEnabled(false);
        return;
    }
    DVDAudioLanguage1->clear();
    for (int stream = 0; stream < streams; ++stream) {
        QString code;
        if (!nav.GetAudioLanguage(stream, code))
            return;
        QAction* item = DVDAudioLanguage1->addAction(DVDLanguageName(code));
        item->setCheckable(true);
        item->setData(stream);
        item->setChecked(stream == current);
        OnChosen(item, this, [this, item] { SelectAudioLanguage(item); });
    }
}

// The chosen item alone is checked; when the navigator refuses its stream, the checks
// are those from before.
void TSolvane::SelectAudioLanguage(QAction* item) {
    QList<QAction*> checkedBefore;
    for (QAction* a : DVDAudioLanguage1->actions())
        if (a->isChecked())
            checkedBefore << a;
    const QPointer<QAction> chosenBefore = CheckedAudioItem;
    for (QAction* a : DVDAudioLanguage1->actions())
        a->setChecked(false);
    if (CheckedAudioItem)
        CheckedAudioItem->setChecked(false);
    item->setChecked(true);
    CheckedAudioItem = item;
    if (DVDGraph.Navigator().SelectAudioStream(item->data().toInt()))
        return;
    item->setChecked(false);
    for (QAction* a : checkedBefore)
        a->setChecked(true);
    CheckedAudioItem = chosenBefore;
}

// --- The disc's own menus ---------------------------------------------------------------

void TSolvane::RunForMenuCommand() {
    if (DVDGraph.Navigator().Run())
        DVDGraph.GraphState = gsPlaying;
    PausedFlag = false;
    SetMeterInput(QStringLiteral("on"));
}

// The root menu is waited for (bounded); the others are not.
void TSolvane::ShowDiscMenu(TDVDMenuID menu) {
    if (DVDGraph.GraphState == gsPaused)
        RunForMenuCommand();
    if (DVDGraph.GraphState == gsNothing)
        return;
    TDVDNavigator& nav = DVDGraph.Navigator();
    if (nav.ShowMenu(menu) && menu == TDVDMenuID::Root)
        nav.WaitForCommand();
}

// --- Enabling from the permitted operations ---------------------------------------------

void TSolvane::ShowCoverPictures() {
    for (QLabel* cover : {Image21, Image10, Image23})
        cover->show();
}

// The items follow the operations the navigator now permits. "Titles : Chapters" follows
// title play, and the return from a submenu its own bit.
void TSolvane::GraphEventDVDValidUOPSChange(std::uint32_t forbidden) {
    int streams = 0, current = 0;
    const bool counted = DVDGraph.Navigator().GetCurrentAudio(streams, current);
    const std::uint32_t f = forbidden;
    Permit(f, DVDUOP::PauseOn, Pause1);
    Permit(f, DVDUOP::PlayChapterOrAtTime, ReplayChapter1, Image23);
    Permit(f, DVDUOP::PlayNextChapter, TrackUp1);
    Permit(f, DVDUOP::PlayPrevOrReplayChapter, TrackDown1);
    Permit(f, DVDUOP::PlayTitle, TitlesChapters1->menuAction());
    TitlePlayProhibited = (f & DVDUOP::PlayTitle) ? QStringLiteral("true") : QStringLiteral("false");
    Permit(f, DVDUOP::Resume, ResumeDVDPlayback1);
    Permit(f, DVDUOP::ShowMenuAudio, Audio1);
    Permit(f, DVDUOP::ReturnFromSubMenu, SubMenuReturn1);
    Permit(f, DVDUOP::ShowMenuSubpic, SubPicture1);
    Permit(f, DVDUOP::ShowMenuChapter, Chapters1, Image10);
    Permit(f, DVDUOP::ShowMenuAngle, Angle1);
    Permit(f, DVDUOP::ShowMenuTitle, TitleMenu1);
    Permit(f, DVDUOP::ShowMenuRoot, RootMenu1, Image21);
    Permit(f, DVDUOP::SelectAudioStream, DVDAudioLanguage1->menuAction());
    // A count that could not be read is asked again by the build, whose failure disables
    // the menu.
    if (!(f & DVDUOP::SelectAudioStream) && (!counted || streams > 0))
        BuildAudioLanguageMenu();
}

// Each opening of the popup menu refreshes the meters' connector and, while a disc plays,
// the enabling. Title play that the disc forbids stays forbidden here too.
void TSolvane::PopupMenu20002Popup() {
    if (MMWaveIn1->Opened()) {
        MMConnector2->SetEnabled(false);
        MMConnector2->SetEnabled(true);
    }
    if (StoppedMarker == 100)
        return;
    if (DVDGraph.GraphState == gsScanning) {
        TitlesChapters1->menuAction()->setEnabled(false);
        return;
    }
    if (DVDGraph.GraphState != gsPlaying)
        return;
    std::uint32_t f = 0;
    if (!DVDGraph.Navigator().GetCurrentUOPS(f))
        return;
    Permit(f, DVDUOP::PauseOn, Pause1);
    Permit(f, DVDUOP::Resume, ResumeDVDPlayback1);
    Permit(f, DVDUOP::PlayChapterOrAtTime, ReplayChapter1, Image23);
    if (f & DVDUOP::PlayChapterOrAtTime)
        TitlesChapters1->menuAction()->setEnabled(false);
    else if (TitlePlayProhibited != QLatin1String("true"))
        TitlesChapters1->menuAction()->setEnabled(true);
    Permit(f, DVDUOP::ShowMenuAngle, Angle1, nullptr, false);
    Permit(f, DVDUOP::ShowMenuAudio, Audio1, nullptr, false);
    Permit(f, DVDUOP::ShowMenuSubpic, SubPicture1, nullptr, false);
    Permit(f, DVDUOP::ShowMenuChapter, Chapters1, Image10, false);
    Permit(f, DVDUOP::ShowMenuTitle, TitleMenu1, nullptr, false);
    Permit(f, DVDUOP::ShowMenuRoot, RootMenu1, Image21, false);
    Permit(f, DVDUOP::PlayNextChapter, TrackUp1);
    Permit(f, DVDUOP::SelectAudioStream, DVDAudioLanguage1->menuAction());
    Permit(f, DVDUOP::PlayPrevOrReplayChapter, TrackDown1);
}
