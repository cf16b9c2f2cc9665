// The ripper's MP3 road: the rip, rename and progress windows, the rip itself, and the
// encoder settings as the MP3 files show them.

#include "RipperWindow.h"
#include "audio/lame/LameCoder.h"
#include "platform/runtime/SessionEnd.h"
#include "ripper/RipNames.h"
#include "support/Gui.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <csignal>

namespace {

// Rips cue-sheet discs to MP3 through the real ripper window and judges the files with outside
// tools. A test opens the window with Ready, selects tracks, opens the rip window with Button1,
// picks a folder, which lands in DropFolder, and confirms with Button3; the RipRows that takes a
// folder does all of this. The rip runs inside that last click, so its confirmation is answered
// ahead through Boxes, and whatever has to happen during the rip hangs on CDRIP1->OnProgress,
// around the handler already there. Inspect then reads the finished file back into a TMp3Facts.
class CDMainRip : public TRipperWindow {
protected:
    TCDMainForm& Ready(const TCueDiscLayout& layout) {
        TCDMainForm& f = Open(Insert(layout));
        f.show();
        return f;
    }
    // One text per row, such as "3|Track 3": the track's number on the disc, then its name. The
    // overload below runs a rip instead.
    static QStringList RipRows(const TCDMainForm& f) {
        QStringList rows;
        for (int i = 0; i < f.ElTree1->topLevelItemCount(); ++i)
            rows << f.ElTree1->topLevelItem(i)->text(0) + "|" + f.ElTree1->topLevelItem(i)->text(1);
        return rows;
    }
    // Picks the folder in the rip window's folder tree.
    static void PickFolder(TCDMainForm& f, const QString& folder) {
        // The cast relies on the folder tree showing a QFileSystemModel.
        auto* model = static_cast<QFileSystemModel*>(f.PTShellTree1->model());
        f.PTShellTree1->setCurrentIndex(model->index(folder));
        EXPECT_EQ(f.DropFolder, folder);
    }
    // The folder is made first because canonicalPath is empty for one that does not exist.
    // Canonical, since PickFolder compares the path as text and a temporary folder may lie behind
    // a symbolic link.
    QString Folder(const QString& name) {
        QDir(Dir.path()).mkpath(name);
        return QDir(Dir.filePath(name)).canonicalPath();
    }
    // Opens the rip window on the rows, picks the folder and confirms the rip.
    void RipRows(TCDMainForm& f, std::initializer_list<int> rows, const QString& folder) {
        SelectTree(f, rows);
        Click(&f, "Button1");
        PickFolder(f, folder);
        // The confirmation is asked inside the click below.
        Boxes.Answer(mrOk);
        Click(f.ToolWindow971, "Button3");
    }
};

// What outside tools see in an MP3 file.
struct TMp3Facts {
    QString Header; // mp3info: kbit/s|kHz|mode|CRC|copyright|original
    QString Mp3val;
    QByteArray Tag; // "Xing" or "Info" in the first frame, empty without
    // From ffprobe; both stay 0 when it prints nothing usable.
    int Rate = 0, Channels = 0;
    double Frames = 0; // decoded sample frames
    // The private bit in the header of the first frame.
    bool Private = false;
};

// Runs four tools on the file and reads two facts from its bytes itself. It assumes the file
// starts with an MPEG frame, with no tag block before it.
TMp3Facts Inspect(const QString& mp3) {
    TMp3Facts f;
    f.Header = QString::fromUtf8(RunTool("mp3info", {"-p", "%r|%q|%o|%E|%C|%O", mp3}).Out);
    f.Mp3val = QString::fromUtf8(RunTool("mp3val", {mp3}).Out);
    // Prints one line such as "44100,2", which is split at the comma below.
    const QString probe =
        QString::fromUtf8(RunTool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels",
                                              "-of", "csv=p=0", mp3})
                              .Out)
            .trimmed();
    f.Rate = probe.section(',', 0, 0).toInt();
    f.Channels = probe.section(',', 1, 1).toInt();
    // With -s the decoder writes bare 16-bit samples to its standard output, the channels
    // interleaved.
    const TToolResult decoded = RunTool("mpg123", {"-q", "-s", mp3});
    EXPECT_EQ(decoded.ExitCode, 0);
    // Two bytes per sample and channel: a second of stereo at 44100 Hz is 176400 bytes, and
    // divided by 4 gives 44100. The maximum keeps the divisor from being zero when the channels
    // are unknown.
    f.Frames = double(decoded.Out.size()) / (2 * std::max(f.Channels, 1));
    const QByteArray bytes = ReadAll(mp3);
    // The lowest bit of the third header byte.
    f.Private = bytes.at(2) & 1;
    // The tag follows the 4-byte header, an optional 2-byte CRC and up to 32 bytes of side
    // information, so it starts within the 64 bytes searched.
    for (const char* tag : {"Xing", "Info"})
        if (bytes.left(64).contains(tag))
            f.Tag = tag;
    return f;
}

