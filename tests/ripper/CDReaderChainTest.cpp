/*
 * Pulls audio out of TMMCDReader and compares it byte by byte with the disc image. The reader
 * takes a device, a mode and a range first, then Open and Start, after which BufferLoad fills one
 * header per call and says through its second argument whether data is left. Pull plays the
 * consumer in a plain loop, while one test puts a TMMTrigger and a collecting sink behind the
 * reader instead.
 */
#include "ripper/MMCDRead.h"

#include "audio/chain/ChainParts.h"
#include "audio/chain/MMTrigger.h"
#include "platform/cdda/CdDrive.h"
#include "support/CueDisc.h"
#include "support/Gui.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One image of 723 sectors serves the whole suite, but each test adds its own drive for it. The
// drive list is reset after each test, so jitter or read errors set in one do not reach the next.
class CDReaderChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new QTemporaryDir;
        Disc = new TCueDisc(MakeCueDisc(Dir->path(), AudioDisc({200, 523})));
    }
    static void TearDownTestSuite() {
        delete Disc;
        delete Dir;
    }
    void SetUp() override { Drive = TCdDriveList::Instance().AddImage(Disc->Cue); }
    void TearDown() override { TCdDriveList::Instance().Reset(); }

    static QTemporaryDir* Dir;
    static TCueDisc* Disc;
    int Drive = -1;
};
QTemporaryDir* CDReaderChain::Dir = nullptr;
TCueDisc* CDReaderChain::Disc = nullptr;

// Pulls the reader's range as a pump does, in requests of the given size; the calls that
// delivered bytes, and whether More turned false exactly with the last byte.
struct TPulled {
    QByteArray Data;
    int Calls = 0;
    bool EndedOnLast = false;
};
TPulled Pull(TMMCDReader& r, int request) {
    TPulled p;
    QByteArray buffer(request, 0);
    for (bool more = true; more;) {
        TMMWaveHdr h;
        h.lpData = buffer.data();
        h.dwBufferLength = std::uint32_t(request);
        more = false;
        r.BufferLoad(&h, more);
        p.Data.append(buffer.constData(), h.dwBytesRecorded);
        ++p.Calls;
        // A call without bytes ends the loop before EndedOnLast is touched, so a reader that
        // promises more and then gives nothing leaves it false. The call limit stops a reader that
        // does not end.
        if (h.dwBytesRecorded == 0 || p.Calls > 100000)
            break;
        p.EndedOnLast = !more;
    }
    return p;
}

} // namespace

TEST_F(CDReaderChain, DeliversTheRangeByteForByteInEveryMode) {
    // 173 frames from LSN 117, across the track boundary at 200: with 26, 50 or 10 frames a
    // block the range ends in the middle of a block.
    const std::int32_t first = 117, frames = 173;
    const QByteArray expected = Disc->Slice(first, frames);
    for (TMMCDCopyMode mode : {cmNormal, cmBurst, cmSync})
        for (int blocks : {1, 10, 26, 50})
            for (int request : {35280, 2352, 1000}) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " blocks " << blocks << " request " << request);
                TMMCDReader r;
                r.SetDeviceID(Drive);
                r.SetCopyMode(mode);
                r.SetBlockCount(blocks);
                // The start counts the 150 frames before sector 0, the length does not: sector 117
                // is frame 267, or 00:03:42, and the length stays 173.
                r.SetCopyRange(FramesToMSF(first + 150), FramesToMSF(frames));
                r.Open();
                r.Start();
                const TPulled p = Pull(r, request);
                r.Stop();
                r.Close();
                ASSERT_EQ(p.Data.size(), expected.size());
                ASSERT_TRUE(p.Data == expected);
                EXPECT_TRUE(p.EndedOnLast);
                // The division rounds up: 406,896 bytes take 12 calls of 35,280, 173 of 2,352 or
                // 407 of 1,000, so at most the last call is short.
                EXPECT_EQ(p.Calls, (expected.size() + request - 1) / request);
            }
}

