// The settings panel of the main window: every row as designed, what an edit reaches and
// what a restart keeps, the rows that show the output and the recorder, edits while a track
// plays (null sound device, its clock held), damaged settings, and the explorer folder row.

#include "mainwindow/SettingsPanel.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/controls/MMFrequencyBars.h"
#include "audio/controls/MMLevel.h"
#include "engine/scsi/DriveScan.h"
#include "mainwindow/SettingsRows.h"
#include "mainwindow/Unit1.h"
#include "platform/mmsystem/WaveDevice.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/PulseServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QStringList TF{"True", "False"};
// Enum values by name, in the order of the enums.
const QStringList DecayModes{"None", "StepUp", "Exponential", "Uniform"};
// Channels, Kinds and Styles serve twice: they name the enum values for the probes and give the
// expected order of a pick list. The lists for decay mode, callback mode, priority and time format
// are ordered differently from their enums, so those cases spell the list out.
const QStringList Channels{"Both", "Left", "Right"};
const QStringList Kinds{"Dots", "Bars", "Lines", "Peaks", "Scroll", "VLines"};
const QStringList Styles{"Simple", "Extended", "Standard"};
const QStringList CallBackModes{"Window", "CallBack", "Thread"};
const QStringList Priorities{"Idle", "Lowest", "Lower", "Normal", "Higher", "Highest", "TimeCritical"};
const QStringList TimeFormats{"Millisecond", "Byte", "Sample"};

// Spells a flag as the True and False pick lists do, so that a property can be compared with a
// row's text. Without this overload a bool would turn into an int and read 1 or 0.
QString Str(bool v) {
    return v ? "True" : "False";
}
QString Str(int v) {
    return QString::number(v);
}

using TProbe = std::function<QString(Tmaster&)>;
// The L rows belong to MMLevel2 and the R rows to MMLevel1. A probe takes the window as its
// argument and holds no pointer to one, so the same table of cases serves again after Restart has
// built a new window.
template <class F> TProbe Left(F f) {
    return [f](Tmaster& m) { return f(m.MMLevel2->Settings()); };
}
template <class F> TProbe Right(F f) {
    return [f](Tmaster& m) { return f(m.MMLevel1->Settings()); };
}
template <class F> TProbe Bars(F f) {
    return [f](Tmaster& m) { return f(m.MMSpectrum1->Settings()); };
}
template <class F> TProbe Out(F f) {
    return [f](Tmaster& m) { return f(*m.MMWaveOutx1); };
}

// What one row of the panel should be, used at every stage of the row test. Name is both the
// object name of the editor and the name by which the panel looks up the text. Min and Max count
// only for rkSpin rows and Items only for rkPick rows; the unused ones are left at zero or empty.
struct TRowCase {
    QString Name, Caption;
    TInspectorRowKind Kind;
    int Min, Max;
    QStringList Items;
    QString Designed; // for the rows that show the output: what it shows at a first start
    QString Edit;
    TProbe Probe; // the component property the row reaches
    // Kept apart from the row's texts because the two can differ: the gain row reads 9DB while the
    // property gives 9, and the spectrum's decay mode row reads Stepup while the enum's name here
    // is StepUp.
    QString DesignedProbe, EditedProbe;
};

