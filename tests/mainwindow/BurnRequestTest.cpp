// The burn button of the main window on the emulated recorder: the playlist checked
// against the disc budgets, every item sized from its frames and added to the hidden CD
// layout, the burn dialog answered, and the written disc read back.

#include "audio/chain/MMConnector.h"
#include "audio/chain/MMWaveOut.h"
#include "audio/tools/mp3towav.h"
#include "engine/burn/DriveSelector.h"
#include "engine/iso/FyleSystemBuilder.h"
#include "engine/layout/VisualCueBurner.h"
#include "engine/scsi/DriveScan.h"
#include "engine/status/Status.h"
#include "mainwindow/PlaylistFile.h"
#include "mainwindow/Startup.h"
#include "mainwindow/StepProgress.h"
#include "mainwindow/Unit1.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/SessionEnd.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Mp3Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"
#include "support/WavFormats.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {
constexpr int Sector = 2352;
const QString NeedsCD80 = "You will need a 80Min-CD-R to record this CD!";
const QString OverTime =
    "Your selections are currently over the Max CD-R time for 80Min and 74Min Length-\r\nPlease remove some "
    "tracks-";

std::int64_t Sectors(std::int64_t bytes) {
    return (bytes + Sector - 1) / Sector;
}

QByteArray Padded(QByteArray audio) {
    audio.append(QByteArray((Sector - audio.size() % Sector) % Sector, '\0'));
    return audio;
}

// "mm:ss:ff" of a disc address as cd-info lists a track's start.
QString Msf(std::int64_t lba) {
    lba += 150;
    return QString("%1:%2:%3")
        .arg(lba / 4500, 2, 10, QChar('0'))
        .arg(lba / 75 % 60, 2, 10, QChar('0'))
        .arg(lba % 75, 2, 10, QChar('0'));
}

class BurnRequest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(App.File("License.txt"), "started");
        // The rows of the settings inspector, as a user set them there.
        if (!Settings.isEmpty())
            WriteAll(App.File("globalhex.gex"), "[GlobalHex]\n" + Settings);
    }
    void TearDown() override { Rig.EndBurn(Status); }
    Tmaster& Master() {
        if (!FMaster)
            FMaster = std::make_unique<Tmaster>();
        return *FMaster;
    }
    void Add(const QStringList& paths) {
        Master().ListBox2->clear();
        Master().ListBox2->addItems(paths);
        Master().AddListedFiles();
    }
    // A saved playlist of these files with these lengths, as the last close left it.
    void SavedPlaylist(const std::vector<std::pair<QString, std::int64_t>>& items) {
        TPlaylist list;
        for (const auto& [path, ms] : items)
            list.Append(path, ms, "[notag]");
        ASSERT_TRUE(SavePlaylistFile(App.File("digitalhold.zrc"), list.Items()));
    }
    TDriveSelectorForm* Dialog() { return Master().VisualCueBurner1->FDriveSelector; }
    std::vector<TTrackImageData> Rows() { return Master().VisualCueBurner1->FLayout->Model().Snapshot(); }
    // The written disc exported as out.cue and out.bin; the image's bytes, empty when it failed.
    QByteArray ExportedBin() {
        QString error;
        EXPECT_TRUE(Rig.Drive().Disc()->Export(Rig.Path("out.cue"), Rig.Path("out.bin"), {}, &error))
            << error.toStdString();
        return ReadAll(Rig.Path("out.bin"));
    }

    // Presses the burn button; the burn dialog, if it shows, is cancelled. True when it showed.
    bool PressBurnAndCancel() {
        TWhenShown cancel(Dialog(), [this] { Click(Dialog(), "CancelButton"); });
        Click(&Master(), "FlatButton4");
        EXPECT_TRUE(Master().isEnabled());
        return cancel.Fired();
    }
    // Presses the burn button and burns with the method; the request has ended on return.
    void PressBurnAndWrite(const QString& method) {
        TWhenShown answer(Dialog(), [this, method] {
            Dialog()->RecordingMethodComboBox->setCurrentText(method);
            Boxes.Answer(mrYes); // the eject question
            Click(Dialog(), "EjectCDCheckBox");
            Click(Dialog(), "OKButton");
        });
        Click(&Master(), "FlatButton4");
        ASSERT_TRUE(answer.Fired());
        EXPECT_TRUE(Status.FCloseAllowed.load()) << Status.LogText().toStdString();
    }

    QByteArray Settings;
    TTempAppDir App;
    TScriptedDialogs Boxes;
    TFakeSleeper Sleeper;
    TBurnRig Rig;
    TStatusForm Status;
    std::unique_ptr<Tmaster> FMaster;
};

