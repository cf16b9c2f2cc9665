/*
 * Copies the selected audio tracks to files, one run of the chain per track, and keeps the figures
 * and meters up to date. Showing the window works out the total and starts a short timer, which
 * starts the first track; after the chain has stopped, CopyStep settles that track's file and
 * starts the next or ends the run. AbortRequested and CopyError tell CopyStep why the chain
 * stopped, so they must be set before it runs. The output goes to a temporary path and gets its
 * real name only when it is committed.
 */
#include "ripper/CDCopy.h"

#include "audio/acm/MMACMCvt.h"
#include "audio/chain/MMTrigger.h"
#include "audio/chain/MMUtils.h"
#include "audio/wave/MMWave.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Dialogs.h"
#include "ripper/CDMain.h"
#include "ripper/CopyFigures.h"
#include "ripper/MMCDATyp.h"
#include "ripper/MMCDRead.h"
#include "ripper/TrackListBox.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TCopyDlg* CopyDlg = nullptr;

namespace {

QLabel* Figure(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

void ShowFigures(const TCopyFigures& f, QLabel* time, QLabel* percent, QLabel* remaining, QLabel* speed) {
    time->setText(f.Elapsed);
    percent->setText(f.Percent);
    remaining->setText(f.Remaining);
    speed->setText(f.Speed);
}

// QProgressBar ignores a value outside its range, so without the clamp a count past the end would
// leave the bar where it was. The clamp also makes the cast to int fit.
void SetMeter(QProgressBar* meter, std::int64_t value) {
    meter->setValue(int(std::clamp<std::int64_t>(value, meter->minimum(), meter->maximum())));
}

} // namespace

TCopyDlg::TCopyDlg(TCDMainForm& main)
    : QWidget(&main, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FMain(main) {
    setObjectName("CopyDlg");
    setWindowTitle("Copying Data");
    CopyDlg = this;

    auto* figures = new QGroupBox(this);
    auto* grid = new QGridLayout(figures);
    const char* captions[3] = {"time", "remaining:", "speed"};
    // The captions go to columns 1, 3 and 4; column 2, the percentage, has none.
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(captions[c], figures), 0, c == 0 ? 1 : c + 2);
    grid->addWidget(new QLabel("actual done", figures), 1, 0);
    TrackTime = Figure(figures, "TrackTime", "00:00:00");
    TrackPercent = Figure(figures, "TrackPercent", "0.0 %");
    TrackRemaining = Figure(figures, "TrackRemaining", "00:00:00");
    TrackSpeed = Figure(figures, "TrackSpeed", "0.0 X");
    grid->addWidget(new QLabel("totally done", figures), 2, 0);
    TotalTime = Figure(figures, "TotalTime", "00:00:00");
    TotalPercent = Figure(figures, "TotalPercent", "0.0 %");
    TotalRemaining = Figure(figures, "TotalRemaining", "00:00:00");
    TotalSpeed = Figure(figures, "TotalSpeed", "0.0 X");
    QLabel* rows[2][4] = {{TrackTime, TrackPercent, TrackRemaining, TrackSpeed},
                          {TotalTime, TotalPercent, TotalRemaining, TotalSpeed}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(rows[r][c], r + 1, c + 1);

    Meter1 = new QProgressBar(this);
    Meter1->setObjectName("Meter1");
    Meter2 = new QProgressBar(this);
    Meter2->setObjectName("Meter2");
    for (QProgressBar* m : {Meter1, Meter2}) {
        m->setRange(0, 100);
        m->setValue(0);
        m->setTextVisible(false);
    }
    Messages = new QPlainTextEdit(this);
    Messages->setObjectName("Messages");
    Messages->setReadOnly(true);
    Messages->setPlaceholderText("status messages");
    btnAbort = new QPushButton("Cancel", this);
    btnAbort->setObjectName("btnAbort");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(figures);
    layout->addWidget(Meter1);
    layout->addWidget(Meter2);
    layout->addWidget(Messages);
    layout->addWidget(btnAbort, 0, Qt::AlignHCenter);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    Timer->setInterval(70);
    Timer->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(100);
    // Fires once for each showing, so the window can appear before the first track is started.
    Timer2->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TCopyDlg::TimerTimer);
    connect(Timer2, &QTimer::timeout, this, &TCopyDlg::Timer2Timer);
    connect(btnAbort, &QPushButton::clicked, this, &TCopyDlg::btnAbortClick);

    resize(420, 330);
}

TCopyDlg::~TCopyDlg() {
    Timer->stop();
    Timer2->stop();
    // Another dialog may have registered itself since; its pointer must not be cleared.
    if (CopyDlg == this)
        CopyDlg = nullptr;
}

void TCopyDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TCopyDlg::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        QWidget::closeEvent(event);
    else
        event->ignore();
}

