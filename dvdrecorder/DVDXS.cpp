/*
 * Builds the main window of a DVD player that also records, with its popup menu and options
 * window, and takes it down in order. The menu comes first because its actions also supply the
 * windows' shortcuts. Transport pictures and menu items lead to the same playback methods, and
 * events of the DVD graph come back through GraphEvent. The controls here leave the chosen disc
 * location and scan speeds in members instead of acting on them at once. On closing, a running
 * recording is ended before the settings are saved, and the destructor cuts events and audio links
 * before the members go.
 */
#include "dvdrecorder/DVDXS.h"

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "audio/lame/LameCoder.h"
#include "dvdrecorder/Image1X.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only if it still points to the window being
// destroyed.
TSolvane* Solvane = nullptr;

const QString TSolvane::IdleCaption = QStringLiteral("Solvane - 1.8 - ZQ Quarvel Studios");
const QString TSolvane::PlayingCaption = QStringLiteral("Solvane 1.8 - ZQ Quarvel Studios -");

namespace {
// Text shown in the location field while DVDLocationX is empty. It is a label and not a path.
const QString PresetLocation = QStringLiteral("DVD Preset Internal");

// Without a key the action is left with no shortcut.
QAction* AddItem(QMenu* menu, const QString& text, const QKeySequence& key = {}) {
    QAction* action = menu->addAction(text);
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

// Connects a menu item to a handler that runs guarded.
template <class Fn> void OnTriggered(QAction* action, QObject* context, Fn handler) {
    QObject::connect(action, &QAction::triggered, context, [handler] { RunGuarded(handler); });
}

// The same for buttons. The context object ends the connection when it is destroyed, so a handler
// that captured it is not called afterwards.
template <class Fn> void OnClicked(QAbstractButton* button, QObject* context, Fn handler) {
    QObject::connect(button, &QAbstractButton::clicked, context, [handler] { RunGuarded(handler); });
}

// The picture is made without a parent; it gets one from the layout once that belongs to a window.
// An empty onClick is accepted and simply stored.
TImage1X* AddImage(QLayout* layout, const QString& name, const QString& glyph,
                   std::function<void()> onClick) {
    auto* image = new TImage1X;
    image->setObjectName(name);
    image->setText(glyph);
    image->setFixedSize(36, 28);
    image->setFrameShape(QFrame::Panel);
    image->OnClick = std::move(onClick);
    layout->addWidget(image);
    return image;
}

// A button with its cover picture over it, of its position and size: while the cover
// shows, the clicks land on the cover.
QPushButton* AddButton(QLayout* layout, const char* name, const char* glyph, const char* hint, QLabel** cover,
                       const char* coverName) {
    auto* cell = new QWidget;
    auto* grid = new QGridLayout(cell);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QString::fromLatin1(glyph));
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromLatin1(hint));
    // Fixed before the cover is made, because the cover copies this size.
    button->setFixedSize(button->sizeHint());
    *cover = new QLabel(button->text());
    (*cover)->setObjectName(QString::fromLatin1(coverName));
    (*cover)->setAlignment(Qt::AlignCenter);
    (*cover)->setFixedSize(button->size());
    (*cover)->setAutoFillBackground(true);
    (*cover)->setStyleSheet(QStringLiteral("background-color: #303038; color: #707080;"));
    grid->addWidget(button, 0, 0);
    // Both share one grid cell, and the cover, added second, is stacked above the button. Hiding
    // the cover is what lets clicks through.
    grid->addWidget(*cover, 0, 0);
    layout->addWidget(cell);
    return button;
}

// Walks into submenus too, so that a shortcut deep in the menu also works in the window. The
// actions are shared and not copied: disabling one disables it in every window that has it.
void AddAllActions(QWidget* window, QMenu* menu) {
    for (QAction* action : menu->actions()) {
        window->addAction(action);
        if (action->menu())
            AddAllActions(window, action->menu());
    }
}
} // namespace

