// The main window's recording: what the capture hears passes the connector into
// storedvd.wav in the program folder (Record DVD to Stop), or passes without a file
// (Preview); Save as MP3 encodes the recording into a file the user chooses, with the
// encoder settings of the "Setting" group.
#include "dvdrecorder/DVDXS.h"

#include "audio/AppPath.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveIn.h"
#include "audio/controls/LEDDisplay.h"
#include "audio/lame/LameCoder.h"
#include "audio/wave/MMWave.h"
#include "dvdrecorder/MSEstTimer.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/WidgetFit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
const QString WaitingText = QStringLiteral("Engine Waiting.....");
const QString RecordingName = QStringLiteral("storedvd.wav");
// The largest RIFF file: its sizes are 32-bit.
constexpr qint64 kLargestWav = 0xFFFFFFFFLL + 8;
const QString KeptText = QStringLiteral("The recording was stopped; storedvd.wav keeps what was recorded.");

template <class Fn> void OnClicked(QPushButton* button, QAction* item, QObject* context, Fn handler) {
    QObject::connect(button, &QAbstractButton::clicked, context, [handler] { RunGuarded(handler); });
    QObject::connect(item, &QAction::triggered, context, [handler] { RunGuarded(handler); });
}

QComboBox* AddCombo(QGridLayout* grid, int column, const QString& name, const QString& label,
                    const QStringList& entries) {
    auto* combo = Named(new QComboBox, name);
    combo->setEditable(true);
    combo->addItems(entries);
    grid->addWidget(new QLabel(label), 0, column);
    grid->addWidget(combo, 1, column);
    return combo;
}

// A number typed or chosen; any other text changes nothing.
template <class Fn> void OnNumber(QComboBox* combo, QObject* context, Fn set) {
    QObject::connect(combo, &QComboBox::currentTextChanged, context, [set](const QString& text) {
        bool ok = false;
        const uint value = text.trimmed().toUInt(&ok);
        if (ok)
            RunGuarded([&] { set(value); });
    });
}

// The index of the chosen entry; a typed text that is no entry changes nothing.
template <class Fn> void OnEntry(QComboBox* combo, QObject* context, Fn set) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, context, [set](int index) {
        if (index >= 0)
            RunGuarded([&] { set(index); });
    });
}