// One meter's rows; each edit differs from the other meter's, so that neither reaches the other.
void MeterCases(std::vector<TRowCase>& out, bool left) {
    const QString l = left ? "L" : "R";
    auto probe = [left](auto f) { return left ? Left(f) : Right(f); };
    auto row = [&](const QString& p, TInspectorRowKind kind, int min, int max, QStringList items,
                   QString designed, QString edit, TProbe probe, QString designedProbe, QString editedProbe) {
        out.push_back({"prop" + l + p, l + p, kind, min, max, items, designed, edit, probe, designedProbe,
                       editedProbe});
    };
    row("ActiveDoted", rkPick, 0, 0, TF, "True", "False", probe([](auto s) { return Str(s.ActiveDoted); }),
        "True", "False");
    // The one meter row whose designed value depends on the side. The edits swap the two, so
    // afterwards the left meter reads Right and the right one Left.
    row("Channel", rkPick, 0, 0, {"Left", "Right"}, left ? "Left" : "Right", left ? "Right" : "Left",
        probe([](auto s) { return Channels[s.Channel]; }), left ? "Left" : "Right", left ? "Right" : "Left");
    row("Decay", rkSpin, 1, 16, {}, "7", left ? "3" : "9", probe([](auto s) { return Str(s.Decay.Decay); }),
        "7", left ? "3" : "9");
    // This list is in the order of the pick list, which is alphabetical. DecayModes is in enum
    // order and only turns the property into a name.
    row("DecayMode", rkPick, 0, 0, {"Exponential", "None", "StepUp", "Uniform"}, "StepUp",
        left ? "Exponential" : "Uniform", probe([](auto s) { return DecayModes[s.Decay.Mode]; }), "StepUp",
        left ? "Exponential" : "Uniform");
    row("InactiveDoted", rkPick, 0, 0, TF, "True", "False",
        probe([](auto s) { return Str(s.InactiveDoted); }), "True", "False");
    row("LogAmp", rkPick, 0, 0, TF, "True", "False", probe([](auto s) { return Str(s.LogAmp); }), "True",
        "False");
    row("PeakDelay", rkSpin, 0, 50, {}, "20", left ? "10" : "30",
        probe([](auto s) { return Str(s.Decay.PeakDelay); }), "20", left ? "10" : "30");
    row("PeakSpeed", rkSpin, 0, 50, {}, "1", left ? "5" : "2",
        probe([](auto s) { return Str(s.Decay.PeakSpeed); }), "1", left ? "5" : "2");
    row("Point1", rkSpin, 1, 100, {}, "50", left ? "40" : "45", probe([](auto s) { return Str(s.Point1); }),
        "50", left ? "40" : "45");
    // The left meter's Point2 may go down to 0 but the right one's only to 1, and the left edit of
    // 0 uses that lower limit.
    row("Point2", rkSpin, left ? 0 : 1, 100, {}, "85", left ? "0" : "95",
        probe([](auto s) { return Str(s.Point2); }), "85", left ? "0" : "95");
    row("Samples", rkSpin, 0, 10000, {}, "250", left ? "500" : "100",
        probe([](auto s) { return Str(s.Samples); }), "250", left ? "500" : "100");
    row("Sensitivity", rkSpin, -35, -9, {}, "-35", left ? "-20" : "-9",
        probe([](auto s) { return Str(s.Sensitivity); }), "-35", left ? "-20" : "-9");
}

