// Burns through the burn dialog onto the emulated recorder by every method: track-at-once
// with one producer and writer per track over one queue, the conversions of data sectors,
// the recorder's next writable address for each track and the session closed only after a
// clean last track; and one layout burned by all three methods reading back the same.

#include "engine/burn/Cache.h"
#include "engine/burn/DriveSelector.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/burn/TrackSource.h"
#include "engine/status/Status.h"
#include "platform/emudrive/Ecma130.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/Mp3Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The progress window, with a hook run in the GUI thread on each change it shows: a step
// inside a worker's progress report, while that worker waits for it.
class THookedStatus : public TStatusForm {
public:
    std::function<void()> OnChanged;

protected:
    void StatusChanged() override {
        TStatusForm::StatusChanged();
        if (OnChanged)
            OnChanged();
    }
};

class BurnMethods : public ::testing::Test {
protected:
    void SetUp() override { Dialog = NewBurnDialog(Owner); }
    void TearDown() override { Rig.EndBurn(Status); }
    // Shows the dialog, picks the method, clicks OK and waits for the burn's end.
    void Burn(int method = bmTAO) {
        Rig.Drive().Log().Clear();
        ClickBurnOK(*Dialog, Layout, method);
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
        Click(&Status, "OKButton");
    }
    std::vector<TLoggedCommand> Writes() const {
        std::vector<TLoggedCommand> writes;
        for (const TLoggedCommand& e : Rig.Drive().Log().Entries())
            if (e.Opcode() == OpWrite10 || e.Opcode() == OpWrite12)
                writes.push_back(e);
        return writes;
    }
    TDisc& Disc() { return *Rig.Drive().Disc(); }
    QByteArray Main(std::int32_t lba) {
        QByteArray sector(Sector, '\0');
        EXPECT_TRUE(Disc().ReadSector(lba, reinterpret_cast<std::uint8_t*>(sector.data()), nullptr)) << lba;
        return sector;
    }

    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TBurnRig Rig{"fast-atip"};
    THookedStatus Status;
    QWidget Owner;
    std::unique_ptr<TDriveSelectorForm> Dialog;
    std::vector<TTrackImageData> Layout;
};

// Sectors of a kind encoded by the reference codec over consecutive 2,048-byte user data.
QByteArray Encoded(Ecma130::TSectorKind kind, const QByteArray& user, int from, int size) {
    QByteArray data;
    std::uint8_t sector[Sector];
    const std::uint8_t subHeader[4] = {0, 0, 0x08, 0};
    for (qsizetype i = 0; i * 2048 < user.size(); ++i) {
        Ecma130::EncodeSector(sector, std::int32_t(i), kind,
                              reinterpret_cast<const std::uint8_t*>(user.constData()) + i * 2048, subHeader);
        data.append(reinterpret_cast<const char*>(sector) + from, size);
    }
    return data;
}
} // namespace

// Each source size of a mode is written in the size the recorder takes for it, and the
// disc holds the source's data in valid sectors.
TEST_F(BurnMethods, TrackAtOnceConvertsSectorsToTheRecordersSize) {
    constexpr int Count = 30;
    const QByteArray user = PatternBytes(Count * 2048, 4);
    const struct {
        const char* mode;
        int size;
        QByteArray data;
        int written; // bytes per sector sent
        QString converting;
        Ecma130::TSectorKind kind;
    } cases[] = {
        {"Mode1", 2352, Encoded(Ecma130::TSectorKind::Mode1, user, 0, Sector), 2048,
         "Thread1: Converting from Mode1/2352 to Mode1/2048 on the fly", Ecma130::TSectorKind::Mode1},
        {"Mode1", 2048, user, 2048, {}, Ecma130::TSectorKind::Mode1},
        {"Mode2", 2336, Encoded(Ecma130::TSectorKind::Mode2Form1, user, 16, 2336), 2332,
         "Thread1: Converting from Mode2/2336 to Mode2/2332 on the fly", Ecma130::TSectorKind::Mode2Form1},
        {"Mode2", 2352, Encoded(Ecma130::TSectorKind::Mode2Form1, user, 0, Sector), 2332,
         "Thread1: Converting from Mode2/2352 to Mode2/2332 on the fly", Ecma130::TSectorKind::Mode2Form1},
        {"Audio", 2352, PatternBytes(Count * Sector, 5), 2352, {}, Ecma130::TSectorKind::Audio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1/%2").arg(c.mode).arg(c.size).toStdString());
        Rig.InsertBlankDisc();
        Layout = {ImageTrack(Rig.Path("track.img"), c.mode, c.size, c.data)};
        Burn();
        EXPECT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
        bool converting = false;
        for (const QString& line : Status.LogLines())
            converting |= line.startsWith("Thread1: Converting");
        EXPECT_EQ(converting, !c.converting.isEmpty());
        if (converting) {
            EXPECT_TRUE(Status.LogLines().contains(c.converting));
        }
        std::uint32_t blocks = 0;
        for (const TLoggedCommand& w : Writes()) {
            EXPECT_EQ(w.Length, w.Blocks * std::uint32_t(c.written));
            EXPECT_LE(w.Length, std::uint32_t(TrackPacketSlotSize));
            blocks += w.Blocks;
        }
        EXPECT_EQ(blocks, std::uint32_t(Count));
        EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite12), 0); // WRITE(10) unless ticked
        for (int i = 0; i < Count; ++i) {
            const QByteArray sector = Main(i);
            const auto* s = reinterpret_cast<const std::uint8_t*>(sector.constData());
            if (c.kind == Ecma130::TSectorKind::Audio) {
                ASSERT_EQ(sector, c.data.mid(i * Sector, Sector));
                continue;
            }
            ASSERT_EQ(Ecma130::KindOf(s), c.kind);
            ASSERT_EQ(Ecma130::CheckSector(s, i), Ecma130::TSectorCheck::Valid) << i;
            ASSERT_EQ(sector.mid(Ecma130::UserDataOffset(c.kind), 2048), user.mid(i * 2048, 2048));
        }
    }
}