QString ElapsedText(std::uint64_t ms) {
    const std::uint64_t s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

QString TSolvane::RecordingFileName() {
    return TAppPath().Path() + RecordingName;
}

QWidget* TSolvane::BuildRecording() {
    // The chain: capture -> connector -> file. The capture hears the playback mix, that is
    // what this program plays, unless another capture device is chosen.
    DSWaveIn = Named(new TMMDSWaveIn(this), QStringLiteral("DSWaveIn"));
    DSWaveIn->DeviceID = 0;
    MMConnector1 = Named(new TMMConnector(this), QStringLiteral("MMConnector1"));
    WaveFile = Named(new TMMWaveFile(this), QStringLiteral("WaveFile"));
    WaveFile->Wave()->FileMustExist = false;
    MMConnector1->SetInput(DSWaveIn);
    WaveFile->SetInput(MMConnector1);
    // A file that could take no more ends the recording, and so does a capture whose
    // device failed (a sound server that went away), each after the call that tells it.
    WaveFile->OnClose = [this](QObject*) {
        if (WaveFile->StopReason() != wsrNone)
            PostToGuiThread([window = QPointer<TSolvane>(this)] {
                if (window)
                    RunGuarded([&] { window->WriterStopped(); });
            });
    };
    DSWaveIn->OnError = [this](QObject*) {
        const QString why =
            QStringLiteral("The recording device failed: ") + DSWaveIn->LastError() + QStringLiteral(".");
        PostToGuiThread([window = QPointer<TSolvane>(this), why] {
            if (window)
                RunGuarded([&] { window->RecordingEnded(why); });
        });
    };

    LameCoder1 = Named(new TLameCoder(this), QStringLiteral("LameCoder1"));
    LameCoder1->SetBitrate(96);
    LameCoder1->SetDefaultExt(QStringLiteral(".mp3"));
    LameCoder1->OnProgress = [this](QObject*, uint16_t percent) { LameCoder1Progress(percent); };
    LameCoder1->OnEndProcess = [this](QObject*) { LameCoder1EndProcess(); };

    msEstTimer1 = Named(new TMSEstTimer(this), QStringLiteral("msEstTimer1"));
    msEstTimer1->OnTimer = [this](std::uint64_t ms) { RunGuarded([&] { msEstTimer1Timer(ms); }); };

    OnClicked(KamButton13, RecordDVD1, this, [this] { KamButton13Click(); });
    OnClicked(KamButton15, StopRecording1, this, [this] { KamButton15Click(); });
    OnClicked(KamButton16, Preview1, this, [this] { KamButton16Click(); });
    OnClicked(KamButton14, SaveAsMP31, this, [this] { KamButton14Click(); });

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* status = new QHBoxLayout;
    Label56 = Named(new QLabel(WaitingText), QStringLiteral("Label56"));
    tarnwickvb = Named(new TLEDDisplay(8, QStringLiteral("00:00:00")), QStringLiteral("tarnwickvb"));
    status->addWidget(Label56, 1);
    status->addWidget(tarnwickvb);
    layout->addLayout(status);
    auto* progress = new QGroupBox(QStringLiteral("Compile Progress"));
    ProgressBar1 = Named(new QProgressBar, QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    (new QVBoxLayout(progress))->addWidget(ProgressBar1);
    layout->addWidget(progress);

    Setting = Named(new QGroupBox(QStringLiteral("Setting")), QStringLiteral("Setting"));
    auto* grid = new QGridLayout(Setting);
    FlatComboBox1 = AddCombo(grid, 0, QStringLiteral("FlatComboBox1"), QStringLiteral("Sample \r\nRate"),
                             {"44100", "32000", "22050"});
    FlatComboBox2 = AddCombo(grid, 1, QStringLiteral("FlatComboBox2"), QStringLiteral("BitRate"),
                             {"320", "256", "192", "160", "128", "96"});
    FlatComboBox2->setCurrentIndex(5);
    FlatComboBox2->setEnabled(false);
    FlatComboBox3 = AddCombo(grid, 2, QStringLiteral("FlatComboBox3"), QStringLiteral("Max\r\nBitRate"),
                             {"320", "256", "192", "160"});
    FlatComboBox4 = AddCombo(grid, 3, QStringLiteral("FlatComboBox4"), QStringLiteral("Mode"),
                             {"Stereo", "Joint stereo", "Dual channel", "Mono"});
    FlatComboBox5 = AddCombo(grid, 4, QStringLiteral("FlatComboBox5"), QStringLiteral("Quality"),
                             {"Normal", "Low", "High", "Voice"});
    for (auto [combo, text] :
         {std::pair{FlatComboBox4, "STEREO"}, std::pair{FlatComboBox5, "NORMAL_QUALITY"}}) {
        combo->setCurrentIndex(-1);
        combo->setEditText(QString::fromLatin1(text));
        // The designed text, wider than any item, shows whole and from its start.
        QStringList texts{combo->currentText()};
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        FitComboBox(combo, texts);
        combo->lineEdit()->setCursorPosition(0);
    }
    auto* boxes = new QHBoxLayout;
    int n = 0;
    for (auto [box, text] : {std::pair{&FlatCheckBox1, "VBR"}, std::pair{&FlatCheckBox2, "Write VBR"},
                             std::pair{&FlatCheckBox3, "Copyright"}, std::pair{&FlatCheckBox4, "Original"},
                             std::pair{&FlatCheckBox5, "CRC"}, std::pair{&FlatCheckBox6, "Private"}}) {
        *box = Named(new QCheckBox(QString::fromLatin1(text)), QStringLiteral("FlatCheckBox%1").arg(++n));
        boxes->addWidget(*box);
    }
    FlatCheckBox5->setChecked(true);
    grid->addLayout(boxes, 2, 0, 1, 5);
    TrackBar1 = Named(new QSlider(Qt::Horizontal), QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 9);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(1);
    TrackBar1->setValue(4);
    Label27 = Named(new QLabel(QStringLiteral("4")), QStringLiteral("Label27"));
    grid->addWidget(new QLabel(QStringLiteral("VBR Quality")), 3, 0);
    grid->addWidget(TrackBar1, 3, 1, 1, 3);
    grid->addWidget(Label27, 3, 4);
    layout->addWidget(Setting);

    // Each change reaches the encoder at once.
    TLameCoder* coder = LameCoder1;
    OnNumber(FlatComboBox1, this, [coder](uint v) { coder->SetSampleRate(v); });
    OnNumber(FlatComboBox2, this, [coder](uint v) { coder->SetBitrate(v); });
    OnNumber(FlatComboBox3, this, [coder](uint v) { coder->SetMaxBitrate(v); });
    OnEntry(FlatComboBox4, this, [coder](int i) { coder->SetMode(TLameMode(i)); });
    OnEntry(FlatComboBox5, this, [coder](int i) { coder->SetQuality(MPEG_QUALITY(i)); });
    const std::pair<QCheckBox*, void (TLameCoder::*)(bool)> boxSetters[] = {
        {FlatCheckBox1, &TLameCoder::SetEnableVBR}, {FlatCheckBox2, &TLameCoder::SetWriteVBRHeader},
        {FlatCheckBox3, &TLameCoder::SetCopyright}, {FlatCheckBox4, &TLameCoder::SetOriginal},
        {FlatCheckBox5, &TLameCoder::SetCRC},       {FlatCheckBox6, &TLameCoder::SetPrivate}};
    for (const auto& [box, setter] : boxSetters) {
        const auto set = setter;
        connect(box, &QCheckBox::toggled, this, [coder, set](bool on) { (coder->*set)(on); });
    }
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        LameCoder1->SetVBRQuality(position);
        Label27->setText(QString::number(position));
    });
    return panel;
}