TEST_F(CDReaderChain, ABlockReadForASmallerRequestKeepsTheRestForTheNext) {
    // 26 frames a block, 15 frames asked: one read of 26, 15 handed out, 11 kept.
    TMMCDReader r;
    r.SetDeviceID(Drive);
    r.SetBlockCount(26);
    r.SetCopyRange(FramesToMSF(150), FramesToMSF(52));
    int reads = 0;
    r.OnDataRead = [&](QObject*) { ++reads; };
    r.Open();
    r.Start();
    QByteArray buffer(35280, 0);
    TMMWaveHdr h;
    h.lpData = buffer.data();
    h.dwBufferLength = 35280;
    bool more = false;
    r.BufferLoad(&h, more);
    EXPECT_EQ(h.dwBytesRecorded, 35280u);
    EXPECT_TRUE(buffer == Disc->Slice(0, 15));
    EXPECT_TRUE(more);
    h.dwBufferLength = 11 * 2352;
    r.BufferLoad(&h, more);
    EXPECT_TRUE(QByteArray(buffer.constData(), 11 * 2352) == Disc->Slice(15, 11));
    // Both blocks of 26 have been read by now, yet Position counts just the 15 + 11 sectors handed
    // out.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(r.Position(), 26 * 2352);
    r.Close();
}

TEST_F(CDReaderChain, DisabledGivesSilenceThatEndsWithTheRange) {
    TMMCDReader r;
    r.SetDeviceID(Drive);
    r.Enabled = false;
    r.SetCopyRange(FramesToMSF(150), FramesToMSF(3));
    r.Open();
    r.Start();
    // The 7,056 bytes of silence in requests of 1,000 end with a call of 56, so the silence
    // follows the range and not the request size.
    const TPulled p = Pull(r, 1000);
    EXPECT_EQ(p.Data, QByteArray(3 * 2352, 0));
    EXPECT_TRUE(p.EndedOnLast);
    r.Close();
}

TEST_F(CDReaderChain, APumpCarriesTheAudioAndEndsOnAReadErrorWithItsError) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        // The range covers sectors 100 to 399, so the bad sector 260 lies inside it.
        TCdDriveList::Instance().Drive(Drive)->SetReadErrors(fail ? std::set<std::int32_t>{260}
                                                                  : std::set<std::int32_t>{});
        TMMCDReader r;
        TMMTrigger pump;
        TCollector sink;
        pump.SetInput(&r);
        sink.SetInput(&pump);
        pump.SetBufferSize(8000);
        QStringList log;
        pump.OnError = [&](QObject*) { log << "error " + pump.LastError(); };
        pump.OnStop = [&](QObject*) { log << "stop"; };
        r.SetDeviceID(Drive);
        r.SetCopyMode(cmSync);
        r.SetCopyRange(FramesToMSF(150 + 100), FramesToMSF(300));
        pump.Start();
        // Reads retried before the error take long under a sanitizer on a loaded machine.
        ASSERT_TRUE(WaitUntil([&] { return log.contains("stop"); }, 60000));
        pump.Close();
        if (fail) {
            // The order counts: the error is reported before the stop, and a normal end logs the
            // stop alone.
            EXPECT_EQ(log, (QStringList{"error Read error", "stop"}));
            EXPECT_LT(sink.Data().size(), 300 * 2352);
        } else {
            EXPECT_EQ(log, QStringList{"stop"});
            EXPECT_TRUE(sink.Data() == Disc->Slice(100, 300));
        }
    }
}

TEST_F(CDReaderChain, JitterInTheDriveStillGivesExactData) {
    TCdDriveList::Instance().Drive(Drive)->SetJitter(3, 3);
    TMMCDReader r;
    r.SetDeviceID(Drive);
    r.SetCopyMode(cmSync);
    r.SetCopyRange(FramesToMSF(150), FramesToMSF(700));
    r.Open();
    r.Start();
    // With 10 frames in a block by default, 700 frames span 70 blocks, and one sample slipped at a
    // join would break the comparison.
    const TPulled p = Pull(r, 35280);
    r.Close();
    EXPECT_TRUE(p.Data == Disc->Slice(0, 700));
}
