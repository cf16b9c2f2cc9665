#pragma once
// The progress and log of every disc operation (burning, extraction, verification,
// ripping, data discs), without a window: the flags that carry cancel, failure and
// completion between the GUI thread and the workers, the running total handed from
// one chained worker to the next, and what the progress window shows (captions, three
// bars, the log). TStatusForm renders it; tests drive it headless.
//
// Workers read and set the flags directly. Everything else lives in the GUI thread:
// the Set and Log calls may be made from any thread, run in the GUI thread and return
// once they have run there.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class TStatusCore {
public:
    TStatusCore() = default;
    virtual ~TStatusCore() = default;
    TStatusCore(const TStatusCore&) = delete;
    TStatusCore& operator=(const TStatusCore&) = delete;

    // Each flag is only ever set during an operation; only Start clears them.
    std::atomic<bool> FCloseAllowed{false}; // set by AllowClose
    std::atomic<bool> FWriterDone{false};   // set by the writer's end handler
    std::atomic<bool> FCancelled{false};    // set by the cancel question's Yes
    std::atomic<bool> FReadFailed{false};   // a producing or reading thread failed
    std::atomic<bool> FWriteFailed{false};  // a writer failed
    // Sectors done so far, handed from one chained worker to the next.
    std::atomic<std::uint64_t> FTotalDone{0};
    // Set before showing by tools without a write cache; hides that bar for one showing.
    bool FNoWriteCache = false;
    // The application title before the operation.
    QString FSavedTitle;

    // Any thread.
    void SetOperation(const QString& text);
    void SetTrackCaption(const QString& text);
    void SetTotalCaption(const QString& text);
    // The bars given, in one call into the GUI thread, made only when one of them changes
    // what is shown: at once for every point of the total bar, a track bar's end and moves of
    // five points or more; moves of less than five points of the track and write-cache bars
    // alone ten times a second at most. The single setters are SetBars of one bar.
    void SetBars(std::optional<int> track, std::optional<int> total, std::optional<int> buffer);
    void SetTrackBar(int percent);
    void SetTotalBar(int percent);
    void SetBufferBar(int percent);
    void Log(const QString& line);
    // A line of a producer ("Thread1: ") or of a writer ("Thread2: ").
    void LogProducer(const QString& line) { Log("Thread1: " + line); }
    void LogWriter(const QString& line) { Log("Thread2: " + line); }

    // GUI thread: the operation's course.
    // When the window is shown: clears the flags and the total, resets captions, bars
    // and log, saves the application title and holds the screen saver off.
    void Start();
    // The cancel question; Yes sets FCancelled. Workers notice it at their next check.
    void AskCancel();
    // Called by the operation's last end handler: the window may close now.
    void AllowClose();
    // When the window closes: restores the title, the write cache bar and the screen saver.
    void Finish();

    // GUI thread: what the window shows.
    QString OperationCaption() const { return FOperation; }
    QString TrackCaption() const { return FTrackCaption; }
    QString TotalCaption() const { return FTotalCaption; }
    int TrackBar() const { return FTrackBar; }
    int TotalBar() const { return FTotalBar; }
    int BufferBar() const { return FBufferBar; }
    const QStringList& LogLines() const { return FLines; }
    QString LogText() const { return FLines.join('\n'); }

protected:
    // Called in the GUI thread after a caption, a bar, a flag or the course changed.
    virtual void StatusChanged() {}
    virtual void LineLogged(const QString& line) { (void)line; }
    virtual void LogCleared() {}

private:
    void Change(const std::function<void()>& fn);

    QString FOperation = "[Operation]";
    QString FTrackCaption = "Track Progress";
    QString FTotalCaption = "Total Progress";
    // Set in the GUI thread; read by workers to skip a call that would change nothing.
    std::atomic<int> FTrackBar{0}, FTotalBar{0}, FBufferBar{0};
    std::atomic<std::int64_t> FBarsShownAt{0}; // steady clock, ms: the last call SetBars made
    QStringList FLines;
};