TSolvane::TSolvane(TDSDVDGraphBuilder::TNavigatorFactory navigators, QWidget* parent)
    : QWidget(parent), DVDGraph(std::move(navigators)) {
    Solvane = this;
    setObjectName(QStringLiteral("Solvane"));
    // Must come before BuildWindow, which hands this menu's actions to the window.
    BuildPopupMenu();
    BuildWindow();
    GivePictures();
    BuildOptionsWindow();
    BuildVolumeWindows(Setting);
    BuildDataStream();
    // Connected last, so that no event reaches GraphEvent before the windows are built.
    DVDGraph.OnEvent = [this](const TDVDEvent& e) { RunGuarded([&] { GraphEvent(e); }); };
}

TSolvane::~TSolvane() {
    // DVDGraph is a member and outlives this body; an event sent while it is torn down would
    // otherwise call into a half destroyed window.
    DVDGraph.OnEvent = nullptr;
    // The chains stop before their displays go.
    MMWaveIn1->Stop();
    MMWaveIn1->Close();
    // The child widgets are deleted only after this body, so the links are cut while they still
    // exist.
    MMConnector1->SetLink(QStringLiteral("Spectrum2"), nullptr);
    MMConnector2->SetLink(QStringLiteral("Trigger"), nullptr);
    // The navigator and its video widget go after this body has run.
    if (FAttachedVideo)
        FAttachedVideo->removeEventFilter(this);
    // A window made later may have taken over the pointer, which then has to stay.
    if (Solvane == this)
        Solvane = nullptr;
}