// The frequency sox finds in the first channel of a file.
int RoughFrequency(const QString& path) {
    // sox's stat writes its figures to the error output, hence Err below. The result is -1 when it
    // gives no frequency.
    const TToolResult r = RunTool("sox", {path, "-n", "remix", "1", "stat"});
    const auto m = QRegularExpression("Rough\\s+frequency:\\s+(\\d+)").match(QString::fromUtf8(r.Err));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

TEST(RipNames, NamesKeepTheirDotsAndLoseWhatNoFileNameMayHold) {
    // Forbidden characters turn into spaces, then the ends are trimmed: "AC/DC: Live?" gets two
    // spaces for the colon and the space after it, and loses the one left by the question mark.
    // Dots stay, so ".." gives "...mp3". A name with nothing left gives an empty text without an
    // ending, and one already ending in .mp3 gets a second.
    const std::pair<QString, QString> cases[] = {{"Intro.part1", "Intro.part1.mp3"},
                                                 {"Mr. Jones", "Mr. Jones.mp3"},
                                                 {"AC/DC: Live?", "AC DC  Live.mp3"},
                                                 {" <Intro> ", "Intro.mp3"},
                                                 {"a\tb\x01", "a b.mp3"},
                                                 {"..", "...mp3"},
                                                 {"", ""},
                                                 {"  ", ""},
                                                 {"/\\|", ""},
                                                 {"Song.mp3", "Song.mp3.mp3"}};
    for (const auto& [name, file] : cases)
        EXPECT_EQ(Mp3RipName(name), file) << name.toStdString();
}

TEST_F(CDMainRip, TheRipWindowListsRenamesAndRefuses) {
    TCDMainForm& f = Ready(AudioDisc({75, 75, 75}));
    // With no track selected there is nothing to rip.
    EXPECT_FALSE(f.Button1->isEnabled());
    SelectTree(f, {0, 2});
    EXPECT_TRUE(f.Button1->isEnabled());
    Click(&f, "Button1");
    EXPECT_TRUE(f.ToolWindow971->isVisible());
    EXPECT_EQ(f.ToolWindow971->windowTitle(), "MP3 Rip Technology");
    // The first column is the track's number, not its place in the list: the second row is track
    // 3.
    EXPECT_EQ(RipRows(f), (QStringList{"1|Track 1", "3|Track 3"}));
    Click(&f, "Button1"); // opened again: each track once
    EXPECT_EQ(RipRows(f), (QStringList{"1|Track 1", "3|Track 3"}));

    // Renaming the focused row; an empty name is refused.
    f.ElTree1->setCurrentItem(f.ElTree1->topLevelItem(1));
    f.EditTrackName1->trigger();
    EXPECT_TRUE(f.ToolWindow972->isVisible());
    EXPECT_EQ(f.blue->text(), "Track 3");
    // Spaces alone count as an empty name. The box takes the queued answer and the rename window
    // stays open for another try.
    TypeInto(f.ToolWindow972, "blue", "  ");
    Boxes.Answer(mrOk);
    Click(f.ToolWindow972, "ToolbarButton971");
    EXPECT_TRUE(f.ToolWindow972->isVisible());
    TypeInto(f.ToolWindow972, "blue", "Intro.part1");
    Click(f.ToolWindow972, "ToolbarButton971");
    EXPECT_FALSE(f.ToolWindow972->isVisible());
    EXPECT_EQ(RipRows(f), (QStringList{"1|Track 1", "3|Intro.part1"}));

    // No folder: the warning. Cancel at the confirmation: nothing.
    Boxes.Answer(mrOk);
    Click(f.ToolWindow971, "Button3");
    PickFolder(f, Folder("out"));
    Boxes.Answer(mrCancel);
    Click(f.ToolWindow971, "Button3");
    // In order: the empty name, the missing folder, the confirmation. The count is asserted
    // because the entries are read by index.
    const std::vector<TDialogRequest> shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].Text,
              "Please designate a drop location for you files-\r\nuse the explorer in this window "
              "to select a folder-");
    EXPECT_EQ(shown[1].Type, mtWarning);
    EXPECT_EQ(shown[2].Text, "Kelbrook will RIP your tracks to the following location-\r\n" + f.DropFolder);
    EXPECT_EQ(shown[2].Buttons, mbOKCancel);
    // Cancel at the confirmation writes nothing and leaves the window and its rows for another
    // attempt.
    EXPECT_TRUE(QDir(f.DropFolder).isEmpty());
    EXPECT_TRUE(f.ToolWindow971->isVisible());
    EXPECT_EQ(RipRows(f).size(), 2);

    // "&Cancel" empties the list and hides the window.
    Click(f.ToolWindow971, "Button2");
    EXPECT_FALSE(f.ToolWindow971->isVisible());
    EXPECT_EQ(f.ElTree1->topLevelItemCount(), 0);
}

