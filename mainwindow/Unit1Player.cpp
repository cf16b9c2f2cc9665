// The player of the main window: the playlist plays through the chain, the next item
// follows when one ends, the position shows on the slider and the time displays, and the
// knob selects items or turns the volume or the panning.

#include "mainwindow/Unit1.h"

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMVolume.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/Knob.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/controls/MMSlider.h"
#include "audio/controls/ScrollingText.h"
#include "audio/mpeg/MMMPEG.h"
#include "mainwindow/PlayerSteps.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Threads.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Sends sound from MMAudioFileX1 through MMVolumex1 to MMWaveOutx1, with MMConnector1 behind the
// output. A handler picks a row for FPlayingIndex, LoadPlayingItem gives the file to the source,
// and StartPlayingItem starts the output and sets FPlaying. The output's stop event reads
// FPlaying: still true means the item ran out and the next one follows, false means the play is
// over. So code that stops on purpose clears FPlaying first. Timers started by the start event
// refresh the displays, and FKnobMode decides what a turn of the knob changes.
const QString Tmaster::KnobSelected = QStringLiteral("selected");
const QString Tmaster::KnobVolume = QStringLiteral("volume");
const QString Tmaster::KnobPanning = QStringLiteral("volumex");

namespace {
const QString ZeroTime = QStringLiteral("0:00:00");

// The timer belongs to its owner, is returned stopped and repeats until it is stopped, as it is
// not made single-shot.
QTimer* MakeTimer(QObject* owner, const QString& name, int interval) {
    auto* timer = new QTimer(owner);
    timer->setObjectName(name);
    timer->setInterval(interval);
    return timer;
}

} // namespace

