/*
 * Measures an MPEG file in two ways. A scan runs inside its button's click handler, reports
 * through ScanProgress and then computes the decoded size from the frame count. A decode is driven
 * by the trigger's callbacks: TriggerStart notes the time, TriggerBufferReady adds up the bytes,
 * TriggerStop takes the elapsed time and closes the trigger, and TriggerClose shows the final
 * count. While the trigger is open, the timer refreshes the byte count and the gauge. Both jobs
 * disable the file, scan and decode buttons and enable them again at their end.
 */
#include "audio/tools/MPEGSCANER.h"

#include "audio/chain/MMTrigger.h"
#include "audio/chain/MMUtils.h"
#include "audio/controls/EllipsisLabel.h"
#include "audio/mpeg/MMMPEG.h"
#include "audio/tools/MasterLink.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TMP3S* MP3S = nullptr;

namespace {

constexpr int ScanTriggerBufferSize = 100000;
// "Digital Clean" shows the bytes divided by this.
constexpr int CleanDivisor = 9;

} // namespace

TMP3S::TMP3S(TMasterLink* master, QWidget* parent) : QDialog(parent), FMaster(master) {
    MP3S = this;
    setObjectName("MP3S");
    setWindowTitle("Studio-Technology  MP3 ENV");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    label6 = Named(new TEllipsisLabel("File Name:"), "label6");
    label6->setMinimumWidth(320);
    label6->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Gauge = Named(new QProgressBar, "Gauge");
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    GroupBox1 = Named(new QGroupBox("Details"), "GroupBox1");
    auto* details = new QGridLayout(GroupBox1);
    // The addresses of the label members let the loop below create and assign them. The three
    // arrays run in parallel, so a new row needs an entry in each and a higher loop bound.
    QLabel** values[] = {&lblScan, &lblDecoded, &lblTime, &Label5};
    const char* const names[] = {"lblScan", "lblDecoded", "lblTime", "Label5"};
    const char* const captions[] = {"Scanned:", "Decoded:", "Time:", "Digital Clean:"};
    for (int i = 0; i < 4; ++i) {
        *values[i] = Named(new QLabel("0"), names[i]);
        details->addWidget(new QLabel(QString::fromLatin1(captions[i])), i, 0);
        details->addWidget(*values[i], i, 1);
    }
    details->setColumnStretch(1, 1);
    KamButton1 = Named(new QPushButton("Process>>"), "KamButton1");

    auto* column = new QVBoxLayout(this);
    column->addWidget(label6);
    column->addWidget(Gauge);
    column->addWidget(GroupBox1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(KamButton1);
    column->addLayout(row);
    // The size is taken from the layout, which the three buttons created next never join, so they
    // do not enlarge the window.
    setFixedSize(sizeHint());

    // Outside the window's fixed area: not seen, but reached with the Tab key.
    btnScan = Named(new QPushButton("Scan...", this), "btnScan");
    btnDecode = Named(new QPushButton("Decode...", this), "btnDecode");
    btnFile = Named(new QPushButton("File...", this), "btnFile");
    PlaceOutOfSight(this, {btnScan, btnDecode, btnFile});
    setTabOrder(btnScan, btnDecode);
    setTabOrder(btnDecode, btnFile);
    setTabOrder(btnFile, KamButton1);

    MPEGFile = new TMMMPEGFile(this);
    MPEGFile->setObjectName("MPEGFile");
    MPEGFile->SetChannelMode(cmBoth);
    Trigger = new TMMTrigger(this);
    Trigger->setObjectName("Trigger");
    Trigger->SetInput(MPEGFile);
    Trigger->SetBufferSize(ScanTriggerBufferSize);
    Trigger->Interval = 0;
    Trigger->OnStart = [this](QObject*) { TriggerStart(); };
    Trigger->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr h) { TriggerBufferReady(h); };
    Trigger->OnStop = [this](QObject*) { TriggerStop(); };
    Trigger->OnClose = [this](QObject*) { TriggerClose(); };
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(100);

    connect(btnFile, &QPushButton::clicked, this, &TMP3S::btnFileClick);
    connect(btnScan, &QPushButton::clicked, this, &TMP3S::btnScanClick);
    connect(btnDecode, &QPushButton::clicked, this, &TMP3S::btnDecodeClick);
    connect(KamButton1, &QPushButton::clicked, this, &TMP3S::KamButton1Click);
    connect(Timer, &QTimer::timeout, this, &TMP3S::TimerTimer);
}

TMP3S::~TMP3S() {
    // The pump ends before the window's labels and the source go.
    Trigger->OnStart = Trigger->OnStop = Trigger->OnClose = nullptr;
    Trigger->OnBufferReady = nullptr;
    // Deleting the trigger here, not leaving it to the parent's cleanup, fixes the order. With its
    // callbacks cleared first, whatever it does while stopping cannot call into a window that is
    // being destroyed.
    delete Trigger;
    if (MP3S == this)
        MP3S = nullptr;
}