void TSolvane::EnableRecordingCommands(int record, int stop, int preview, int save) {
    const std::tuple<int, QPushButton*, QAction*> commands[] = {{record, KamButton13, RecordDVD1},
                                                                {stop, KamButton15, StopRecording1},
                                                                {preview, KamButton16, Preview1},
                                                                {save, KamButton14, SaveAsMP31}};
    for (const auto& [state, button, item] : commands)
        if (state >= 0) {
            button->setEnabled(state != 0);
            item->setEnabled(state != 0);
        }
}

// Record DVD. A capture left open by Preview is closed first, so that the new one opens
// with the file.
void TSolvane::KamButton13Click() {
    DSWaveIn->Stop();
    if (DSWaveIn->Opened())
        DSWaveIn->Close();
    WaveFile->Enabled = true;
    // Every recording replaces the last; a file there that is no WAVE file (an earlier run
    // that never finished its header) is replaced as well.
    const QString name = RecordingFileName();
    try {
        WaveFile->Wave()->SetFileName(name);
    } catch (const EMMWaveError&) {
        WaveFile->Wave()->SetFileName(QString());
        QFile::remove(name);
        WaveFile->Wave()->SetFileName(name);
    }
    RecordingFlag = QStringLiteral("yes");
    try {
        DSWaveIn->Open();
        DSWaveIn->Start();
    } catch (const std::exception& e) {
        DSWaveIn->Close();
        RecordingFlag = QStringLiteral("no");
        MessageDlg(QStringLiteral("The recording could not start: ") + QString::fromUtf8(e.what()), mtError,
                   mbOK);
        return;
    }
    msEstTimer1->SetEnabled(true);
    Label56->setText(QStringLiteral("Recording DVD Media...>"));
    EnableRecordingCommands(0, 1, 0, 0);
}

// Stop: closing the capture completes the file.
void TSolvane::KamButton15Click() {
    DSWaveIn->Stop();
    DSWaveIn->Close();
    RecordingFlag = QStringLiteral("no");
    msEstTimer1->SetEnabled(false);
    tarnwickvb->SetText(QStringLiteral("00:00:00"));
    Label56->setText(WaitingText);
    EnableRecordingCommands(1, 0, 1, 1);
}