// Needs mainlist, PopupMenu20001 and cdtimes to exist already, since it connects to them; the View
// menu is looked up and may be absent.
void Tmaster::BuildPlayer(QBoxLayout* column) {
    MMAudioFileX1 = new TMMAudioFile(this);
    MMAudioFileX1->setObjectName("MMAudioFileX1");
    MMVolumex1 = new TMMVolume(this);
    MMVolumex1->setObjectName("MMVolumex1");
    MMWaveOutx1 = new TMMWaveOut(this);
    MMWaveOutx1->setObjectName("MMWaveOutx1");
    MMConnector1 = new TMMConnector(this);
    MMConnector1->setObjectName("MMConnector1");
    // Each stage pulls from the one before it, so these three lines fix the order: file, volume,
    // output, connector.
    MMVolumex1->SetInput(MMAudioFileX1);
    MMWaveOutx1->SetInput(MMVolumex1);
    MMConnector1->SetInput(MMWaveOutx1);
    // Starting values, 20 buffers of 8192; the settings registered in RegisterPlayerSettings can
    // replace both later.
    MMWaveOutx1->SetBufferSize(8192);
    MMWaveOutx1->SetNumBuffers(20);
    MMWaveOutx1->CallBackMode = cmThread;
    MMWaveOutx1->OnStart = [this](QObject*) { MMWaveOutX1Start(); };
    MMWaveOutx1->OnStop = [this](QObject*) { MMWaveOutX1Stop(); };
    // Told before the stop event, which then finds the play ended.
    MMWaveOutx1->OnError = [this](QObject*) {
        // An error is passed on only if there is a device and it reports a failure of its own.
        // Other errors, such as a file that does not play, get no message from here.
        if (TWaveOutDevice* device = MMWaveOutx1->Device(); device && !device->Failure().isEmpty())
            SoundDeviceFailed(MMWaveOutx1->LastError());
    };

    auto* row = new QHBoxLayout;
    DFWImageButton12 = AddButton(row, "DFWImageButton12", "<<");
    DFWImageButton11 = AddButton(row, "DFWImageButton11", "Play");
    DFWImageButton16 = AddButton(row, "DFWImageButton16", "Pause");
    DFWImageButton14 = AddButton(row, "DFWImageButton14", "Stop");
    DFWImageButton13 = AddButton(row, "DFWImageButton13", ">>");
    tarnwickx = new TLEDDisplay(12, ZeroTime);
    tarnwickx->setObjectName("tarnwickx");
    row->addWidget(tarnwickx);
    ImgBtn1 = AddButton(row, "ImgBtn1", "Vol", "IDE Volume");
    ImgBtn3 = AddButton(row, "ImgBtn3", "Pan", "Panning");
    Knob1 = new TKnob;
    Knob1->setObjectName("Knob1");
    Knob1->setFixedSize(48, 48);
    row->addWidget(Knob1);
    Label7 = new QLabel;
    Label7->setObjectName("Label7");
    Label8 = new QLabel;
    Label8->setObjectName("Label8");
    row->addWidget(Label7);
    row->addWidget(Label8);
    column->addLayout(row);
    MMSliderx1 = new TMMSlider(Qt::Horizontal);
    MMSliderx1->setObjectName("MMSliderx1");
    // The slider has no travel until StartPlayingItem sets the maximum to the length of the file.
    MMSliderx1->SetRange(0, 0);
    column->addWidget(MMSliderx1);
    ALScrollingText1 = new TScrollingText;
    ALScrollingText1->setObjectName("ALScrollingText1");
    column->addWidget(ALScrollingText1);

    MP3TrackINF1 = menuBar()->addMenu("MP3 TrackINF");
    MP3TrackINF1->setObjectName("MP3TrackINF1");
    const QStringList names = TrackInfoNames();
    for (int i = 0; i < int(names.size()); ++i) {
        TrackINF[i] = MP3TrackINF1->addAction(QString());
        TrackINF[i]->setObjectName(names[i]);
    }
    // Has to follow the loop, because it writes the texts through the TrackINF pointers set there;
    // until then the items are blank.
    ResetTrackInfo();
    if (QMenu* view = menuBar()->findChild<QMenu*>("View1")) {
        ViewDigitalMP3TimeMeters1 = view->addAction("Digital MP3 Time Meters");
        ViewDigitalMP3TimeMeters1->setObjectName("ViewDigitalMP3TimeMeters1");
        ViewDigitalMP3TimeMeters1->setShortcut(Qt::Key_F6);
    }

    ToolWindow973 = new QWidget(this, Qt::Tool);
    ToolWindow973->setObjectName("ToolWindow973");
    ToolWindow973->setWindowTitle("StudioT-Interface");
    auto* cues = new QGridLayout(ToolWindow973);
    // The object names do not run in step with the slots: slot 1 stores with ImageButton6 and
    // recalls with ImageButton7, slot 2 uses 11 and 9, slot 3 uses 10 and 12.
    const char* storeNames[3] = {"ImageButton6", "ImageButton11", "ImageButton10"};
    const char* recallNames[3] = {"ImageButton7", "ImageButton9", "ImageButton12"};
    for (int i = 0; i < 3; ++i) {
        CueDisplay[i] = new TLEDDisplay(11, ZeroTime);
        CueDisplay[i]->setObjectName(QString("tarnwick%1").arg(i + 1));
        CueStore[i] = new QPushButton(QString("Set %1").arg(i + 1));
        CueStore[i]->setObjectName(storeNames[i]);
        CueRecall[i] = new QPushButton(QString("Cue %1").arg(i + 1));
        CueRecall[i]->setObjectName(recallNames[i]);
        cues->addWidget(CueDisplay[i], i, 0);
        cues->addWidget(CueStore[i], i, 1);
        cues->addWidget(CueRecall[i], i, 2);
        // The handlers count slots from 1 while the arrays count from 0. That leaves 0 free in
        // FArmedCue to mean that no slot is armed.
        CueDisplay[i]->OnMouseDown = [this, i] { CueMouseDown(i + 1); };
        connect(CueStore[i], &QPushButton::clicked, this, [this, i] { CueStoreClick(i + 1); });
        connect(CueRecall[i], &QPushButton::clicked, this, [this, i] { CueRecallClick(i + 1); });
    }
    // Holds the window at the size its layout asks for, so the user cannot resize it.
    cues->setSizeConstraint(QLayout::SetFixedSize);

    Timer1 = MakeTimer(this, "Timer1", 1000);
    Timer2 = MakeTimer(this, "Timer2", 100);
    Timer3 = MakeTimer(this, "Timer3", 800);
    Timer4 = MakeTimer(this, "Timer4", 6000);
    Timer6 = MakeTimer(this, "Timer6", 100);
    // A held button moves 200 ms on every 50 ms tick, so it scans at about four times the playing
    // speed.
    timerup = MakeTimer(this, "timerup", 50);
    timerup2 = MakeTimer(this, "timerup2", 50);
    Timer4->start();

    connect(DFWImageButton11, &QPushButton::clicked, this, &Tmaster::DFWImageButton11Click);
    connect(DFWImageButton14, &QPushButton::clicked, this, &Tmaster::DFWImageButton14Click);
    connect(DFWImageButton16, &QPushButton::clicked, this, &Tmaster::DFWImageButton16Click);
    connect(DFWImageButton13, &QPushButton::clicked, this, &Tmaster::DFWImageButton13Click);
    connect(DFWImageButton12, &QPushButton::clicked, this, &Tmaster::DFWImageButton12Click);
    connect(DFWImageButton12, &QPushButton::pressed, this, &Tmaster::DFWImageButton12MouseDown);
    connect(DFWImageButton12, &QPushButton::released, this, &Tmaster::DFWImageButton12MouseUp);
    // Qt sends released and then clicked at the end of a press over the button, so holding it for
    // about a second scans some 4000 ms forward and the click then adds its own 2000 ms.
    connect(DFWImageButton13, &QPushButton::pressed, this, &Tmaster::DFWImageButton13MouseDown);
    connect(DFWImageButton13, &QPushButton::released, this, &Tmaster::DFWImageButton13MouseUp);
    connect(ImgBtn1, &QPushButton::clicked, this, &Tmaster::ImgBtn1Click);
    connect(ImgBtn3, &QPushButton::clicked, this, &Tmaster::ImgBtn3Click);
    connect(mainlist, &QTreeWidget::itemDoubleClicked, this, &Tmaster::mainlistDblClick);
    connect(mainlist, &QTreeWidget::itemClicked, this, &Tmaster::mainlistClick);
    if (ViewDigitalMP3TimeMeters1)
        connect(ViewDigitalMP3TimeMeters1, &QAction::triggered, this,
                &Tmaster::ViewDigitalMP3TimeMeters1Click);
    // The visualisation rests while the playlist's menus are open.
    for (QMenu* menu : {PopupMenu20001, cdtimes}) {
        // The two signals come in pairs, so the connector is turned on again however the menu is
        // closed.
        connect(menu, &QMenu::aboutToShow, this, &Tmaster::ConnectorOff);
        connect(menu, &QMenu::aboutToHide, this, &Tmaster::ConnectorOn);
    }
    Knob1->OnTurn = [this] { Knob1Turn(); };
    Knob1->OnDblClick = [this] { Knob1DblClick(); };
    Knob1->OnEnter = [this] { Knob1Enter(); };
    MMSliderx1->OnTrack = [this] { MMSliderX1Track(); };
    MMSliderx1->OnTrackEnd = [this] { MMSliderX1TrackEnd(); };
    connect(Timer1, &QTimer::timeout, this, &Tmaster::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Tmaster::Timer2Timer);
    connect(Timer3, &QTimer::timeout, this, &Tmaster::Timer3Timer);
    connect(Timer4, &QTimer::timeout, this, &Tmaster::Timer4Timer);
    connect(Timer6, &QTimer::timeout, this, &Tmaster::Timer6Timer);
    connect(timerup, &QTimer::timeout, this, &Tmaster::timerupTimer);
    connect(timerup2, &QTimer::timeout, this, &Tmaster::timerup2Timer);
}