bool TCopyDlg::FormCloseQuery() {
    if (!FMain.Trigger->Opened())
        return true;
    // Makes CopyStep take the cancel branch instead of going on to the next track.
    AbortRequested = true;
    // The stop runs after this close request has been refused: its end closes the window.
    QTimer::singleShot(0, this, [this] { FMain.Trigger->Stop(); });
    return false;
}

void TCopyDlg::btnAbortClick() {
    // While the chain is open the button only asks it to stop, and CopyStep closes the window
    // afterwards. Once the chain is closed the same button closes the window directly.
    if (FMain.Trigger->Opened()) {
        AbortRequested = true;
        FMain.Trigger->Stop();
    } else {
        close();
    }
}

bool TCopyDlg::SelectedAudio(int row) const {
    const QListWidgetItem* item = FMain.TrackList->item(row);
    return item && item->isSelected() && FMain.TrackList->IsAudio(row);
}

std::int64_t TCopyDlg::TrackFrames(int row) const {
    return MSFToFrames(FMain.CDReader->GetTrackEntry(row).Length);
}

void TCopyDlg::AddMessage(const QString& text) {
    Messages->appendPlainText(text);
}

void TCopyDlg::FormShow() {
    Messages->clear();
    btnAbort->setText("Cancel");
    AbortRequested = false;
    CopyError = false;
    TotalElapsed = 0;
    CurrentIndex = -1;
    // The total is counted in CD frames over all selected audio rows, and the first of them
    // becomes the starting track.
    FTotal = FTotalDone = 0;
    for (int row = 0; row < FMain.TrackList->count(); ++row) {
        if (!SelectedAudio(row))
            continue;
        FTotal += TrackFrames(row);
        if (CurrentIndex < 0)
            CurrentIndex = row;
    }
    // With no audio row selected, the run consists of the current row alone, or of row 0 when
    // there is no current one.
    if (CurrentIndex < 0) {
        CurrentIndex = std::max(FMain.TrackList->currentRow(), 0);
        FTotal = TrackFrames(CurrentIndex);
    }
    Meter2->setRange(0, int(FTotal));
    Meter2->setValue(0);
    Timer2->start();
}

