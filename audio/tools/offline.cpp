/*
 * Re-equalises the selected track and writes the result as an MP3 or a WAV. MMTrigger1 first
 * decodes the track into STORAGE.wav, which SourceFile then reads through the converter into EQ.
 * WaveOut plays what leaves EQ, and Trigger instead pumps it into DestFile, so the two take turns
 * and Render stops playback first. FRender names the render in progress and blocks playback
 * meanwhile. TriggerStop then either commits the saved WAV or passes directive.wav to
 * EncodeRendered. On closing, the flags are set before the pumps stop, and the work files go last.
 */
#include "audio/tools/offline.h"

#include "audio/AppPath.h"
#include "audio/acm/MMACMCvt.h"
#include "audio/chain/MMAudio.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMEqualizer.h"
#include "audio/chain/MMTrigger.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMBitmapSlider.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/lame/LameCoder.h"
#include "audio/tools/DecodeChain.h"
#include "audio/tools/MasterLink.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/FileLookup.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/WidgetFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TMpegEdit* MpegEdit = nullptr;

namespace {

constexpr int DecodeBufferSize = 4096;
constexpr int RenderBufferSize = 4096;
const QString Mp3Filter = QStringLiteral("MP3 Files|*.mp3");

// The band sliders' names, by band.
constexpr const char* BandSliderNames[16] = {
    "MMBitmapSlider11", "MMBitmapSlider12", "MMBitmapSlider13", "MMBitmapSlider14",
    "MMBitmapSlider15", "MMBitmapSlider16", "MMBitmapSlider17", "MMBitmapSlider18",
    "MMBitmapSlider19", "MMBitmapSlider20", "MMBitmapSlider2",  "MMBitmapSlider1",
    "MMBitmapSlider3",  "MMBitmapSlider4",  "MMBitmapSlider5",  "MMBitmapSlider6"};

// In the order of FlatComboBox2's items, since FlatComboBox2Change uses the item index here: item
// 2, "JStereo", gives JSTEREO.
const TLameMode Modes[] = {STEREO, MONO, JSTEREO, DUALCHANNEL};

// Index -1 shows the placeholder and means that nothing was picked. The change handlers skip it,
// and they are connected only after the boxes are filled, so the encoder keeps its defaults until
// the user chooses.
QComboBox* Choice(const QString& name, const QString& text, const QStringList& items) {
    auto* box = Named(new QComboBox, name);
    box->addItems(items);
    box->setPlaceholderText(text);
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

TMpegEdit::TMpegEdit(TMasterLink* master, QWidget* parent) : QDialog(parent), FMaster(master) {
    MpegEdit = this;
    setObjectName("MpegEdit");
    setWindowTitle("MP3 Tarnwick Corlithr");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    Label1 = Named(new QLabel("Corlith Progress"), "Label1");
    Gauge = Named(new QProgressBar, "Gauge");
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    MMSpectrum1 = Named(new TMMSpectrum, "MMSpectrum1");
    MMSpectrum1->setFixedHeight(60);
    auto* bands = new QHBoxLayout;
    for (int band = 0; band < 16; ++band) {
        auto* slider = Named(new TMMBitmapSlider(Qt::Vertical), BandSliderNames[band]);
        slider->SetRange(-16, 16);
        // The band number travels with the slider, because one handler serves all sixteen and
        // their object names do not follow the band order.
        slider->Tag = band;
        slider->setFixedHeight(110);
        slider->OnChange = [this](TMMBitmapSlider* sender) { MMBitmapSlider11Change(sender); };
        BandSliders[std::size_t(band)] = slider;
        bands->addWidget(slider);
    }
    // The buttons start disabled and stay so until MMTrigger1Stop has a decoded file to play.
    auto transport = [this](const QString& name, QStyle::StandardPixmap icon) {
        auto* button = Named(new QToolButton, name);
        button->setIcon(style()->standardIcon(icon));
        button->setEnabled(false);
        return button;
    };
    DFWImageButton1 = transport("DFWImageButton1", QStyle::SP_MediaPlay);
    DFWImageButton2 = transport("DFWImageButton2", QStyle::SP_MediaStop);
    DFWImageButton3 = transport("DFWImageButton3", QStyle::SP_MediaPause);
    FlatButton1 = Named(new QPushButton("Exit"), "FlatButton1");
    FlatButton2 = Named(new QPushButton("Complie"), "FlatButton2");
    FlatButton2->setEnabled(false);
    CheckBox1 = Named(new QCheckBox("Copyright"), "CheckBox1");
    CheckBox2 = Named(new QCheckBox("CRC"), "CheckBox2");
    CheckBox3 = Named(new QCheckBox("Enable VBR"), "CheckBox3");
    CheckBox4 = Named(new QCheckBox("Write VBR Headers"), "CheckBox4");
    FlatComboBox1 =
        Choice("FlatComboBox1", "Bitrate",
               {"320", "256", "224", "192", "160", "128", "112", "96", "80", "64", "56", "48", "40", "32"});
    FlatComboBox2 = Choice("FlatComboBox2", "Mode", {"Stereo", "Mono", "JStereo", "DualChannel"});
    combobox1 = Choice("combobox1", "Sample Rate", {"44100", "32000", "22050"});

    auto* column = new QVBoxLayout(this);
    column->addWidget(Label1);
    column->addWidget(Gauge);
    column->addWidget(MMSpectrum1);
    column->addLayout(bands);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{DFWImageButton1, DFWImageButton2, DFWImageButton3})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(FlatButton2);
    buttons->addWidget(FlatButton1);
    column->addLayout(buttons);
    auto* settings = new QGridLayout;
    settings->addWidget(CheckBox1, 0, 0);
    settings->addWidget(CheckBox2, 0, 1);
    settings->addWidget(CheckBox3, 1, 0);
    settings->addWidget(CheckBox4, 1, 1);
    settings->addWidget(FlatComboBox1, 0, 2);
    settings->addWidget(FlatComboBox2, 1, 2);
    settings->addWidget(combobox1, 0, 3);
    column->addLayout(settings);
    setFixedSize(sizeHint());
    // Outside the window's fixed area: not seen, but reached with the Tab key.
    btnFile = Named(new QPushButton("&File...", this), "btnFile");
    btnPreview = Named(new QPushButton("&Preview", this), "btnPreview");
    btnSave = Named(new QPushButton("&Save", this), "btnSave");
    btnStop = Named(new QPushButton("S&top", this), "btnStop");
    PlaceOutOfSight(this, {btnFile, btnPreview, btnSave, btnStop});
    // These two wait for btnFileClick to open a WAV; the decoded track does not enable them.
    btnPreview->setEnabled(false);
    btnSave->setEnabled(false);

    const TDecodeChain decode = MakeDecodeChain(this, DecodeBufferSize, "MMTrigger1");
    AudioFile = decode.AudioFile;
    MMTrigger1 = decode.Trigger;
    WaveFile = decode.WaveFile;
    MMTrigger1->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr) { MMTrigger1BufferReady(); };
    MMTrigger1->OnStop = [this](QObject*) { MMTrigger1Stop(); };