// The acceptance road, once per writing method the burn dialog offers.
class BurnRequestMethod : public BurnRequest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BurnRequestMethod, ThreeMp3sBecomeAnAudioCd) {
    const std::vector<TMp3Fixture>& mp3 = Mp3Fixtures(); // stereo 44.1 kHz, mono 44.1 kHz, stereo 48 kHz
    Master();
    EXPECT_EQ(ReadAll(App.File("CDDrives.ord")), DriveList.at(0).Text.toUtf8() + "\n");
    Add({mp3[0].Path, mp3[1].Path, mp3[2].Path});
    PressBurnAndWrite(GetParam());
    EXPECT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
    EXPECT_EQ(Boxes.Texts(), QStringList({Boxes.Texts().value(0)})); // the eject question only

    // Every item a track of its decoded length, a gap of "Pre-Gap Size" before every
    // track but the last, and at least two seconds before the first.
    const std::vector<TTrackImageData> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<TTrack>& tracks = Rig.Drive().Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 3u);
    const QByteArray bin = ExportedBin();
    ASSERT_FALSE(bin.isEmpty());
    const bool tao = QString(GetParam()) == "Track at Once (TAO)";
    QStringList starts;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].FileName, mp3[i].Path);
        EXPECT_EQ(rows[i].Pregap, i < 2 ? 150 : 0);
        EXPECT_EQ(rows[i].SectorCount, Sectors(mp3[i].Reference.size()));
        // Session-at-once and raw write the layout as it is; track-at-once gives every audio
        // track its two-second pause and links the tracks with a few blocks of its own.
        if (!tao) {
            EXPECT_EQ(tracks[i].Start - tracks[i].Pregap, rows[i].Pregap);
            if (i > 0) {
                EXPECT_EQ(tracks[i].Pregap, tracks[i - 1].Start + rows[i - 1].SectorCount);
            }
        } else {
            EXPECT_EQ(tracks[i].Start - tracks[i].Pregap, 150);
        }
        if (tao || i == 2) {
            EXPECT_EQ(tracks[i].End - tracks[i].Start, rows[i].SectorCount);
        }
        const std::int32_t gap = i == 0 ? 0 : tracks[i].Start - tracks[i].Pregap;
        EXPECT_TRUE(bin.mid(qsizetype(tracks[i].Start - gap) * Sector, gap * Sector) ==
                    QByteArray(gap * Sector, '\0'));
        EXPECT_TRUE(bin.mid(qsizetype(tracks[i].Start) * Sector, rows[i].SectorCount * Sector) ==
                    Padded(mp3[i].Reference));
        starts << QString("%1: %2").arg(i + 1, 3).arg(Msf(tracks[i].Start));
    }
    EXPECT_EQ(bin.size(), qsizetype(tracks[2].End) * Sector);
    const TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", Rig.Path("out.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString listing = QString::fromUtf8(info.Out);
    for (const QString& start : starts)
        EXPECT_TRUE(listing.contains(start + " ")) << start.toStdString() << "\n" << listing.toStdString();
    EXPECT_EQ(listing.count(" audio "), 3) << listing.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Methods, BurnRequestMethod,
                         ::testing::Values("Session at Once (SAO) aka \"SEND CUE SHEET\"",
                                           "Disk at Once (DAO) aka \"RAW\"", "Track at Once (TAO)"));