// Each edit differs from its designed text, so a row that ignored its edit would be noticed. The
// order is also the order in which the edits are typed: style, spectrum and track rows, then the
// output and connector, then the two meters.
std::vector<TRowCase> RowCases() {
    std::vector<TRowCase> c{
        {"propstyle", "Prop Style", rkPick, 0, 0, Styles, "Simple", "Extended",
         [](Tmaster& m) { return Styles[m.dxInspector1->PaintStyle()]; }, "Simple", "Extended"},
        {"propactivedoted", "Active Doted", rkPick, 0, 0, TF, "True", "False",
         Bars([](auto s) { return Str(s.ActiveDoted); }), "True", "False"},
        {"propeqchannel", "EQ Channel", rkPick, 0, 0, Channels, "Both", "Right",
         Bars([](auto s) { return Channels[s.Channel]; }), "Both", "Right"},
        {"propfftlength",
         "FFT Length",
         rkPick,
         0,
         0,
         {"8", "32", "64", "128", "256", "512"},
         "256",
         "512",
         Bars([](auto s) { return Str(s.FFTLength); }),
         "256",
         "512"},
        {"propfrequencyscale",
         "Frequency Scale",
         rkPick,
         0,
         0,
         {"1", "2", "4", "8", "16"},
         "4",
         "8",
         Bars([](auto s) { return Str(s.FrequencyScale); }),
         "4",
         "8"},
        {"propdecay",
         "Decay",
         rkSpin,
         0,
         100,
         {},
         "7",
         "12",
         Bars([](auto s) { return Str(s.Decay.Decay); }),
         "7",
         "12"},
        {"propLogAmp", "LogAmp", rkPick, 0, 0, TF, "True", "False",
         Bars([](auto s) { return Str(s.LogAmp); }), "True", "False"},
        {"propLogFreq", "LogFreq", rkPick, 0, 0, TF, "False", "True",
         Bars([](auto s) { return Str(s.LogFreq); }), "False", "True"},
        {"propeqmode",
         "EQMode",
         rkPick,
         0,
         0,
         {"Stereo", "Mono"},
         "Stereo",
         "Mono",
         Bars([](auto s) { return s.Stereo ? "Stereo" : "Mono"; }),
         "Stereo",
         "Mono"},
        {"proppeakdelay",
         "PeakDelay",
         rkSpin,
         0,
         50,
         {},
         "7",
         "9",
         Bars([](auto s) { return Str(s.Decay.PeakDelay); }),
         "7",
         "9"},
        {"proppeakspeed",
         "PeakSpeed",
         rkSpin,
         0,
         50,
         {},
         "7",
         "3",
         Bars([](auto s) { return Str(s.Decay.PeakSpeed); }),
         "7",
         "3"},
        {"proppoint1",
         "Point1",
         rkSpin,
         1,
         100,
         {},
         "70",
         "60",
         Bars([](auto s) { return Str(s.Point1); }),
         "70",
         "60"},
        {"proppoint2",
         "Point2",
         rkSpin,
         1,
         100,
         {},
         "85",
         "90",
         Bars([](auto s) { return Str(s.Point2); }),
         "85",
         "90"},
        {"propreffrequency",
         "RefFrequency",
         rkSpin,
         1,
         44100,
         {},
         "1000",
         "2000",
         Bars([](auto s) { return Str(s.RefFrequency); }),
         "1000",
         "2000"},
        {"propsamplerate",
         "SampleRate",
         rkSpin,
         8000,
         100000,
         {},
         "31289",
         "22050",
         Bars([](auto s) { return Str(s.SampleRate); }),
         "31289",
         "22050"},
        {"propgain",
         "Gain",
         rkPick,
         0,
         0,
         {"3DB", "6DB", "9DB", "12DB", "None"},
         "9DB",
         "12DB",
         Bars([](auto s) { return Str(s.Gain); }),
         "9",
         "12"},
        {"propdecaymode",
         "DecayMode",
         rkPick,
         0,
         0,
         {"Exponential", "Stepup", "Uniform", "None"},
         "Stepup",
         "Uniform",
         Bars([](auto s) { return DecayModes[s.Decay.Mode]; }),
         "StepUp",
         "Uniform"},
        {"propeqkind", "EQ Kind", rkPick, 0, 0, Kinds, "Bars", "VLines",
         Bars([](auto s) { return Kinds[s.Kind]; }), "Bars", "VLines"},
        {"propinactivedoted", "InactiveDoted", rkPick, 0, 0, TF, "False", "True",
         Bars([](auto s) { return Str(s.InactiveDoted); }), "False", "True"},
        {"propdrawgrid", "Draw Grid", rkPick, 0, 0, TF, "True", "False",
         Bars([](auto s) { return Str(s.DrawGrid); }), "True", "False"},
        {"propdrawinactive", "Draw Inactive", rkPick, 0, 0, TF, "False", "True",
         Bars([](auto s) { return Str(s.DrawInactive); }), "False", "True"},
        {"proppregap",
         "Pre-Gap Size",
         rkSpin,
         0,
         4000,
         {},
         "150",
         "75",
         [](Tmaster& m) { return Str(m.PreGapSize()); },
         "150",
         "75"},
        {"propscannedbytes",
         "Scanned Bytes",
         rkSpin,
         0,
         100000,
         {},
         "0",
         "2352",
         [](Tmaster& m) { return Str(m.ScannedBytes()); },
         "0",
         "2352"},
        // The output and the connector, shown as they are at a first start.
        {"dxInspector1Row4",
         "Buffer Size",
         rkSpin,
         0,
         100000,
         {},
         "8192",
         "4096",
         Out([](auto& o) { return Str(o.BufferSize()); }),
         "8192",
         "4096"},
        {"dxInspector1Row5",
         "Num Buffers",
         rkSpin,
         0,
         100000,
         {},
         "20",
         "12",
         Out([](auto& o) { return Str(o.NumBuffers()); }),
         "20",
         "12"},
        {"dxInspector1Row7",
         "CallBack Mode",
         rkPick,
         0,
         0,
         {"Thread", "Window"},
         "Thread",
         "Window",
         Out([](auto& o) { return CallBackModes[o.CallBackMode]; }),
         "Thread",
         "Window"},
        {"dxInspector1Row8",
         "Priority",
         rkPick,
         0,
         0,
         {"Higher", "Highest", "Idle", "Lower", "Lowest", "Normal", "TimeCritical"},
         "Normal",
         "Highest",
         Out([](auto& o) { return Priorities[o.Priority]; }),
         "Normal",
         "Highest"},
        {"dxInspector1Row9",
         "Time Format",
         rkPick,
         0,
         0,
         {"Byte", "Millisecond", "Sample"},
         "Millisecond",
         "Sample",
         Out([](auto& o) { return TimeFormats[o.TimeFormat]; }),
         "Millisecond",
         "Sample"},
        {"dxInspector1Row10", "AutoConvert", rkPick, 0, 0, TF, "True", "False",
         [](Tmaster& m) { return Str(m.MMConnector1->AutoConvert); }, "True", "False"},
    };
    MeterCases(c, true);
    MeterCases(c, false);
    return c;
}