    // The second chain starts here. It reads the decoded WAV instead of the track, so playing and
    // rendering can go back to its start without decoding again.
    SourceFile = new TMMWaveFile(this);
    SourceFile->setObjectName("SourceFile");
    // Positions count in bytes, the unit DeviceBufferReady needs to set them against DataSize.
    SourceFile->Wave()->SetTimeFormat(tfByte);
    MMPCMConverter1 = new TMMPCMConverter(this);
    MMPCMConverter1->setObjectName("MMPCMConverter1");
    MMPCMConverter1->SetRequired(rpBits);
    MMPCMConverter1->SetBitLength(b16Bit);
    MMPCMConverter1->SetAutoConvert(false);
    MMPCMConverter1->SetInput(SourceFile);
    EQ = new TMMEqualizer(this);
    EQ->setObjectName("EQ");
    EQ->SetInput(MMPCMConverter1);
    WaveOut = new TMMWaveOut(this);
    WaveOut->setObjectName("WaveOut");
    WaveOut->SetBufferSize(4096);
    WaveOut->SetNumBuffers(25);
    WaveOut->SetInput(EQ);
    WaveOut->OnStop = [this](QObject*) { DeviceStop(); };
    WaveOut->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr) { DeviceBufferReady(); };
    MMConnector1 = new TMMConnector(this);
    MMConnector1->setObjectName("MMConnector1");
    MMConnector1->SetInput(WaveOut);
    MMConnector1->SetLink("Spectrum1", MMSpectrum1);
    // Gets its input only in Render, because EQ feeds WaveOut until then.
    Trigger = new TMMTrigger(this);
    Trigger->setObjectName("Trigger");
    Trigger->SetBufferSize(RenderBufferSize);
    Trigger->Interval = 0;
    Trigger->OnBufferReady = [this](TMMDSPComponent*, PMMWaveHdr) { DeviceBufferReady(); };
    Trigger->OnStop = [this](QObject*) { TriggerStop(); };
    DestFile = new TMMWaveFile(this);
    DestFile->setObjectName("DestFile");
    // The target of a render is usually a new file, so a missing one must not count as an error.
    DestFile->Wave()->FileMustExist = false;
    DestFile->SetInput(Trigger);

    LameCoder1 = new TLameCoder(this);
    LameCoder1->setObjectName("LameCoder1");
    // These values hold until the user picks others. The sample rate is left unset here and
    // changes only through combobox1.
    LameCoder1->SetBitrate(320);
    LameCoder1->SetQuality(HIGH_QUALITY);
    LameCoder1->SetEnableVBR(true);
    LameCoder1->SetWriteVBRHeader(true);
    LameCoder1->SetDefaultExt(".mp3");
    LameCoder1->OnProgress = [this](QObject*, uint16_t percent) { LameCoder1Progress(percent); };
    LameCoder1->OnEndFile = [this](QObject*, uint16_t, const QString&) { LameCoder1EndFile(); };
    AppPath1 = new TAppPath(this);
    AppPath1->setObjectName("AppPath1");
    // The boxes show what the encoder will do.
    CheckBox1->setChecked(LameCoder1->Copyright());
    CheckBox2->setChecked(LameCoder1->CRC());
    CheckBox3->setChecked(LameCoder1->EnableVBR());
    CheckBox4->setChecked(LameCoder1->WriteVBRHeader());

    connect(DFWImageButton1, &QToolButton::clicked, this, &TMpegEdit::DFWImageButton1Click);
    connect(DFWImageButton2, &QToolButton::clicked, this, &TMpegEdit::DFWImageButton2Click);
    connect(DFWImageButton3, &QToolButton::clicked, this, &TMpegEdit::DFWImageButton3Click);
    connect(FlatComboBox1, &QComboBox::currentIndexChanged, this, &TMpegEdit::FlatComboBox1Change);
    connect(FlatComboBox2, &QComboBox::currentIndexChanged, this, &TMpegEdit::FlatComboBox2Change);
    connect(combobox1, &QComboBox::currentIndexChanged, this, &TMpegEdit::combobox1Change);
    connect(FlatButton1, &QPushButton::clicked, this, &TMpegEdit::FlatButton1Click);
    connect(FlatButton2, &QPushButton::clicked, this, &TMpegEdit::FlatButton2Click);
    connect(btnFile, &QPushButton::clicked, this, &TMpegEdit::btnFileClick);
    connect(btnPreview, &QPushButton::clicked, this, &TMpegEdit::DFWImageButton1Click);
    connect(btnSave, &QPushButton::clicked, this, &TMpegEdit::btnSaveClick);
    connect(btnStop, &QPushButton::clicked, this, &TMpegEdit::StopAll);

    // The main window's preset; each slider shows its band's gain in whole dB.
    EQ->LoadFromIni(ShippedFile("eqdata.ini"), "QuarvelX");
    EQ->OpenEngine();
    // Truncation goes towards zero, so a gain of 3.7 shows as 3 and one of -3.7 as -3.
    for (TMMBitmapSlider* slider : BandSliders)
        slider->SetPosition(int(std::trunc(EQ->Band(slider->Tag).Gain)));

    Label1->setText("Loading file into memory!");
    const QString source = FMaster ? FMaster->SelectedItemPath() : QString();
    try {
        AudioFile->SetFileName(source);
        if (AudioFile->IsEmpty())
            throw EMMAudioError("This is not a valid Audiofile");
        WaveFile->Wave()->SetFileName(StoragePath());
        // Set before Start, so that a stop raised while starting is handled as the end of the
        // decode. The catch clears it again, and a later stop is then ignored.
        FDecoding = true;
        MMTrigger1->Start();
    } catch (const std::exception& e) {
        FDecoding = false;
        ShowException(QString::fromUtf8(e.what()));
    }
}