TEST_F(BurnRequest, TheBudgetsDecideWhetherTheDiscIsBurned) {
    const QString mp3 = Mp3Fixtures()[0].Path;
    const struct {
        std::int64_t Total;
        QString Box;
        int Answer; // how the box is closed
        bool Burns;
    } cases[] = {
        {4380000, {}, 0, true},           {4380001, NeedsCD80, IDOK, true},     {4740000, {}, 0, true},
        {4740001, OverTime, IDOK, false}, {4740001, OverTime, IDCANCEL, false}, // closed without its OK
                                                                                // button
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Total);
        SavedPlaylist({{mp3, 4000000}, {mp3, c.Total - 4000000}});
        FMaster.reset();
        Boxes.Clear();
        if (c.Answer)
            Boxes.Answer(c.Answer);
        EXPECT_EQ(PressBurnAndCancel(), c.Burns);
        EXPECT_EQ(Boxes.Texts(), c.Box.isEmpty() ? QStringList() : QStringList{c.Box});
        if (!c.Box.isEmpty()) {
            EXPECT_EQ(Boxes.Shown()[0].Buttons,
                      unsigned(MB_OK | (c.Burns ? MB_ICONINFORMATION : MB_ICONWARNING)));
        }
        EXPECT_EQ(Rows().size(), c.Burns ? 2u : 0u);
    }
}

// A disc with a session and little room after it: the playlist does not fit by any method,
// and OK in the burn dialog says so while the recorder has only been read. The dialog stays
// for another choice; the playlist and the disc are as they were.
TEST_F(BurnRequest, APlaylistTheDiscCannotTakeIsRefusedBeforeAnyWrite) {
    QString error;
    auto disc = TDisc::Recordable(TMedium::CdR80, QString(), &error);
    ASSERT_TRUE(disc) << error.toStdString();
    // The next session would start at 359,499: 350 blocks before the last lead-out start.
    TTrack first;
    first.Pregap = -150;
    first.End = 348099;
    disc->AddTrack(first);
    disc->CloseSession({1, TDisc::DefaultLeadIn, first.End, TDisc::FirstLeadOut, 0}, true);
    Rig.Drive().InsertDisc(std::move(disc));
    const std::vector<TMp3Fixture>& mp3 = Mp3Fixtures();
    Add({mp3[0].Path, mp3[1].Path, mp3[2].Path});
    const QRegularExpression refusal(
        "^This layout does not fit on the disc in the recorder: written this way it takes (\\d\\d):(\\d\\d):"
        "(\\d\\d) \\(Mins:Secs:Frames\\), and the disc has room for 00:06:50\\. Nothing was written to the "
        "disc\\.$");
    for (const QString method : {"Session at Once (SAO) aka \"SEND CUE SHEET\"",
                                 "Disk at Once (DAO) aka \"RAW\"", "Track at Once (TAO)"}) {
        SCOPED_TRACE(method.toStdString());
        Boxes.Clear();
        Rig.Drive().Log().Clear();
        bool stayed = false;
        TWhenShown answer(Dialog(), [&] {
            Dialog()->RecordingMethodComboBox->setCurrentText(method);
            Boxes.Answer(IDOK);
            Click(Dialog(), "OKButton");
            stayed = Dialog()->isVisible();
            Click(Dialog(), "CancelButton");
        });
        Click(&Master(), "FlatButton4");
        ASSERT_TRUE(answer.Fired());
        EXPECT_TRUE(stayed);
        ASSERT_EQ(Boxes.Texts().size(), 1);
        const QRegularExpressionMatch m = refusal.match(Boxes.Texts()[0]);
        ASSERT_TRUE(m.hasMatch()) << Boxes.Texts()[0].toStdString();
        EXPECT_GT(m.captured(1).toInt() * 4500 + m.captured(2).toInt() * 75 + m.captured(3).toInt(), 500);
        for (std::uint8_t op : Rig.Drive().Log().Opcodes())
            EXPECT_TRUE(op == 0x00 || op == 0x51 || op == 0x52) << "sent " << int(op);
        EXPECT_FALSE(Status.isVisible());
    }
    EXPECT_EQ(Rig.Drive().Disc()->Status(), TDiscStatus::Appendable);
    EXPECT_EQ(Rig.Drive().Disc()->Tracks().size(), 1u);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(BurnRequest, AnEmptyPlaylistIsNotBurned) {
    Boxes.Answer(IDOK);
    EXPECT_FALSE(PressBurnAndCancel());
    EXPECT_EQ(Boxes.Texts(), QStringList{"Please add MP3 tracks to your playlist for burning!"});
}

class BurnRequestSettings : public BurnRequest {
protected:
    BurnRequestSettings() { Settings = "proppregap.Text=75\npropscannedbytes.Text=4704\n"; }
};

TEST_F(BurnRequestSettings, ItemsAreSizedFromTheFileThatIsBurned) {
    const std::vector<TMp3Fixture>& mp3 = Mp3Fixtures();
    const QString copy = App.File("converted.mp3");
    ASSERT_TRUE(QFile::copy(mp3[2].Path, copy));
    // A Layer II file at 32,000 Hz, named as MP3 files often are.
    const QString layer2 = App.File("layer2.mp3");
    const TToolResult made = RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                                "sine=frequency=500:duration=1.5:sample_rate=32000", "-ac",
                                                "2", "-c:a", "mp2", "-f", "mp2", layer2});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    Add({mp3[0].Path, mp3[1].Path, mp3[3].Path, layer2}); // the third is MPEG-2 at 22,050 Hz, mono
    Master().FPlaylist.Item(0).Cells[pcConverted] = copy;
    Master().FPlaylist.Item(1).Cells[pcConverted] = App.File("gone.mp3");

    EXPECT_TRUE(PressBurnAndCancel());
    std::vector<TTrackImageData> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        QString File;
        QByteArray Reference;
        int Pregap;
    } expected[] = {
        {copy, mp3[2].Reference, 150},       // the converted copy; the first gap is never below 150
        {mp3[1].Path, mp3[1].Reference, 75}, // its copy is gone: the original
        {mp3[3].Path, mp3[3].Reference, 75},
        {layer2, ReferenceCdAudio(layer2), 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].FileName, expected[i].File);
        EXPECT_EQ(rows[i].Pregap, expected[i].Pregap);
        EXPECT_EQ(rows[i].DataSize, 4704 + expected[i].Reference.size());
        EXPECT_EQ(rows[i].SectorCount, Sectors(4704 + expected[i].Reference.size()));
    }

    // A single item gets no gap of its own; the layout gives the first track its two seconds.
    Master().Clearall2Click();
    Add({mp3[1].Path});
    EXPECT_TRUE(PressBurnAndCancel());
    rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Pregap, 150);
}