TEST_F(CDMainRip, EachAudioRowBecomesAnMp3OfItsLengthAtTheChosenRateAndMode) {
    TCueDiscLayout layout;
    // The data track in the middle is selected and listed like the others but must not leave a
    // file.
    layout.Tracks = {CueAudio(150), CueData(100), CueAudio(190)};
    // A known pitch shows whether the samples were converted to the chosen rate. Samples of 44100
    // Hz merely labelled 32000 Hz would sound at about 726 Hz, far outside the 30 Hz allowed
    // below.
    layout.SineHz = 1000;
    TCDMainForm& f = Ready(layout);
    const struct {
        QString Rate;
        int Mode, Channels;
    } cases[] = {{"44100", 0, 2}, {"32000", 1, 2}, {"22050", 3, 1}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rate.toStdString());
        TypeInto(&f, "combobox1", c.Rate);
        f.combobox1Change();
        f.combobox4->setCurrentIndex(c.Mode);
        f.combobox4Change();
        // The box is ticked at the start of a pass. The second click after the rip ticks it again,
        // so this one switches VBR off in the next pass too.
        Click(&f, "Checkbox6"); // VBR off: a CBR file of a known length
        ASSERT_FALSE(f.LameCoder1->EnableVBR());
        QStringList during;
        std::vector<int> gauge;
        // A copy of the window's own handler. It is called first below, so the gauge has its new
        // value when it is compared.
        auto ripped = f.CDRIP1->OnProgress;
        f.CDRIP1->OnProgress = [&, ripped](QObject* sender, std::uint16_t percent) {
            ripped(sender, percent);
            gauge.push_back(f.Gauge1->value());
            EXPECT_EQ(f.Gauge1->value(), percent);
            // An entry reads "Current Track:Track 1 1 0 0 0": the progress window shows, the rip
            // window is hidden, the three controls are disabled and the timer stands still.
            during << QString("%1 %2 %3 %4 %5")
                          .arg(f.static_->text())
                          .arg(f.progress->isVisible())
                          .arg(f.ToolWindow971->isVisible())
                          .arg(f.Button1->isEnabled() || f.Devcombo->isEnabled() || f.btneject->isEnabled())
                          .arg(f.Timer1->isActive());
        };
        const QString folder = Folder(QString("rip%1").arg(++n));
        SelectTree(f, {0, 1, 2});
        Click(&f, "Button1");
        EXPECT_EQ(RipRows(f), (QStringList{"1|Track 1", "2|Track 2", "3|Track 3"}));
        // Row 2 is track 3. Its new name has to become the file's name, dot included.
        f.ElTree1->setCurrentItem(f.ElTree1->topLevelItem(2));
        f.EditTrackName1->trigger();
        TypeInto(f.ToolWindow972, "blue", "Mr. Jones");
        Click(f.ToolWindow972, "ToolbarButton971");
        PickFolder(f, folder);
        Boxes.Answer(mrOk);
        Click(f.ToolWindow971, "Button3");
        // Put back because the wrapper refers to this pass's local lists, and the next pass would
        // otherwise wrap it and call into them after they are gone.
        f.CDRIP1->OnProgress = ripped;
        Click(&f, "Checkbox6");

        // Sorted by name. There is no "Track 2.mp3", as that is the data track.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Mr. Jones.mp3", "Track 1.mp3"}));
        ASSERT_FALSE(during.isEmpty());
        EXPECT_EQ(during.first(), "Current Track:Track 1 1 0 0 0");
        EXPECT_EQ(during.last(), "Current Track:Mr. Jones 1 0 0 0");
        EXPECT_EQ(gauge.back(), 100);
        const std::pair<QString, int> files[] = {{"Track 1.mp3", 150}, {"Mr. Jones.mp3", 190}};
        for (const auto& [name, frames] : files) {
            const TMp3Facts facts = Inspect(folder + "/" + name);
            EXPECT_EQ(facts.Rate, c.Rate.toInt());
            EXPECT_EQ(facts.Channels, c.Channels);
            // The track's length, with the encoder's delay and padding (under three frames).
            const double seconds = frames / 75.0;
            // For 150 frames at 32000 Hz: 150 / 75 is 2 seconds, so at least 64000 sample frames,
            // and at most 3456 more.
            EXPECT_GE(facts.Frames, seconds * facts.Rate);
            EXPECT_LE(facts.Frames, seconds * facts.Rate + 3 * 1152);
            EXPECT_NEAR(RoughFrequency(folder + "/" + name), 1000, 30);
        }
        // After a rip that went through, the window is back at its start: gauge, title, controls
        // and timer are reset, and list and folder are emptied. The next pass therefore picks its
        // folder again.
        EXPECT_EQ(f.Gauge1->value(), 0);
        EXPECT_EQ(f.windowTitle(), "Quarvel Studios - Kelbrook Technology- & Fenwright");
        EXPECT_FALSE(f.progress->isVisible());
        EXPECT_EQ(f.ElTree1->topLevelItemCount(), 0);
        EXPECT_TRUE(f.DropFolder.isEmpty());
        EXPECT_TRUE(f.Button1->isEnabled() && f.Devcombo->isEnabled());
        EXPECT_TRUE(f.Timer1->isActive());
    }
    // One confirmation per pass and no other box.
    EXPECT_EQ(Boxes.Texts().size(), 3);
}

