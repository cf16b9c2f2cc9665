// A layout the disc cannot take is refused before anything is written, by every method and
// on blank and appendable discs: the recorder is only read, the box names both sizes and
// the dialog stays. A layout one frame smaller is burned and reads back whole.

#include "engine/burn/DiscSpace.h"
#include "engine/burn/Cache.h"
#include "engine/burn/DriveSelector.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

struct TDiscCase {
    const char* Id;
    const char* Name;
    TMedium Medium;
    bool Appendable; // one session burned and closed for more before
    const char* Room;
    const char* OneFrameMore;
};

const TDiscCase Discs[] = {
    {"Blank74", "blank 74 minutes", TMedium::CdR74, false, "74:59:74", "75:00:00"},
    {"Blank80", "blank 80 minutes", TMedium::CdR80, false, "79:59:74", "80:00:00"},
    // A first session of 10 blocks: the next one starts after its lead-out (6,750), a lead-in
    // (4,500) and the pregap (150), at 11,410.
    {"Appendable", "appendable", TMedium::CdR80, true, "77:27:64", "77:27:65"},
};

std::int64_t Frames(const char* msf) {
    const QStringList parts = QString(msf).split(':');
    return parts[0].toLongLong() * 4500 + parts[1].toLongLong() * 75 + parts[2].toLongLong();
}

// A writing method and a disc (an index in Discs).
class DiscSpace : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override { Dialog = NewBurnDialog(Owner); }
    void TearDown() override { Rig.EndBurn(Status); }

    void ClickOK(const std::vector<TTrackImageData>& layout, int method) {
        Rig.Drive().Log().Clear();
        ClickBurnOK(*Dialog, layout, method);
    }
    void Burn(const std::vector<TTrackImageData>& layout, int method) {
        ClickOK(layout, method);
        // A whole disc of audio goes through the queue packet by packet.
        ASSERT_TRUE(BurnEnded(Status, 400000)) << Status.LogText().toStdString();
        Click(&Status, "OKButton");
    }
    // Two short tracks (the second with a postgap) and a long one that brings the layout to
    // Sectors as the method writes it.
    std::vector<TTrackImageData> Layout(std::int64_t sectors, int method) {
        std::vector<TTrackImageData> rows = {
            ImageTrack(Rig.Path("1.pcm"), "Audio", Sector, PatternBytes(300 * Sector, 1), 150),
            ImageTrack(Rig.Path("2.pcm"), "Audio", Sector, PatternBytes(200 * Sector, 2), 150)};
        rows[1].ModeChanged = 0;
        rows[1].Postgap = 75;
        const std::int64_t fixed = method == bmTAO ? 150 + 300 + 157 + 275 + 157 : 150 + 300 + 150 + 275;
        rows.push_back(LongAudioTrack(Rig.Path("3.pcm"), sectors - fixed, 3));
        rows[2].ModeChanged = 0;
        return rows;
    }
    TScriptedDialogs Dialogs;
    TFakeSleeper Sleeper;
    TBurnRig Rig{"fast-atip"};
    TStatusForm Status;
    QWidget Owner;
    std::unique_ptr<TDriveSelectorForm> Dialog;
};

} // namespace

TEST_P(DiscSpace, OneFrameTooManyIsRefusedBeforeAnyWriteAndOneFrameLessIsBurnedWhole) {
    const auto [method, discIndex] = GetParam();
    const TDiscCase& disc = Discs[discIndex];
    for (const bool over : {true, false}) {
        SCOPED_TRACE(std::string(disc.Name) + (over ? ", one frame over" : ", one frame under"));
        Rig.InsertBlankDisc(disc.Medium);
        if (disc.Appendable) {
            Burn({ImageTrack(Rig.Path("first.pcm"), "Audio", Sector, PatternBytes(10 * Sector, 9), 150)},
                 bmTAO);
            ASSERT_EQ(Rig.Drive().Disc()->Status(), TDiscStatus::Appendable);
        }
        const std::int64_t room = Frames(disc.Room);
        const std::vector<TTrackImageData> layout = Layout(over ? room + 1 : room - 1, method);
        ASSERT_EQ(LayoutDiscSectors(layout, method == bmTAO), over ? room + 1 : room - 1);
        Dialogs.Clear();
        if (!over) {
            Burn(layout, method);
            const QStringList& log = Status.LogLines();
            if (disc.Appendable && method == bmSAO) {
                // The recorder refuses it (the layout fits, the method does not), and the
                // log names the way forward.
                const qsizetype at = log.indexOf("Thread1: Error - the disc in the recorder is not blank");
                ASSERT_GE(at, 0) << Status.LogText().toStdString();
                EXPECT_EQ(log.value(at + 1),
                          "Thread1: Track at Once (TAO) adds a session to this disc: choose it as the "
                          "Recording Method");
                EXPECT_EQ(log.last(), "Recording aborted due to error");
            } else if (disc.Appendable && method == bmRawDAO) {
                EXPECT_EQ(log.last(), "Recording aborted due to error"); // no lead-in left to write
            } else {
                ASSERT_EQ(log.last(), "Recording complete") << Status.LogText().toStdString();
                ExpectDiscHolds(*Rig.Drive().Disc(), layout);
            }
            EXPECT_TRUE(Dialogs.Texts().isEmpty());
            continue;
        }
        Dialogs.Answer(mrOk);
        ClickOK(layout, method);
        EXPECT_EQ(Dialogs.Texts(),
                  QStringList{QString("This layout does not fit on the disc in the recorder: "
                                      "written this way it takes %1 (Mins:Secs:Frames), and "
                                      "the disc has room for %2. Nothing was written to the "
                                      "disc.")
                                  .arg(disc.OneFrameMore, disc.Room)});
        const std::set<std::uint8_t> reads = {OpTestUnitReady, OpReadDiscInfo, OpReadTrackInfo};
        for (std::uint8_t op : Rig.Drive().Log().Opcodes())
            EXPECT_TRUE(reads.count(op)) << "sent " << int(op);
        EXPECT_TRUE(Dialog->isVisible());
        EXPECT_FALSE(Status.isVisible());
        EXPECT_EQ(PacketList, nullptr);
        Dialog->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethodAndDisc, DiscSpace,
                         ::testing::Combine(::testing::Values(int(bmSAO), int(bmRawDAO), int(bmTAO)),
                                            ::testing::Range(0, int(std::size(Discs)))),
                         [](const auto& info) {
                             const int method = std::get<0>(info.param);
                             return std::string(method == bmSAO      ? "SessionAtOnce"
                                                : method == bmRawDAO ? "Raw"
                                                                     : "TrackAtOnce") +
                                    Discs[std::get<1>(info.param)].Id;
                         });