TMpegEdit::~TMpegEdit() {
    // The pumps and the output end before the window's widgets go.
    MMConnector1->SetLink("Spectrum1", nullptr);
    // With the handlers gone, deleting the pumps cannot call back into a window that is half
    // destroyed.
    for (TMMTrigger* t : {MMTrigger1, Trigger}) {
        t->OnStart = t->OnStop = nullptr;
        t->OnBufferReady = nullptr;
    }
    WaveOut->OnStop = nullptr;
    WaveOut->OnBufferReady = nullptr;
    delete MMTrigger1;
    delete Trigger;
    delete WaveOut;
    // Follows the deletion of the pumps, which write these files. The paths come from AppPath1, a
    // child object that outlives this body.
    DeleteWorkFiles();
    if (MpegEdit == this)
        MpegEdit = nullptr;
}

// The decoded track, written by MMTrigger1 and read by playback and both kinds of render until
// btnFileClick opens another source.
QString TMpegEdit::StoragePath() const {
    return AppPath1->Path() + "STORAGE.wav";
}

// The equalised sound on its way to the MP3: FlatButton2Click renders into it and EncodeRendered
// reads it.
QString TMpegEdit::DirectivePath() const {
    return AppPath1->Path() + "directive.wav";
}

// Subtracting the centre of the window's own rectangle gives the top left corner. On a free area
// of 1920 by 1080 at the origin, a client area of 800 by 400 gives 959 - 399 = 560 and 539 - 199 =
// 340.
void TMpegEdit::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TMpegEdit::MMTrigger1BufferReady() {
    Gauge->setValue(DecodedPercent(AudioFile));
}