// Registers each property as a name with a getter and a setter working on text. The functions keep
// raw pointers to the components, so BuildPlayer has to run first and the components have to
// outlive the registrations.
void Tmaster::RegisterPlayerSettings() {
    // Builds a setter for a property stored by name. The position in the list is the value itself,
    // so the list must follow the order of the enumeration: "cmThread" is at index 2 and gives
    // TMMCallBackMode(2). An unknown name returns false and changes nothing.
    auto choice = [](const QStringList& names, const std::function<void(int)>& set) {
        return [names, set](const QString& text) {
            const int index = int(names.indexOf(text));
            if (index < 0)
                return false;
            set(index);
            return true;
        };
    };
    TMMVolume* volume = MMVolumex1;
    TMMWaveOut* out = MMWaveOutx1;
    // The source and the volume stage both have a volume and a panning.
    auto levels = [this](const QString& name, auto* c) {
        // The same code serves both stages, which is why the component type is left open; the name
        // given to levels becomes the first part of the key.
        GlobalHex.Register(
            name + ".Volume", [c] { return QString::number(c->Volume()); },
            IntegerSetter([c](int v) { c->SetVolume(v); }, 0, 32768));
        GlobalHex.Register(
            name + ".Panning", [c] { return QString::number(c->Panning()); },
            IntegerSetter([c](int v) { c->SetPanning(v); }, -32768, 32768));
    };
    levels("MMAudioFileX1", MMAudioFileX1);
    levels("MMVolumex1", volume);
    GlobalHex.Register(
        "MMVolumex1.Enabled", [volume] { return BooleanText(volume->Enabled()); },
        BooleanSetter([volume](bool on) { volume->SetEnabled(on); }));
    GlobalHex.Register(
        "MMWaveOutx1.BufferSize", [out] { return QString::number(out->BufferSize()); },
        IntegerSetter([out](int v) { out->SetBufferSize(v); }, 0, 1 << 20));
    GlobalHex.Register(
        "MMWaveOutx1.NumBuffers", [out] { return QString::number(out->NumBuffers()); },
        IntegerSetter([out](int v) { out->SetNumBuffers(v); }, 0, 100000));
    const QStringList modes{"cmWindow", "cmCallBack", "cmThread"};
    // The getter uses the value as an index into the same list, so a value added to the
    // enumeration needs its name here too.
    GlobalHex.Register(
        "MMWaveOutx1.CallBackMode", [out, modes] { return modes[out->CallBackMode]; },
        choice(modes, [out](int i) { out->CallBackMode = TMMCallBackMode(i); }));
    const QStringList priorities{"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                 "tpHigher", "tpHighest", "tpTimeCritical"};
    GlobalHex.Register(
        "MMWaveOutx1.Priority", [out, priorities] { return priorities[out->Priority]; },
        choice(priorities, [out](int i) { out->Priority = TThreadPriority(i); }));
    const QStringList formats{"tfMillisecond", "tfByte", "tfSample"};
    GlobalHex.Register(
        "MMWaveOutx1.TimeFormat", [out, formats] { return formats[out->TimeFormat]; },
        choice(formats, [out](int i) { out->TimeFormat = TMMTimeFormats(i); }));
    GlobalHex.Register(
        "MMWaveOutx1.DeviceID", [out] { return QString::number(out->DeviceID); },
        IntegerSetter([out](int v) { out->DeviceID = v; }, -1, 1000));
    GlobalHex.Register(
        "MMWaveOutx1.Looping", [out] { return BooleanText(out->Looping); },
        BooleanSetter([out](bool on) { out->Looping = on; }));
    GlobalHex.Register(
        "MMWaveOutx1.LoopCount", [out] { return QString::number(out->LoopCount); },
        IntegerSetter([out](int v) { out->LoopCount = v; }, 0, 1 << 30));
    GlobalHex.Register(
        "MMWaveOutx1.Mapped", [out] { return BooleanText(out->Mapped); },
        BooleanSetter([out](bool on) { out->Mapped = on; }));
    GlobalHex.Register(
        "MMConnector1.AutoConvert", [this] { return BooleanText(MMConnector1->AutoConvert); },
        BooleanSetter([this](bool on) { MMConnector1->AutoConvert = on; }));
}

// Runs on every show event, not just the first, so tool windows the user has closed come back when
// the main window is shown again.
void Tmaster::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void Tmaster::FormShow() {
    EqToolbar->show();
    ToolWindow973->show();
}

void Tmaster::ViewDigitalMP3TimeMeters1Click() {
    ToolWindow973->setVisible(!ToolWindow973->isVisible());
}

void Tmaster::ConnectorOff() {
    MMConnector1->SetEnabled(false);
}

void Tmaster::ConnectorOn() {
    MMConnector1->SetEnabled(true);
}

// Use this rather than a pair of calls: the connector comes back on even when fn throws.
void Tmaster::WithConnectorOff(const std::function<void()>& fn) {
    ConnectorOff();
    struct TOn {
        Tmaster* Self;
        // The destructor runs on every way out of the function, whether fn returns or throws.
        ~TOn() { Self->ConnectorOn(); }
    } on{this};
    fn();
}

// A row outside the playlist is ignored, so callers may pass an FPlayingIndex that is -1 or no
// longer exists. The item is changed first, then its row is drawn from it.
void Tmaster::SetImage(int row, int image) {
    if (row < 0 || row >= FPlaylist.Count())
        return;
    FPlaylist.Item(row).ImageIndex = image;
    mainlist->ShowItem(row, FPlaylist.Item(row));
}

void Tmaster::ShowAllIdle() {
    for (int row = 0; row < FPlaylist.Count(); ++row)
        SetImage(row, imgIdle);
}

std::int64_t Tmaster::Position() const {
    return MMAudioFileX1->GetPosition();
}

// A target before the start becomes 0: from 150 ms, a step of 200 back gives -50 and so 0. There
// is no upper limit here.
void Tmaster::Seek(std::int64_t ms) {
    MMAudioFileX1->SetPosition(std::max<std::int64_t>(ms, 0));
}

// The current row wins over the selection; without one the first selected row is taken, and -1
// means there is neither.
int Tmaster::SelectedRow() const {
    if (CurrentRow() >= 0)
        return CurrentRow();
    const std::vector<int> rows = mainlist->SelectedRows();
    return rows.empty() ? -1 : rows.front();
}

// FPlayingIndex must be a valid row. A caller that breaks off a running play clears FPlaying
// beforehand, so that the stop below is not taken for the end of an item.
void Tmaster::LoadPlayingItem() {
    const TPlaylistItem& item = FPlaylist.Item(FPlayingIndex);
    // Path and key are kept apart from the row, so later steps do not have to look into the
    // playlist again.
    FPlayingPath = item.Path();
    FPlayingKey = item.Key();
    // The source never gets a new file while the output runs.
    MMWaveOutx1->Stop();
    MMAudioFileX1->SetFileName(FPlayingPath);
    SetImage(FPlayingIndex, imgPlaying0);
}

void Tmaster::StartPlayingItem() {
    // The length is that of the file set by LoadPlayingItem, which therefore has to run first.
    MMSliderx1->SetMax(double(MMAudioFileX1->Length()));
    ALScrollingText1->SetText("Playing -" + QFileInfo(FPlayingPath).fileName());
    try {
        MMWaveOutx1->Start();
    } catch (const EMMDeviceError& e) {
        // The failure is reported here and the exception then goes on, so the caller skips the
        // steps meant for a running play.
        SoundDeviceFailed(QString::fromUtf8(e.what()));
        throw;
    }
    ALScrollingText1->show();
    // Set only after a successful start, because a true value would make a stop event move on to
    // the next item.
    FPlaying = true;
}

// Unlike a file that does not play, a sound device that cannot be opened or stops working (its
// server went away) is told: the play ends as the stop button ends it, and the error box follows
// once the handler at work has returned. The next play opens the device again.
void Tmaster::SoundDeviceFailed(const QString& why) {
    // Cleared at once and not in the posted step, so a stop event that arrives in between ends the
    // play instead of starting the next item.
    FPlaying = false;
    // The step runs later, when the window may already be gone; QPointer then reads as null and
    // nothing is done. The text is copied for the same reason.
    PostToGuiThread([window = QPointer<Tmaster>(this), why] {
        if (!window)
            return;
        RunGuarded([&] {
            window->DFWImageButton14Click();
            // The stop event's steps, for a play that never started.
            window->MMWaveOutX1Stop();
        });
        ShowException(why);
    });
}

// Knob values are row numbers from 0, so twelve items give a top value of 11. The lower end of the
// scale is left as it is.
void Tmaster::KnobSelects() {
    FKnobMode = KnobSelected;
    Knob1->SetScaleMaxValue(FPlaylist.Count() - 1);
}

// DFWImageButton11Click lets no exception out, so the mark below is set even when nothing could be
// played.
void Tmaster::PlaySelectedTrack() {
    DFWImageButton11Click();
    playlistx[4] = "Done";
}

// Starts the selected row from its beginning, also during a play. Exceptions end here without a
// message, since StartPlayingItem has already reported a device that failed.
void Tmaster::DFWImageButton11Click() {
    try {
        // Must come before the output is stopped or closed, or the stop event would go on to the
        // next item.
        FPlaying = false;
        if (FPlaylist.Count() > 1) {
            // Clears the playing picture wherever it was; LoadPlayingItem then gives it to the new
            // row.
            ShowAllIdle();
            SetImage(FPlayingIndex, imgIdle);
        }
        const int row = SelectedRow();
        if (row < 0)
            return;
        FPlayingIndex = row;
        if (FPlaylist.Count() > 0)
            MMWaveOutx1->Close();
        LoadPlayingItem();
        // A separate reader supplies the two labels; the source that plays is not asked for them.
        mpegfile->SetFileName(FPlayingPath);
        Label7->setText(QString::number(mpegfile->BitRate()));
        Label8->setText(QString::number(mpegfile->SampleRate()));
        StartPlayingItem();
        KnobSelects();
        Knob1->SetKnobValue(SelectedRow());
    } catch (...) {
    }
}

void Tmaster::mainlistDblClick() {
    try {
        // With two or more rows selected, a double click starts nothing.
        if (mainlist->SelectedRows().size() <= 1) {
            if (FPlaying) {
                // Clears the flag before LoadPlayingItem stops the output, so the old item's stop
                // event does not advance the playlist.
                FPlaying = false;
                ShowAllIdle();
            }
            const int row = SelectedRow();
            if (row >= 0) {
                FPlayingIndex = row;
                LoadPlayingItem();
                mpegfile->SetFileName(FPlayingPath);
                Label7->setText(QString::number(mpegfile->BitRate()));
                Label8->setText(QString::number(mpegfile->SampleRate()));
                StartPlayingItem();
                KnobSelects();
                Knob1->SetKnobValue(SelectedRow());
                // The track information is read only after the start has worked; a failed start
                // jumps to the handler below and skips these lines.
                FTrackInfo.LoadFromFile(FPlayingPath);
                FillTrackInfo();
                Knob1->SetScaleMinValue(0);
            }
        }
    } catch (...) {
    }
    const int row = SelectedRow();
    if (row >= 0)
        FPlayingKey = FPlaylist.Item(row).Key();
}

// Plays the selected row like a double click in the list, but does not refresh the rate labels or
// the track information.
void Tmaster::Knob1DblClick() {
    try {
        if (mainlist->SelectedRows().empty())
            return;
        if (FPlaying) {
            FPlaying = false;
            MMWaveOutx1->Stop();
        }
        ShowAllIdle();
        FPlayingIndex = SelectedRow();
        LoadPlayingItem();
        StartPlayingItem();
        // With a single item the scale would run from 0 to 0, so the knob keeps its present mode
        // and range.
        if (FPlaylist.Count() > 1) {
            FKnobMode = KnobSelected;
            Knob1->SetScaleMaxValue(FPlaylist.Count() - 1);
            Knob1->SetScaleMinValue(0);
            Knob1->SetKnobValue(FPlayingIndex);
        }
    } catch (...) {
    }
}

// Both flags are cleared before the output stops, because the stop event reads them: FPlaying
// false ends the play, and FAddMode false lets it reset the row's picture.
void Tmaster::DFWImageButton14Click() {
    FPlaying = false;
    FAddMode = false;
    ReleasePlayer();
}

// Stops before closing and leaves FPlaying to the caller, which has to clear it first if no
// further item is to follow.
void Tmaster::ReleasePlayer() {
    MMWaveOutx1->Stop();
    MMWaveOutx1->Close();
    MMSliderx1->SetValue(0);
}

// One button for both directions, told apart by FPaused. The start event also clears that flag, so
// a new play is never taken for a paused one.
void Tmaster::DFWImageButton16Click() {
    if (!FPaused) {
        MMWaveOutx1->Pause();
        FPaused = true;
    } else {
        MMWaveOutx1->Restart();
        FPaused = false;
    }
}

void Tmaster::DFWImageButton13Click() {
    Seek(Position() + 2000);
}

void Tmaster::DFWImageButton12Click() {
    Seek(SkipBackTarget(Position()));
}

// Near the beginning the timer is not even started; the click that follows still does its own
// skip.
void Tmaster::DFWImageButton12MouseDown() {
    if (Position() > 300)
        timerup->start();
}

void Tmaster::DFWImageButton12MouseUp() {
    timerup->stop();
}

void Tmaster::timerupTimer() {
    // Tested again on every tick. The limit of 300 is larger than the step of 200, so the target
    // stays above 100: from 1000 it goes 800, 600, 400, 200 and then rests.
    if (Position() > 300)
        Seek(Position() - 200);
}

void Tmaster::DFWImageButton13MouseDown() {
    timerup2->start();
}

void Tmaster::DFWImageButton13MouseUp() {
    timerup2->stop();
}

void Tmaster::timerup2Timer() {
    Seek(Position() + 200);
}

// Hangs on the output's start event and not on a button, so every way of starting a play gets its
// timers.
void Tmaster::MMWaveOutX1Start() {
    Timer1->start();
    Timer6->start();
    Timer3->start();
    FPaused = false;
}

// Handles three cases: the last item ran out, an earlier item ran out and the next one starts, or
// the play was stopped. Exceptions are caught so that none leaves the event; a failed device has
// been reported by then.
void Tmaster::MMWaveOutX1Stop() {
    try {
        // While the ID3 editor is open the end of an item counts as a stop, so no further file is
        // opened.
        if (FID3EditorOpen)
            FPlaying = false;
        // With five items, index 4 is the last and index 3 still has a successor. An index beyond
        // the end, after items were removed, also counts as last.
        const bool last = FPlayingIndex >= FPlaylist.Count() - 1;
        if (FPlaying && last) {
            SetImage(FPlayingIndex, imgIdle);
            Timer1->stop();
            Timer6->stop();
            Timer3->stop();
            MMSliderx1->SetValue(0);
            tarnwickx->SetText(ZeroTime);
            ALScrollingText1->SetText({});
        } else if (FPlaying) {
            mainlist->topLevelItem(FPlayingIndex)->setSelected(false);
            SetImage(FPlayingIndex, imgIdle);
            // Stays within the playlist, because the case of the last item was dealt with above.
            ++FPlayingIndex;
            mainlist->topLevelItem(FPlayingIndex)->setSelected(true);
            LoadPlayingItem();
            FTrackInfo.LoadFromFile(FPlayingPath);
            FillTrackInfo();
            StartPlayingItem();
            // Leaves the playing row as the only selected one, whatever else was selected during
            // the play.
            mainlist->clearSelection();
            mainlist->SelectRow(FPlayingIndex);
            Timer3->start();
        } else {
            // In add mode the row's picture is left alone; everything else is reset as usual.
            if (!FAddMode)
                SetImage(FPlayingIndex, imgIdle);
            ResetTrackInfo();
            Timer1->stop();
            Timer6->stop();
            MMSliderx1->SetValue(0);
            tarnwickx->SetText(ZeroTime);
            Timer3->stop();
            ALScrollingText1->SetText({});
            // Marks that no item is playing any more.
            FPlayingKey = -1;
        }
    } catch (...) {
    }
}

void Tmaster::FillTrackInfo() {
    const QStringList captions = TrackInfoCaptions(FTrackInfo, FPlayingPath);
    for (int i = 0; i < int(captions.size()); ++i)
        TrackINF[i]->setText(captions[i]);
}

void Tmaster::ResetTrackInfo() {
    const QStringList captions = TrackInfoResetCaptions();
    for (int i = 0; i < int(captions.size()); ++i)
        TrackINF[i]->setText(captions[i]);
}

void Tmaster::Timer1Timer() {
    // While the user drags the slider the position must not be written to it, or it would jump
    // back under the mouse once a second.
    if (!FSliderDragging)
        MMSliderx1->SetValue(double(Position()));
}

void Tmaster::MMSliderX1Track() {
    FSliderDragging = true;
}

void Tmaster::MMSliderX1TrackEnd() {
    // The position is rounded to whole milliseconds, 61234.6 to 61235. Seeking comes before the
    // flag is cleared, so the next tick of Timer1 finds the new position.
    Seek(std::llround(MMSliderx1->Value()));
    FSliderDragging = false;
}

void Tmaster::Timer6Timer() {
    const QString text = TimeText(Position());
    tarnwickx->SetText(text);
    // An armed slot shows the running time until it is stored. Slot 1 does so only while its
    // window is visible, slots 2 and 3 in either case; slot 2 writes to CueDisplay[1].
    if (FArmedCue >= 2 || (FArmedCue == 1 && ToolWindow973->isVisible()))
        CueDisplay[FArmedCue - 1]->SetText(text);
}

void Tmaster::Timer3Timer() {
    // The playlist may have shrunk since the play began, so the index is checked before Item is
    // called.
    if (FPlayingIndex < 0 || FPlayingIndex >= FPlaylist.Count())
        return;
    const int image = FPlaylist.Item(FPlayingIndex).ImageIndex;
    // Switches between the two playing pictures; any other picture becomes imgPlaying0 first.
    SetImage(FPlayingIndex, image == imgPlaying0 ? imgPlaying1 : imgPlaying0);
}

void Tmaster::Timer2Timer() {
    // Cleared before the stop, so that the playlist does not move on while the window is closing.
    FPlaying = false;
    MMWaveOutx1->Stop();
    close();
}

void Tmaster::Timer4Timer() {
    Timer4->stop();
}

// Only one slot can be armed at a time: pressing another display moves the arming there.
void Tmaster::CueMouseDown(int slot) {
    FArmedCue = slot;
}

// Stores only during a play and only for the armed slot. Press display 2, let the time run, then
// Set 2: FCue[1] takes the position, and with FArmedCue back at 0 the display keeps the last time
// it showed.
void Tmaster::CueStoreClick(int slot) {
    if (!FPlaying || FArmedCue != slot)
        return;
    FCue[slot - 1] = Position();
    FArmedCue = 0;
}

void Tmaster::CueRecallClick(int slot) {
    if (FPlaying)
        Seek(FCue[slot - 1]);
}

void Tmaster::ImgBtn1Click() {
    FKnobMode = KnobVolume;
    Knob1->SetScaleMinValue(0);
    Knob1->SetScaleMaxValue(20768);
    // A stored volume of 0 counts as none chosen yet, so the knob starts in the middle of its
    // scale: 20768 / 2 = 10384. The scale is set first, so the value already lies within it.
    Knob1->SetKnobValue(FStoredVolume == 0 ? 10384 : FStoredVolume);
}

// The scale is symmetrical, so a stored panning of 0 puts the knob in the middle.
void Tmaster::ImgBtn3Click() {
    FKnobMode = KnobPanning;
    Knob1->SetScaleMinValue(-32768);
    Knob1->SetScaleMaxValue(32768);
    Knob1->SetKnobValue(FStoredPanning);
}

void Tmaster::mainlistClick() {
    mainlist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With fewer than two items there is nothing to choose from, so the knob keeps its mode.
    if (!mainlist->SelectedRows().empty() && FPlaylist.Count() >= 2) {
        FKnobMode = KnobSelected;
        Knob1->SetScaleMinValue(0);
        Knob1->SetScaleMaxValue(FPlaylist.Count() - 1);
        Knob1->SetKnobValue(SelectedRow());
    }
}

void Tmaster::Knob1Enter() {
    if (FKnobMode == KnobSelected && FPlaylist.Count() >= 2) {
        // The playlist may have grown or shrunk since the scale was last set, so the top is taken
        // afresh before the user turns.
        Knob1->SetScaleMaxValue(FPlaylist.Count() - 1);
        mainlist->setSelectionMode(QAbstractItemView::SingleSelection);
    }
}

void Tmaster::Knob1Turn() {
    if (FKnobMode == KnobSelected && FPlaylist.Count() == 0)
        return;
    // Single selection during the turn makes the list move its selection rather than add rows; the
    // last line allows several again.
    mainlist->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rounded to the nearest whole value, so 2.6 selects row 3.
    const int value = int(std::lround(Knob1->KnobValue()));
    if (FKnobMode == KnobVolume) {
        MMAudioFileX1->SetVolume(value);
        // Read back from the source, so what is kept is the value the source holds and not the one
        // that was asked for.
        FStoredVolume = MMAudioFileX1->Volume();
    } else if (FKnobMode == KnobPanning) {
        MMAudioFileX1->SetPanning(value);
        FStoredPanning = MMAudioFileX1->Panning();
    } else if (FKnobMode == KnobSelected && FPlaylist.Count() > 1 && value >= 0 &&
               value < FPlaylist.Count()) {
        // Reached only for a row that exists, because the scale may date from a longer playlist.
        mainlist->SelectRow(value);
    }
    mainlist->setSelectionMode(QAbstractItemView::ExtendedSelection);
}
