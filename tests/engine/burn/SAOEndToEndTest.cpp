// Session-at-once burns through the burn dialog onto the emulated recorder, checked on the
// written disc: its cue sheet, its writes, its audio and its table of contents.

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/DriveSelector.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/burn/TrackSource.h"
#include "engine/status/Status.h"
#include "platform/runtime/Title.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/Mp3Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray Padded(QByteArray audio) {
    audio.append(QByteArray((Sector - audio.size() % Sector) % Sector, '\0'));
    return audio;
}

TTrackImageData AudioTrack(const QString& file, std::int64_t offset, std::int64_t dataSize, int pregap) {
    TTrackImageData t;
    t.FileName = file;
    t.Mode = "Audio";
    t.SectorSize = Sector;
    t.FileOffset = offset;
    t.DataSize = dataSize;
    t.SectorCount = int((dataSize + Sector - 1) / Sector);
    t.IndexCount = 1;
    t.Indexes[0] = TTrackIndex{1, 0, t.SectorCount, offset};
    t.Pregap = pregap;
    return t;
}

// A WAV made by sox with a LIST chunk after its data, as the layout panel adds it: the
// track is the payload of the "data" chunk. Payload gets the audio.
TTrackImageData WavTrack(const QString& path, double seconds, int pregap, QByteArray& payload) {
    MakeTone(path, seconds, 44100, 2, 300 + 100 * pregap);
    QByteArray wav = ReadAll(path);
    qsizetype at = 12;
    while (at + 8 <= wav.size() && wav.mid(at, 4) != "data")
        at += 8 + qFromLittleEndian<quint32>(wav.constData() + at + 4);
    const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
    payload = wav.mid(at + 8, size);
    wav.append("LIST\x0c\0\0\0INFOtrailer!", 20);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
    return AudioTrack(path, at + 8, size, pregap);
}

class SAOEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Layout.push_back(WavTrack(Rig.Path("one.wav"), 1.01, 150, Wav1));
        Layout.push_back(WavTrack(Rig.Path("two.wav"), 0.5, 75, Wav2));
        Layout.back().Postgap = 30;
        const TMp3Fixture& mp3 = Mp3Fixtures()[2]; // 48 kHz: resampled on the way
        std::int64_t bytes = 0;
        EXPECT_TRUE(DecodedLength(mp3.Path, bytes));
        Layout.push_back(AudioTrack(mp3.Path, 0, bytes, 0));
        Mp3 = mp3.Reference;
        Dialog = std::make_unique<TDriveSelectorForm>();
        Dialog->FPanelOwner = &Owner;
        Dialog->FDiscType = "CD-DA or CD-ROM";
        Dialog->EjectCDCheckBox->setChecked(false);
        Dialog->show();
    }
    void TearDown() override { Rig.EndBurn(Status); }
    std::int64_t Total() const {
        std::int64_t total = 0;
        for (const TTrackImageData& t : Layout)
            total += t.Pregap + t.SectorCount + t.Postgap;
        return total;
    }
    // Clicks OK and waits for the burn's end handler.
    void Burn() {
        Dialog->FTracks = Layout;
        Dialog->FTotalSectors = Total();
        Click(Dialog.get(), "OKButton");
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
    }
    TDisc& Disc() { return *Rig.Drive().Disc(); }

    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TBurnRig Rig;
    TStatusForm Status;
    QWidget Owner;
    std::unique_ptr<TDriveSelectorForm> Dialog;
    std::vector<TTrackImageData> Layout;
    QByteArray Wav1, Wav2, Mp3;
};
} // namespace

