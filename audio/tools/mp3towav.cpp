/*
 * Turns a batch of playlist items into MP3s whose peak is at full scale. The constructor copies
 * the ticked items into hidden list boxes and starts a timer, whose first tick runs the whole
 * batch in one call, with ConvertEntry decoding, normalising and encoding one entry at a time. The
 * steps meet in flags: ConvertEntry sets one and pumps messages, and TriggerStop, Normalize or
 * LameCoder1EndProcess clears it. FCancel ends the waits and the loop. The results reach FMaster
 * together after the loop. "Convert..." borrows the same decode chain, and a set FConverted tells
 * its run from the batch's.
 */
#include "audio/tools/mp3towav.h"

#include "audio/AppPath.h"
#include "audio/chain/MMAudio.h"
#include "audio/chain/MMTrigger.h"
#include "audio/lame/LameCoder.h"
#include "audio/tools/DecodeChain.h"
#include "audio/tools/MasterLink.h"
#include "audio/tools/WaveNormalise.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/Title.h"
#include "platform/runtime/WidgetFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

Tmp3towavx* mp3towavx = nullptr;

namespace {

constexpr int TriggerBufferSize = 32768;

// Makes paths comparable as text without needing the file to exist, since work names are checked
// before anything is written.
QString SamePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// The wait cursor while it lives.
struct TWaitCursor {
    // Qt stacks override cursors, so each one set needs its own restore; the destructor does that
    // even when NormaliseWave throws.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// With "song" and "song-2" taken, the calls ask for "song", "song-2" and "song-3", and return the
// last. The loop has no other end, so taken must refuse some name.
QString WorkName(const QString& base, const std::function<bool(const QString& name)>& taken) {
    QString name = base;
    for (int n = 2; taken(name); ++n)
        name = base + "-" + QString::number(n);
    return name;
}

Tmp3towavx::Tmp3towavx(TMasterLink* master, QWidget* parent) : QDialog(parent), FMaster(master) {
    mp3towavx = this;
    setObjectName("mp3towavx");
    setWindowTitle("Preparing File for Normalization-");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Gauge = MakeDecodeGauge();
    label1 = Named(new QLabel, "label1");
    Label2 = Named(new QLabel("Peak:"), "Label2");
    Label3 = Named(new QLabel, "Label3");
    Label4 = Named(new QLabel, "Label4");
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button4 = Named(new QPushButton("&Cancel"), "Button4");
    auto* column = new QVBoxLayout(this);
    column->addWidget(label1);
    column->addWidget(Gauge);
    auto* peak = new QHBoxLayout;
    peak->addWidget(Label2);
    peak->addWidget(Label3, 1);
    peak->addWidget(Label4);
    column->addLayout(peak);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button4);
    column->addLayout(row);
    setFixedSize(sizeHint());

    ListBox1 = Named(new QListWidget(this), "ListBox1");
    ListBox2 = Named(new QListWidget(this), "ListBox2");
    ListBox3 = Named(new QListWidget(this), "ListBox3");
    ListBox4 = Named(new QListWidget(this), "ListBox4");
    // The lists only store data. Row i of ListBox1, ListBox2 and ListBox4 belongs to the same
    // entry, while ListBox3 is emptied after each encode.
    for (QListWidget* list : {ListBox1, ListBox2, ListBox3, ListBox4})
        list->hide();
    // Outside the window's fixed area: not seen, but reached with the Tab key.
    btnConvert = Named(new QPushButton("Convert...", this), "btnConvert");
    Button1 = Named(new QPushButton("Button1", this), "Button1");
    Button2 = Named(new QPushButton("Begin >>", this), "Button2");
    Button3 = Named(new QPushButton("Normalize", this), "Button3");
    PlaceOutOfSight(this, {btnConvert, Button1, Button2, Button3});
    setTabOrder(btnConvert, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    const TDecodeChain chain = MakeDecodeChain(this, TriggerBufferSize, "Trigger");
    AudioFile = chain.AudioFile;
    Trigger = chain.Trigger;
    WaveFile = chain.WaveFile;
    Trigger->OnStart = [this](QObject*) { TriggerStart(); };
    Trigger->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr) { TriggerBufferReady(); };
    Trigger->OnStop = [this](QObject*) { TriggerStop(); };
    LameCoder1 = new TLameCoder(this);
    LameCoder1->setObjectName("LameCoder1");
    LameCoder1->SetBitrate(256);
    LameCoder1->SetQuality(HIGH_QUALITY);
    LameCoder1->SetDefaultExt(".mp3");
    LameCoder1->OnProgress = [this](QObject*, uint16_t percent) { LameCoder1Progress(percent); };
    // A finished file sets FEncoded, while the end of the process only ends the wait. ConvertEntry
    // returns FEncoded, so a run that ends without a finished file counts as incomplete.
    LameCoder1->OnEndFile = [this](QObject*, uint16_t, const QString&) { FEncoded = true; };
    LameCoder1->OnEndProcess = [this](QObject*) { LameCoder1EndProcess(); };
    AppPath1 = new TAppPath(this);
    AppPath1->setObjectName("AppPath1");
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &Tmp3towavx::Timer1Timer);
    connect(btnConvert, &QPushButton::clicked, this, &Tmp3towavx::btnConvertClick);
    connect(Button1, &QPushButton::clicked, this, &Tmp3towavx::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &Tmp3towavx::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &Tmp3towavx::Button4Click);