// Three tracks, the second with its pregap as INDEX 00 in the file: each goes to the
// address the recorder reports, the write parameters change only with the mode, WRITE(12)
// is used when ticked, the total runs on from track to track, and the session is closed
// once, after the third track; with "Multi-session" the disc stays open for another
// session, which a second burn adds.
TEST_F(BurnMethods, TrackAtOnceFollowsTheRecordersAddressesAndClosesTheSessionOnce) {
    const QByteArray pregap = PatternBytes(150 * Sector, 7), two = PatternBytes(40 * Sector, 8);
    Layout = {ImageTrack(Rig.Path("1.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 6)),
              ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, pregap + two),
              ImageTrack(Rig.Path("3.iso"), "Mode1", 2048, PatternBytes(20 * 2048, 9))};
    Layout[1].ModeChanged = 0;
    Layout[1].HasIndex0 = 1;
    Layout[1].IndexCount = 2;
    Layout[1].Indexes[0] = TTrackIndex{0, 0, 150, 0};
    Layout[1].Indexes[1] = TTrackIndex{1, 150, 40, 150 * Sector};
    Dialog->Write12->setChecked(true);
    Burn();
    const QStringList& log = Status.LogLines();
    ASSERT_EQ(log.last(), "Recording complete") << Status.LogText().toStdString();
    EXPECT_TRUE(log.contains("Beginning TAO Burn"));
    // Track k starts 157 blocks after track k - 1 ends (the recorder's run-out, link, run-in
    // and pregap).
    const std::int32_t starts[] = {0, 50 + 157, 50 + 157 + 40 + 157};
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(log.count("Thread1: Start LBA is " + QString::number(starts[t])), 1) << t;
    EXPECT_TRUE(log.contains("Thread1: Processing Track 2  [Audio]  [40 Sectors]"));
    EXPECT_EQ(log.count("Thread1: Setting Write Parameters"), 2);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpModeSelect), 2);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose), 1);
    EXPECT_EQ(log.count("Thread2: Closing Session"), 1);
    EXPECT_EQ(Rig.Drive().Log().Entries().back().Opcode(), OpClose);
    EXPECT_EQ(Status.FTotalDone.load(), 50u + 40u + 20u);
    EXPECT_EQ(Status.TotalBar(), 100);

    // The disc: three tracks where the writes went, track 2 without the INDEX 00 part.
    ASSERT_EQ(Disc().Status(), TDiscStatus::Appendable);
    ASSERT_EQ(Disc().Tracks().size(), 3u);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(Disc().Tracks()[std::size_t(t)].Start, starts[t]);
    EXPECT_EQ(Disc().Tracks()[1].End - Disc().Tracks()[1].Start, 40);
    EXPECT_EQ(Main(starts[1]), two.left(Sector));
    EXPECT_EQ(Main(starts[1] + 39), two.right(Sector));

    // A second session goes after the first one's lead-out; the disc can take more still.
    const std::int32_t nextSession = Disc().NextWritable();
    Layout = {ImageTrack(Rig.Path("4.pcm"), "Audio", Sector, PatternBytes(10 * Sector, 10))};
    Burn();
    ASSERT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
    EXPECT_TRUE(Status.LogLines().contains("Thread1: Start LBA is " + QString::number(nextSession)));
    EXPECT_EQ(Disc().Sessions().size(), 2u);
    EXPECT_EQ(Disc().Status(), TDiscStatus::Appendable);
    EXPECT_EQ(Main(nextSession), ReadAll(Rig.Path("4.pcm")).left(Sector));

    // A raw burn has no lead-in to write on it.
    Burn(bmRawDAO);
    EXPECT_EQ(Status.LogLines().last(), "Recording aborted due to error");
    EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), 0);
    EXPECT_EQ(Rig.OverlapViolations(), 0);
}