TEST_F(CDMainRip, EveryEncoderControlReachesTheMp3) {
    TCDMainForm& f = Ready(AudioDisc({75}));
    // The window opens as it encodes: VBR ticked means VBR.
    EXPECT_TRUE(f.Checkbox6->isChecked());
    EXPECT_TRUE(f.LameCoder1->EnableVBR());
    // Switches VBR off so that the first rows of the table get files of a constant bit rate, whose
    // header mp3info can report in full.
    Click(&f, "Checkbox6");
    EXPECT_FALSE(f.LameCoder1->EnableVBR());
    EXPECT_FALSE(f.LameCoder1->WriteVBRHeader());
    // Builds a step to be run later: set the text, then call the handler given. The text is kept
    // by value since the step outlives the call.
    const auto combo = [&f](QComboBox* c, const QString& text, void (TCDMainForm::*change)()) {
        return [&f, c, text, change] {
            // An editable box takes any text, even "fast" further down. A fixed list takes only a
            // text it already holds.
            if (c->isEditable())
                c->setEditText(text);
            else
                c->setCurrentText(text);
            (f.*change)();
        };
    };
    // A click toggles, so the same step serves as Set and as Undo.
    const auto click = [&f](const char* name) { return [&f, name] { Click(&f, name); }; };
    struct TCase {
        const char* Name;
        std::function<void()> Set, Undo; // no Undo: the rows after it build on it
        std::function<bool()> Encoder;
        QString Header;      // mp3info: kbit/s|kHz|mode|CRC|copyright|original (empty: VBR)
        QString Mp3val;      // a text mp3val prints
        QByteArray Tag = {}; // the header frame's tag
        bool Private = false;
    };
    // Up to "Write VBR Header" each row undoes its change, so its file differs from the first
    // row's by that one setting: "CRC", for instance, turns the fourth field from Yes to No. From
    // "VBR" on the settings pile up, and the last file has VBR, least 128, highest 160 and quality
    // 0. The order of these last rows matters to the walk through the frames after the loop.
    const TCase cases[] = {
        {"as it opens", [] {}, [] {}, [] { return true; }, "256|44|stereo|Yes|No|No", "CBR, CRC"},
        {"Sample Rate", combo(f.combobox1, "32000", &TCDMainForm::combobox1Change),
         combo(f.combobox1, "44100", &TCDMainForm::combobox1Change),
         [&] { return f.LameCoder1->SampleRate() == 32000; }, "256|32|stereo|Yes|No|No", "CBR, CRC"},
        {"BitRate", combo(f.ComboBox2, "128", &TCDMainForm::ComboBox2Change),
         combo(f.ComboBox2, "256", &TCDMainForm::ComboBox2Change),
         [&] { return f.LameCoder1->Bitrate() == 128; }, "128|44|stereo|Yes|No|No", "CBR, CRC"},
        {"Mode", combo(f.combobox4, "Joint stereo", &TCDMainForm::combobox4Change),
         combo(f.combobox4, "Stereo", &TCDMainForm::combobox4Change),
         [&] { return f.LameCoder1->Mode() == JSTEREO; }, "256|44|joint stereo|Yes|No|No", "CBR, CRC"},
        {"Mono", combo(f.combobox4, "Mono", &TCDMainForm::combobox4Change),
         combo(f.combobox4, "Stereo", &TCDMainForm::combobox4Change),
         [&] { return f.LameCoder1->Mode() == MONO; }, "256|44|mono|Yes|No|No", "CBR, CRC"},
        {"Quality", combo(f.combobox5, "Voice", &TCDMainForm::combobox5Change),
         combo(f.combobox5, "Normal", &TCDMainForm::combobox5Change),
         [&] { return f.LameCoder1->Quality() == VOICE_QUALITY; }, "256|44|stereo|Yes|No|No", "CBR, CRC"},
        {"Copyright", click("CheckBox3"), click("CheckBox3"), [&] { return f.LameCoder1->Copyright(); },
         "256|44|stereo|Yes|Yes|No", "CBR, CRC"},
        {"Original", click("CheckBox4"), click("CheckBox4"), [&] { return f.LameCoder1->Original(); },
         "256|44|stereo|Yes|No|Yes", "CBR, CRC"},
        {"CRC", click("CheckBox5"), click("CheckBox5"), [&] { return !f.LameCoder1->CRC(); },
         "256|44|stereo|No|No|No", "CBR\n"},
        {"Private", click("CheckBox8"), click("CheckBox8"), [&] { return f.LameCoder1->Private(); },
         "256|44|stereo|Yes|No|No", "CBR, CRC", "", true},
        {"Write VBR Header", click("Checkbox7"), click("Checkbox7"),
         [&] { return f.LameCoder1->WriteVBRHeader(); }, "256|44|stereo|Yes|No|No", "CBR, CRC", "Info"},
        {"VBR", click("Checkbox6"), nullptr,
         [&] { return f.LameCoder1->EnableVBR() && f.LameCoder1->WriteVBRHeader(); }, "", "Xing header, CRC",
         "Xing"},
        {"VBR least", combo(f.ComboBox2, "128", &TCDMainForm::ComboBox2Change), nullptr,
         [&] { return f.LameCoder1->Bitrate() == 128; }, "", "Xing header, CRC", "Xing"},
        {"MaxBitrate", combo(f.combobox3, "160", &TCDMainForm::combobox3Change), nullptr,
         [&] { return f.LameCoder1->MaxBitrate() == 160; }, "", "Xing header, CRC", "Xing"},
        {"VBRQuality", [&] { f.ElSpinEdit1->setValue(0); }, nullptr,
         [&] { return f.LameCoder1->VBRQuality() == 0; }, "", "Xing header, CRC", "Xing"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Set();
        // For "Quality" this is the check that counts, since the expected header is the same as in
        // the first row.
        EXPECT_TRUE(c.Encoder());
        const QString folder = Folder(QString("c%1").arg(++n));
        RipRows(f, {0}, folder);
        const QString mp3 = folder + "/Track 1.mp3";
        ASSERT_TRUE(QFile::exists(mp3));
        const TMp3Facts facts = Inspect(mp3);
        if (!c.Header.isEmpty()) {
            EXPECT_EQ(facts.Header, c.Header);
        }
        // The text is searched for, not compared, so it is the line end in "CBR\n" that tells a
        // file without CRC from one that prints "CBR, CRC".
        EXPECT_TRUE(facts.Mp3val.contains(c.Mp3val)) << facts.Mp3val.toStdString();
        EXPECT_FALSE(facts.Mp3val.contains("Wrong CRC")) << facts.Mp3val.toStdString();
        EXPECT_EQ(facts.Private, c.Private);
        EXPECT_EQ(facts.Tag, c.Tag);
        // One second; exactly with the header frame, which tells the decoder the delay and
        // padding.
        EXPECT_GE(facts.Frames, facts.Rate);
        // Without the tag the delay and padding stay in the decoded sound, so just the lower bound
        // above applies.
        if (!c.Tag.isEmpty()) {
            EXPECT_EQ(facts.Frames, facts.Rate);
        }
        if (c.Undo)
            c.Undo();
    }
    // Every frame of the last file keeps to the least and the highest bit rate.
    const QByteArray data = ReadAll(Dir.filePath(QString("c%1/Track 1.mp3").arg(n)));
    // Indexed by the upper four bits of the third header byte: 0x90 gives 9 and so 128 kbit/s. The
    // first and last index stand for no fixed rate.
    static const int kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    // Walks from header to header, as long as four bytes are left for one.
    for (int pos = 0; pos + 4 <= data.size();) {
        const auto* h = reinterpret_cast<const std::uint8_t*>(data.constData() + pos);
        // A frame length worked out wrongly would land in the middle of a frame and most likely
        // miss the sync byte. Asserted, because the walk has no meaning after that.
        ASSERT_EQ(h[0], 0xFF) << "at " << pos;
        const int rate = kbps[h[2] >> 4];
        // The first frame carries the Xing tag and no sound, so the limits do not apply to it.
        if (pos > 0) {
            EXPECT_LE(rate, 160);
            EXPECT_GE(rate, 128);
        }
        // The length of a Layer III frame at 44100 Hz, rounded down, plus the padding bit. At 128
        // kbit/s it is 417 or 418 bytes, at 160 it is 522 or 523. The sample rate is 44100 here
        // because its row was undone.
        pos += 144 * rate * 1000 / 44100 + ((h[2] >> 1) & 1);
    }
    // Unticking VBR switches the header off with it.
    Click(&f, "Checkbox6");
    EXPECT_FALSE(f.LameCoder1->EnableVBR());
    EXPECT_FALSE(f.LameCoder1->WriteVBRHeader());
    EXPECT_FALSE(f.Checkbox7->isChecked());
    // A text that is no number is shown and the encoder keeps its value.
    Boxes.Answer(mrOk);
    // The step is built and run at once. The rate before it is 44100, so that is the value to be
    // kept.
    combo(f.combobox1, "fast", &TCDMainForm::combobox1Change)();
    EXPECT_EQ(f.LameCoder1->SampleRate(), 44100u);
    EXPECT_EQ(Boxes.Texts().last(), "'fast' is not a valid integer value");
}

TEST_F(CDMainRip, SettingsComeBackAfterARestartAndEncode) {
    {
        // The block ends the use of this reference together with the first window.
        TCDMainForm& f = Ready(AudioDisc({75}));
        f.combobox1->setEditText("22050");
        f.combobox1Change();
        f.combobox4->setCurrentIndex(3);
        f.combobox4Change();
        Click(&f, "CheckBox3");
        Click(&f, "CheckBox5");
        Click(&f, "Checkbox6");
        f.close();
        // The window deletes itself some time after close. The second one must not be built before
        // the first is gone, having left its settings behind.
        ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); }));
    }
    Form = new TCDMainForm;
    TCDMainForm& f = *Form;
    Form->Timer2->stop();
    Form->DevcomboChange();
    // Before the window shows, the encoder has the designed settings.
    EXPECT_EQ(f.LameCoder1->SampleRate(), 44100u);
    // Showing the window brings the kept settings in: the encoder goes from 44100 to 22050 here.
    f.show();
    EXPECT_EQ(f.combobox1->currentText(), "22050");
    EXPECT_EQ(f.combobox4->currentText(), "Mono");
    EXPECT_TRUE(f.CheckBox3->isChecked());
    // This box starts ticked and CheckBox3 starts clear, so one click on each left them in
    // opposite states.
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_TRUE(f.Checkbox6->isChecked()); // not kept: back to its designed state
    EXPECT_EQ(f.LameCoder1->SampleRate(), 22050u);
    EXPECT_EQ(f.LameCoder1->Mode(), MONO);
    EXPECT_TRUE(f.LameCoder1->Copyright());
    EXPECT_FALSE(f.LameCoder1->CRC());
    EXPECT_TRUE(f.LameCoder1->EnableVBR());
    // VBR is on again after the restart. It is switched off so that the header fields can be
    // compared as text.
    Click(&f, "Checkbox6");
    const QString folder = Folder("again");
    RipRows(f, {0}, folder);
    const TMp3Facts facts = Inspect(folder + "/Track 1.mp3");
    // Starts at the second field and so leaves the bit rate out. mp3info gives whole kHz, 22, so
    // the exact rate is checked through ffprobe below.
    EXPECT_EQ(facts.Header.section('|', 1), "22|mono|No|Yes|No");
    EXPECT_EQ(facts.Rate, 22050);
    EXPECT_EQ(facts.Channels, 1);
}

