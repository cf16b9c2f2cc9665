// A burn whose producer stops for longer than the recorder's buffer lasts: a recorder with
// underrun-free recording pauses and the disc comes out whole; one without it ends the write
// with a loss of streaming, and the burn reports the error. Time is the runtime's clock, so
// the stall costs nothing.

#include "engine/burn/DriveSelector.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/MmcOpcodes.h"
#include "support/ScriptedDialogs.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Longer than the 2 MB buffer of the emulated recorders lasts at their 48x.
constexpr unsigned StallMs = 1000;

// The progress window, holding the producer at the first line that starts with HoldAt while
// WhileHeld runs (the line is being shown in the GUI thread, so the producer waits for it).
class THoldingForm : public TStatusForm {
public:
    QString HoldAt;
    std::function<void()> WhileHeld;

protected:
    void LineLogged(const QString& line) override {
        TStatusForm::LineLogged(line);
        if (!HoldAt.isEmpty() && line.startsWith(HoldAt) && WhileHeld)
            std::exchange(WhileHeld, nullptr)();
    }
};
} // namespace

TEST(Underrun, AStalledProducerIsWaitedOutOnlyWithUnderrunFreeRecording) {
    const struct {
        const char* profile;
        int method;
        bool held;
        bool complete;
    } cases[] = {
        {"standard", bmSAO, true, true},          {"standard", bmRawDAO, true, true},
        {"no-underrun-free", bmSAO, true, false}, {"no-underrun-free", bmRawDAO, true, false},
        {"no-underrun-free", bmSAO, false, true}, {"no-underrun-free", bmRawDAO, false, true},
    };
    TScriptedDialogs dialogs;
    TFakeSleeper sleeper;
    THoldingForm status;
    QWidget owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.method == bmSAO ? " session-at-once" : " raw") +
                     (c.held ? ", held" : ""));
        TBurnRig rig(QString(c.profile) == "standard" ? "fast-atip" : c.profile);
        auto dialog = NewBurnDialog(owner);
        const std::vector<TTrackImageData> layout = {
            ImageTrack(rig.Path("1.pcm"), "Audio", Sector, PatternBytes(300 * Sector, 1), 150),
            ImageTrack(rig.Path("2.pcm"), "Audio", Sector, PatternBytes(200 * Sector, 2))};
        // Held when the second track begins: the writer has written and is waiting for more.
        status.HoldAt = c.held ? "Thread1: Processing Track 2" : "";
        status.WhileHeld = [&] {
            EXPECT_TRUE(WaitUntil([&] { return rig.Drive().Log().CountOf(OpWrite10) > 0; }));
            sleeper.Sleep(StallMs);
        };
        ClickBurnOK(*dialog, layout, c.method);
        ASSERT_TRUE(BurnEnded(status)) << status.LogText().toStdString();
        const QStringList& log = status.LogLines();
        EXPECT_EQ(status.WhileHeld == nullptr, c.held);
        if (c.complete) {
            EXPECT_EQ(log.last(), "Recording complete") << status.LogText().toStdString();
            EXPECT_EQ(rig.Drive().Writer().StallsWaitedOut(), c.held ? 1 : 0);
            ExpectDiscHolds(*rig.Drive().Disc(), layout);
        } else {
            EXPECT_EQ(log.last(), "Recording aborted due to error") << status.LogText().toStdString();
            EXPECT_FALSE(log.contains("Recording complete"));
            const qsizetype at = log.indexOf(QRegularExpression("^Thread2: Write Error @ Sector -?\\d+$"));
            ASSERT_GE(at, 0) << status.LogText().toStdString();
            EXPECT_TRUE(log.value(at + 1).contains("LOSS OF STREAMING")) << log.value(at + 1).toStdString();
            EXPECT_EQ(rig.Drive().Disc()->Status(), TDiscStatus::Damaged);
        }
        rig.EndBurn(status);
        dialog.reset();
    }
}
