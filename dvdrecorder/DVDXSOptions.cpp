// The options window's system figures and capture device, the master-volume window, the
// recording-volume strip and the window's settings (the property saver DataStream).
#include "dvdrecorder/DVDXS.h"

#include "platform/runtime/WidgetFit.h"

#include "audio/chain/MMWaveIn.h"
#include "audio/controls/MMBitmapSlider.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMMixer.h"
#include "dvdrecorder/Image1X.h"
#include "dvdrecorder/NthWord.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Named.h"
#include "platform/runtime/PropertySaver.h"
#include "platform/runtime/Registry.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Items of the system information: memory load, free GDI and free user resources.
constexpr int kMemoryLoad = 9, kFreeGDI = 6, kFreeUser = 7;

} // namespace

// The memory in use, in percent of all, from the kernel's figures. There are no GDI or
// user resource pools here: nothing of them is used up.
QString SystemInformationText(int item) {
    // The answers keep the form of a number, a blank and a percent sign, because DVDMainShow cuts
    // exactly that form apart before it converts the number.
    if (item != kMemoryLoad)
        return QStringLiteral("100 %");
    QFile file(QStringLiteral("/proc/meminfo"));
    // Without the file the answer is still a number, so DVDMainShow shows an empty bar instead of
    // ending its update in an error.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("0 %");
    // A line that is not found leaves its 0: without MemTotal the load below is 0, without
    // MemAvailable it comes out as 100.
    qint64 total = 0, available = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A line such as "MemTotal:   16000000 kB" has its run of blanks reduced to one, so
        // words[0] is the key with its colon and words[1] the figure. The unit is dropped, as it
        // cancels out in the ratio.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "MemTotal:")
            total = words[1].toLongLong();
        else if (words.size() >= 2 && words[0] == "MemAvailable:")
            available = words[1].toLongLong();
    }
    // With 16000000 in total and 4000000 available this is 12000000 * 100 / 16000000 = 75.
    // Multiplying before dividing keeps the integer division from giving 0, and a total of 0 is
    // never divided by.
    const qint64 load = total > 0 ? (total - available) * 100 / total : 0;
    return QStringLiteral("%1 %").arg(load);
}