void TMP3S::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show loads the playlist's selection; showing the window again keeps the file
    // picked since then.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMP3S::closeEvent(QCloseEvent* event) {
    // The window can be closed in the middle of a decode, so the pump and the timer are ended here
    // and do not run on behind a hidden window.
    Trigger->Close();
    Timer->stop();
    QDialog::closeEvent(event);
}

void TMP3S::FormShow() {
    try {
        MPEGFile->SetFileName(FMaster ? FMaster->SelectedItemPath() : QString());
    } catch (...) {
        HandleException(std::current_exception());
    }
    // This runs after a failed load too, so the label shows the name the component holds, not the
    // one that was asked for.
    label6->setText("File Name: " + MPEGFile->FileName());
}

void TMP3S::btnFileClick() {
    const QStringList files = OpenFileDialog("Open", "MP3 Files (*.mp3)|*.mp3");
    if (files.isEmpty())
        return;
    try {
        MPEGFile->SetFileName(files.first());
    } catch (...) {
        HandleException(std::current_exception());
        // A file that fails to load leaves the old figures on display, as the reset below is
        // skipped.
        return;
    }
    btnScan->setEnabled(true);
    btnDecode->setEnabled(true);
    lblScan->setText("0");
    lblDecoded->setText("0");
}

void TMP3S::btnScanClick() {
    Timer->start();
    EnableButtons(false);
    // Set before the scan starts, since ScanProgress clears it at 100 and EndScan uses it to tell
    // whether that has happened.
    FScanning = true;
    try {
        MPEGFile->ScanFile(0, 0, [this](int percent) { ScanProgress(percent); });
    } catch (...) {
        EndScan();
        HandleException(std::current_exception());
    }
    // This does nothing if the scan reported 100 or the handler above has already ended it.
    // Otherwise it stops the timer and enables the buttons, which would stay disabled without it.
    EndScan();
    const TWaveFormatEx* format = MPEGFile->Mpeg()->PWaveFormat();
    // A missing format counts as 0 channels, which avoids reading through a null pointer.
    FScanned = DecodedBytes(format ? format->nChannels : 0, MPEGFile->Frames(), MPEGFile->Version(),
                            MPEGFile->Layer());
    lblScan->setText(QString::number(FScanned));
    Label5->setText(QString::number(FScanned / CleanDivisor));
}

void TMP3S::ScanProgress(int percent) {
    Gauge->setValue(std::clamp(percent, 0, 100));
    // Reaching 100 is the end signal, so the gauge drops back to 0 at once and does not stay full.
    if (percent >= 100) {
        FScanning = false;
        Timer->stop();
        EnableButtons(true);
        Gauge->setValue(0);
    }
}

void TMP3S::EndScan() {
    if (FScanning)
        ScanProgress(100);
}

void TMP3S::KamButton1Click() {
    // A second start while decoding would restart the count in the middle of the file.
    if (Trigger->Started())
        return;
    // The count is cleared before the start because TriggerBufferReady only ever adds to it. After
    // a run it keeps its total until the next start.
    FDecoded = 0;
    Trigger->Start();
}

void TMP3S::btnDecodeClick() {
    KamButton1Click();
}

void TMP3S::TriggerStart() {
    FStartTime = GetTickCount64();
    Timer->start();
    EnableButtons(false);
}

void TMP3S::TriggerBufferReady(TMMWaveHdr* header) {
    // Adds the bytes the buffer really holds, not its capacity, so a partly filled last buffer is
    // counted correctly.
    FDecoded += header->dwBytesRecorded;
}

void TMP3S::TimerTimer() {
    // The timer also runs during a scan. With the trigger closed its ticks change nothing, which
    // leaves the gauge to ScanProgress.
    if (!Trigger->Opened())
        return;
    lblDecoded->setText(QString::number(FDecoded));
    // No frames (no MPEG file, or none loaded): nothing to measure against.
    const std::int64_t frames = MPEGFile->Frames();
    // Integer division rounds down: position 50 of 300 frames shows 16. The clamp keeps a position
    // beyond the frame count within the gauge's range.
    Gauge->setValue(frames > 0 ? int(std::clamp<std::int64_t>(MPEGFile->GetPosition() * 100 / frames, 0, 100))
                               : 0);
}

void TMP3S::TriggerStop() {
    // The time is taken before the trigger is closed, so the closing itself is not measured.
    lblTime->setText(TimeText(std::int64_t(GetTickCount64() - FStartTime)));
    Trigger->Close();
    Timer->stop();
    EnableButtons(true);
}

void TMP3S::TriggerClose() {
    // The last timer tick may be 100 ms old, so the final count is written here. Label5 is shared
    // with the scan and shows the result of whichever finished last: 1000 bytes give 111.
    lblDecoded->setText(QString::number(FDecoded));
    Label5->setText(QString::number(FDecoded / CleanDivisor));
    Gauge->setValue(0);
}

void TMP3S::EnableButtons(bool enabled) {
    // KamButton1 is not in the list and stays clickable; its handler ignores a click while the
    // trigger is started.
    for (QPushButton* b : {btnDecode, btnFile, btnScan})
        b->setEnabled(enabled);
}