    // The ticked items, in playlist order.
    for (int i = 0; FMaster && i < FMaster->ItemCount(); ++i)
        if (FMaster->ItemQueued(i)) {
            ListBox1->addItem(FMaster->ItemPath(i));
            ListBox2->addItem(QString::number(i));
        }
    // The tick needs a running event loop, so the batch does not start inside the constructor.
    // Without a master the lists are empty, and the tick just closes the window.
    Timer1->start();
}

Tmp3towavx::~Tmp3towavx() {
    // The pump ends before the window's labels go.
    Trigger->OnStart = Trigger->OnStop = nullptr;
    Trigger->OnBufferReady = nullptr;
    delete Trigger;
    if (mp3towavx == this)
        mp3towavx = nullptr;
}

void Tmp3towavx::Timer1Timer() {
    // The timer repeats and the batch pumps messages, so a timer left running would start a second
    // batch inside the first.
    Timer1->stop();
    FRunning = true;
    struct TDone {
        int Index;
        QString Copy; // empty when the item has no complete copy
    };
    // Results wait here until the loop ends. Meanwhile ItemConverted still gives the copies from
    // before the batch, which NameTaken relies on to protect them.
    std::vector<TDone> done;
    for (int i = 0; i < ListBox1->count() && !FCancel; ++i) {
        const QString source = ListBox1->item(i)->text();
        const int index = ListBox2->item(i)->text().toInt();
        bool complete = false;
        QString failure;
        try {
            complete = ConvertEntry(i);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // An item without its whole MP3 keeps no work file: a truncated copy would burn.
        const QString mp3 = ListBox4->count() > i ? ListBox4->item(i)->text() : QString();
        // The decoder and encoder are stopped first, so that neither is still writing when the
        // files are removed. The MP3 name is empty if ConvertEntry failed before it added its row.
        if (!complete) {
            StopWork();
            if (!mp3.isEmpty())
                QFile::remove(mp3);
            if (!FCurrentWav.isEmpty())
                QFile::remove(FCurrentWav);
        }
        done.push_back({index, complete ? mp3 : QString()});
        // A thrown failure ends the batch, unlike a plain false, which comes from a cancel or an
        // unfinished encode. Items after the failed one are not added to done, so their converted
        // state is left alone.
        if (!failure.isEmpty()) {
            qWarning().noquote() << "Normalising" << source << "failed:" << failure;
            if (FMaster)
                FMaster->FConvertCancelled = true;
            FCancel = true;
            MessageBox("Unable to normalize " + source + "\r\nThe burning operation has been aborted.",
                       ApplicationTitle(), MB_OK | MB_ICONERROR);
        }
    }
    if (FMaster)
        for (const TDone& d : done)
            FMaster->SetItemConverted(d.Index, d.Copy);
    // Cleared before close(), or closeEvent would take the finished batch for a running one and
    // cancel it.
    FRunning = false;
    if (FMaster)
        FMaster->FConvertPending = false;
    close();
}

// A name is refused if either its .wav or its .mp3 is in use, because ConvertEntry writes both.
// The item's own earlier copy does not block the name while DeleteFiles lists it, so normalising
// an item again can reuse its name.
bool Tmp3towavx::NameTaken(const QString& name, int index) const {
    if (FBatchNames.contains(name))
        return true;
    const QString folder = AppPath1->Path();
    for (const QString& ext : {QStringLiteral(".wav"), QStringLiteral(".mp3")}) {
        // If the playlist holds song.mp3 from the program folder itself, "song" is taken and the
        // work files become song-2.wav and song-2.mp3, which keeps the original from being
        // overwritten.
        const QString file = SamePath(folder + name + ext);
        // Another item's file, or the copy another item still burns from.
        for (int i = 0; FMaster && i < FMaster->ItemCount(); ++i)
            if (SamePath(FMaster->ItemPath(i)) == file ||
                (i != index && !FMaster->ItemConverted(i).isEmpty() &&
                 SamePath(FMaster->ItemConverted(i)) == file))
                return true;
        // Someone else's file.
        if (QFileInfo::exists(file) && !(FMaster && FMaster->listholder.DeleteFiles.contains(file)))
            return true;
    }
    return false;
}

bool Tmp3towavx::ConvertEntry(int i) {
    const QString source = ListBox1->item(i)->text();
    const int index = ListBox2->item(i)->text().toInt();
    const QString folder = AppPath1->Path();
    // For "a.b.mp3" the base is "a.b". A name such as ".mp3" has an empty base, so the whole file
    // name is used instead.
    const QString name =
        WorkName(QFileInfo(source).completeBaseName().isEmpty() ? QFileInfo(source).fileName()
                                                                : QFileInfo(source).completeBaseName(),
                 [&](const QString& n) { return NameTaken(n, index); });
    // Recorded before any work, so that a later item with the same file name from another folder
    // gets "-2".
    FBatchNames << name;
    const QString wav = folder + name + ".wav", mp3 = folder + name + ".mp3";
    ListBox4->addItem(mp3);
    ListBox3->addItem(wav);
    // Both files are listed for deletion before they exist, so an entry that breaks off halfway is
    // covered too.
    if (FMaster)
        for (const QString& file : {mp3, wav})
            if (!FMaster->listholder.DeleteFiles.contains(file))
                FMaster->listholder.DeleteFiles << file;
    label1->setText("In Memory-" + QFileInfo(source).fileName());
    FCurrentWav = wav;
    // The first of three entries, i = 0, shows "File in QUE-1-of 3".
    Label4->setText("File in QUE-" + QString::number(i + 1) + "-of" + " " +
                    QString::number(ListBox1->count()));

    AudioFile->SetFileName(source);
    if (AudioFile->IsEmpty())
        throw EMMAudioError("Unable to read " + source.toStdString());
    WaveFile->Wave()->SetFileName(wav);
    // Set before Start: if TriggerStop ran inside Start, setting it afterwards would leave the
    // wait below without an end.
    FDecoding = true;
    Trigger->Start();
    WaitWhile([this] { return FDecoding; });
    // Tested before the errors, so that a decode cut short by a cancel is not reported as a
    // failure.
    if (FCancel)
        return false;
    if (!Trigger->LastError().isEmpty())
        throw EMMError(Trigger->LastError().toStdString());
    if (WaveFile->StopReason() != wsrNone || WaveFile->FinishResult() != 0)
        throw EMMError("Unable to write " + wav.toStdString());

    // Normalize clears the flag itself, so the loop body runs once. Pumping first lets a waiting
    // cancel through before the WAV is rewritten.
    FNormalisePending = true;
    while (FNormalisePending) {
        ProcessMessages();
        if (FCancel)
            return false;
        Normalize(wav);
    }

    FEncoded = false;
    FEncodePending = true;
    while (FEncodePending) {
        ProcessMessages();
        if (FCancel)
            return false;
        LameCoder1->SetInputFiles({});
        QStringList inputs;
        for (int k = 0; k < ListBox3->count(); ++k)
            inputs << ListBox3->item(k)->text();
        // No output name is given here. The batch expects the MP3 beside the WAV with the default
        // extension, the path ListBox4 already holds. ListBox3 is read before Encode because
        // LameCoder1EndProcess clears it.
        LameCoder1->SetInputFiles(inputs);
        LameCoder1->Encode();
        if (FCancel)
            return false;
    }
    return FEncoded;
}

// The condition has to be one that a message handler changes, as TriggerStop does with FDecoding;
// otherwise only a cancel ends the wait.
void Tmp3towavx::WaitWhile(const std::function<bool()>& busy) {
    while (busy() && !FCancel)
        HandleMessage();
}

void Tmp3towavx::StopWork() {
    Trigger->Stop();
    Trigger->Close();
    LameCoder1->Cancel();
}

void Tmp3towavx::Normalize(const QString& path) {
    const TWaitCursor cursor;
    // Starts at -1 so that a first report of 0 percent is shown as well. Messages are pumped only
    // when the percentage changes. The callback returns nothing, so a cancel during this pass
    // takes effect after it, in ConvertEntry.
    int shown = -1;
    const TNormaliseResult result = NormaliseWave(path, [&](bool scaling, int percent) {
        if (scaling)
            Gauge->setFormat("Structuring...");
        if (percent != shown) {
            shown = percent;
            Gauge->setValue(percent);
            ProcessMessages();
        }
    });
    // Non-PCM data stays as it is, and the batch goes on.
    if (result.Outcome != noNotPCM)
        Label3->setText(QString::number(result.Peak));
    FNormalisePending = false;
}

void Tmp3towavx::TriggerStart() {
    btnConvert->setEnabled(false);
}

void Tmp3towavx::TriggerBufferReady() {
    Gauge->setFormat("Compressing memory...");
    Gauge->setValue(DecodedPercent(AudioFile));
}

// Serves both the batch and "Convert...". Clearing FDecoding releases the batch's wait, and
// ConvertEntry then checks the errors itself; with FConverted set, the result is judged here.
// Commit stands last in the condition, so it is tried only on a WAV written without error.
void Tmp3towavx::TriggerStop() {
    Gauge->setValue(0);
    Trigger->Close();
    btnConvert->setEnabled(true);
    FDecoding = false;
    if (!FConverted)
        return;
    // A WAV of "Convert..." that was not written whole is not left behind as if it were.
    const bool whole = Trigger->LastError().isEmpty() && WaveFile->StopReason() == wsrNone &&
                       WaveFile->FinishResult() == 0 && FConverted->Commit();
    FConverted.reset();
    if (!whole)
        MessageBox("Unable to write " + FConvertedName + "\r\n" + NotWrittenText(FConvertedName),
                   ApplicationTitle(), MB_OK | MB_ICONERROR);
}

void Tmp3towavx::LameCoder1Progress(int percent) {
    Gauge->setFormat("Building Sectors");
    Gauge->setValue(percent);
}

// Ends the encode loop, empties the input list for the next entry and drops the intermediate WAV,
// which only the encoder needed.
void Tmp3towavx::LameCoder1EndProcess() {
    FEncodePending = false;
    ListBox3->clear();
    if (QFile::exists(FCurrentWav))
        QFile::remove(FCurrentWav);
}

void Tmp3towavx::btnConvertClick() {
    const QStringList source = OpenFileDialog({}, AudioFilesFilter);
    if (source.isEmpty())
        return;
    const QString target = SaveFileDialog(SaveWaveTitle, WaveFilesFilter, {}, {}, "wav");
    if (target.isEmpty())
        return;
    // FConverted has to be set before Start, as TriggerStop recognises this conversion by it.
    FConverted = std::make_unique<TSideFile>(target);
    FConvertedName = target;
    if (!FConverted->Open(false)) {
        FConverted.reset();
        MessageBox("Unable to write " + target + "\r\n" + NotWrittenText(target), ApplicationTitle(),
                   MB_OK | MB_ICONERROR);
        return;
    }
    AudioFile->SetFileName(source.first());
    WaveFile->Wave()->SetFileName(FConverted->TempPath());
    Trigger->Start();
}

void Tmp3towavx::Button1Click() {
    if (FMaster)
        FMaster->FConvertPending = false;
}

// FCancel is set before the trigger stops, so ConvertEntry finds the cancel as soon as its wait
// returns. The window stays open until the batch loop has unwound and closes it.
void Tmp3towavx::Button4Click() {
    if (FMaster)
        FMaster->FConvertCancelled = true;
    FCancel = true;
    Trigger->Stop();
    setWindowTitle("Preparing to close...");
    LameCoder1->Cancel();
    Trigger->Close();
    Button4->setEnabled(false);
}

void Tmp3towavx::closeEvent(QCloseEvent* event) {
    // Closed while the batch runs: as cancelled, so the burn does not go on with it.
    if (FRunning && !FCancel)
        Button4Click();
    // A WAV of "Convert..." still being written is abandoned.
    if (const std::unique_ptr<TSideFile> abandoned = std::move(FConverted)) {
        // FConverted was emptied by the move, so a TriggerStop raised here does not commit the
        // partial WAV. The side file lives until the end of this block, after the trigger has
        // closed.
        Trigger->Stop();
        Trigger->Close();
    }
    // Closing within the first second therefore keeps the batch from starting at all.
    Timer1->stop();
    if (FMaster)
        FMaster->FConvertPending = false;
    QDialog::closeEvent(event);
}