// Ends the decode and opens its result. With FDecoding clear, the start failed or the window is
// closing, and nothing more is done. On a failure the transport buttons stay disabled, since there
// is no whole file to play.
void TMpegEdit::MMTrigger1Stop() {
    MMTrigger1->Close();
    Gauge->setValue(0);
    if (!FDecoding)
        return;
    FDecoding = false;
    QString failure = MMTrigger1->LastError();
    if (failure.isEmpty() && (WaveFile->StopReason() != wsrNone || WaveFile->FinishResult() != 0))
        failure = "Unable to write " + StoragePath();
    if (!failure.isEmpty()) {
        // The partial WAV is removed before the message, so it is already gone while the user
        // reads it.
        QFile::remove(StoragePath());
        ShowFailure(failure);
        return;
    }
    try {
        // Play tests this file name, so setting it is what gives playback a source.
        SourceFile->Wave()->SetFileName(StoragePath());
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        return;
    }
    // The bands' frequencies hold at the sound's own rate.
    if (const int rate = SourceFile->Wave()->SampleRate(); rate > 0)
        EQ->SetSampleRate(rate);
    for (QWidget* w :
         std::initializer_list<QWidget*>{DFWImageButton1, DFWImageButton2, DFWImageButton3, FlatButton2})
        w->setEnabled(true);
    Label1->setText("Engine Ready..");
}

// Changes the one EQ that playback and rendering share, so what is heard in the preview is what a
// render writes.
void TMpegEdit::MMBitmapSlider11Change(TMMBitmapSlider* sender) {
    EQ->SetGain(sender->Tag, sender->Position());
}

void TMpegEdit::DFWImageButton1Click() {
    // Nothing can play before a source is set, and during a render Trigger is reading the same
    // source through EQ.
    if (SourceFile->Wave()->FileName().isEmpty() || FRender != rnNone)
        return;
    // Render connects EQ to Trigger, so each playback connects it to WaveOut again.
    WaveOut->SetInput(EQ);
    // A track stopped while paused leaves this set, and the next press of pause would then restart
    // instead of pausing.
    FPaused = false;
    WaveOut->Start();
    Label1->setText("Playing Track");
}

void TMpegEdit::DFWImageButton2Click() {
    StopAll();
    Label1->setText("Track Stopped");
    Gauge->setValue(0);
}

void TMpegEdit::DFWImageButton3Click() {
    if (!WaveOut->Started())
        return;
    FPaused = !FPaused;
    if (FPaused)
        WaveOut->Pause();
    else
        WaveOut->Restart();
}

void TMpegEdit::DeviceStop() {
    Label1->setText("Track Stopped");
}

void TMpegEdit::DeviceBufferReady() {
    // Used by playback and by rendering, as both read SourceFile. At byte 441000 of 1764000 the
    // gauge shows 25. The test for a positive size prevents a division by zero, and the clamp
    // keeps the value within the gauge's range.
    const std::int64_t size = SourceFile->Wave()->DataSize();
    if (size > 0)
        Gauge->setValue(
            int(std::clamp<std::int64_t>(SourceFile->Wave()->GetPosition() * 100 / size, 0, 100)));
}