// The settings panel's rows, typed in, reach the written disc: 75 sectors before the
// second track (the first keeps its two seconds, the last gets none), and 2,352 bytes (one
// sector) more in each track.
TEST_F(BurnRequest, PregapAndScannedBytesTypedIntoThePanelReachTheDisc) {
    const std::vector<TMp3Fixture>& mp3 = Mp3Fixtures();
    TypeInto(&Master(), "proppregap", "75");
    TypeInto(&Master(), "propscannedbytes", "2352");
    Add({mp3[0].Path, mp3[1].Path, mp3[2].Path});
    PressBurnAndWrite("Session at Once (SAO) aka \"SEND CUE SHEET\"");
    ASSERT_FALSE(ExportedBin().isEmpty());
    std::int64_t length[3];
    for (int i = 0; i < 3; ++i)
        length[i] = Sectors(mp3[i].Reference.size() + Sector);
    const TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", Rig.Path("out.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString listing = QString::fromUtf8(info.Out);
    const std::int64_t second = length[0] + 75, third = second + length[1];
    for (const QString& start :
         {"  1: " + Msf(0), "  2: " + Msf(second), "  3: " + Msf(third), "170: " + Msf(third + length[2])})
        EXPECT_TRUE(listing.contains(start + " ")) << start.toStdString() << "\n" << listing.toStdString();
}

TEST_F(BurnRequest, AnItemThatCannotBeSizedEndsTheRequest) {
    const QString junk = WriteAll(App.File("junk.mp3"), QByteArray(20000, 'x'));
    SavedPlaylist({{Mp3Fixtures()[0].Path, 3000}, {junk, 3000}, {Mp3Fixtures()[1].Path, 3000}});
    Boxes.Answer(IDOK);
    EXPECT_FALSE(PressBurnAndCancel());
    ASSERT_EQ(Boxes.Texts().size(), 1);
    EXPECT_TRUE(Boxes.Texts()[0].contains(junk)) << Boxes.Texts()[0].toStdString();
    EXPECT_EQ(Boxes.Shown()[0].Buttons, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Master().SetupProg->isVisible());

    // The next request, with the file removed, burns.
    Master().mainlist->SelectRow(1);
    Master().DeleteSelected();
    EXPECT_TRUE(PressBurnAndCancel());
    EXPECT_EQ(Rows().size(), 2u);
}