TEST_F(CDMainRip, JitterCorrectReachesTheNextRip) {
    TCDMainForm& f = Ready(AudioDisc({40}));
    // The box starts ticked: the first click clears it and the second sets it again, in the order
    // of the values here.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Click(&f, "FlatCheckBox1");
        ASSERT_EQ(f.FlatCheckBox1->isChecked(), on);
        TCDROMParams before{};
        CR_GetCDROMParameters(&before);
        const QString folder = Folder(QString("j%1").arg(on));
        RipRows(f, {0}, folder);
        TCDROMParams after{};
        CR_GetCDROMParameters(&after);
        // The setting is read back from the CD library after the rip, not from the window.
        EXPECT_EQ(after.JitterCorrection != 0, on);
        EXPECT_TRUE(QFile::exists(folder + "/Track 1.mp3"));
    }
}

TEST_F(CDMainRip, AFailedRipIsShownWithTheProgressHiddenAndTheRowsKept) {
    TCDMainForm& f = Ready(AudioDisc({40, 40}));
    const struct {
        const char* Name;
        // Called between picking the folder and confirming, so the window has accepted everything
        // and the fault shows up in the rip itself.
        std::function<void(const QString& folder)> Break;
        QString Error;
    } cases[] = {
        {"folder gone", [](const QString& folder) { QDir(folder).removeRecursively(); }, "Write error"},
        {"parameters refused", [](const QString&) { CDParams.OutputFormat = 6; },
         "Invalid CD-ROM parameters"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = Folder(QString("e%1").arg(++n));
        SelectTree(f, {0, 1});
        Click(&f, "Button1");
        PickFolder(f, folder);
        c.Break(folder);
        Boxes.Clear();
        // Two answers, one for the confirmation and one for the error that follows it.
        Boxes.Answer(mrOk);
        Boxes.Answer(mrOk);
        Click(f.ToolWindow971, "Button3");
        EXPECT_EQ(Boxes.Texts().last(), c.Error);
        EXPECT_FALSE(f.progress->isVisible());
        // A rip that goes through empties the list and the folder. After a failure both stay, so
        // the user can try again.
        EXPECT_EQ(RipRows(f), (QStringList{"1|Track 1", "2|Track 2"}));
        EXPECT_EQ(f.DropFolder, folder);
        EXPECT_TRUE(f.Button1->isEnabled());
        // CDParams is global: left at 6, it would make later rips fail as well.
        CDParams.OutputFormat = 0;
        // The rip window's Cancel empties the list, so the next case starts with its own rows.
        Click(f.ToolWindow971, "Button2");
    }
}

TEST_F(CDMainRip, CancelFinishesTheCurrentFileAndStartsNoOther) {
    // 3000 frames are 40 seconds. The disc is inserted once and both passes open a window on the
    // same drive.
    Insert(AudioDisc({3000, 3000}));
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing);
        TCDMainForm& f = Open(Drive);
        f.show();
        const QString folder = Folder(QString("cut%1").arg(closing));
        int chunks = 0;
        auto ripped = f.CDRIP1->OnProgress;
        f.CDRIP1->OnProgress = [&, ripped, closing](QObject* sender, std::uint16_t percent) {
            ripped(sender, percent);
            // Acts on the third report alone, well inside the first track.
            if (++chunks != 3)
                return;
            // Two ways to stop the same rip: closing the main window and the progress window's own
            // button.
            if (closing)
                Form->close();
            else
                Click(f.progress, "btnCancelRip");
            EXPECT_FALSE(Form.isNull()); // the window waits for the rip
        };
        RipRows(f, {0, 1}, folder);
        // No report follows the one that cancelled, neither for the rest of the first track nor
        // for the second.
        EXPECT_EQ(chunks, 3);
        // The part of the first track already encoded is kept as a playable file, and the second
        // is never begun.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Track 1.mp3"});
        const TMp3Facts facts = Inspect(folder + "/Track 1.mp3");
        EXPECT_GT(facts.Frames, 0);
        // 40 seconds would be 40 * 44100 sample frames, so the file is shorter than the track.
        EXPECT_LT(facts.Frames, 40 * 44100);
        EXPECT_TRUE(facts.Mp3val.contains("CBR, CRC")) << facts.Mp3val.toStdString();
        // A close asked for during the rip takes effect after it. From then on f refers to a
        // deleted window, so Form is what is looked at.
        if (closing) {
            EXPECT_TRUE(WaitUntil([&] { return Form.isNull(); }));
        } else {
            EXPECT_FALSE(f.progress->isVisible());
            // Nothing closed the window in this pass, so it is removed before the next one opens.
            delete Form.data();
        }
    }
}

