/*
 * Drives modal windows, dialogs and the message pump from inside the event loop. Since ShowModal
 * and ProcessMessages block their caller, the steps are queued first as zero timers or queued
 * calls and run once the pump starts. Dialogs are answered from a script that also records what
 * was shown, so no box waits for a user. Worker threads reach the GUI thread through the same
 * pump, which has to keep running while they wait for it.
 */
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Modal.h"
#include "platform/runtime/Threads.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {
// Counts close requests whether or not it grants them, so a test can tell a refused close from one
// that was never asked.
class TRefusingWindow : public QWidget {
public:
    bool Refuse = true;
    int CloseRequests = 0;

protected:
    void closeEvent(QCloseEvent* e) override {
        ++CloseRequests;
        if (Refuse)
            e->ignore();
        else
            e->accept();
    }
};
} // namespace

TEST(Modal, SurvivesHideAndShowAndEndsOnClose) {
    TRefusingWindow w;
    QStringList steps;
    // Each step queues the next with a new zero timer, so control goes back to the modal loop
    // between them and the loop must outlast both the hiding and the refusal.
    QTimer::singleShot(0, &w, [&] {
        w.hide();
        steps << "hidden";
        QTimer::singleShot(0, &w, [&] {
            w.show();
            steps << "shown";
            w.close(); // refused: still modal
            QTimer::singleShot(0, &w, [&] {
                steps << "refused";
                w.Refuse = false;
                w.hide();
                SetModalResult(&w, mrOk); // closes while hidden
            });
        });
    });
    int result = ShowModal(&w);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(steps, (QStringList{"hidden", "shown", "refused"}));
    // One request from the refused close() and one from SetModalResult, which asks even though the
    // window is hidden.
    EXPECT_EQ(w.CloseRequests, 2);
    EXPECT_FALSE(w.isVisible());
}

TEST(Modal, ClosingWithoutAResultIsCancel) {
    QWidget w;
    QTimer::singleShot(0, &w, [&] { w.close(); });
    EXPECT_EQ(ShowModal(&w), mrCancel);
}