TEST_F(SAOEndToEnd, TwoWavsAndAnMp3BecomeTheDisc) {
    Burn();
    const QStringList& log = Status.LogLines();
    EXPECT_EQ(log.last(), "Recording complete");
    QStringList producer, writer;
    for (const QString& line : log) {
        if (line.startsWith("Thread1: ") && line != "Thread1: Thread 2 has terminated")
            producer << line;
        if (line.startsWith("Thread2: "))
            writer << line;
    }
    EXPECT_EQ(
        producer,
        (QStringList{
            "Thread1: Executing (Cache enabled)", "Thread1: Setting Write Parameters",
            "Thread1: Reading Disc Info", "Thread1: Reading Next Track Info", "Thread1: Start LBA is -150",
            "Thread1: Sending Cue Sheet", "Thread1: Processing Track 1 Pregap [150 Sectors]",
            "Thread1: Processing Track 1  [Audio]  [76 Sectors]",
            "Thread1: Processing Track 2 Pregap [75 Sectors]",
            "Thread1: Processing Track 2  [Audio]  [38 Sectors]",
            "Thread1: Processing Track 2 Postgap [30 Sectors]",
            QString("Thread1: Processing Track 3  [Audio]  [%1 Sectors]").arg(Layout[2].SectorCount)}));
    EXPECT_EQ(writer, (QStringList{"Thread2: Executing", "Thread2: Synchronizing Cache"}));
    EXPECT_TRUE(log.indexOf("Thread1: Thread 2 has terminated") < log.size() - 1);
    EXPECT_EQ(ApplicationTitle(), "Burn [100%]");

    // The drive got the cue sheet as built, then contiguous writes from -150 in packets of
    // 27 sectors, each part (pregap, track, postgap) ending with its shorter rest, and
    // SYNCHRONIZE CACHE last.
    std::vector<std::uint8_t> sheet;
    QString error;
    ASSERT_TRUE(BuildCueSheet(Layout, sheet, error));
    std::vector<std::uint32_t> packets;
    for (const TTrackImageData& t : Layout)
        for (std::uint32_t part : {t.Pregap, t.SectorCount, t.Postgap})
            for (std::uint32_t left = part; left > 0; left -= std::min(left, 27u))
                packets.push_back(std::min(left, 27u));
    const auto entries = Rig.Drive().Log().Entries();
    std::int32_t next = -150;
    int cueSheets = 0;
    std::vector<std::uint32_t> written;
    for (const TLoggedCommand& e : entries) {
        if (e.Opcode() == OpSendCueSheet) {
            ++cueSheets;
            EXPECT_EQ(e.Payload,
                      QByteArray(reinterpret_cast<const char*>(sheet.data()), qsizetype(sheet.size())));
        }
        if (e.Opcode() == OpWrite10) {
            EXPECT_EQ(e.Lba, next);
            next += std::int32_t(e.Blocks);
            written.push_back(e.Blocks);
        }
    }
    EXPECT_EQ(cueSheets, 1);
    EXPECT_EQ(written, packets);
    EXPECT_EQ(next - -150, Total());
    EXPECT_EQ(std::uint8_t(entries.back().Cdb[0]), OpSynchronizeCache);
    EXPECT_EQ(Rig.OverlapViolations(), 0);

    // The disc holds the payloads, the generated gaps and the MP3 as mpg123 decodes it.
    ASSERT_EQ(Disc().Status(), TDiscStatus::Complete);
    ASSERT_TRUE(Disc().Export(Rig.Path("out.cue"), Rig.Path("out.bin"), {}, &error)) << error.toStdString();
    const QByteArray expected = Padded(Wav1) + QByteArray(75 * Sector, '\0') + Padded(Wav2) +
                                QByteArray(30 * Sector, '\0') + Padded(Mp3);
    const QByteArray bin = ReadAll(Rig.Path("out.bin"));
    EXPECT_EQ(bin.size(), expected.size());
    EXPECT_TRUE(bin == expected);

    TToolResult info =
        RunTool("cd-info", {"--no-device-info", "--no-cddb", "--cue-file", Rig.Path("out.cue")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    const QString out = QString::fromUtf8(info.Out);
    for (const char* track : {"  1: 00:02:00", "  2: 00:04:01", "  3: 00:04:69"})
        EXPECT_TRUE(out.contains(track)) << track << "\n" << out.toStdString();
    EXPECT_EQ(out.count(" audio "), 3) << out.toStdString();
}

// Packets start afresh with every part, so the one holding sector 100 is the pregap
// of track 2, from 76 on. Every way a burn can fail ends with its line and its outcome, never hangs, and
// never leaves a complete disc.
TEST_F(SAOEndToEnd, FailuresAndCancelEndWithTheirOutcome) {
    QFile::copy(Layout[1].FileName, Rig.Path("short.wav"));
    QFile::resize(Rig.Path("short.wav"), Layout[1].FileOffset + Layout[1].DataSize / 2);
    const QByteArray mp3 = ReadAll(Layout[2].FileName);
    WriteAll(Rig.Path("broken.mp3"),
             mp3.left(mp3.size() / 2) + QByteArray(5000, '\x55') + mp3.mid(mp3.size() / 2));
    const struct {
        const char* name;
        std::function<void()> arrange;
        QString line;
        QString outcome;
    } cases[] = {
        {"write error",
         [&] {
             Rig.Drive().Faults().Add(TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(100, 100));
         },
         "Thread2: Write Error @ Sector 76", "Recording aborted due to error"},
        {"unreadable source", [&] { Layout[1].FileName = Rig.Path("short.wav"); },
         "Thread1: A critical error has occurred while reading " + Rig.Path("short.wav"),
         "Recording aborted due to error"},
        {"missing mp3", [&] { Layout[2].FileName = Rig.Path("gone.mp3"); },
         "Thread1: A critical error has occurred while trying to open " + Rig.Path("gone.mp3"),
         "Recording aborted due to error"},
        {"failed close", [&] { TTrackSource::FailNextClose(Layout[1].FileName); },
         "Thread1: A critical error has occurred while freeing " + Layout[1].FileName,
         "Recording aborted due to error"},
        {"failed close of an mp3", [&] { TTrackSource::FailNextClose(Layout[2].FileName); },
         "Thread1: A critical error has occurred while freeing " + Layout[2].FileName,
         "Recording aborted due to error"},
        {"mp3 stream breaks off", [&] { Layout[2].FileName = Rig.Path("broken.mp3"); },
         "Thread1: A critical error has occurred while reading " + Rig.Path("broken.mp3"),
         "Recording aborted due to error"},
        {"cache flush fails",
         [&] {
             Rig.Drive().Faults().Add(TFault::Error(OpSynchronizeCache, TSense{3, 0x0C, 0}, -1));
         },
         "Thread2: Synchronize Cache Error occurred", "Recording aborted due to error"},
        {"cancel", [&] { Rig.Drive().Faults().Add(TFault::Of(OpWrite10, TFault::Hang).At(0, 0)); },
         "Thread2: Synchronizing Cache", "Recording cancelled"},
    };
    const std::vector<TTrackImageData> layout = Layout;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Layout = layout;
        Rig.InsertBlankDisc();
        Rig.Drive().Faults().Clear();
        c.arrange();
        Dialog->show();
        Dialog->FTracks = Layout;
        Dialog->FTotalSectors = Total();
        Click(Dialog.get(), "OKButton");
        if (QString(c.name) == "cancel") {
            ASSERT_TRUE(Rig.CancelHeldBurn(Status, Dialogs));
        }
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
        EXPECT_TRUE(Status.LogLines().contains(c.line)) << Status.LogText().toStdString();
        EXPECT_EQ(Status.LogLines().last(), c.outcome);
        EXPECT_NE(Disc().Status(), TDiscStatus::Complete);
        EXPECT_FALSE(Dialog->isVisible());
        EXPECT_EQ(PacketList, nullptr);
        Click(&Status, "OKButton");
    }
    EXPECT_EQ(Rig.OverlapViolations(), 0);
}

// A producer waiting for room in a full queue is let go when the writer stops, by a write
// error or by a cancel: the burn ends with its outcome instead of hanging.
TEST_F(SAOEndToEnd, AProducerWaitingOnAFullQueueIsLetGo) {
    constexpr int Sectors = 5000; // far more than the queue's 128 packets hold
    WriteAll(Rig.Path("long.pcm"), QByteArray(Sectors * Sector, '\x5a'));
    Layout = {AudioTrack(Rig.Path("long.pcm"), 0, std::int64_t(Sectors) * Sector, 150)};
    const struct {
        const char* name;
        bool cancel;
        QString outcome;
    } cases[] = {{"write error", false, "Recording aborted due to error"},
                 {"cancel", true, "Recording cancelled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig.InsertBlankDisc();
        Rig.Drive().Faults().Clear();
        Rig.Drive().Log().Clear();
        // The first write waits; the second fails.
        Rig.Drive().Faults().Add(TFault::Of(OpWrite10, TFault::Hang).At(-150, -150));
        if (!c.cancel)
            Rig.Drive().Faults().Add(TFault::Error(OpWrite10, TSense{3, 0x0C, 0}).At(-123, -123));
        Dialog->show();
        Dialog->FTracks = Layout;
        Dialog->FTotalSectors = Total();
        Click(Dialog.get(), "OKButton");
        // The writer held in its first write, and the queue full. A full queue alone does not
        // say the writer got there: it may not have popped yet, and a release sent before the
        // write waits would be lost.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Rig.Drive().Faults().Hanging() && PacketList && PacketList->Count() == PacketSlotCount;
            },
            60000))
            << Status.LogText().toStdString();
        if (c.cancel) {
            Dialogs.Answer(mrYes);
            Click(&Status, "CancelBtn");
        }
        Rig.Drive().Faults().ReleaseHang();
        ASSERT_TRUE(BurnEnded(Status)) << Status.LogText().toStdString();
        EXPECT_EQ(Status.LogLines().last(), c.outcome);
        EXPECT_EQ(Status.LogLines().contains("Thread2: Write Error @ Sector -123"), !c.cancel);
        EXPECT_EQ(Rig.Drive().Log().CountOf(OpWrite10), c.cancel ? 1 : 2);
        EXPECT_NE(Disc().Status(), TDiscStatus::Complete);
        Click(&Status, "OKButton");
    }
}

TEST_F(SAOEndToEnd, ATestBurnLeavesTheDiscBlank) {
    Dialog->TestBurnCheckBox->setChecked(true);
    Burn();
    EXPECT_EQ(Status.LogLines().last(), "Recording complete");
    EXPECT_EQ(Status.OperationCaption(), "[Test Burning]");
    EXPECT_EQ(ApplicationTitle(), "Test [100%]");
    EXPECT_TRUE(Rig.Drive().CurrentPage05()[2] & 0x10); // the test-write bit
    EXPECT_EQ(Disc().Status(), TDiscStatus::Blank);
}