void TMpegEdit::FlatComboBox1Change() {
    if (FlatComboBox1->currentIndex() >= 0)
        LameCoder1->SetBitrate(FlatComboBox1->currentText().toUInt());
}

void TMpegEdit::FlatComboBox2Change() {
    if (const int i = FlatComboBox2->currentIndex(); i >= 0)
        LameCoder1->SetMode(Modes[i]);
}

void TMpegEdit::combobox1Change() {
    // The MP3's rate: the encoder resamples the rendered sound to it.
    if (combobox1->currentIndex() >= 0)
        LameCoder1->SetSampleRate(combobox1->currentText().toUInt());
}

void TMpegEdit::FlatButton2Click() {
    DestFile->Wave()->SetFileName(DirectivePath());
    // Each box sets its setting either way.
    LameCoder1->SetCopyright(CheckBox1->isChecked());
    LameCoder1->SetCRC(CheckBox2->isChecked());
    LameCoder1->SetEnableVBR(CheckBox3->isChecked());
    LameCoder1->SetWriteVBRHeader(CheckBox4->isChecked());
    Render(rnMp3);
    FlatButton2->setEnabled(false);
}

// The caller sets DestFile's name first. Playback is stopped and closed because it shares the
// source and EQ with the render. FRender is set before Start, so that a stop raised at once still
// finds the kind of render.
void TMpegEdit::Render(TRender kind) {
    WaveOut->Stop();
    WaveOut->Close();
    // After a preview the source may stand anywhere, up to its end.
    SourceFile->Wave()->SetPosition(0);
    Trigger->SetInput(EQ);
    FRender = kind;
    FRenderStopped = false;
    Trigger->Start();
}

// Ends a render of either kind. The kind is copied and FRender cleared before any dialog opens, so
// the window already counts as idle then. An error or a stop by the user removes the output;
// otherwise an MP3 render goes on to the encoder and a WAV takes its final name.
void TMpegEdit::TriggerStop() {
    WaveOut->Close();
    Trigger->Close();
    Gauge->setValue(0);
    const TRender kind = FRender;
    FRender = rnNone;
    // A WAV for "&Save" that is not whole is removed with its temporary name.
    const std::unique_ptr<TSideFile> saved = std::move(FSavedWave);
    // closeEvent has cleared FRender and set FClosing by now, so a render cut off by closing ends
    // without a message. The moved side file is dropped on return.
    if (kind == rnNone || FClosing)
        return;
    const QString target = DestFile->Wave()->FileName();
    QString failure = Trigger->LastError();
    if (failure.isEmpty() && (DestFile->StopReason() != wsrNone || DestFile->FinishResult() != 0))
        failure = "Unable to write " + target;
    // For a WAV render the target is the side file's temporary path, so the file the user named is
    // not touched. FRenderStopped is needed because a stop by the user need not leave an error.
    if (FRenderStopped || !failure.isEmpty()) {
        // A render cut short leaves no file that looks whole.
        QFile::remove(target);
        FlatButton2->setEnabled(true);
        if (!failure.isEmpty())
            ShowFailure(failure);
        return;
    }
    if (kind == rnMp3)
        EncodeRendered();
    else if (saved && !saved->Commit())
        ShowFailure(saved->ErrorString());
}