// The tree row whose value cell holds the editor of that name.
QTreeWidgetItem* RowItem(TdxInspector* panel, const QString& name) {
    // The iterator reaches rows in collapsed categories too. An item without a widget in column 1
    // is passed over, and the name is sought both on the cell and below it, since an editor may
    // sit inside a container.
    for (QTreeWidgetItemIterator it(panel); *it; ++it)
        if (QWidget* cell = panel->itemWidget(*it, 1))
            if (cell->objectName() == name || cell->findChild<QWidget*>(name))
                return *it;
    return nullptr;
}

// What an editor shows.
QString Shown(QWidget* editor) {
    // An index below 0 means that the value is not in the list, and the box then shows its
    // placeholder. That happens with the callback mode CallBack, as its list has only Thread and
    // Window.
    if (auto* box = qobject_cast<QComboBox*>(editor))
        return box->currentIndex() < 0 ? box->placeholderText() : box->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(editor))
        return QString::number(spin->value());
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

// Fixture that holds one main window at a time in M, along with a temporary program folder and
// scripted dialog answers. A test calls Start itself and not SetUp, because some must first write
// a settings file, set up a recorder or queue an answer that the start will need.
class Inspector : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(App.File("License.txt"), "started");
        SetWaveBackend(TWaveBackend::Null);
    }
    // A test may have closed its window already, or have been skipped before opening one, so M is
    // checked. The window goes before the backend is set back to Auto, so that no window lives
    // through the switch.
    void TearDown() override {
        if (M)
            Close();
        SetWaveBackend(TWaveBackend::Auto);
    }
    Tmaster& Start() {
        // The new window is complete before the assignment destroys an old one, so two would exist
        // together if M were still set. Restart therefore closes first.
        M = std::make_unique<Tmaster>();
        return *M;
    }
    void Close() {
        // Destroying a QWidget sends no close event, so close() is called first to let the window
        // do its closing work.
        M->close();
        M.reset();
    }
    // References and pointers into the old window, including the one Start returned, are dead
    // after this; M leads to the new one.
    Tmaster& Restart() {
        Close();
        return Start();
    }
    QString Row(const QString& name) const { return M->dxInspector1->Text(name); }
    // Each row shows its text and reaches its component with its value.
    void ExpectRows(const std::vector<TRowCase>& cases, bool edited) {
        // Three views are compared for each row: the panel's own text, what its editor shows, and
        // the property of the component. A row could display a new value without passing it on, or
        // pass it on without displaying it, and only the three together would tell.
        for (const TRowCase& c : cases) {
            SCOPED_TRACE(c.Name.toStdString());
            const QString text = edited ? c.Edit : c.Designed;
            EXPECT_EQ(Row(c.Name), text);
            EXPECT_EQ(Shown(Find(M.get(), c.Name)), text);
            EXPECT_EQ(c.Probe(*M), edited ? c.EditedProbe : c.DesignedProbe);
        }
    }

    TTempAppDir App;
    TScriptedDialogs Boxes;
    std::unique_ptr<Tmaster> M;
};