TEST(Dialogs, ScriptedAnswersAreRecordedFromAnyThread) {
    TScriptedDialogs dialogs;
    // Answers are used in the order given, and the file list takes its turn among the button
    // results.
    dialogs.Answer(mrYes);
    dialogs.Answer(IDNO);
    dialogs.AnswerFiles({"/tmp/a.mp3", "/tmp/b.mp3"});
    dialogs.Answer(mrOk);

    EXPECT_EQ(MessageDlg("Eject the disc?", mtConfirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(MessageBox("Overwrite?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(OpenFileDialog("Add files", "MP3|*.mp3", {}, true), (QStringList{"/tmp/a.mp3", "/tmp/b.mp3"}));
    std::thread worker([] { ShowMessage("From a worker"); });
    // Pumps until the worker's box is the fourth one shown. Joining first would stop this thread
    // from serving the box the worker waits on.
    ASSERT_TRUE(WaitUntil([&] { return dialogs.Shown().size() == 4; }));
    worker.join();

    auto shown = dialogs.Shown();
    EXPECT_EQ(shown[0].Kind, TDialogRequest::MessageDlg);
    EXPECT_EQ(shown[0].Type, mtConfirmation);
    EXPECT_EQ(shown[1].Caption, "Question");
    EXPECT_EQ(shown[1].Buttons, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(shown[2].Multi);
    EXPECT_EQ(dialogs.Texts(), (QStringList{"Eject the disc?", "Overwrite?", "Add files", "From a worker"}));
    EXPECT_EQ(dialogs.Pending(), 0);
}

TEST(Dialogs, AnUnscriptedBoxFailsAtOnce) {
    TScriptedDialogs dialogs;
    // Starts at a value no button returns, so mrCancel must come from the call. The macro catches
    // the expected failure, which would otherwise fail this test.
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = MessageDlg("Nobody answers", mtWarning, mbOK), "Unscripted dialog");
    EXPECT_EQ(result, mrCancel);
    QString file = "x";
    EXPECT_NONFATAL_FAILURE(file = SaveFileDialog("Save", "WAV|*.wav"), "Unscripted dialog");
    EXPECT_TRUE(file.isEmpty());
}

TEST(Dialogs, FiltersBecomeQtFilters) {
    // The pattern is added in brackets with spaces for semicolons, unless the description already
    // ends in just that. "Audio (*.wav;*.mp3)" has semicolons, so it gets a second bracket; "Cue
    // (*.cue)" stays as it is.
    EXPECT_EQ(QtFileFilter("MP3 Files|*.mp3|All Files|*.*"), "MP3 Files (*.mp3);;All Files (*.*)");
    EXPECT_EQ(QtFileFilter("Audio (*.wav;*.mp3)|*.wav;*.mp3"), "Audio (*.wav;*.mp3) (*.wav *.mp3)");
    EXPECT_EQ(QtFileFilter("Cue (*.cue)|*.cue"), "Cue (*.cue)");
    // The entry a dialog opens on, counted from 1.
    const QString two = "MP3 Files|*.mp3|All Files|*.*";
    const std::pair<int, QString> selected[] = {
        {1, "MP3 Files (*.mp3)"}, {2, "All Files (*.*)"}, {0, ""}, {3, ""}};
    // Two entries make 1 and 2 valid; 0 and 3 give an empty string.
    for (const auto& [index, entry] : selected)
        EXPECT_EQ(QtSelectedFilter(two, index), entry) << index;
}

TEST(Application, AnExceptionInAHandlerIsShownOnceAndTheProgramGoesOn) {
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    bool after = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
    // Queued behind the throwing handler: it runs only if the loop survives the exception.
    QTimer::singleShot(0, [&] { after = true; });
    ASSERT_TRUE(WaitUntil([&] { return after; }));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].Kind, TDialogRequest::Exception);
    EXPECT_EQ(dialogs.Shown()[0].Text, "boom");
}

TEST(Application, ProcessMessagesDoesNotNest) {
    QStringList order;
    QObject context;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            order << "A start";
            ProcessMessages(); // already pumping: returns at once
            order << "A end";
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        &context, [&] { order << "B"; }, Qt::QueuedConnection);
    ProcessMessages();
    // Had the inner call pumped, B would stand between "A start" and "A end".
    EXPECT_EQ(order, (QStringList{"A start", "A end", "B"}));
}

TEST(Application, HandleMessageWakesForAWorkersCallsAndIsBoundedWithoutThem) {
    // A worker calling in twenty times: each call ends the wait at once, far sooner than the
    // bound of five seconds each would allow.
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            RunInGuiThread([&] { ++calls; });
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // Twenty waits run to their bound would take 100 s, twice the limit checked below. If done is
    // set just after the check, one more wait costs at most 5 s.
    while (!done)
        HandleMessage(5000);
    worker.join();
    EXPECT_EQ(calls, 20);
    EXPECT_LT(clock.elapsed(), 50000);
    // Nothing to wait for: it still returns, at the latest once its bound has passed.
    clock.restart();
    HandleMessage(50);
    EXPECT_LT(clock.elapsed(), 50000);
}

TEST(Application, AModalWindowOpenedWhilePumpingPumpsItsOwnWaits) {
    // A handler run by ProcessMessages opens a modal window; the window's timer waits
    // for a worker's message through ProcessMessages, as long work in a modal window does.
    QObject context;
    bool served = false, waited = false;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            QWidget window;
            QTimer::singleShot(0, &window, [&] {
                // A plain bool is enough for served: the worker only posts the call, and the GUI
                // thread both sets and reads it.
                std::thread worker([&] { PostToGuiThread([&] { served = true; }); });
                QElapsedTimer clock;
                clock.start();
                // The deadline turns a pump that never delivers into a failed check instead of a
                // hang.
                while (!served && clock.elapsed() < 5000)
                    ProcessMessages();
                worker.join();
                waited = true;
                window.close();
            });
            ShowModal(&window);
            ProcessMessages(); // this level's guard holds again once the window has gone
        },
        Qt::QueuedConnection);
    ProcessMessages();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(served);
}