// A logout (SIGTERM, through the program's watch) at random moments of a rip of two tracks:
// the rip ends as its Cancel ends it, the MP3s ripped before are whole, the one cut short
// leaves neither a file nor a jitter list, nothing asks, and the window closes having
// written its settings.
TEST_F(CDMainRip, TheSessionsEndEndsARipAndClosesTheWindow) {
    constexpr int Frames = 600;
    Insert(AudioDisc({Frames, Frames}));
    TCdDriveList::Instance().Drive(Drive)->SetJitter(2, 3);
    // Seeded anew on each start, so the moments differ between runs of the test. The wait below
    // prints the moment if it fails.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        TCDMainForm& f = Open(Drive);
        f.show();
        // Removed first, so that finding it afterwards shows this run wrote it.
        QFile::remove(App.File("kelbrookzrc.bin"));
        const QString folder = Folder(QString("end%1").arg(run));
        // Rounded up, as the last chunk of a track may be short. If a chunk were 27 frames, 600
        // frames would give 23 reports.
        const int chunksPerTrack = (Frames + CR_SectorsPerChunk - 1) / CR_SectorsPerChunk;
        // bounded leaves out its upper limit, so this runs from 1 to the last report of the second
        // track.
        const int at = 1 + random.bounded(2 * chunksPerTrack);
        int chunks = 0;
        auto ripped = f.CDRIP1->OnProgress;
        f.CDRIP1->OnProgress = [&, ripped](QObject* sender, std::uint16_t percent) {
            ripped(sender, percent);
            // Equality raises the signal once, from within the progress report and so in the
            // middle of the rip.
            if (++chunks == at)
                std::raise(SIGTERM);
        };
        bool quit = false;
        {
            // Must exist before the rip starts, since SIGTERM without a handler ends the process.
            // EndSession calls back once it is through, which is what quit records.
            TSessionEndWatch watch([&] { Form->EndSession([&] { quit = true; }); });
            // Before RipRows, which queues the answer to its confirmation.
            Boxes.Clear();
            RipRows(f, {0, 1}, folder);
            ASSERT_TRUE(WaitUntil([&] { return Form.isNull(); })) << at;
        }
        EXPECT_TRUE(quit);
        EXPECT_EQ(Boxes.Texts().size(), 1) << "only the rip's question";
        EXPECT_TRUE(QFile::exists(App.File("kelbrookzrc.bin")));
        // Other files are allowed only beside a finished MP3 of the same name: cutting a
        // five-character ending and adding ".mp3" has to give a name in this list.
        QStringList mp3s = QDir(folder).entryList({"*.mp3"}, QDir::Files);
        // The tracks whose reports had all come when the signal was raised. With 23 reports per
        // track, a signal at 22 gives 0, at 23 gives 1 and at 46 gives 2.
        const int whole = std::min(at / chunksPerTrack, 2);
        EXPECT_GE(mp3s.size(), whole);
        // One more is allowed, because the track under way may still reach its end before the rip
        // stops.
        EXPECT_LE(mp3s.size(), std::min(whole + 1, 2));
        for (const QString& mp3 : mp3s) {
            const TMp3Facts facts = Inspect(folder + "/" + mp3);
            // A CD frame holds 588 sample frames, 44100 / 75, so a whole track has at least
            // 352800.
            EXPECT_GE(facts.Frames, Frames * 588) << mp3.toStdString();
        }
        // Nothing else: no jitter list of a track cut short, no half-made file.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            EXPECT_TRUE(name.endsWith(".mp3") || mp3s.contains(name.chopped(5) + ".mp3"))
                << name.toStdString();
    }
}
