/*
 * Decodes one audio file into a WAV whose name the user picks. ChooseTarget checks the source,
 * asks for the target and points WaveFile at a temporary file. KamButton2Click or btnConvertClick
 * then sets FConverting and starts the trigger, whose callbacks move the gauge and end in
 * TriggerStop. There the temporary file gets the target's name if the whole chain succeeded, and
 * the window closes. FConverting marks a conversion whose end still has to be judged, and
 * FAbandoned tells TriggerStop that closeEvent cut it short.
 */
#include "audio/tools/mp32wav.h"

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMTrigger.h"
#include "audio/tools/DecodeChain.h"
#include "audio/tools/MasterLink.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tmp3wav* mp3wav = nullptr;

namespace {
constexpr int WaveTriggerBufferSize = 32768;
} // namespace

Tmp3wav::Tmp3wav(TMasterLink* master, QWidget* parent) : QDialog(parent), FMaster(master) {
    mp3wav = this;
    setObjectName("mp3wav");
    setWindowTitle("MP3 to WAV Technology- Quarvel Studios");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Gauge = MakeDecodeGauge();
    caption1 = Named(new QLabel("FileName-"), "caption1");
    caption1->setMaximumWidth(320);
    KamButton1 = Named(new QPushButton("Save Location"), "KamButton1");
    KamButton2 = Named(new QPushButton("&Compile"), "KamButton2");
    KamButton2->setEnabled(false);
    auto* column = new QVBoxLayout(this);
    column->addWidget(caption1);
    column->addWidget(Gauge);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(KamButton1);
    row->addWidget(KamButton2);
    column->addLayout(row);
    // The size is fixed from the layout, which btnConvert never joins, so that button gets no room
    // in it.
    setFixedSize(sizeHint());
    // Outside the window's fixed area: not seen, but first with the Tab key.
    btnConvert = Named(new QPushButton("Convert...", this), "btnConvert");
    PlaceOutOfSight(this, {btnConvert});
    setTabOrder(btnConvert, KamButton1);
    setTabOrder(KamButton1, KamButton2);

    const TDecodeChain chain = MakeDecodeChain(this, WaveTriggerBufferSize, "Trigger");
    AudioFile = chain.AudioFile;
    Trigger = chain.Trigger;
    WaveFile = chain.WaveFile;
    Trigger->OnStart = [this](QObject*) { TriggerStart(); };
    Trigger->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr) { TriggerBufferReady(); };
    Trigger->OnStop = [this](QObject*) { TriggerStop(); };

    connect(KamButton1, &QPushButton::clicked, this, &Tmp3wav::KamButton1Click);
    connect(KamButton2, &QPushButton::clicked, this, &Tmp3wav::KamButton2Click);
    connect(btnConvert, &QPushButton::clicked, this, &Tmp3wav::btnConvertClick);

    if (FMaster)
        FSource = FMaster->SelectedItemPath();
    caption1->setText("Filename-" + FSource);
    caption1->setToolTip(FSource);
}

Tmp3wav::~Tmp3wav() {
    // The pump ends before the window's widgets go.
    Trigger->OnStart = Trigger->OnStop = nullptr;
    Trigger->OnBufferReady = nullptr;
    // Deleted in this body because the child widgets are destroyed later, in the base class
    // destructor.
    delete Trigger;
    if (mp3wav == this)
        mp3wav = nullptr;
}

// The checks run from cheap to lasting: the source must decode to something, the user must name a
// target, and the target must be another file. Only then is FOutput replaced, so a cancelled
// dialog leaves an earlier side file as it was.
bool Tmp3wav::ChooseTarget(const QString& source) {
    try {
        AudioFile->SetFileName(source);
        // A file that is not there decodes to nothing: as good as no audio file.
        if (AudioFile->IsEmpty())
            throw EMMAudioError("This is not a valid Audiofile");
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
        return false;
    }
    const QString target = SaveFileDialog(SaveWaveTitle, WaveFilesFilter, {}, {}, "wav");
    if (target.isEmpty())
        return false;
    // Writing a file while it is read would destroy it.
    if (SameFile(source, target)) {
        MessageBox("Source and Destination must be different !", windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    FTarget = target;
    // The WAV takes the target's name only once it is whole: a file of that name stays as
    // it was until then, and for good when the conversion fails.
    FOutput = std::make_unique<TSideFile>(target);
    if (!FOutput->Open(false)) {
        // The error text is read before the reset destroys the side file that holds it.
        MessageBox("Unable to write " + target + ": " + FOutput->ErrorString(), windowTitle(),
                   MB_OK | MB_ICONERROR);
        FOutput.reset();
        return false;
    }
    WaveFile->Wave()->SetFileName(FOutput->TempPath());
    return true;
}

void Tmp3wav::KamButton1Click() {
    if (!ChooseTarget(FSource))
        return;
    KamButton2->setEnabled(true);
    KamButton1->setEnabled(false);
}

// FConverting is set before Start, so that a stop raised while starting is still judged as the end
// of a conversion.
void Tmp3wav::KamButton2Click() {
    FConverting = true;
    FAbandoned = false;
    KamButton2->setEnabled(false);
    Trigger->Start();
}

void Tmp3wav::TriggerStart() {
    btnConvert->setEnabled(false);
}

void Tmp3wav::TriggerBufferReady() {
    Gauge->setValue(DecodedPercent(AudioFile));
}

// Runs at the end of the sound as well as after an error or a stop. The trigger's error counts
// first, then the writer's, and Commit is tried only while failure is still empty, so a partial
// WAV does not get the target's name.
void Tmp3wav::TriggerStop() {
    Trigger->Close();
    Gauge->setValue(0);
    btnConvert->setEnabled(true);
    if (!FConverting)
        return;
    // Cleared before close() below, whose closeEvent would otherwise treat the finished conversion
    // as a running one.
    FConverting = false;
    if (FAbandoned)
        return;
    // A WAV that was not written whole is not left behind as if it were.
    QString failure = Trigger->LastError();
    if (failure.isEmpty() && (WaveFile->StopReason() != wsrNone || WaveFile->FinishResult() != 0))
        failure = "Unable to write " + FTarget;
    if (failure.isEmpty() && (!FOutput || !FOutput->Commit()))
        failure = "Unable to write " + FTarget + (FOutput ? ": " + FOutput->ErrorString() : QString());
    // Comes after ErrorString was read; an uncommitted temporary file goes with it.
    FOutput.reset();
    if (!failure.isEmpty())
        MessageBox(failure + "\r\n" + NotWrittenText(FTarget), windowTitle(), MB_OK | MB_ICONERROR);
    close();
}

// Takes the first chosen file and leaves FSource and the caption alone.
void Tmp3wav::btnConvertClick() {
    const QStringList chosen = OpenFileDialog({}, AudioFilesFilter);
    if (chosen.isEmpty() || !ChooseTarget(chosen.first()))
        return;
    FConverting = true;
    FAbandoned = false;
    Trigger->Start();
}

void Tmp3wav::closeEvent(QCloseEvent* event) {
    if (FConverting) {
        // The trigger closes first, so that nothing more is written, then the unfinished
        // WAV goes.
        FAbandoned = true;
        // FAbandoned is already set here, so a TriggerStop raised by Stop returns before it
        // commits, reports or closes again.
        Trigger->Stop();
        Trigger->Close();
        FConverting = false;
        FOutput.reset();
    }
    if (FMaster) {
        FMaster->FPlaying = false;
        FMaster->FAddMode = false;
        FMaster->ReleasePlayer();
    }
    QDialog::closeEvent(event);
}
