#pragma once
// The run of a per-track tool (extraction, verification, ripping) over the rows of a list:
// one worker per selected row, strictly one after another, each started from the end
// handler of the one before, with the running sector total handed on through the status
// core. Unselected rows are passed over but keep their place: a row's track number is its
// index + 1. The run ends with the tool's final lines, lets the progress window close and
// tells its owner (which closes the tool's window).

#include "engine/status/StatusCore.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;
class TLayoutModel;
class TTrackWorker;

class TTrackToolChain {
public:
    struct TRow {
        std::int64_t Sectors = 0; // what the row's worker counts
        bool Selected = false;
    };

    // Makes the worker of a row, not started, with the run's total so far and the run's
    // sector total (the sectors of every selected row). It reports to the chain's status.
    std::function<TTrackWorker*(int Row, std::uint64_t RunningTotal, std::int64_t TotalSectors)> NewWorker;
    // The final lines: first LeadLines, then those after a failure, after a cancel, and
    // when neither happened.
    QStringList LeadLines, FailedLines, CancelledLines, CompleteLines;
    // A failed track ends the run (extraction) instead of letting the next track run.
    bool StopOnFailure = false;
    // Runs after the last line, once the progress window may close.
    std::function<void()> OnEnd;
    // Runs in the GUI thread when a worker has ended, before the run goes on: the tool's
    // work between tracks (ripping encodes its MP3 files there).
    std::function<void(TTrackWorker* Worker)> OnWorkerEnd;
    // The progress window's core by default.
    TStatusCore* FStatus;

    TTrackToolChain();

    // The rows of a layout: each track's sectors and its selection.
    static std::vector<TRow> LayoutRows(const TLayoutModel& Layout);

    // Shows the progress window for a run under the tool's caption ("[Converting]"), without
    // the write cache bar; the owner form hides while it is up. The run reports there.
    void ShowProgress(QWidget* OwnerForm, const QString& Operation);
    // Starts at the first selected row; without one the run ends at once.
    void Run(std::vector<TRow> Rows);
    // Starts the worker of the next row; the index moves on in any case.
    void StartNext();
    // The end handler of every worker (GUI thread): the next selected row, or the end.
    void WorkerTerminated();
    bool Running() const { return FRunning; }

private:
    void SkipUnselected();
    void End();

    std::vector<TRow> FRows;
    std::size_t FIndex = 0;
    std::int64_t FTotalSectors = 0;
    bool FRunning = false;
};