// Asks for a name, encodes directive.wav into a side file and closes the window. Cancelling the
// dialog gives an empty name, which skips the encode but still deletes the work files and closes.
void TMpegEdit::EncodeRendered() {
    QString name = SaveFileDialog({}, Mp3Filter, {}, FMaster ? FMaster->FPlayingPath : QString(), "mp3");
    // The dialog adds the suffix itself; a name that comes without one gets it here.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += ".mp3";
    // The window may have begun to close while the dialog was open, and then no encode should
    // start.
    if (!name.isEmpty() && !FClosing) {
        Label1->setText("Creating new MP3 track-");
        // The MP3 takes the name's place only when it is whole: the file there (perhaps
        // the very track it was made from) is never lost to a failed encode.
        TSideFile mp3(name);
        QString failure;
        if (mp3.Open()) {
            // Points to a local object, so it is valid only during this encode. It is cleared
            // after the try block, on the normal path and after a caught exception alike.
            FMp3 = &mp3;
            FEncoded = false;
            try {
                LameCoder1->SetInputFiles({DirectivePath()});
                LameCoder1->SetOutputFiles({mp3.TempPath()});
                LameCoder1->Encode();
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            FMp3 = nullptr;
            // Catches an encode that ended without an exception and without a finished file. If
            // the window is closing, the encode was cancelled on purpose and no message is shown.
            if (failure.isEmpty() && !FEncoded && !FClosing)
                failure = "Unable to write " + name;
        } else {
            failure = name + ": " + mp3.ErrorString();
        }
        if (!failure.isEmpty())
            ShowFailure(failure);
    }
    DeleteWorkFiles();
    close();
}

void TMpegEdit::LameCoder1Progress(int percent) {
    Gauge->setValue(percent);
}

// The MP3 gets its final name here, once the encoder reports the end of the file. FEncoded is set
// only after Commit succeeds, so EncodeRendered can tell a file that never reached its name from a
// finished one.
void TMpegEdit::LameCoder1EndFile() {
    if (!FMp3)
        return;
    if (!FMp3->Commit())
        throw ELameError(FMp3->ErrorString());
    FEncoded = true;
    Gauge->setValue(0);
    Label1->setText("Finished file");
}

void TMpegEdit::FlatButton1Click() {
    DeleteWorkFiles();
    close();
}

void TMpegEdit::btnFileClick() {
    const QStringList chosen = OpenFileDialog("Open Wave File", WaveFilesFilter);
    if (chosen.isEmpty())
        return;
    try {
        // Playback or a render is ended and the output closed before SourceFile changes, as they
        // may still be reading the old file.
        StopAll();
        WaveOut->Close();
        SourceFile->Wave()->SetFileName(chosen.first());
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
        return;
    }
    btnPreview->setEnabled(true);
    btnSave->setEnabled(true);
}

void TMpegEdit::btnSaveClick() {
    const QString target = SaveFileDialog(SaveWaveTitle, WaveFilesFilter, {}, {}, "wav");
    if (target.isEmpty())
        return;
    // A render reads the source while it writes, and the commit would then put the result in the
    // source's place.
    if (SameFile(SourceFile->Wave()->FileName(), target)) {
        MessageBox("Source and Destination must be different !", windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // The WAV takes the name's place only once it is rendered whole.
    FSavedWave = std::make_unique<TSideFile>(target);
    if (!FSavedWave->Open(false)) { // the WAVE file makes it
        ShowFailure(target + ": " + FSavedWave->ErrorString());
        FSavedWave.reset();
        return;
    }
    // DestFile writes under the temporary name; TriggerStop commits it to the chosen one when the
    // render is whole.
    DestFile->Wave()->SetFileName(FSavedWave->TempPath());
    Render(rnWave);
}

void TMpegEdit::StopAll() {
    // Has to come before Trigger->Stop(), because TriggerStop reads it to tell a stopped render
    // from a complete one. Without it, a shortened sound would be saved or encoded as if whole.
    if (FRender != rnNone)
        FRenderStopped = true;
    WaveOut->Stop();
    Trigger->Stop();
}

// Called from several places on the way out, the destructor included, so files that are already
// gone are passed over.
void TMpegEdit::DeleteWorkFiles() {
    for (const QString& file : {StoragePath(), DirectivePath()})
        if (QFile::exists(file))
            QFile::remove(file);
}

void TMpegEdit::ShowFailure(const QString& text) {
    MessageBox(text, windowTitle(), MB_OK | MB_ICONERROR);
}

void TMpegEdit::closeEvent(QCloseEvent* event) {
    // The flags change before anything is stopped, because stopping can raise the stop handlers.
    // MMTrigger1Stop then returns on the cleared FDecoding and TriggerStop on FClosing, so neither
    // shows a message nor starts an encode.
    FClosing = true;
    FDecoding = false;
    FRender = rnNone;
    LameCoder1->Cancel();
    // Nothing is written any more before the work files go.
    MMTrigger1->Stop();
    MMTrigger1->Close();
    Trigger->Stop();
    Trigger->Close();
    WaveOut->Stop();
    WaveOut->Close();
    // An unfinished "&Save" is dropped only after the pump writing it has closed.
    FSavedWave.reset();
    DeleteWorkFiles();
    QDialog::closeEvent(event);
}