// Preview: the chain runs without a file, on and off. Only a rendered disc offers it.
void TSolvane::KamButton16Click() {
    if (DVDGraph.GraphState == gsNothing || DVDGraph.GraphState == gsStopped)
        return;
    if (DSWaveIn->Opened()) {
        DSWaveIn->Stop();
        DSWaveIn->Close();
        Label56->setText(WaitingText);
        return;
    }
    WaveFile->Enabled = false;
    // No file name: the closed chain must not touch the last recording.
    WaveFile->Wave()->SetFileName(QString());
    EnableRecordingCommands(-1, -1, -1, 0);
    Label56->setText(QStringLiteral("Preview Active - Digital Connection Made"));
    DSWaveIn->Open();
    DSWaveIn->Start();
}

void TSolvane::msEstTimer1Timer(std::uint64_t elapsedMs) {
    tarnwickvb->SetText(ElapsedText(elapsedMs));
}

// The file stopped taking the recording (a full disk, a failed write, the largest size a
// WAVE file can have): the recording ends as Stop ends it, and the user learns why.
void TSolvane::WriterStopped() {
    const TMMWaveStopReason reason = WaveFile->StopReason();
    if (reason == wsrNone)
        return;
    const QString name = RecordingFileName();
    QString why;
    if (reason == wsrDiskFull)
        why = QStringLiteral("The disk that holds %1 is full.");
    else if (QFileInfo(name).size() + 2 * DSWaveIn->BufferSize() >= kLargestWav)
        why = QStringLiteral("%1 has reached the largest size of a WAVE file (4 GB).");
    else
        why = QStringLiteral("%1 could not be written.");
    RecordingEnded(why.arg(name));
}

void TSolvane::RecordingEnded(const QString& why) {
    const bool recording = RecordingFlag == QLatin1String("yes");
    if (recording) {
        KamButton15Click();
    } else if (DSWaveIn->Opened()) {
        DSWaveIn->Stop();
        DSWaveIn->Close();
        Label56->setText(WaitingText);
    }
    if (!why.isEmpty())
        MessageDlg(recording ? why + QStringLiteral("\r\n") + KeptText : why, mtError, mbOK);
}

// Save as MP3: the recording is encoded here, in the GUI thread, which the encoder keeps
// serving between its chunks.
void TSolvane::KamButton14Click() {
    Label56->setText(QStringLiteral("Saving Media"));
    QString target = SaveFileDialog(QStringLiteral("Drop Location"), QStringLiteral("MP3 Files|*.mp3"));
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".mp3");
    const QString source = RecordingFileName();
    // Encoding into the file it reads would destroy the recording.
    if (SameFile(target, source)) {
        Label56->setText(WaitingText);
        MessageDlg(target + QStringLiteral(" is the recording itself: choose another file for the MP3."),
                   mtError, mbOK);
        return;
    }
    // The MP3 takes the target's place only once it is whole: a failed or abandoned saving
    // leaves no part of it, and a file that was there stays as it was.
    TSideFile mp3(target);
    QString error;
    if (!mp3.Open(false))
        error = mp3.ErrorString();
    LameCoder1->SetInputFiles({source});
    LameCoder1->SetOutputFiles({mp3.TempPath()});
    EnableRecordingCommands(0, 0, 0, 0);
    FEncoding = error.isEmpty();
    try {
        if (FEncoding)
            LameCoder1->Encode();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    const bool ended = error.isEmpty() && !FEncoding; // the end event came
    FEncoding = false;
    if (ended && !mp3.Commit())
        error = mp3.ErrorString();
    if (!error.isEmpty()) {
        LameCoder1EndProcess();
        MessageDlg(QStringLiteral("The MP3 could not be saved: ") + error + QStringLiteral(".\r\n") + target +
                       (QFileInfo::exists(target) ? QStringLiteral(" was left as it was.")
                                                  : QStringLiteral(" was not written.")),
                   mtError, mbOK);
    } else if (!ended) {
        // Abandoned as the window closed.
        LameCoder1EndProcess();
    }
}

void TSolvane::LameCoder1Progress(int percent) {
    ProgressBar1->setValue(percent);
}

void TSolvane::LameCoder1EndProcess() {
    FEncoding = false;
    ProgressBar1->setValue(0);
    Label56->setText(WaitingText);
    EnableRecordingCommands(1, 0, 1, 0);
}
