// A disc burned onto an emulated disc file by the burn road shows in the ripper's drive
// list as what was burned and reads back as the burned audio, read in place: nothing goes to
// the temporary folder.

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/DAOCacheThread.h"
#include "platform/cdda/CdDrive.h"
#include "ripper/CDRIP.h"
#include "ripper/MMCDRead.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(BurnedDisc, IsListedAndReadsBackAsBurned) {
    constexpr int Sector = 2352;
    TFakeSleeper sleeper;
    TBurnRig rig("fast-atip");
    const QByteArray one = PatternBytes(200 * Sector, 1), two = PatternBytes(120 * Sector, 2);
    std::vector<TTrackImageData> layout = {ImageTrack(rig.Path("a.pcm"), "Audio", Sector, one, 150),
                                           ImageTrack(rig.Path("b.pcm"), "Audio", Sector, two, 75)};
    layout[1].ModeChanged = false;
    const int drive = TCdDriveList::Instance().AddImage(rig.Path("disc.img"));
    {
        TMMCDReader blank;
        blank.SetDeviceID(drive);
        EXPECT_FALSE(blank.IsReady()); // a blank disc is no disc for a reader
    }

    PacketList = new TPacketList;
    TStatusCore status;
    auto producer = std::make_unique<TDAOCacheThread>();
    producer->FStatus = &status;
    producer->FDrive = rig.Record();
    QString error;
    ASSERT_TRUE(BuildLeadInTOC(layout, "CD-DA or CD-ROM", producer->FLeadInTOC, error));
    producer->FTracks = layout;
    producer->FTotalSectors = 150 + 200 + 75 + 120;
    producer->FDiscType = "CD-DA or CD-ROM";
    PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
    status.Start();
    producer->Start();
    ASSERT_TRUE(WaitUntil([&] { return producer->Finished(); }, 60000)) << status.LogText().toStdString();
    producer.reset();
    delete PacketList;
    PacketList = nullptr;

    // The temporary folder of this test alone, from here to the end of the reads.
    QTemporaryDir temporary;
    const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    TMMCDReader r;
    r.SetDeviceID(drive);
    ASSERT_TRUE(r.ReadDiscTOC());
    ASSERT_EQ(r.TrackList().Count, 2u);
    const TCddaTrackEntry second = r.GetTrackEntry(1);
    EXPECT_EQ(MSFToFrames(r.GetTrackEntry(0).Length), 200u + 75);
    EXPECT_EQ(MSFToFrames(second.Length), 120u);
    r.SetCopyRange(r.GetTrackEntry(0).Start, FramesToMSF(200));
    r.Open();
    r.Start();
    QByteArray got(200 * Sector, 0);
    TMMWaveHdr h;
    h.lpData = got.data();
    h.dwBufferLength = std::uint32_t(got.size());
    bool more = true;
    r.BufferLoad(&h, more);
    r.Close();
    EXPECT_FALSE(more);
    EXPECT_TRUE(got == one);
    r.SetCopyRange(second.Start, second.Length);
    r.Open();
    r.Start();
    h.dwBufferLength = std::uint32_t(two.size());
    r.BufferLoad(&h, more);
    r.Close();
    EXPECT_TRUE(got.left(two.size()) == two);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());

    // A jitter-corrected rip reads the disc file in place too: the temporary folder stays
    // empty at every step of it.
    TCDRIP rip;
    rip.SetCDRomNum(drive);
    rip.SetJitterCorrect(true);
    ASSERT_EQ(rip.Tracks().size(), 2u);
    int steps = 0, stepsWithTemporaryFiles = 0;
    rip.OnProgress = [&](QObject*, std::uint16_t) {
        ++steps;
        stepsWithTemporaryFiles += !QDir(temporary.path()).isEmpty();
    };
    const QString ripped = rig.Path("ripped.pcm");
    rip.RipTrack(1, ripped);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(stepsWithTemporaryFiles, 0);
    const QByteArray rippedBytes = ReadAll(ripped); // track 1 and the pregap of track 2
    EXPECT_EQ(rippedBytes.size(), (200 + 75) * Sector);
    EXPECT_TRUE(rippedBytes.left(one.size()) == one);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    if (hadTemporary)
        qputenv("TMPDIR", temporaryBefore);
    else
        qunsetenv("TMPDIR");
    TCdDriveList::Instance().Reset();
}