// A WAV in the playlist is burned as its data chunk holds it: CD audio exactly, any other
// format refused by name before anything reaches the recorder.
TEST_F(BurnRequest, WavItemsAreBurnedWhenTheyAreCDAudioAndRefusedOtherwise) {
    const QString mp3 = Mp3Fixtures()[0].Path;
    const std::vector<TWavSample> samples = MakeWavSamples(App.Path());
    QStringList cdAudio;
    for (const TWavSample& sample : samples) {
        if (sample.CDAudio) {
            cdAudio << sample.Path;
            continue;
        }
        SCOPED_TRACE(sample.Path.toStdString());
        SavedPlaylist({{mp3, 3000}, {sample.Path, 500}, {mp3, 3000}});
        FMaster.reset();
        Boxes.Clear();
        Boxes.Answer(IDOK);
        EXPECT_FALSE(PressBurnAndCancel());
        EXPECT_EQ(Boxes.Texts(), QStringList{sample.Path + " holds " + sample.Format +
                                             " audio.  Only WAV files of 44,100 Hz 16-bit stereo PCM can be "
                                             "burned as CD audio."});
        EXPECT_TRUE(Rows().empty());
    }

    ASSERT_EQ(cdAudio.size(), 2);
    SavedPlaylist({{cdAudio[0], 500}, {mp3, 3000}, {cdAudio[1], 500}});
    FMaster.reset();
    Boxes.Clear();
    PressBurnAndWrite("Session at Once (SAO) aka \"SEND CUE SHEET\"");
    EXPECT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
    const std::vector<TTrack>& tracks = Rig.Drive().Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 3u);
    const QByteArray bin = ExportedBin();
    const QByteArray expected[] = {SoxRawSamples(cdAudio[0]), Mp3Fixtures()[0].Reference,
                                   SoxRawSamples(cdAudio[1])};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(bin.mid(qsizetype(tracks[i].Start) * Sector, Sectors(expected[i].size()) * Sector) ==
                    Padded(expected[i]));
    }
}

TEST_F(BurnRequest, PlaybackStopsBeforeTheItemsAreSized) {
    SetWaveBackend(TWaveBackend::Null);
    Add({Mp3Fixtures()[0].Path, Mp3Fixtures()[1].Path});
    // The first item plays, its output standing still on the frozen clock.
    Sleeper.Freeze(true);
    Master().mainlist->SelectRow(0);
    Master().mainlist->topLevelItem(0)->setSelected(true);
    Click(&Master(), "DFWImageButton11");
    ASSERT_TRUE(WaitUntil([&] { return Sleeper.SleptFrozen(); }));
    ASSERT_TRUE(Master().FPlaying && Master().MMWaveOutx1->Started());
    bool playing = true, started = true;
    auto sizing = Master().SetupProg->OnProcessItem;
    Master().SetupProg->OnProcessItem = [&, sizing] {
        playing = Master().FPlaying;
        started = Master().MMWaveOutx1->Started();
        Sleeper.Freeze(false);
        sizing();
    };
    EXPECT_TRUE(PressBurnAndCancel());
    EXPECT_FALSE(playing);
    EXPECT_FALSE(started);
    EXPECT_EQ(Master().FPlaylist.Item(0).ImageIndex, imgIdle);
    EXPECT_EQ(Rows().size(), 2u);
    SetWaveBackend(TWaveBackend::Auto);
}

// The file-system builder is shown modally, with the visualisation connector off.
TEST_F(BurnRequest, FileSystemShowsTheBuilderWindowModally) {
    TFileSystemBuilderForm builder;
    FileSystemBuilderForm = &builder;
    bool connectorOn = true;
    TWhenShown shown(&builder, [&] {
        connectorOn = Master().MMConnector1->Enabled();
        builder.close();
    });
    Click(&Master(), "DFWImageButton21");
    FileSystemBuilderForm = nullptr;
    EXPECT_TRUE(shown.Fired());
    EXPECT_FALSE(connectorOn);
    EXPECT_TRUE(Master().MMConnector1->Enabled());
}
} // namespace