void TCopyDlg::Timer2Timer() {
    Timer2->stop();
    // An exception must not leave a slot into Qt's event loop, so a failed start is reported here.
    try {
        StartTrackCopy(CurrentIndex);
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TCopyDlg::StartTrackCopy(int i) {
    const TCddaTrackEntry e = FMain.CDReader->GetTrackEntry(i);
    FMain.CDReader->SetCopyRange(e.Start, e.Length);
    FTrackTotal = MSFToFrames(e.Length);
    FTrackDone = 0;
    Meter1->setRange(0, int(FTrackTotal));
    Meter1->setValue(0);
    CurrentIndex = i;
    // The wave file writes to the side file's temporary path, so an existing file with the track's
    // name stays untouched until Commit.
    FOutput = std::make_unique<TSideFile>(CopyFileName(BaseName, i));
    if (!FOutput->Open(false))
        throw EMMWaveError(FOutput->ErrorString().toStdString());
    FMain.WaveFile->Wave()->SetFileName(FOutput->TempPath());
    try {
        FMain.Trigger->Start();
    } catch (...) {
        // The chain is closed before the side file is let go, because the wave file may still have
        // the temporary file open. The error then goes on to the caller.
        CloseChain();
        FOutput.reset();
        throw;
    }
    AddMessage(QString::asprintf("Copying Track %02d", i + 1));
}

// Errors raised while closing are reported here and not passed on, so that StartTrackCopy can
// rethrow the one that made the start fail.
void TCopyDlg::CloseChain() {
    // A chain that failed half-way through opening is closed part by part, so that the
    // reader is free for the next copy.
    try {
        FMain.Trigger->Stop();
        FMain.Trigger->Close();
        FMain.WaveFile->Close();
        FMain.ACMConverter->Close();
        FMain.CDReader->Close();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Begins the time of one track. TotalElapsed is left alone, as it runs on over all tracks of the
// run.
void TCopyDlg::StartCopyClock() {
    FTrackStart = GetTickCount64();
    FLastElapsed = 0;
    Timer->start();
}

void TCopyDlg::TimerTimer() {
    UpdateCopyProgress();
}

void TCopyDlg::UpdateCopyProgress() {
    const std::int64_t now = std::int64_t(GetTickCount64() - FTrackStart);
    // Only the time since the last update is added: updates at 70 and 145 ms add 70 and then 75.
    // The time between two tracks' clocks is therefore not part of the total.
    TotalElapsed += now - FLastElapsed;
    FLastElapsed = now;
    // The reader's position is in bytes, and a frame read in part is not counted. The total grows
    // by the difference to the last update, so the frames of finished tracks stay in it; this
    // needs FTrackDone to be 0 at each track's start.
    const std::int64_t done = FMain.CDReader->Position() / TMMCDReader::FrameBytes;
    FTotalDone += done - FTrackDone;
    FTrackDone = done;
    SetMeter(Meter1, FTrackDone);
    SetMeter(Meter2, FTotalDone);
    ShowFigures(CopyFigures(FTrackDone, FTrackTotal, now), TrackTime, TrackPercent, TrackRemaining,
                TrackSpeed);
    ShowFigures(CopyFigures(FTotalDone, FTotal, TotalElapsed), TotalTime, TotalPercent, TotalRemaining,
                TotalSpeed);
}

void TCopyDlg::StopCopyClock() {
    // A clock that is not running gets no update, since FTrackStart may then belong to an earlier
    // track.
    if (Timer->isActive()) {
        Timer->stop();
        UpdateCopyProgress(); // the frames read since the last tick count too
    }
    // After an error the figures stay where the track broke off; otherwise they are brought to
    // their end values. CopyError must therefore still be set when this runs.
    if (!CopyError) {
        Meter1->setValue(Meter1->maximum());
        TrackPercent->setText("100.0 %");
        TrackRemaining->setText(TimeText(0));
    }
}

void TCopyDlg::CompleteTotal() {
    Meter2->setValue(Meter2->maximum());
    TotalPercent->setText("100.0 %");
    TotalRemaining->setText(TimeText(0));
}

bool TCopyDlg::KeepOutput() {
    // Each caller closes the trigger first, so that the wave file's result is final. A result
    // other than 0 skips the commit, and the file is dropped with a message.
    if (FOutput && FMain.WaveFile->FinishResult() == 0 && FOutput->Commit()) {
        FOutput.reset();
        return true;
    }
    DropOutput(true);
    return false;
}

void TCopyDlg::DropOutput(bool say) {
    // Letting the side file go without a commit gives up the temporary file.
    FOutput.reset();
    if (say)
        AddMessage(NotWrittenText(CopyFileName(BaseName, CurrentIndex)));
}

// Clears CopyError, so it has to come after StopCopyClock, which reads it.
void TCopyDlg::EndWithErrors() {
    AddMessage("There where Errors, copy not completed.");
    btnAbort->setText("Close");
    CopyError = false;
}

// With rows 0, 3 and 5 selected, 3 gives 5, and 5 gives 5 again, which CopyStep takes as the end
// of the run.
int TCopyDlg::NextCopyIndex() const {
    for (int row = CurrentIndex + 1; row < FMain.TrackList->count(); ++row)
        if (SelectedAudio(row))
            return row;
    return CurrentIndex;
}

void TCopyDlg::CopyStep() {
    // The clock stops first, so that its last update reads the position before the chain is
    // closed.
    StopCopyClock();
    // An error is looked at before a cancel, so a track that failed while the user was cancelling
    // ends as failed and the window stays open.
    if (CopyError) {
        EndWithErrors();
        // The position is read again after this close to tell a track with nothing read from a
        // partly read one, so the reader has to keep it until then.
        FMain.Trigger->Close();
        // A file the disk would not take is not kept in part (a file of its name stays as
        // it was); one whose track could not be read on keeps what was copied, and says so.
        if (FMain.WaveFile->StopReason() != wsrNone || FMain.CDReader->Position() == 0)
            DropOutput(true);
        else if (KeepOutput())
            AddMessage(CopyFileName(BaseName, CurrentIndex) +
                       " holds the part of the track copied before the error.");
        return;
    }
    if (AbortRequested) {
        CompleteTotal();
        AddMessage("Copyprocess terminated by user!");
        FMain.Trigger->Close();
        // A cancelled track keeps what was copied; at the session's end nobody reads a box,
        // and a track cut short must not stay to pass for a whole one.
        if (!FMain.SessionEnding()) {
            // The file is settled before the message box, which waits for the user.
            KeepOutput();
            MessageDlg("Copyprocess terminated by user!", mtInformation, mbOK);
        } else if (FMain.CDReader->Position() / TMMCDReader::FrameBytes < FTrackTotal) {
            // Compared in whole frames: for a track of 15,000 frames a position in frame 14,999
            // drops the file, while 15,000 keeps it.
            DropOutput(false);
        } else {
            KeepOutput();
        }
        // The trigger is closed by now, so FormCloseQuery lets the window go.
        close();
        return;
    }
    FMain.Trigger->Close();
    // A file that cannot be kept ends the whole run; the remaining tracks are not tried.
    if (!KeepOutput()) {
        EndWithErrors();
        return;
    }
    const int next = NextCopyIndex();
    if (next == CurrentIndex) {
        AddMessage("Copy completed without any errors.");
        btnAbort->setText("Close");
        CompleteTotal();
        return;
    }
    // The range, the side file and the track's counters are set anew, while the totals carry on.
    // An error in starting goes to CopyStep's caller.
    StartTrackCopy(next);
}