// Takes the table of cases through four stages: designed values at a first start, edited values,
// the same edited values in a new window, and designed values again after a reset and one more
// restart. The shape of the tree is checked first, before any edit.
TEST_F(Inspector, EveryRowAsDesignedReachesItsComponentAfterAnEditAndARestart) {
    const std::vector<TRowCase> cases = RowCases();
    // Six output and connector rows, 23 others and twelve for each of the two meters make 53. The
    // sum guards against a case dropping out of the table unnoticed.
    ASSERT_EQ(cases.size(), 6u + 23u + 24u);
    Start();
    TdxInspector* panel = Get<TdxInspector>(M.get(), "dxInspector1");
    ASSERT_TRUE(panel);

    // 64 rows: seven categories, the 32 rows with an effect, 24 meter rows and a spin row
    // without a caption.
    int rows = 0;
    for (QTreeWidgetItemIterator it(panel); *it; ++it)
        ++rows;
    // The 53 cases, the two read-only device rows and the folder row make 56; the spin row without
    // a caption and the seven categories bring it to 64.
    EXPECT_EQ(rows, 64);
    QStringList categories;
    for (int i = 0; i < panel->topLevelItemCount(); ++i)
        categories << panel->topLevelItem(i)->text(0);
    EXPECT_EQ(categories, QStringList({"Smart Drive Sensor", "Digital MP3 Configuration", "Track Pre-gap",
                                       "PGM Options", "LLmonitor", "RRMonitor", ""}));
    for (int i = 0; i < panel->topLevelItemCount(); ++i)
        EXPECT_EQ(panel->topLevelItem(i)->isExpanded(), i != 1) << i;
    QTreeWidgetItem* spare = RowItem(panel, "dxInspector1Row16");
    ASSERT_TRUE(spare);
    EXPECT_EQ(spare->text(0), "");
    // These two can only be read, so they have no edit and no place in the table of cases. The
    // folder row is left out as well, as its value comes from a dialog and has its own test.
    for (const QString name : {"dxInspector1Row1", "dxInspector1Row6"}) {
        auto* line = Get<QLineEdit>(panel, name);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isReadOnly());
        EXPECT_EQ(RowItem(panel, name)->parent()->text(0), "Smart Drive Sensor");
    }
    ASSERT_TRUE(Get<QLineEdit>(panel, "propexplorerfolder"));
    EXPECT_EQ(RowItem(panel, "propexplorerfolder")->text(0), "Primary Explorer Folder");

    for (const TRowCase& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        QTreeWidgetItem* item = RowItem(panel, c.Name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(0), c.Caption);
        if (c.Kind == rkSpin) {
            auto* spin = Find<QSpinBox>(panel, c.Name);
            ASSERT_TRUE(spin);
            EXPECT_EQ(spin->minimum(), c.Min);
            EXPECT_EQ(spin->maximum(), c.Max);
        } else {
            auto* box = Find<QComboBox>(panel, c.Name);
            ASSERT_TRUE(box);
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            EXPECT_EQ(items, c.Items);
        }
    }
    ExpectRows(cases, false);

    // All edits are typed before anything is checked, so an edit that reached a wrong component or
    // upset another row shows up in the pass that follows.
    for (const TRowCase& c : cases)
        TypeInto(M.get(), c.Name, c.Edit);
    ExpectRows(cases, true);

    Restart();
    ExpectRows(cases, true);

    // The answer has to be queued first, as the question comes up while the reset is being
    // triggered.
    Boxes.Answer(IDYES);
    Trigger(M.get(), "DigitalOptionsResetProgram1");
    Restart();
    ExpectRows(cases, false);
}

