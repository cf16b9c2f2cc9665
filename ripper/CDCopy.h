#pragma once
// The copy dialog "Copying Data": copies the selected audio tracks one after the other
// through the main window's chain (reader, converter, trigger, wave file), each into its
// own WAV file named after BaseName, and shows the progress of the track and of all
// tracks every 70 ms. The main window passes the chain's events on to it. A track's file
// takes its name once the track is copied (or cancelled: it keeps what was copied); a
// track that fails leaves no file, and a file of that name as it was.

#include <QWidget>
#include <cstdint>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TCDMainForm;
class TSideFile;

class TCopyDlg : public QWidget {
public:
    explicit TCopyDlg(TCDMainForm& main);
    ~TCopyDlg() override;

    // The figures of the current track ("actual done") and of all tracks ("totally done").
    QLabel *TrackTime, *TrackPercent, *TrackRemaining, *TrackSpeed;
    QLabel *TotalTime, *TotalPercent, *TotalRemaining, *TotalSpeed;
    QProgressBar *Meter1, *Meter2; // in CD frames
    QPlainTextEdit* Messages;
    QPushButton* btnAbort;
    QTimer *Timer, *Timer2;

    QString BaseName;
    int CurrentIndex = -1;
    bool AbortRequested = false;
    bool CopyError = false;
    std::int64_t TotalElapsed = 0;

    void FormShow();
    void Timer2Timer();
    void TimerTimer();
    void btnAbortClick();
    // Whether the window may close now; while the chain runs a close request cancels.
    bool FormCloseQuery();

    void StartTrackCopy(int i);
    void StartCopyClock();
    void StopCopyClock();
    void UpdateCopyProgress();
    // The first selected audio row after CurrentIndex; CurrentIndex itself when none.
    int NextCopyIndex() const;
    // The chain has stopped: the next track, or the end of the run.
    void CopyStep();
    // A copy that failed: the line, the "Close" button, the error cleared.
    void EndWithErrors();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool SelectedAudio(int row) const;
    std::int64_t TrackFrames(int row) const;
    void AddMessage(const QString& text);
    void CloseChain();
    void CompleteTotal();
    // The closed track's file takes its name (false, and a line saying so, when it cannot),
    // or is dropped, leaving what had the name as it was.
    bool KeepOutput();
    void DropOutput(bool say);

    TCDMainForm& FMain;
    // The file of the track being copied, written beside its name until it is kept.
    std::unique_ptr<TSideFile> FOutput;
    std::uint64_t FTrackStart = 0;
    std::int64_t FLastElapsed = 0;
    std::int64_t FTrackDone = 0, FTrackTotal = 0; // frames
    std::int64_t FTotalDone = 0, FTotal = 0;
};

// The dialog of the copy that runs; null when none does.
extern TCopyDlg* CopyDlg;
