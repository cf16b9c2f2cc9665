#include "engine/status/Status.h"
#include "platform/runtime/Threads.h"
#include "platform/runtime/Title.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {
class TWorker : public TThread {
public:
    explicit TWorker(std::function<void()> work) : FWork(std::move(work)) {}

protected:
    void Execute() override { FWork(); }

private:
    std::function<void()> FWork;
};

void RunWorker(std::function<void()> work) {
    TWorker worker(std::move(work));
    worker.Start();
    ASSERT_TRUE(worker.WaitFor());
}

void SetAllFlags(TStatusCore& s) {
    s.FCloseAllowed = s.FWriterDone = s.FCancelled = s.FReadFailed = s.FWriteFailed = true;
    s.FTotalDone = 5000000000ull; // beyond 32 bits
}
} // namespace

// Producer and writer threads report through the core without a window; starting an
// operation clears what the last one left.
TEST(StatusCore, WorkersReportAndStartResetsEverything) {
    TStatusCore status;
    SetAllFlags(status);
    status.Log("left from before");
    SetApplicationTitle("MP3 Tarnwick Burn 3.4 ZQ Edition");
    status.Start();
    EXPECT_FALSE(status.FCloseAllowed || status.FWriterDone || status.FCancelled || status.FReadFailed ||
                 status.FWriteFailed);
    EXPECT_EQ(status.FTotalDone, 0u);
    EXPECT_TRUE(status.LogLines().isEmpty());
    EXPECT_EQ(status.FSavedTitle, "MP3 Tarnwick Burn 3.4 ZQ Edition");

    RunWorker([&] {
        status.LogProducer("Processing Track 1  [Audio]  [300 Sectors]");
        status.SetTrackCaption("Buffering Track 1");
        status.SetTrackBar(150);
        status.SetTotalBar(-3);
        status.SetBufferBar(42);
        status.LogWriter("Writing");
        status.FTotalDone = 4294967296ull + 7;
        status.FReadFailed = true;
    });
    EXPECT_EQ(status.LogLines(),
              (QStringList{"Thread1: Processing Track 1  [Audio]  [300 Sectors]", "Thread2: Writing"}));
    EXPECT_EQ(status.TrackCaption(), "Buffering Track 1");
    EXPECT_EQ(status.TrackBar(), 100);
    EXPECT_EQ(status.TotalBar(), 0);
    EXPECT_EQ(status.BufferBar(), 42);
    EXPECT_EQ(status.FTotalDone, 4294967303ull);
    EXPECT_TRUE(status.FReadFailed);

    status.Start();
    EXPECT_EQ(status.TrackCaption(), "Track Progress");
    EXPECT_EQ(status.TrackBar() + status.TotalBar() + status.BufferBar(), 0);
    EXPECT_FALSE(status.FReadFailed);
}

// What a burn's reports cost: a showing (a wait for the GUI thread) for every point of the
// total bar and for a track bar's end, but not for each point the track and write-cache bars
// move; nothing for a report that changes nothing.
TEST(StatusCore, SmallMovesOfTheTrackAndBufferBarsAreShownAtMostTenTimesASecond) {
    class TCounted : public TStatusCore {
    public:
        int Showings = 0;

    protected:
        void StatusChanged() override { ++Showings; }
    } status;
    status.Start();
    status.Showings = 0;
    QElapsedTimer clock;
    clock.start();
    RunWorker([&] {
        for (int percent = 1; percent <= 100; ++percent)
            status.SetBars(percent, {}, percent % 2); // the write-cache bar between 0 and 1
    });
    const qint64 tenthsOfASecond = clock.elapsed() / 100 + 1;
    EXPECT_EQ(status.TrackBar(), 100);
    // Moves of five points, the end, and one small move per tenth of a second at most.
    EXPECT_LE(status.Showings, 100 / 5 + 1 + tenthsOfASecond) << clock.elapsed() << " ms";

    status.Showings = 0;
    RunWorker([&] {
        status.SetBars(100, 0, 50); // the write-cache bar half full
        status.SetBars(100, 0, 50); // as shown, bar for bar
        status.SetBars(0, {}, {});  // a new track
        status.SetBars({}, 1, {});  // every point of the total
        status.SetBars({}, 2, 57);  // and a write-cache move of five or more
        status.SetBars({}, {}, 57); // as shown
    });
    EXPECT_EQ(status.Showings, 4);
    EXPECT_EQ(status.TrackBar(), 0);
    EXPECT_EQ(status.TotalBar(), 2);
    EXPECT_EQ(status.BufferBar(), 57);
}

class StatusWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Owner.show();
        Form.FOwnerForm = &Owner;
        Form.SetOperation("[Burning]");
    }
    void TearDown() override {
        Form.AllowClose();
        Form.close();
    }
    TScriptedDialogs Dialogs;
    QWidget Owner;
    TStatusForm Form;
};

// One burn as the user sees it: the owner hides, Cancel asks, closing is refused until
// the last end handler allows it, then OK closes, the title and the owner come back and
// the log can be copied.
TEST_F(StatusWindow, ABurnFromShowToClose) {
    EXPECT_EQ(StatusForm, &Form);
    SetAllFlags(Form);
    SetApplicationTitle("MP3 Tarnwick Burn 3.4 ZQ Edition");
    Form.show();
    EXPECT_FALSE(Owner.isVisible());
    EXPECT_FALSE(Form.FCancelled || Form.FCloseAllowed || Form.FReadFailed || Form.FWriteFailed ||
                 Form.FWriterDone);
    EXPECT_EQ(Form.FTotalDone, 0u);
    EXPECT_EQ(Get<QLabel>(&Form, "Operation")->text(), "[Burning]");
    EXPECT_TRUE(Get(&Form, "CancelBtn")->isVisible());
    EXPECT_FALSE(Get(&Form, "OKButton")->isVisible());
    EXPECT_FALSE(Get(&Form, "CopyBtn")->isEnabled());

    RunWorker([&] {
        Form.LogProducer("Executing");
        Form.SetTrackCaption("Buffering Track 1");
        Form.SetBufferBar(60);
        SetApplicationTitle("Burn [42%]");
        Form.LogWriter("Writing");
    });
    EXPECT_EQ(Get<QPlainTextEdit>(&Form, "debug")->toPlainText(), "Thread1: Executing\nThread2: Writing");
    EXPECT_EQ(Get<QLabel>(&Form, "TrackProgress")->text(), "Buffering Track 1");
    EXPECT_EQ(Get<QProgressBar>(&Form, "bufferprogressbar")->value(), 60);

    Dialogs.Answer(mrNo);
    Click(&Form, "CancelBtn");
    EXPECT_FALSE(Form.FCancelled);
    EXPECT_TRUE(Get(&Form, "CancelBtn")->isEnabled());
    Dialogs.Answer(mrYes);
    Click(&Form, "CancelBtn");
    EXPECT_TRUE(Form.FCancelled);
    EXPECT_FALSE(Get(&Form, "CancelBtn")->isEnabled());
    EXPECT_EQ(Dialogs.Texts(),
              (QStringList{"Are you sure you want to cancel?", "Are you sure you want to cancel?"}));
    EXPECT_EQ(Dialogs.Shown().back().Type, mtConfirmation);

    EXPECT_FALSE(Form.close());
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(ApplicationTitle(), "Burn [42%]");

    Form.Log("Recording cancelled");
    Form.AllowClose();
    EXPECT_FALSE(Get(&Form, "CancelBtn")->isVisible());
    EXPECT_TRUE(Get(&Form, "OKButton")->isVisible());
    Click(&Form, "CopyBtn");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Thread1: Executing\nThread2: Writing\nRecording cancelled");
    Click(&Form, "OKButton");
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Owner.isVisible());
    EXPECT_EQ(ApplicationTitle(), "MP3 Tarnwick Burn 3.4 ZQ Edition");

    // The next operation starts clean, with Cancel back in place.
    Form.show();
    EXPECT_TRUE(Get<QPlainTextEdit>(&Form, "debug")->toPlainText().isEmpty());
    EXPECT_TRUE(Get(&Form, "CancelBtn")->isVisible() && Get(&Form, "CancelBtn")->isEnabled());
    EXPECT_FALSE(Get(&Form, "OKButton")->isVisible());
    EXPECT_FALSE(Form.FCancelled);
}

TEST_F(StatusWindow, NoWriteCacheLastsOneShowing) {
    Form.FNoWriteCache = true;
    Form.show();
    EXPECT_FALSE(Get(&Form, "WriteCacheText")->isVisible());
    EXPECT_FALSE(Get(&Form, "bufferprogressbar")->isVisible());
    Form.AllowClose();
    ASSERT_TRUE(Form.close());
    EXPECT_FALSE(Form.FNoWriteCache);
    Form.show();
    EXPECT_TRUE(Get(&Form, "WriteCacheText")->isVisible());
    EXPECT_TRUE(Get(&Form, "bufferprogressbar")->isVisible());
}