// Fills rows 4 to 6 of the options grid and appends the About page. The pages must already hold
// their first page, which is watched from here on through the event filter; the bars start at 0
// and get their figures from DVDMainShow.
void TSolvane::BuildOptionsExtras(QGridLayout* grid, QTabWidget* pages) {
    DVDMainPage = pages->widget(0);
    DVDMainPage->installEventFilter(this);
    auto* figures = new QGroupBox;
    auto* figuresLayout = new QGridLayout(figures);
    int row = 0;
    // The order of these three rows is a contract with DVDMainShow, which fills bar and label i
    // from its own list of items: memory load, GDI, user. Moving a row here means moving its item
    // there.
    for (auto [bar, label, caption] : {std::tuple{&SystemBars[0], &SystemLabels[0], "Memory Loaded"},
                                       std::tuple{&SystemBars[1], &SystemLabels[1], "Free GDI Res"},
                                       std::tuple{&SystemBars[2], &SystemLabels[2], "Free USR Res"}}) {
        *bar = Named(new QProgressBar, QStringLiteral("SystemBar%1").arg(row));
        (*bar)->setRange(0, 100);
        (*bar)->setValue(0);
        (*bar)->setTextVisible(false);
        *label = Named(new QLabel(QStringLiteral("0%")), QStringLiteral("SystemLabel%1").arg(row));
        figuresLayout->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
        figuresLayout->addWidget(*bar, row, 1);
        figuresLayout->addWidget(*label, row, 2);
        ++row;
    }
    grid->addWidget(figures, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Master Settings...")), 5, 0, 1, 2);

    auto* map = new QGroupBox(QStringLiteral("DVD Recording Map ID"));
    auto* mapLayout = new QHBoxLayout(map);
    lip = Named(new QLabel(QStringLiteral("ID:=")), QStringLiteral("lip"));
    elspin = Named(new QSpinBox, QStringLiteral("elspin"));
    elspin->setSingleStep(1);
    mapLayout->addWidget(lip, 1);
    mapLayout->addWidget(elspin);
    grid->addWidget(map, 6, 0, 1, 2);
    // Each change of the number, typed or stepped, goes to elspinChange; ShowCaptureDevice blocks
    // this signal while it sets the box itself.
    connect(elspin, &QSpinBox::valueChanged, this, [this](int) { RunGuarded([this] { elspinChange(); }); });

    auto* about = new QWidget;
    auto* aboutLayout = new QVBoxLayout(about);
    auto* picture = new QLabel;
    QPixmap disc(96, 96);
    disc.fill(QColor(24, 28, 52));
    picture->setPixmap(disc);
    aboutLayout->addWidget(picture, 0, Qt::AlignHCenter);
    aboutLayout->addWidget(new QLabel(QStringLiteral("Version 1.8")), 0, Qt::AlignHCenter);
    pages->addTab(about, QStringLiteral("About"));
}

// Each time "DVD Main" shows. A figure that is not a number ends the update with the
// runtime's error box; the bars not reached keep what they showed.
void TSolvane::DVDMainShow() {
    try {
        // Same order as the rows that BuildOptionsExtras lays out.
        const int items[3] = {kMemoryLoad, kFreeGDI, kFreeUser};
        for (int i = 0; i < 3; ++i) {
            const QString text = SystemInformation(items[i]);
            // The inner call cuts at the percent sign and the outer one at the blank: "75 %"
            // becomes "75 " and then "75". StrToInt needs the bare digits.
            const QString word = NthWord(1, NthWord(1, text, QStringLiteral("%")), QStringLiteral(" "));
            const int value = int(StrToInt(word));
            SystemBars[i]->setValue(value);
            SystemLabels[i]->setText(QString::number(value) + QStringLiteral("%"));
        }
    } catch (const std::exception&) {
        // The loop has been left by now, so a failure at the second figure leaves the first bar
        // updated and the other two untouched.
        HandleException(std::current_exception());
    }
}

// The capture devices: 0 what the mixer chose (the playback mix at first), then the
// sound server's sources; elspin offers only those.
void TSolvane::ShowCaptureDevice() {
    // The list must hold at least one device: the range ends at its size less one, and the label
    // reads the entry at the chosen index.
    const std::vector<TWaveDeviceInfo> devices = WaveInDevices();
    // Setting the range or the value would otherwise emit valueChanged, and elspinChange would
    // write the shown number back into the capture device. Showing the choice must not alter it.
    const QSignalBlocker quiet(elspin);
    elspin->setRange(0, int(devices.size()) - 1);
    // A device number beyond the list is shown as the last entry: number 5 with three devices
    // shows 2. The range has to be set first, or the spin box would limit the value to its former
    // range.
    elspin->setValue(std::clamp(DSWaveIn->DeviceID, 0, int(devices.size()) - 1));
    lip->setText(devices[std::size_t(elspin->value())].ProductName);
}

void TSolvane::elspinChange() {
    // The list is fetched anew, since devices can come and go after ShowCaptureDevice set the
    // range; that is why the index is checked again before it is used.
    const std::vector<TWaveDeviceInfo> devices = WaveInDevices();
    const int device = elspin->value();
    if (device < 0 || device >= int(devices.size()))
        return;
    DSWaveIn->DeviceID = device;
    lip->setText(devices[std::size_t(device)].ProductName);
}

// Builds two separate mixer paths. The speakers' line is moved by the picture slider in
// ToolWindow976 through a hidden mixer slider, and the wave line of the recording destination gets
// its strip in the given group. TakeMasterVolume later reads the first path's state and hands the
// second its line.
void TSolvane::BuildVolumeWindows(QGroupBox* setting) {
    // Floating like the options window, which stays on top: the volume is not hidden under it.
    ToolWindow976 = Named(new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                          QStringLiteral("ToolWindow976"));
    auto* layout = new QVBoxLayout(ToolWindow976);
    MMBitmapSlider1 = Named(new TMMBitmapSlider(Qt::Vertical), QStringLiteral("MMBitmapSlider1"));
    // A provisional range, replaced by the mixer's own when TakeMasterVolume runs.
    MMBitmapSlider1->SetRange(0, 63);
    // The handler works on MMMixerSlider3, which is created only further down, so nothing may move
    // this slider before the rest is built.
    MMBitmapSlider1->OnChange = [this](TMMBitmapSlider*) { RunGuarded([this] { MMBitmapSlider1Change(); }); };
    layout->addWidget(MMBitmapSlider1);
    MMMixerDevice1 = Named(new TMMMixerDevice(this), QStringLiteral("MMMixerDevice1"));
    MasterLine = Named(new TMMAudioLine(this), QStringLiteral("MasterLine"));
    MasterLine->Mixer = MMMixerDevice1;
    MasterLine->DestinationType = mixer::kDstSpeakers;
    MMMixerSlider3 = Named(new TMMMixerSlider(Qt::Vertical, ToolWindow976), QStringLiteral("MMMixerSlider3"));
    MMMixerSlider3->Line = MasterLine;
    // The hidden slider stays in use as the link to the master volume: MMBitmapSlider1Change sets
    // its position and TakeMasterVolume reads its range.
    MMMixerSlider3->hide();
    ToolWindow976->setFixedSize(40, 140);
    Image1X4->OnClick = [this] {
        RunGuarded([this] {
            // The volume opens at the button that opens it.
            if (!ToolWindow976->isVisible())
                PlaceAtControl(ToolWindow976, Image1X4);
            // The same button opens and closes the window. It is placed only on opening, before it
            // becomes visible, so closing does not move it.
            ToolWindow976->setVisible(!ToolWindow976->isVisible());
        });
    };
    Image1X1->OnClick = [this] { RunGuarded([this] { ToolWindow973->show(); }); };

    MMMixerDevice2 = Named(new TMMMixerDevice(this), QStringLiteral("MMMixerDevice2"));
    MMAudioLine2 = Named(new TMMAudioLine(this), QStringLiteral("MMAudioLine2"));
    MMAudioLine2->Mixer = MMMixerDevice2;
    MMAudioLine2->DestinationType = mixer::kDstWaveIn;
    MMAudioLine2->SourceType = mixer::kSrcWaveOut;
    MMMixerBlock1 = Named(new TMMMixerBlock, QStringLiteral("MMMixerBlock1"));
    // The cast is unchecked: the group must have been given a grid layout before this is called.
    // The strip takes row 4 across five columns.
    static_cast<QGridLayout*>(setting->layout())->addWidget(MMMixerBlock1, 4, 0, 1, 5);
}

// At creation: the picture slider takes the master volume's range and position.
void TSolvane::TakeMasterVolume() {
    // The refresh comes before Max and Position are read, and the range is set before the
    // position, so that the position is not measured against the 0 to 63 of the build.
    MMMixerSlider3->Refresh();
    MMBitmapSlider1->SetRange(0, MMMixerSlider3->Max());
    MMBitmapSlider1->SetPosition(MMMixerSlider3->Position());
    MMMixerBlock1->SetLine(MMAudioLine2);
}

// The position passes over unscaled, which is right only because TakeMasterVolume gave both
// sliders the same upper end.
void TSolvane::MMBitmapSlider1Change() {
    MMMixerSlider3->SetPosition(MMBitmapSlider1->Position());
}

// The registry key and section of the window's settings.
const QString TSolvane::DataStreamKey = QStringLiteral("\\software\\Quarvel Studios\\Solvane\\DataStream");

// Fills the list that LoadSettings and SaveSettings walk through, one entry per value with its
// key, its reader, its writer and its designed text. The controls must exist by now and must not
// have been loaded yet, because each reader is called at once to learn the designed value.
void TSolvane::BuildDataStream() {
    auto add = [this](const QString& key, std::function<QString()> get,
                      std::function<bool(const QString&)> set) {
        // Read before get is moved into the list; after the move it could no longer be called.
        QString designed = get();
        DataStream.push_back({key, std::move(get), std::move(set), designed});
    };
    TMMSpectrum* spectrum = MMSpectrum2;
    // Reads all the settings, edits one and writes them all back, so that a stored value does not
    // disturb the others.
    auto change = [spectrum](auto edit) {
        TSpectrumSettings settings = spectrum->Settings();
        edit(settings);
        spectrum->SetSettings(settings);
    };
    // Makes an entry for one on/off setting, so "DrawAmpScale" is stored as
    // "MMSpectrum2.DrawAmpScale". The stored functions capture by value, because they are called
    // long after the locals of this method have gone.
    auto flag = [&](const char* name, bool TSpectrumSettings::*member) {
        add(
            QStringLiteral("MMSpectrum2.") + QLatin1String(name),
            [spectrum, member] { return BooleanText(spectrum->Settings().*member); },
            BooleanSetter(
                [change, member](bool on) { change([&](TSpectrumSettings& s) { s.*member = on; }); }));
    };
    add(
        QStringLiteral("DVDLocationX"), [this] { return DVDLocationX; },
        [this](const QString& v) {
            DVDLocationX = v;
            return true;
        });
    flag("ActiveDoted", &TSpectrumSettings::ActiveDoted);
    // The mode is stored as the number of its enumerator, so renumbering TMMDecayMode would change
    // what stored settings mean.
    add(
        QStringLiteral("MMSpectrum2.DecayMode"),
        [spectrum] { return QString::number(int(spectrum->Settings().Decay.Mode)); },
        IntegerSetter(
            [change](int mode) { change([&](TSpectrumSettings& s) { s.Decay.Mode = TMMDecayMode(mode); }); },
            dmNone, dmUniform));
    flag("DisplayPeak", &TSpectrumSettings::DisplayPeak);
    flag("DrawAmpScale", &TSpectrumSettings::DrawAmpScale);
    flag("DrawFreqScale", &TSpectrumSettings::DrawFreqScale);
    add(
        QStringLiteral("MMSpectrum2.FFTLength"),
        [spectrum] { return QString::number(spectrum->Settings().FFTLength); },
        [change](const QString& text) {
            bool ok = false;
            const int length = text.toInt(&ok);
            // Only powers of two from 8 to 512 pass: 256 & 255 is 0, while 300 & 299 is 296 and is
            // refused. The false makes LoadSettings fall back to the designed length.
            if (!ok || length < 8 || length > 512 || (length & (length - 1)) != 0)
                return false;
            change([&](TSpectrumSettings& s) { s.FFTLength = length; });
            return true;
        });
    add(
        QStringLiteral("ElButtonEdit1.Text"), [this] { return ElButtonEdit1->text(); },
        [this](const QString& v) {
            ElButtonEdit1->setText(v);
            return true;
        });
    // Found by its object name, so the box must keep that name and exist before this runs; the
    // entry below reads it immediately.
    auto* divx = ToolWindow973->findChild<QCheckBox*>(QStringLiteral("AcceptDIVX"));
    add(
        QStringLiteral("AcceptDIVX.Checked"), [divx] { return BooleanText(divx->isChecked()); },
        BooleanSetter([divx](bool on) { divx->setChecked(on); }));
    // Kept for the stored list's sake; no control takes it.
    add(
        QStringLiteral("DecoderScanned.Checked"), [] { return BooleanText(false); },
        BooleanSetter([](bool) {}));
    add(
        QStringLiteral("CheckBox2.Checked"), [this] { return BooleanText(CheckBox2->isChecked()); },
        BooleanSetter([this](bool on) { CheckBox2->setChecked(on); }));
}

// A value missing or unusable leaves its control as designed.
void TSolvane::LoadSettings() {
    TRegistry registry;
    const bool stored = registry.OpenKey(DataStreamKey, false);
    // The tests run from left to right: a value is read only when the key was opened and the value
    // is there, and a setter that refuses the text counts like a missing value. The designed text
    // then goes through the same setter.
    for (const TStoredProperty& p : DataStream)
        if (!stored || !registry.ValueExists(p.Key) || !p.Set(registry.ReadString(p.Key)))
            p.Set(p.Designed);
}

// Every property, in order, defaults too.
void TSolvane::SaveSettings() {
    // Each value is read from its control at this moment, so the window's controls must still
    // exist when the settings are saved.
    TRegistry registry;
    if (!registry.OpenKey(DataStreamKey, true))
        return;
    for (const TStoredProperty& p : DataStream)
        registry.WriteString(p.Key, p.Get());
}