// The session is never closed after a failed track (which also ends the chain) nor in a
// test burn; without "Close Session" it stays open.
TEST_F(BurnMethods, TrackAtOnceClosesTheSessionOnlyAfterACleanRealBurn) {
    const struct {
        const char* name;
        bool test, closeTicked;
        std::function<void()> arrange;
        QString outcome;
        int tracksWritten; // tracks whose producer got to its start address
        TDiscStatus disc;
    } cases[] = {
        {"write error in track 2", false, true,
         [&] {
             Rig.Drive().Faults().Add(TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(217, 217));
         },
         "Recording aborted due to error", 2, TDiscStatus::Open},
        {"close refused", false, true,
         [&] {
             Rig.Drive().Faults().Add(TFault::Error(OpClose, TSense{5, 0x2C, 0}, -1));
         },
         "Recording aborted due to error", 3, TDiscStatus::Open},
        {"test burn", true, true, [] {}, "Recording complete", 3, TDiscStatus::Blank},
        {"close not ticked", false, false, [] {}, "Recording complete", 3, TDiscStatus::Open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig.InsertBlankDisc();
        Rig.Drive().Faults().Clear();
        c.arrange();
        Layout = {ImageTrack(Rig.Path("1.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 1)),
                  ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 2)),
                  ImageTrack(Rig.Path("3.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 3))};
        Layout[1].ModeChanged = Layout[2].ModeChanged = 0;
        Dialog->TestBurnCheckBox->setChecked(c.test);
        Dialog->CloseSession->setChecked(c.closeTicked);
        Burn();
        const QStringList& log = Status.LogLines();
        EXPECT_EQ(log.last(), c.outcome) << Status.LogText().toStdString();
        int started = 0;
        for (const QString& line : log)
            started += line.startsWith("Thread1: Start LBA is ");
        EXPECT_EQ(started, c.tracksWritten);
        const bool closing = c.closeTicked && !c.test && c.tracksWritten == 3; // tried, at least
        EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose) > 0, closing);
        EXPECT_EQ(Disc().Status(), c.disc);
        EXPECT_EQ(Rig.Drive().Log().Entries().back().Opcode(), closing ? OpClose : OpSynchronizeCache);
    }
}

// A track's writer may end, its end handler run and all, before its producer is through:
// the producer then still leaves the queue to the next track, and every track is written.
TEST_F(BurnMethods, TrackAtOnceWritesEveryTrackWhenAWriterEndsBeforeItsProducer) {
    Layout = {ImageTrack(Rig.Path("1.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 1)),
              ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 2)),
              ImageTrack(Rig.Path("3.pcm"), "Audio", Sector, PatternBytes(50 * Sector, 3))};
    Layout[1].ModeChanged = Layout[2].ModeChanged = 0;
    // The first producer's report of its last packet waits until its writer has ended.
    bool held = false;
    Status.OnChanged = [&] {
        if (held || Status.TrackBar() != 100)
            return;
        held = true;
        EXPECT_TRUE(WaitUntil([&] { return Status.FWriterDone.load(); }));
    };
    Burn();
    Status.OnChanged = nullptr;
    EXPECT_TRUE(held);
    EXPECT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
    ASSERT_EQ(Disc().Tracks().size(), 3u);
    std::uint32_t blocks = 0;
    for (const TLoggedCommand& w : Writes())
        blocks += w.Blocks;
    EXPECT_EQ(blocks, 150u);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(Main(Disc().Tracks()[std::size_t(t)].Start),
                  ReadAll(Layout[std::size_t(t)].FileName).left(Sector));
}

// A layout whose sectors cannot be written in their mode's size is refused, whatever the
// method, before the recorder hears anything; the dialog stays open.
TEST_F(BurnMethods, SizesAModeCannotTakeAreRefusedBeforeTheBurn) {
    const struct {
        const char* mode;
        int size;
        const char* text;
    } layouts[] = {{"Mode2", 2048, "Illegal BPS detected for Mode 2 track"},
                   {"Mode1", 2336, "Illegal BPS detected for Mode 1 track"},
                   {"Audio", 2048, "Illegal BPS detected for Audio track"}};
    for (const auto& l : layouts)
        for (int method : {int(bmTAO), int(bmRawDAO), int(bmSAO)}) {
            SCOPED_TRACE(QString("%1/%2 by %3").arg(l.mode).arg(l.size).arg(method).toStdString());
            Layout = {ImageTrack(Rig.Path("x.img"), l.mode, l.size, PatternBytes(10 * l.size, 1))};
            Dialog->show();
            Dialog->RecordingMethodComboBox->setCurrentIndex(
                Dialog->RecordingMethodComboBox->findData(method));
            Dialog->FTracks = Layout;
            Rig.Drive().Log().Clear();
            const auto shown = Dialogs.Texts().size();
            Dialogs.Answer(mrOk);
            Click(Dialog.get(), "OKButton");
            ASSERT_EQ(Dialogs.Texts().size(), shown + 1);
            EXPECT_EQ(Dialogs.Texts().last(), l.text);
            EXPECT_TRUE(Rig.Drive().Log().Entries().empty());
            EXPECT_TRUE(Dialog->isVisible());
            EXPECT_EQ(PacketList, nullptr);
        }
}

// One layout of audio (an MP3, then a track with its pregap held in the file as INDEX 00)
// and Mode 1 data, burned by each method: the same audio and the same data come back, and
// cd-info reads each disc's export as two audio tracks and a data track.
TEST_F(BurnMethods, EveryMethodGivesTheSameDiscContents) {
    const TMp3Fixture& mp3 = Mp3Fixtures()[0];
    QByteArray one = mp3.Reference;
    one.append(QByteArray((Sector - one.size() % Sector) % Sector, '\0'));
    const int n1 = int(one.size() / Sector);
    const QByteArray index0 = PatternBytes(30 * Sector, 22), two = PatternBytes(50 * Sector, 23),
                     data = PatternBytes(40 * 2048, 24);
    TTrackImageData first;
    first.ModeChanged = 1;
    first.FileName = mp3.Path;
    first.Mode = "Audio";
    first.SectorSize = Sector;
    ASSERT_TRUE(DecodedLength(mp3.Path, first.DataSize));
    first.SectorCount = n1;
    first.IndexCount = 1;
    first.Indexes[0] = TTrackIndex{1, 0, n1, 0};
    first.Pregap = 150;
    Layout = {first, ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, index0 + two),
              ImageTrack(Rig.Path("3.iso"), "Mode1", 2048, data, 150)};
    Layout[1].ModeChanged = 0;
    Layout[1].HasIndex0 = 1;
    Layout[1].IndexCount = 2;
    Layout[1].Indexes[0] = TTrackIndex{0, 0, 30, 0};
    Layout[1].Indexes[1] = TTrackIndex{1, 30, 50, 30 * Sector};
    Layout[0].Postgap = 20;
    Dialog->MultiSession->setChecked(false);
    for (int method : {int(bmSAO), int(bmRawDAO), int(bmTAO)}) {
        SCOPED_TRACE(method);
        Rig.InsertBlankDisc();
        Burn(method);
        ASSERT_EQ(Status.LogLines().last(), "Recording complete") << Status.LogText().toStdString();
        ASSERT_EQ(Disc().Status(), TDiscStatus::Complete);
        const std::vector<TTrack>& tracks = Disc().Tracks();
        ASSERT_EQ(tracks.size(), 3u);
        QString error;
        ASSERT_TRUE(Disc().Export(Rig.Path("out.cue"), Rig.Path("out.bin"), {}, &error))
            << error.toStdString();
        const QByteArray bin = ReadAll(Rig.Path("out.bin"));
        auto sectors = [&](const TTrack& t, int count) {
            return bin.mid(qsizetype(t.Start) * Sector, count * Sector);
        };
        EXPECT_TRUE(sectors(tracks[0], n1) == one);
        EXPECT_TRUE(sectors(tracks[1], 50) == two);
        for (int i = 0; i < 40; ++i) {
            const QByteArray sector = sectors(tracks[2], 1 + i).right(Sector);
            ASSERT_EQ(Ecma130::CheckSector(reinterpret_cast<const std::uint8_t*>(sector.constData()),
                                           tracks[2].Start + i),
                      Ecma130::TSectorCheck::Valid);
            ASSERT_EQ(sector.mid(16, 2048), data.mid(i * 2048, 2048)) << i;
        }
        // The postgap after track 1 (track-at-once writes it as part of its track) and, where the
        // method writes the file's INDEX 00 part, that.
        if (method == bmTAO) {
            EXPECT_EQ(tracks[0].End - tracks[0].Start, n1 + 20);
        } else {
            EXPECT_TRUE(bin.mid(qsizetype(tracks[0].Start + n1) * Sector, 20 * Sector) ==
                        QByteArray(20 * Sector, '\0'));
            EXPECT_EQ(tracks[1].Start - tracks[1].Pregap, 30);
            EXPECT_TRUE(bin.mid(qsizetype(tracks[1].Pregap) * Sector, 30 * Sector) == index0);
        }
        if (method == bmRawDAO) {
            // The INDEX 00 part of track 2 counts down with P set, as a pause does.
            std::uint8_t main[Sector], q[16];
            for (int i = 0; i < 30; ++i) {
                ASSERT_TRUE(Disc().ReadSector(tracks[1].Pregap + i, main, q));
                EXPECT_EQ(q[1], 0x02);
                EXPECT_EQ(q[2], 0x00);
                EXPECT_EQ(q[5], (29 - i) / 10 * 16 + (29 - i) % 10);
                EXPECT_EQ(q[15] & 0x80, 0x80);
            }
        }
        TToolResult info =
            RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", Rig.Path("out.cue")});
        ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
        const QString out = QString::fromUtf8(info.Out);
        EXPECT_EQ(out.count(" audio "), 2) << out.toStdString();
        EXPECT_EQ(out.count(" data "), 1) << out.toStdString();
    }
}

// Raw and track-at-once burns that fail or are cancelled end with their line and their
// outcome, never hang, and never leave a complete disc.
TEST_F(BurnMethods, FailuresAndCancelEndEveryMethod) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString line;
        QString outcome;
    } cases[] = {
        {"write error",
         [&] {
             Rig.Drive().Faults().Add(TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(30, 30));
         },
         "Thread2: Write Error @ Sector ", "Recording aborted due to error"},
        {"missing source", [&] { Layout[1].FileName = Rig.Path("gone.pcm"); },
         "Thread1: A critical error has occurred while trying to open " + Rig.Path("gone.pcm"),
         "Recording aborted due to error"},
        {"failed close", [&] { TTrackSource::FailNextClose(Layout[0].FileName); },
         "Thread1: A critical error has occurred while freeing " + Rig.Path("1.pcm"),
         "Recording aborted due to error"},
        {"cancel", [&] { Rig.Drive().Faults().Add(TFault::Of(OpWrite10, TFault::Hang).At(0, 0)); },
         "Thread2: Synchronizing Cache", "Recording cancelled"},
    };
    for (int method : {int(bmRawDAO), int(bmTAO)})
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 by %2").arg(c.name).arg(method).toStdString());
            Layout = {ImageTrack(Rig.Path("1.pcm"), "Audio", Sector, PatternBytes(300 * Sector, 1), 150),
                      ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, PatternBytes(300 * Sector, 2))};
            Layout[1].ModeChanged = 0;
            Rig.InsertBlankDisc();
            Rig.Drive().Faults().Clear();
            c.arrange();
            Dialog->show();
            Dialog->RecordingMethodComboBox->setCurrentIndex(
                Dialog->RecordingMethodComboBox->findData(method));
            Dialog->FTracks = Layout;
            Dialog->FTotalSectors = 150 + 600;
            Dialog->FDataSectors = 600;
            Click(Dialog.get(), "OKButton");
            if (QString(c.name) == "cancel") {
                ASSERT_TRUE(Rig.CancelHeldBurn(Status, Dialogs));
            }
            ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
            bool seen = false;
            for (const QString& line : Status.LogLines())
                seen |= line.startsWith(c.line);
            EXPECT_TRUE(seen) << Status.LogText().toStdString();
            EXPECT_EQ(Status.LogLines().last(), c.outcome);
            EXPECT_NE(Disc().Status(), TDiscStatus::Complete);
            EXPECT_EQ(Rig.Drive().Log().CountOf(OpClose), 0);
            EXPECT_EQ(PacketList, nullptr);
            Click(&Status, "OKButton");
        }
    EXPECT_EQ(Rig.OverlapViolations(), 0);
}
