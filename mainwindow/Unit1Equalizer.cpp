// The equalizer and the visualisation of the main window: `eq` shapes the player's sound
// between the source and the volume, its floating tool window holds a slider per band,
// the on/off switch and the preset buttons; the two level meters and the spectrum show
// what the output plays, fed by the connector, and can be switched off.

#include "mainwindow/Unit1.h"

#include "audio/chain/MMAudio.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMEqualizer.h"
#include "audio/chain/MMVolume.h"
#include "audio/controls/MMEqualizerDialog.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "audio/controls/MMSlider.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ProgramFolders.h"
#include "platform/runtime/Title.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {
const QString EqualizerFile = QStringLiteral("eqdata.ini");
const QString StartPreset = QStringLiteral("QuarvelX");
// Differs from StartPreset only in case. Load and Save both use this name, so a preset file
// written by one can be read by the other.
const QString FilePreset = QStringLiteral("QUARVELX");
// The number of sliders, not of bands: the equalizer may have fewer, which ShowBandGains allows
// for.
constexpr int BandSliders = 16;
} // namespace

// Puts eq into the sound path, MMAudioFileX1 to eq to MMVolumex1, then builds the controls around
// it. The source, the volume, the connector, the DigitalOptions1 menu and the central widget's
// layout must already exist.
void Tmaster::BuildEqualizer() {
    eq = new TMMEqualizer(this);
    eq->setObjectName("eq");
    eq->SetInput(MMAudioFileX1);
    MMVolumex1->SetInput(eq);
    eq->SetSampleRate(44100);

    EqToolbar = new QWidget(this, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
    EqToolbar->setObjectName("EqToolbar");
    EqToolbar->setWindowTitle(eq->Title);
    auto* grid = new QGridLayout(EqToolbar);
    // Names and handlers count from 0 and the labels from 1, so GSlider0 stands over the label 1.
    // The lambda captures n by value, which keeps each slider tied to its own band after the loop
    // ends.
    for (int n = 0; n < BandSliders; ++n) {
        GSlider[n] = new TMMSlider(Qt::Vertical);
        GSlider[n]->setObjectName(QString("GSlider%1").arg(n));
        GSlider[n]->SetRange(-16, 16);
        GSlider[n]->setMinimumHeight(120);
        GSlider[n]->OnSlide = [this, n] { GSliderSlide(n); };
        grid->addWidget(GSlider[n], 0, n, Qt::AlignHCenter);
        auto* label = new QLabel(QString::number(n + 1));
        grid->addWidget(label, 1, n, Qt::AlignHCenter);
    }
    auto* buttons = new QHBoxLayout;
    FlatButton1 = AddButton(buttons, "FlatButton1", "Load");
    FlatButton2 = AddButton(buttons, "FlatButton2", "Save");
    MLCheckBox1 = new QCheckBox("On/Off");
    MLCheckBox1->setObjectName("MLCheckBox1");
    buttons->addWidget(MLCheckBox1);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, BandSliders);
    // The layout holds the window at its size hint, so the user cannot resize it, yet it still
    // follows if the contents change size.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    MMEqualizerDialog1 = new TMMEqualizerDialog(this);
    MMEqualizerDialog1->setObjectName("MMEqualizerDialog1");
    MMEqualizerDialog1->Equalizer = eq;

    // The menu is looked up by object name, so it must have been built and named "View1" by now;
    // otherwise the action is not created.
    if (QMenu* view = menuBar()->findChild<QMenu*>("View1")) {
        View16BandEqualizer1 = view->addAction("16 Band Equalizer");
        View16BandEqualizer1->setObjectName("View16BandEqualizer1");
        View16BandEqualizer1->setShortcut(Qt::Key_F5);
    }
    DigitalOptionsEqualizerConfigurator1 = DigitalOptions1->addAction("Equalizer Configurator");
    DigitalOptionsEqualizerConfigurator1->setObjectName("DigitalOptionsEqualizerConfigurator1");

    // The meters and the spectrum under the player.
    MMLevel1 = new TMMLevel;
    MMLevel1->setObjectName("MMLevel1");
    MMLevel2 = new TMMLevel;
    MMLevel2->setObjectName("MMLevel2");
    // One settings record serves both meters and only the channel is changed in between, so they
    // share every other setting. MMLevel1 shows the right channel and MMLevel2 the left.
    TLevelSettings level = MMLevel1->Settings();
    level.Channel = chRight;
    MMLevel1->SetSettings(level);
    level.Channel = chLeft;
    MMLevel2->SetSettings(level);
    MMSpectrum1 = new TMMSpectrum;
    MMSpectrum1->setObjectName("MMSpectrum1");
    MMSpectrum1->setFixedSize(180, 44);
    // RegisterEqualizerSettings and ImageButton5Click use the same three link names, so a change
    // here must be made there as well.
    MMConnector1->SetLink("Level1", MMLevel1);
    MMConnector1->SetLink("Level2", MMLevel2);
    MMConnector1->SetLink("Spectrum1", MMSpectrum1);
    auto* row = new QHBoxLayout;
    auto* meters = new QVBoxLayout;
    // The left channel's meter is added first and so stands above the right one.
    meters->addWidget(MMLevel2);
    meters->addWidget(MMLevel1);
    row->addLayout(meters, 1);
    row->addWidget(MMSpectrum1);
    ImageButton5 = AddButton(row, "ImageButton5", "Meters");
    if (auto* column = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        column->addLayout(row);

    Timer5 = new QTimer(this);
    Timer5->setObjectName("Timer5");
    Timer5->setInterval(100);
    Timer5->start();

    // The clicked signal is not sent when code calls setChecked, so setting the box from the
    // program does not open or close the engine.
    connect(MLCheckBox1, &QCheckBox::clicked, this, &Tmaster::MLCheckBox1Click);
    connect(FlatButton1, &QPushButton::clicked, this, &Tmaster::FlatButton1Click);
    connect(FlatButton2, &QPushButton::clicked, this, &Tmaster::FlatButton2Click);
    connect(DigitalOptionsEqualizerConfigurator1, &QAction::triggered, this,
            &Tmaster::DigitalOptionsEqualizerConfigurator1Click);
    // Without the View1 menu there is no action to connect. The test relies on the pointer being
    // null in that case.
    if (View16BandEqualizer1)
        connect(View16BandEqualizer1, &QAction::triggered, this, &Tmaster::View16BandEqualizer1Click);
    connect(ImageButton5, &QPushButton::clicked, this, &Tmaster::ImageButton5Click);
    connect(Timer5, &QTimer::timeout, this, &Tmaster::Timer5Timer);
}

// Registers a reader and a writer of text for each setting. The lambdas keep plain pointers to eq
// and the displays, so BuildEqualizer must run first and the objects must live as long as the
// settings can be used.
void Tmaster::RegisterEqualizerSettings() {
    TMMEqualizer* e = eq;
    GlobalHex.Register(
        "eq.Enabled", [e] { return BooleanText(e->Enabled()); },
        BooleanSetter([e](bool on) { e->SetEnabled(on); }));
    GlobalHex.Register(
        "eq.FFTLength", [e] { return QString::number(e->FFTLength()); },
        IntegerSetter([e](int v) { e->SetFFTLength(v); }, 64, 65536));
    GlobalHex.Register(
        "eq.Window", [e] { return QString::number(e->Window()); },
        IntegerSetter([e](int v) { e->SetWindow(v); }, fwRectangular, fwBlackman));
    GlobalHex.Register(
        "eq.SampleRate", [e] { return QString::number(e->SampleRate()); },
        IntegerSetter([e](int v) { e->SetSampleRate(v); }, 1000, 1000000));
    // The connector's links name their displays; an empty link is an unlinked display.
    const std::pair<QString, TMMConnectorLink*> links[] = {
        {"Level1", MMLevel1}, {"Level2", MMLevel2}, {"Spectrum1", MMSpectrum1}};
    for (const auto& entry : links) {
        // Named copies: lambdas cannot capture structured bindings on every compiler we build with.
        const QString link = entry.first;
        TMMConnectorLink* const display = entry.second;
        // The link type is cast across to QObject to get at the name, and the result is used
        // unchecked, so every display listed must also be a QObject. The name is read once, here,
        // and a later rename would not be noticed.
        const QString name = dynamic_cast<QObject*>(display)->objectName();
        GlobalHex.Register(
            "MMConnector1." + link,
            [this, link, name] { return MMConnector1->Link(link) ? name : QString(); },
            [this, link, name, display](const QString& text) {
                // A link accepts only its own display's name or an empty text. For
                // "MMConnector1.Level1", "MMLevel1" links the meter and an empty text unlinks it,
                // while "MMLevel2" returns false and leaves the link as it was.
                if (!text.isEmpty() && text != name)
                    return false;
                MMConnector1->SetLink(link, text.isEmpty() ? nullptr : display);
                return true;
            });
    }
    GlobalHex.Register(
        "MMLevel1.Enabled", [this] { return BooleanText(MMLevel1->Enabled()); },
        BooleanSetter([this](bool on) { MMLevel1->SetEnabled(on); }));
    GlobalHex.Register(
        "MMLevel2.Enabled", [this] { return BooleanText(MMLevel2->Enabled()); },
        BooleanSetter([this](bool on) { MMLevel2->SetEnabled(on); }));
    GlobalHex.Register(
        "MMSpectrum1.Enabled", [this] { return BooleanText(MMSpectrum1->Enabled()); },
        BooleanSetter([this](bool on) { MMSpectrum1->SetEnabled(on); }));
}

void Tmaster::LoadEqualizer() {
    // Without the file or its section the designed bands stay, and so the sliders show
    // them.
    eq->LoadFromIni(ShippedFile(EqualizerFile), StartPreset);
    // Comes after the load because it copies the gains eq holds at this moment.
    ShowBandGains(true);
}

// Sliders past the last band are set to 0. With round set, a gain of 2.6 puts the slider at 3 and
// -2.5 puts it at -3, as std::round takes halves away from zero; without it the exact gain is
// passed on.
void Tmaster::ShowBandGains(bool round) {
    for (int n = 0; n < BandSliders; ++n) {
        const double gain = n < eq->BandCount() ? eq->Band(n).Gain : 0;
        GSlider[n]->SetValue(round ? std::round(gain) : gain);
    }
}

void Tmaster::GSliderSlide(int band) {
    eq->SetGain(band, GSlider[band]->Value());
}

// By the time clicked arrives the box already has its new state, so checked means the user has
// just switched the equalizer on.
void Tmaster::MLCheckBox1Click() {
    if (MLCheckBox1->isChecked())
        eq->OpenEngine();
    else
        eq->CloseEngine();
}

// A cancelled dialog changes nothing. After a failed read the sliders are still refreshed, so they
// match whatever gains eq holds then. Gains are not rounded here, so a preset's fractions reach
// the sliders.
void Tmaster::FlatButton1Click() {
    const QStringList files =
        OpenFileDialog("Open EQ Preset- Quarvel Studios", "Quarvel Studios EQ Presets|*.qve");
    if (files.isEmpty())
        return;
    QString error;
    eq->LoadFromIni(files.front(), FilePreset, &error);
    if (!error.isEmpty())
        MessageBox(files.front() + " could not be read: " + error + ".", ApplicationTitle(),
                   MB_OK | MB_ICONERROR);
    ShowBandGains(false);
}

// The extension is added only when the name has no suffix: "rock" becomes "rock.qve", while
// "rock.txt" stays as typed, and so does "my.mix", whose suffix counts as "mix".
void Tmaster::FlatButton2Click() {
    QString path =
        SaveFileDialog("Save EQ Data- Quarvel Studios Technology", "Quarvel Studios EQPresets|*.qve");
    if (path.isEmpty())
        return;
    // A name given without an extension gets the presets' own.
    if (QFileInfo(path).suffix().isEmpty())
        path += ".qve";
    QString error;
    if (!eq->SaveToIni(path, FilePreset, &error))
        ReportNotSaved(path, error);
}

void Tmaster::DigitalOptionsEqualizerConfigurator1Click() {
    MMEqualizerDialog1->Execute();
}

// Reads the state from the window itself, so the toggle stays right after the user has closed the
// window by its own close box.
void Tmaster::View16BandEqualizer1Click() {
    EqToolbar->setVisible(!EqToolbar->isVisible());
}

// MMLevel1 alone decides the new state and the other displays follow it. If the settings left
// MMLevel1 on and the spectrum off, one press turns everything off and the next turns everything
// on. Links and Enabled flags change together, so a display that is off is also no longer fed by
// the connector.
void Tmaster::ImageButton5Click() {
    const bool on = !MMLevel1->Enabled();
    MMConnector1->SetLink("Level1", on ? MMLevel1 : nullptr);
    MMConnector1->SetLink("Level2", on ? MMLevel2 : nullptr);
    MMConnector1->SetLink("Spectrum1", on ? MMSpectrum1 : nullptr);
    MMSpectrum1->SetEnabled(on);
    MMLevel1->SetEnabled(on);
    MMLevel2->SetEnabled(on);
}

// Runs about ten times a second from the moment the equalizer is built, and nothing here stops the
// timer, so ConnectorOn has to be cheap and must tolerate repeated calls.
void Tmaster::Timer5Timer() {
    ConnectorOn();
}