TEST(CdWindows, NoDriveIsDetected) {
    TTempAppDir app;
    WriteAll(app.File("License.txt"), "started");
    TScriptedDialogs boxes;
    ASSERT_TRUE(DriveList.empty());
    Tmaster m;
    EXPECT_EQ(ReadAll(app.File("CDDrives.ord")), "");
    for (int i = 0; i < 3; ++i)
        boxes.Answer(IDOK);
    Click(&m, "DFWImageButton21");
    Trigger(&m, "DigitalOptionsDisplayDriveInformation1");
    Trigger(&m, "FileCDExplorer1");
    EXPECT_EQ(boxes.Texts(), QStringList(3, "No CD drives are detected in this system"));
    for (const TDialogRequest& box : boxes.Shown())
        EXPECT_EQ(box.Buttons, unsigned(MB_OK | MB_ICONERROR));
}

// A logout or kill during a burn: the burn is cancelled as its Cancel button cancels it,
// and once it has ended the main window closes as its close command does (the playlist
// saved) and the program quits.
TEST_F(BurnRequest, TheSessionsEndCancelsABurnThenClosesTheProgram) {
    const std::vector<TMp3Fixture>& mp3 = Mp3Fixtures();
    Add({mp3[0].Path, mp3[1].Path});
    bool quit = false;
    TSessionEndWatch watch([&] { EndTarnwickBurnSession([&] { quit = true; }); });
    Rig.Drive().Faults().Add(TFault::Of(0x2A, TFault::Hang).At(0, 0)); // the first WRITE(10) waits
    // With the writer held in its first write, the session ends; the write is let go once
    // the burn knows it is cancelled.
    bool signalled = false;
    QTimer logout;
    logout.setInterval(5);
    QObject::connect(&logout, &QTimer::timeout, [&] {
        if (!signalled && Rig.Drive().Faults().Hanging()) {
            signalled = true;
            std::raise(SIGTERM);
        } else if (signalled && Status.FCancelled) {
            logout.stop();
            Rig.Drive().Faults().ReleaseHang();
        }
    });
    TWhenShown answer(Dialog(), [&] {
        logout.start();
        Click(Dialog(), "OKButton");
    });
    Click(&Master(), "FlatButton4");
    ASSERT_TRUE(answer.Fired());
    ASSERT_TRUE(WaitUntil([&] { return quit; }, 60000)) << Status.LogText().toStdString();
    EXPECT_TRUE(TSessionEndWatch::Requested());
    EXPECT_EQ(Status.LogLines().last(), "Recording cancelled");
    EXPECT_TRUE(Status.FCloseAllowed.load());
    EXPECT_FALSE(Status.isVisible());
    EXPECT_FALSE(Dialog()->isVisible());
    EXPECT_FALSE(Master().isVisible());
    EXPECT_EQ(Boxes.Texts(), QStringList()); // nobody was asked
    const auto saved = LoadPlaylistFile(App.File("digitalhold.zrc"));
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ((*saved)[1].Path(), mp3[1].Path);
    EXPECT_TRUE(QFile::exists(App.File("globalhex.gex")));
}

// Ticks items with "Que File".
void Queue(Tmaster& m, const std::vector<int>& rows) {
    for (const int row : rows) {
        m.mainlist->SelectRow(row);
        Trigger(&m, "NormalizeQueFile1");
    }
}

// The queue positions the normalise window of a request shows, in order, as each move of
// its gauge finds them.
struct TQueueLog {
    QStringList Texts;
    TWhenNamedShown Shown;
    TQueueLog()
        : Shown("mp3towavx", [this](QWidget* window) {
              auto* w = static_cast<Tmp3towavx*>(window);
              QObject::connect(w->Gauge, &QProgressBar::valueChanged, w, [this, w] {
                  const QString text = w->Label4->text();
                  if (!text.isEmpty() && (Texts.isEmpty() || Texts.last() != text))
                      Texts << text;
              });
          }) {}
};