TEST_F(Inspector, DeviceRowsShowTheRecorderAndTheSoundDevice) {
    {
        // The block keeps the rig alive from before the window starts until after it is closed, so
        // the window never outlives the recorder it shows.
        TBurnRig rig;
        ASSERT_FALSE(RecorderList.empty());
        Start();
        EXPECT_EQ(Row("dxInspector1Row1"), RecorderList.front().Text);
        EXPECT_EQ(Shown(Find(M.get(), "dxInspector1Row1")), RecorderList.front().Text);
        EXPECT_EQ(Row("dxInspector1Row6"), "Null Output");
        Close();
    }

    TPulseServer server;
    // Without a usable server the test stops here and gives the reason. The recorder and null
    // output checks above have run by then, and M is empty, so TearDown has nothing to close.
    if (const QString why = UsePulseServer(server); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QString description;
    for (const QString& line : QString::fromUtf8(RunTool("pactl", {"list", "sinks"}).Out).split('\n'))
        if (line.trimmed().startsWith("Description:"))
            description = line.trimmed().mid(QString("Description:").size()).trimmed();
    ASSERT_FALSE(description.isEmpty());
    Start();
    EXPECT_EQ(Row("dxInspector1Row6"), description);
}

// Five values in the file are bad in different ways: abc is no number, 17 is over the decay limit
// of 16, -8 is over the sensitivity limit of -9, 100 is not among the FFT lengths, and 1.5 is not
// whole. Each falls back to its designed text alone; the valid peak delay of 9 and the right
// meter's Uniform are kept.
TEST_F(Inspector, DamagedSettingsGiveDesignedTextsAndTheStartGoesOn) {
    // A row that shows the output is never read from the file: the output's own mode is shown.
    WriteAll(App.File("globalhex.gex"), "[GlobalHex]\n"
                                        "dxInspector1Row7.Text=Window\n"
                                        "MMWaveOutx1.CallBackMode=cmCallBack\n"
                                        "propdecay.Text=abc\n"
                                        "propLDecay.Text=17\n"
                                        "propRSensitivity.Text=-8\n"
                                        "propfftlength.Text=100\n"
                                        "proppregap.Text=1.5\n"
                                        "propRDecayMode.Text=Uniform\n"
                                        "proppeakdelay.Text=9\n");
    // Queued before the start, since the error box comes up during it. One box is expected,
    // although five values are bad.
    Boxes.Answer(IDOK);
    Start();
    ASSERT_EQ(Boxes.Texts().size(), 1);
    EXPECT_TRUE(Boxes.Texts()[0].startsWith("MP3 Tarnwick Burn has experienced a Global GEX error"));
    const struct {
        const char* Name;
        const char* Text;
    } rows[] = {
        {"propdecay", "7"},
        {"propLDecay", "7"},
        {"propRSensitivity", "-35"},
        {"propfftlength", "256"},
        {"proppregap", "150"},
        {"propRDecayMode", "Uniform"},
        {"proppeakdelay", "9"},
        {"propLDecayMode", "StepUp"},
        {"dxInspector1Row7", "CallBack"},
        {"dxInspector1Row10", "True"},
    };
    // The callback mode row shows CallBack, from the output's own entry, and not the Window of the
    // row's entry. The left decay mode and the AutoConvert row have no entry in the file and show
    // their designed values.
    for (const auto& r : rows) {
        EXPECT_EQ(Row(r.Name), r.Text) << r.Name;
        EXPECT_EQ(Shown(Find(M.get(), r.Name)), r.Text) << r.Name;
    }
    EXPECT_EQ(M->MMWaveOutx1->CallBackMode, cmCallBack);
    EXPECT_EQ(M->MMSpectrum1->Settings().Decay.Decay, 7);
    EXPECT_EQ(M->MMSpectrum1->Settings().Decay.PeakDelay, 9);
    EXPECT_EQ(M->MMLevel1->Settings().Decay.Mode, dmUniform);
    EXPECT_EQ(M->MMLevel2->Settings().Decay.Mode, dmStepUp);
    // Every later step of the start ran.
    EXPECT_FALSE(M->dxInspector1->Category("Digital MP3 Configuration")->isExpanded());
    EXPECT_TRUE(QFile::exists(App.File("CDDrives.ord")));

    // Edits that are not an integer in range, or not in the list, are refused.
    const struct {
        const char* Name;
        const char* Edit;
        const char* Kept;
    } refused[] = {
        {"propdecay", "abc", "7"},          {"proppregap", "4001", "150"},
        {"propLSensitivity", "-36", "-35"}, {"propeqkind", "Circles", "Bars"},
        {"dxInspector1Row4", "", "8192"},
    };
    // The edits go straight to the panel's Edit, past the editors, because a spin box that ends at
    // 4000 would not take a typed 4001. Both 4001 and -36 are one step outside their ranges, and
    // an empty text counts as no integer.
    for (const auto& r : refused) {
        M->dxInspector1->Edit(r.Name, r.Edit);
        EXPECT_EQ(Row(r.Name), r.Kept) << r.Name;
    }
    EXPECT_EQ(M->MMSpectrum1->Settings().Decay.Decay, 7);
    EXPECT_EQ(M->MMSpectrum1->Settings().Kind, skBars);
    EXPECT_EQ(M->MMWaveOutx1->BufferSize(), 8192);
}

TEST_F(Inspector, OutputRowsWhileATrackPlays) {
    TFakeSleeper clock;
    QTemporaryDir music;
    const QString mp3 = music.filePath("long.mp3");
    MakeMp3(mp3, 3);
    Start();
    M->ListBox2->addItems({mp3});
    M->AddListedFiles();
    clock.Freeze(true);
    TWaveOutDevice* device = nullptr;
    // Starts the track and waits until the player has slept on the frozen clock, so that the edits
    // that follow meet a playing output. It freezes the clock itself, because the last call comes
    // after a release. The ASSERT macros need a function that returns void, so the device is
    // handed out through the captured variable.
    auto play = [&] {
        M->mainlist->SelectRow(0);
        M->mainlist->topLevelItem(0)->setSelected(true);
        clock.Freeze(true);
        Click(M.get(), "DFWImageButton11");
        ASSERT_TRUE(M->FPlaying);
        ASSERT_TRUE(WaitUntil([&] { return clock.SleptFrozen(); }));
        device = M->MMWaveOutx1->Device();
        ASSERT_TRUE(M->MMWaveOutx1->Opened());
    };
    // The device pointer is compared with the one play noted, so an output that was closed and
    // opened on another device object does not count as still playing.
    auto stillPlaying = [&] {
        return M->FPlaying && M->MMWaveOutx1->Started() && M->MMWaveOutx1->Device() == device;
    };

    // A buffer size only while the output is closed; the row shows the size in force.
    play();
    TypeInto(M.get(), "dxInspector1Row4", "4096");
    EXPECT_TRUE(stillPlaying());
    EXPECT_EQ(Row("dxInspector1Row4"), "8192");
    // The connector's flag at once, without a stop.
    TypeInto(M.get(), "dxInspector1Row10", "False");
    EXPECT_TRUE(stillPlaying());
    EXPECT_FALSE(M->MMConnector1->AutoConvert);
    // After this click the output is closed, so the same edit that was refused above is now taken.
    Click(M.get(), "DFWImageButton14");
    TypeInto(M.get(), "dxInspector1Row4", "4096");
    EXPECT_EQ(M->MMWaveOutx1->BufferSize(), 4096);
    EXPECT_EQ(Row("dxInspector1Row4"), "4096");

    // The others stop and close the output and end playback, then apply.
    const struct {
        const char* Name;
        const char* Edit;
        const char* Shown; // the value in force afterwards
    } stopping[] = {
        {"dxInspector1Row8", "Highest", "Highest"},
        {"dxInspector1Row5", "12", "12"},
        {"dxInspector1Row9", "Sample", "Sample"},
        // A window mode is taken only while the output is closed.
        {"dxInspector1Row7", "Window", "Thread"},
    };
    // Each pass starts playback anew, as the edit in the pass before ended it. The callback mode
    // comes last: its edit closes the output yet leaves Thread in force, and the same edit is
    // taken after the loop, when the output is already closed.
    for (const auto& s : stopping) {
        SCOPED_TRACE(s.Name);
        play();
        TypeInto(M.get(), s.Name, s.Edit);
        EXPECT_FALSE(M->FPlaying);
        EXPECT_FALSE(M->MMWaveOutx1->Opened());
        EXPECT_EQ(Row(s.Name), s.Shown);
    }
    EXPECT_EQ(M->MMWaveOutx1->Priority, tpHighest);
    EXPECT_EQ(M->MMWaveOutx1->NumBuffers(), 12);
    EXPECT_EQ(M->MMWaveOutx1->TimeFormat, tfSample);
    EXPECT_EQ(M->MMWaveOutx1->CallBackMode, cmThread);
    TypeInto(M.get(), "dxInspector1Row7", "Window");
    EXPECT_EQ(M->MMWaveOutx1->CallBackMode, cmWindow);

    // The player plays on with what was set (a thread priority Linux refuses changes nothing).
    clock.Freeze(false);
    play();
    EXPECT_EQ(M->MMWaveOutx1->BufferSize(), 4096);
    Close(); // the player's thread sleeps on this test's clock
}

TEST_F(Inspector, ExplorerFolderRowTakesTheChosenFolder) {
    QTemporaryDir folder;
    Start();
    Boxes.AnswerFiles({folder.path()});
    Click(M.get(), "propexplorerfolderEditButton");
    EXPECT_EQ(Row("propexplorerfolder"), folder.path());
    EXPECT_EQ(Shown(Find(M.get(), "propexplorerfolder")), folder.path());
    // Cancelled: the row keeps its folder. The playlist's folder import has its own title.
    Boxes.AnswerCancel();
    Click(M.get(), "propexplorerfolderEditButton");
    Boxes.AnswerCancel();
    M->FileMP3DirectFolder1Click();
    // The record holds the titles of all dialogs since the test began, cancelled or not: two from
    // the row's button, then one from the import.
    EXPECT_EQ(Boxes.Texts(),
              QStringList({"Directory Finder", "Directory Finder", "Direct MP3 Folder Load.."}));
    EXPECT_EQ(Row("propexplorerfolder"), folder.path());
    Restart();
    EXPECT_EQ(Row("propexplorerfolder"), folder.path());
}

} // namespace