// Many widgets are made without a parent and get one when their layout joins the root layout. The
// steps depend on each other: the menu must exist already, the recording comes before the meters,
// and the size is fixed once everything is in.
void TSolvane::BuildWindow() {
    setWindowTitle(IdleCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ShareShortcuts(this);

    // The video with its transport on the left, the displays and the recording beside it,
    // so that all of it shows in the 400 pixels the window is high.
    auto* root = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    root->addLayout(columns);
    auto* top = new QVBoxLayout;
    auto* side = new QVBoxLayout;
    // Close together, so that the meters have their height within the 400 pixels.
    side->setSpacing(2);
    columns->addLayout(top);
    columns->addLayout(side);
    ElPanel1 = new QFrame;
    ElPanel1->setObjectName(QStringLiteral("ElPanel1"));
    ElPanel1->setFrameShape(QFrame::StyledPanel);
    ElPanel1->setFixedSize(360, 288);
    auto* panel = new QGridLayout(ElPanel1);
    panel->setContentsMargins(0, 0, 0, 0);
    VideoWindow = new QWidget;
    VideoWindow->setObjectName(QStringLiteral("VideoWindow"));
    auto* videoLayout = new QVBoxLayout(VideoWindow);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    ElPanel2 = new QFrame;
    ElPanel2->setObjectName(QStringLiteral("ElPanel2"));
    // The fill and the colour make the cover opaque, so that the video in the same grid cell does
    // not show through.
    ElPanel2->setAutoFillBackground(true);
    ElPanel2->setStyleSheet(QStringLiteral("background-color: #101018;"));
    // The cover lies over the video: whichever shows, fills the panel.
    panel->addWidget(VideoWindow, 0, 0);
    panel->addWidget(ElPanel2, 0, 0);
    top->addWidget(ElPanel1, 0, Qt::AlignHCenter);

    MMSlider1 = new TMMSlider(Qt::Horizontal);
    MMSlider1->setObjectName(QStringLiteral("MMSlider1"));
    MMSlider1->SetRange(0, 100);
    MMSlider1->OnTrack = [this] { RunGuarded([this] { MMSlider1Track(); }); };
    MMSlider1->OnTrackEnd = [this] { RunGuarded([this] { MMSlider1TrackEnd(); }); };
    top->addWidget(MMSlider1);

    auto* transport = new QHBoxLayout;
    // The pictures call the same methods as the popup menu's items, so a change in one of those
    // methods reaches both.
    Image1X19 = AddImage(transport, "Image1X19", "|<<", [this] { PlayPreviousChapter(); });
    Image1X25 = AddImage(transport, "Image1X25", "<<", [this] { ScanBackward(); });
    Image1X10 = AddImage(transport, "Image1X10", ">", [this] { StartPlayback(); });
    Image1X22 = AddImage(transport, "Image1X22", "||", [this] { TogglePause(); });
    Image1X16 = AddImage(transport, "Image1X16", "[]", [this] { StopPlayback(); });
    Image1X28 = AddImage(transport, "Image1X28", ">>", [this] { ScanForward(); });
    Image1X13 = AddImage(transport, "Image1X13", ">>|", [this] { PlayNextChapter(); });
    // AddButton also sets the cover member given by address, here Image23, so one call provides
    // both halves of the pair.
    ImgBtn26 = AddButton(transport, "ImgBtn26", "<|", "Replay Chapter", &Image23, "Image23");
    OnClicked(ImgBtn26, this, [this] { ReplayChapter(); });
    ImgBtn24 = AddButton(transport, "ImgBtn24", "Ch", "Chapters Menu", &Image10, "Image10");
    OnClicked(ImgBtn24, this, [this] { ShowDiscMenu(TDVDMenuID::Chapter); });
    ImgBtn25 = AddButton(transport, "ImgBtn25", "Rt", "Global Root", &Image21, "Image21");
    OnClicked(ImgBtn25, this, [this] { ShowDiscMenu(TDVDMenuID::Root); });
    transport->addStretch();
    Image1X4 = AddImage(transport, "Image1X4", "Vol", {});
    Image1X4->setToolTip(QStringLiteral("Master System Volume"));
    Image1X1 = AddImage(transport, "Image1X1", "Opt", {});
    Image1X1->setToolTip(QStringLiteral("Brenloc Options"));
    // The scan speeds: a disabled "Mapped", then 2.0 to 8.0 in steps of 0.5.
    for (auto [menu, image, speed] : {std::tuple{&BackSpeeds, Image1X25, &BackScanSpeed},
                                      std::tuple{&ForwardSpeeds, Image1X28, &ForwardScanSpeed}}) {
        *menu = new QMenu(this);
        (*menu)->addAction(QStringLiteral("Mapped"))->setEnabled(false);
        // Counts in halves to keep the loop in whole numbers: 4 gives 2.0, 5 gives 2.5 and 16
        // gives 8.0, thirteen items in all.
        for (int half = 4; half <= 16; ++half) {
            const QString value = QString::number(half / 2.0, 'f', 1);
            // The lambda holds the address of the speed member and its own copy of the text.
            // Choosing an item only stores a text such as "2.5"; it starts no scan.
            OnTriggered(AddItem(*menu, value + QStringLiteral(" X")), this,
                        [target = speed, value] { *target = value; });
        }
        image->PopupMenu = *menu;
    }
    top->addLayout(transport);

    auto* displays = new QHBoxLayout;
    mp3dvd = new TLEDDisplay(8, QStringLiteral("00:00:00"));
    mp3dvd->setObjectName(QStringLiteral("mp3dvd"));
    tarnwickx2 = new TLEDDisplay(8, QStringLiteral("00:00:00"));
    tarnwickx2->setObjectName(QStringLiteral("tarnwickx2"));
    Tarnwickx3 = new TLEDDisplay(7, QStringLiteral("Chap:"));
    Tarnwickx3->setObjectName(QStringLiteral("Tarnwickx3"));
    Label3 = new QLabel(QStringLiteral("Title:"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("Domain-"));
    Label4->setObjectName(QStringLiteral("Label4"));
    for (QWidget* w : std::initializer_list<QWidget*>{mp3dvd, tarnwickx2, Tarnwickx3, Label3, Label4})
        displays->addWidget(w);
    displays->addStretch();
    side->addLayout(displays);

    auto* recording = new QHBoxLayout;
    for (auto [button, name, text] :
         {std::tuple{&KamButton13, "KamButton13", "Record DVD"},
          std::tuple{&KamButton15, "KamButton15", "Stop"}, std::tuple{&KamButton16, "KamButton16", "Preview"},
          std::tuple{&KamButton14, "KamButton14", "Save as MP3"}}) {
        *button = new QPushButton(QString::fromLatin1(text));
        (*button)->setObjectName(QString::fromLatin1(name));
        (*button)->setEnabled(false);
        // All four start disabled, as do their counterparts in the popup menu.
        recording->addWidget(*button);
    }
    recording->addStretch();
    side->addLayout(recording);
    // Built before the meters although it stands below them. The meters are then inserted at index
    // 1, right after the displays at index 0.
    side->addWidget(BuildRecording());
    // The meters under the displays; they need the recording's connector.
    side->insertWidget(1, BuildMeters());
    side->addStretch();
    root->addWidget(BuildStatusBar());
    // Comes last, when the size hint covers all the contents. The width is at least 400 and the
    // height is the hint's own: a hint of 380 by 390 gives 400 by 390.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}

// Creates the items, sets their starting state and then connects them. The items are kept in
// members so that they can be enabled and disabled one by one later.
void TSolvane::BuildPopupMenu() {
    PopupMenu20002 = new QMenu(this);
    PopupMenu20002->setObjectName(QStringLiteral("PopupMenu20002"));
    QMenu* m = PopupMenu20002;
    // The keys given here work in each window that was passed to ShareShortcuts, not only while
    // the menu is open.
    Play1 = AddItem(m, "Play", Qt::Key_F5);
    Stop1 = AddItem(m, "Stop", Qt::Key_F6);
    Pause1 = AddItem(m, "Pause", Qt::Key_F7);
    TrackUp1 = AddItem(m, "Track Up>>", Qt::Key_F8);
    TrackDown1 = AddItem(m, "<<Track Down", Qt::Key_F9);
    ReplayChapter1 = AddItem(m, "ReplayChapter", Qt::Key_Backspace);
    ResumeDVDPlayback1 = AddItem(m, "Resume DVDPlayback");
    SubMenuReturn1 = AddItem(m, "SubMenuReturn");
    m->addSeparator();
    TitlesChapters1 = m->addMenu(QStringLiteral("Titles : Chapters"));
    DVDAudioLanguage1 = m->addMenu(QStringLiteral("DVD Audio Language"));
    DVDDigitalMenus1 = m->addMenu(QStringLiteral("DVD Digital Menus"));
    Chapters1 = AddItem(DVDDigitalMenus1, "Chapters >>", Qt::Key_F11);
    TitleMenu1 = AddItem(DVDDigitalMenus1, "Title Menu");
    SubPicture1 = AddItem(DVDDigitalMenus1, "SubPicture");
    Audio1 = AddItem(DVDDigitalMenus1, "Audio");
    Angle1 = AddItem(DVDDigitalMenus1, "Angle");
    DVDDigitalMenus1->addSeparator();
    // Disabling the submenu below greys the way to this item but not the item itself. Its key,
    // shared with the window, therefore still opens the root menu.
    RootMenu1 = AddItem(DVDDigitalMenus1, "Root Menu", Qt::Key_F12);
    FullScreen1 = m->addMenu(QStringLiteral("FullScreen"));
    ViewMovieFullScreen1 = AddItem(FullScreen1, "View Movie Full Screen", Qt::Key_F2);
    m->addSeparator();
    RecordDVD1 = AddItem(m, "Record DVD");
    StopRecording1 = AddItem(m, "Stop Recording");
    Preview1 = AddItem(m, "Preview");
    SaveAsMP31 = AddItem(m, "Save as MP3");
    m->addSeparator();
    VStereoLMeter1 = AddItem(m, "VStereoL Meter");
    VStereoRMeter1 = AddItem(m, "VStereoR Meter");
    Spectrum1 = AddItem(m, "Spectrum");
    // All three start checked, and this is set before anything here listens to them.
    for (QAction* meter : {VStereoLMeter1, VStereoRMeter1, Spectrum1}) {
        meter->setCheckable(true);
        meter->setChecked(true);
    }
    SolvaneOptions1 = AddItem(m, "Solvane Options", Qt::Key_F10);
    m->addSeparator();
    Help1 = AddItem(m, "Help");
    ExitBrenloc1 = AddItem(m, "Exit Solvane");

    // At start nothing plays: only Play and the root menu are offered.
    for (QAction* a : {Stop1,
                       Pause1,
                       TrackUp1,
                       TrackDown1,
                       ReplayChapter1,
                       ResumeDVDPlayback1,
                       SubMenuReturn1,
                       TitlesChapters1->menuAction(),
                       DVDAudioLanguage1->menuAction(),
                       DVDDigitalMenus1->menuAction(),
                       Chapters1,
                       TitleMenu1,
                       SubPicture1,
                       Audio1,
                       Angle1,
                       FullScreen1->menuAction(),
                       RecordDVD1,
                       StopRecording1,
                       Preview1,
                       SaveAsMP31})
        a->setEnabled(false);

    OnTriggered(Play1, this, [this] { StartPlayback(); });
    OnTriggered(Stop1, this, [this] { StopPlayback(); });
    OnTriggered(Pause1, this, [this] { TogglePause(); });
    OnTriggered(TrackUp1, this, [this] { PlayNextChapter(); });
    OnTriggered(TrackDown1, this, [this] { PlayPreviousChapter(); });
    OnTriggered(ReplayChapter1, this, [this] { ReplayChapter(); });
    OnTriggered(ResumeDVDPlayback1, this, [this] { ResumeDVDPlayback(); });
    OnTriggered(SubMenuReturn1, this, [this] { SubMenuReturn(); });
    // Pairs each item with the disc menu it opens, so another disc menu needs only an item and a
    // row here.
    const std::pair<QAction*, TDVDMenuID> discMenus[] = {
        {Chapters1, TDVDMenuID::Chapter},      {TitleMenu1, TDVDMenuID::Title},
        {SubPicture1, TDVDMenuID::Subpicture}, {Audio1, TDVDMenuID::Audio},
        {Angle1, TDVDMenuID::Angle},           {RootMenu1, TDVDMenuID::Root}};
    for (const auto& [item, menu] : discMenus) {
        // A plain copy is needed because C++17 does not let a lambda capture a structured binding.
        const TDVDMenuID shown = menu;
        OnTriggered(item, this, [this, shown] { ShowDiscMenu(shown); });
    }
    OnTriggered(SolvaneOptions1, this, [this] { SolvaneOptions1Click(); });
    OnTriggered(ViewMovieFullScreen1, this, [this] { ViewMovieFullScreen1Click(); });
    OnTriggered(Help1, this, [this] { Help1Click(); });
    OnTriggered(ExitBrenloc1, this, [this] { ExitBrenloc1Click(); });
    // Emitted before each showing, whichever window opened the menu, so its items can be brought
    // up to date first.
    connect(PopupMenu20002, &QMenu::aboutToShow, this,
            [this] { RunGuarded([this] { PopupMenu20002Popup(); }); });
}

// The window is made once, hidden, and kept as a child of the main window; SolvaneOptions1Click
// shows it. The tool flag gives it a frame of its own despite the parent.
void TSolvane::BuildOptionsWindow() {
    ToolWindow973 = new QWidget(this, Qt::Tool | Qt::WindowStaysOnTopHint);
    ToolWindow973->setObjectName(QStringLiteral("ToolWindow973"));
    ToolWindow973->setWindowTitle(QStringLiteral("Solvane 1.8 Options"));
    auto* outer = new QVBoxLayout(ToolWindow973);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);
    auto* main = new QWidget;
    PageControl1->addTab(main, QStringLiteral("DVD Main"));
    auto* grid = new QGridLayout(main);

    auto* location = new QGroupBox(QStringLiteral("Master Drive Location"));
    auto* locationLayout = new QGridLayout(location);
    ElButtonEdit1 = new QLineEdit(PresetLocation);
    ElButtonEdit1->setObjectName(QStringLiteral("ElButtonEdit1"));
    // Read-only, so the location changes through the two buttons, which keep the field and
    // DVDLocationX in step.
    ElButtonEdit1->setReadOnly(true);
    ElButtonEdit1Button = new QToolButton;
    ElButtonEdit1Button->setObjectName(QStringLiteral("ElButtonEdit1Button"));
    ElButtonEdit1Button->setText(QStringLiteral("..."));
    OnClicked(ElButtonEdit1Button, this, [this] { ElButtonEdit1ButtonClick(); });
    KamButton5 = new QPushButton(QStringLiteral("Engine Default"));
    KamButton5->setObjectName(QStringLiteral("KamButton5"));
    OnClicked(KamButton5, this, [this] { KamButton5Click(); });
    auto* divx = new QCheckBox(QStringLiteral("Accept DIVX"));
    divx->setObjectName(QStringLiteral("AcceptDIVX"));
    divx->setEnabled(false);
    locationLayout->addWidget(ElButtonEdit1, 0, 0);
    locationLayout->addWidget(ElButtonEdit1Button, 0, 1);
    locationLayout->addWidget(KamButton5, 1, 0);
    locationLayout->addWidget(divx, 1, 1);
    grid->addWidget(location, 0, 0, 1, 2);

    auto* overlay = new QGroupBox(QStringLiteral("Overlay VPE Status"));
    Label9 = new QLabel(QStringLiteral("Waiting for Rendering...."));
    Label9->setObjectName(QStringLiteral("Label9"));
    (new QVBoxLayout(overlay))->addWidget(Label9);
    grid->addWidget(overlay, 1, 0);

    auto* streams = new QGroupBox(QStringLiteral("Stream Manager"));
    auto* streamsLayout = new QVBoxLayout(streams);
    Label10 = new QLabel(QStringLiteral("Waiting for Rendering...."));
    Label10->setObjectName(QStringLiteral("Label10"));
    streamsx = new QListWidget;
    streamsx->setObjectName(QStringLiteral("streamsx"));
    for (const char* s : {"DVD video stream", "DVD audio stream", "DVD subpicture stream"}) {
        // Giving the list as parent also inserts the item, so no separate add is needed.
        auto* item = new QListWidgetItem(QString::fromLatin1(s), streamsx);
        item->setCheckState(Qt::Unchecked);
    }
    // Disabled as a whole: the user cannot change the check marks.
    streamsx->setEnabled(false);
    // Room for three rows, the frame above and below and 4 spare pixels: with rows of 17 and a
    // frame of 1 that is 51 + 2 + 4 = 57. It must follow the filling, since an empty list has no
    // row to measure.
    streamsx->setFixedHeight(streamsx->sizeHintForRow(0) * 3 + 2 * streamsx->frameWidth() + 4);
    streamsLayout->addWidget(Label10);
    streamsLayout->addWidget(streamsx);
    grid->addWidget(streams, 1, 1);

    auto* volume = new QGroupBox(QStringLiteral("Volume Properties"));
    auto* volumeLayout = new QVBoxLayout(volume);
    // Each row names the member to fill, its object name and its starting text; the labels appear
    // in this order from top to bottom.
    for (auto [label, name, text] :
         {std::tuple{&Label19, "Label19", "NumOfVolumes-"}, std::tuple{&Label20, "Label20", "Current Root-"},
          std::tuple{&Label21, "Label21", "DVD Disc Side-"},
          std::tuple{&Label22, "Label22", "NumOfTitles-"}}) {
        *label = new QLabel(QString::fromLatin1(text));
        (*label)->setObjectName(QString::fromLatin1(name));
        volumeLayout->addWidget(*label);
    }
    grid->addWidget(volume, 2, 0, 1, 2);
    grid->addWidget(BuildMixerGroup(), 3, 0, 1, 2);
    BuildOptionsExtras(grid, PageControl1);
    // Fixed after the last group is added, so the hint counts them all; the width is never below
    // 460.
    ToolWindow973->setFixedSize(ToolWindow973->sizeHint().expandedTo(QSize(460, 0)));
}

// Takes the actions that are in the menu at the time of the call, so items added later need
// another call. TFormX uses it too, because a shortcut answers only in a window that holds its
// action.
void TSolvane::ShareShortcuts(QWidget* window) {
    AddAllActions(window, PopupMenu20002);
}

// --- Options window ---------------------------------------------------------------------

void TSolvane::SolvaneOptions1Click() {
    // An open window is left on the tab the user is reading; a newly opened one starts at the
    // first.
    if (!ToolWindow973->isVisible()) {
        PageControl1->setCurrentIndex(0);
        ToolWindow973->show();
    }
}

// The location takes effect at the next rendering. The file dialog matches the name
// without regard to case, so discs that carry "VIDEO_TS.IFO" are offered.
void TSolvane::ElButtonEdit1ButtonClick() {
    const QStringList chosen = OpenFileDialog(QStringLiteral("Locate Master DVD Location"),
                                              QStringLiteral("DVD Video Files|VIDEO_TS.ifo"));
    // Cancelling keeps the earlier location.
    if (chosen.isEmpty())
        return;
    // The chosen file's name is stored as it comes and is not cut down to its folder.
    DVDLocationX = chosen.first();
    ElButtonEdit1->setText(DVDLocationX);
}

// An empty DVDLocationX stands for the default. The preset text goes only into the field, so it
// cannot be taken for a path.
void TSolvane::KamButton5Click() {
    DVDLocationX.clear();
    ElButtonEdit1->setText(PresetLocation);
}

// --- Window events ----------------------------------------------------------------------

void TSolvane::ExitBrenloc1Click() {
    // Goes through closeEvent, so the menu item finishes a recording and saves the settings just
    // as the window's close button does.
    close();
}

// However the window closes, a running recording is finished first.
void TSolvane::closeEvent(QCloseEvent* event) {
    // Finishing the recording and saving the settings each have a guard of their own, so they are
    // handled as separate steps.
    RunGuarded([this] {
        // The state is kept as text, and "yes" means a recording is running. KamButton15 is the
        // Stop button, so closing ends the recording the same way the user would.
        if (RecordingFlag == QLatin1String("yes"))
            KamButton15Click();
    });
    RunGuarded([this] { SaveSettings(); });
    // An encoding in progress ends after its current chunk; the part encoded is kept.
    if (FEncoding)
        LameCoder1->Cancel();
    // Accepted whatever happened above: nothing in this method keeps the window open.
    event->accept();
}

// The same menu that TFormX opens. popup returns at once instead of waiting for a choice.
void TSolvane::contextMenuEvent(QContextMenuEvent* event) {
    PopupMenu20002->popup(event->globalPos());
}

// The mouse on the video: moving selects the disc menu's button under it, releasing
// activates it; the navigator's refusals are of no interest. In the full-screen window
// the video answers to that window.
bool TSolvane::eventFilter(QObject* watched, QEvent* event) {
    // Separate from the mouse handling: after DVDMainShow the event still goes on to the base
    // class.
    if (watched == DVDMainPage && event->type() == QEvent::Show)
        DVDMainShow();
    // A watched object is never null, so the first test also rules out a null FAttachedVideo
    // before its parent is asked for. The parent test matters because TFormX puts its own filter
    // on the video; without it one mouse action would be handled twice. HasNavigator comes before
    // Navigator, which throws when there is none.
    if (watched == FAttachedVideo && FAttachedVideo->parentWidget() == VideoWindow &&
        DVDGraph.HasNavigator()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
            // The event was sent to the video widget, so the position is already in the video's
            // coordinates and needs no mapping, unlike in TFormX.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            RunGuarded([&] {
                TDVDNavigator& nav = DVDGraph.Navigator();
                if (event->type() == QEvent::MouseMove)
                    nav.SelectAtPosition(at);
                else
                    nav.ActivateAtPosition(at);
            });
        }
    }
    // The mouse events are not used up here: the video widget still gets them, whereas TFormX
    // keeps those it handles.
    return QWidget::eventFilter(watched, event);
}