TEST_F(BurnRequest, TickedItemsAreNormalisedThenBurnedFromTheirCopies) {
    QTemporaryDir music;
    const QString a = QuietMp3(music.filePath("a/song.mp3"), 2.0, 440),
                  b = QuietMp3(music.filePath("b/song.mp3"), 2.0, 1000),
                  c = QuietMp3(music.filePath("c/third.mp3"), 2.0, 660);
    Add({a, b, c});
    Queue(Master(), {0, 1});
    TQueueLog queue;
    PressBurnAndWrite("Session at Once (SAO) aka \"SEND CUE SHEET\"");
    EXPECT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
    EXPECT_EQ(queue.Texts, (QStringList{"File in QUE-1-of 2", "File in QUE-2-of 2"}));
    EXPECT_EQ(mp3towavx, nullptr); // freed after its run
    EXPECT_FALSE(Master().FConvertPending);

    const QString copyA = App.File("song.mp3"), copyB = App.File("song-2.mp3");
    EXPECT_EQ(Master().FPlaylist.Item(0).Cells[pcConverted], copyA);
    EXPECT_EQ(Master().FPlaylist.Item(1).Cells[pcConverted], copyB);
    EXPECT_TRUE(Master().FPlaylist.Item(2).Cells[pcConverted].isEmpty());
    EXPECT_EQ(Master().listholder.DeleteFiles,
              (QStringList{copyA, App.File("song.wav"), copyB, App.File("song-2.wav")}));
    EXPECT_FALSE(QFile::exists(App.File("song.wav")));
    EXPECT_FALSE(QFile::exists(App.File("song-2.wav")));
    for (const QString& copy : {copyA, copyB}) {
        const QString info = QString::fromUtf8(RunTool("mp3info", {"-x", copy}).Out);
        EXPECT_TRUE(info.contains("256 kbps") && info.contains(QRegularExpression("CRC:\\s+Yes")))
            << info.toStdString();
        EXPECT_TRUE(QString::fromUtf8(RunTool("mp3val", {copy}).Out).contains("CBR, CRC"));
        QTemporaryDir decoded;
        ASSERT_EQ(RunTool("mpg123", {"-q", "--no-gapless", "-w", decoded.filePath("d.wav"), copy}).ExitCode,
                  0);
        EXPECT_NEAR(SoxPeakDb(decoded.filePath("d.wav")), 0.0, 0.5);
    }

    // Each ticked track is its copy's audio, the third its own file's.
    const std::vector<TTrack>& tracks = Rig.Drive().Disc()->Tracks();
    ASSERT_EQ(tracks.size(), 3u);
    const QByteArray bin = ExportedBin();
    ASSERT_FALSE(bin.isEmpty());
    const QString burned[] = {copyA, copyB, c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QByteArray reference = ReferenceCdAudio(burned[i]);
        EXPECT_TRUE(bin.mid(qsizetype(tracks[i].Start) * Sector, Sectors(reference.size()) * Sector) ==
                    Padded(reference));
    }
}

TEST_F(BurnRequest, ACancelledNormaliseBurnsNothingAndTheNextRequestRuns) {
    QTemporaryDir music;
    Add({QuietMp3(music.filePath("one.mp3"), 1.0), QuietMp3(music.filePath("two.mp3"), 8.0)});
    Queue(Master(), {0, 1});
    const TWhenNamedShown normalise("mp3towavx", [](QWidget* window) {
        auto* w = static_cast<Tmp3towavx*>(window);
        AtEachGaugeMove(w->Gauge, [w] {
            if (w->Label4->text() != "File in QUE-2-of 2" || w->Gauge->format() != "Building Sectors" ||
                w->Gauge->value() <= 10 || !w->Button4->isEnabled())
                return false;
            Click(w, "Button4");
            return true;
        });
    });
    EXPECT_FALSE(PressBurnAndCancel());
    EXPECT_TRUE(normalise.Fired());
    EXPECT_TRUE(Master().FConvertCancelled);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Master().FPlaylist.Item(0).Cells[pcConverted], App.File("one.mp3"));
    EXPECT_TRUE(Master().FPlaylist.Item(1).Cells[pcConverted].isEmpty());
    EXPECT_FALSE(QFile::exists(App.File("two.mp3")));
    EXPECT_FALSE(QFile::exists(App.File("two.wav")));

    // The next request converts again and goes on to the burn.
    EXPECT_TRUE(PressBurnAndCancel());
    EXPECT_FALSE(Master().FConvertCancelled);
    EXPECT_EQ(Master().FPlaylist.Item(1).Cells[pcConverted], App.File("two.mp3"));
    const std::vector<TTrackImageData> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].FileName, App.File("one.mp3"));
    EXPECT_EQ(rows[1].FileName, App.File("two.mp3"));
}
