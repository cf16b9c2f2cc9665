/*
 * Runs one worker at a time over a list of rows without blocking: Run starts the first and
 * returns, and each worker's end handler starts the next or ends the run. FIndex points to the
 * next row to consider, and the status core carries the total done, the cancel and the failure
 * between workers.
 */
#include "engine/cdtools/TrackToolChain.h"

#include "engine/cdtools/TrackWorker.h"
#include "engine/layout/LayoutModel.h"
#include "engine/status/Status.h"

TTrackToolChain::TTrackToolChain() : FStatus(StatusForm) {}

std::vector<TTrackToolChain::TRow> TTrackToolChain::LayoutRows(const TLayoutModel& Layout) {
    std::vector<TRow> rows;
    for (int row = 0; row < Layout.RowCount(); ++row)
        rows.push_back({Layout.Track(row).SectorCount, Layout.Selected(row)});
    return rows;
}

void TTrackToolChain::ShowProgress(QWidget* OwnerForm, const QString& Operation) {
    FStatus = StatusForm;
    StatusForm->FOwnerForm = OwnerForm;
    StatusForm->SetOperation(Operation);
    StatusForm->FNoWriteCache = true;
    StatusForm->show();
}

void TTrackToolChain::Run(std::vector<TRow> Rows) {
    FRows = std::move(Rows);
    FTotalSectors = 0;
    // Summed before any worker starts, because each one measures its share of the run against this
    // total.
    for (const TRow& row : FRows)
        if (row.Selected)
            FTotalSectors += row.Sectors;
    FRunning = true;
    FIndex = 0;
    SkipUnselected();
    if (FIndex < FRows.size())
        StartNext();
    else
        End();
}

void TTrackToolChain::StartNext() {
    if (FIndex < FRows.size()) {
        TTrackWorker* worker = NewWorker(int(FIndex), FStatus->FTotalDone, FTotalSectors);
        worker->FStatus = FStatus;
        worker->OnTerminate = [this](TThread* ended) {
            if (OnWorkerEnd)
                OnWorkerEnd(static_cast<TTrackWorker*>(ended));
            WorkerTerminated();
        };
        worker->Start();
    }
    ++FIndex;
}

void TTrackToolChain::WorkerTerminated() {
    SkipUnselected();
    // A cancel always ends the run, a failed track only with StopOnFailure; otherwise the failure
    // just shows in the final lines.
    const bool stop = FStatus->FCancelled || (StopOnFailure && FStatus->FReadFailed);
    if (FIndex < FRows.size() && !stop)
        StartNext();
    else
        End();
}

void TTrackToolChain::SkipUnselected() {
    while (FIndex < FRows.size() && !FRows[FIndex].Selected)
        ++FIndex;
}

void TTrackToolChain::End() {
    QStringList lines = LeadLines;
    if (FStatus->FReadFailed)
        lines << FailedLines;
    if (FStatus->FCancelled)
        lines << CancelledLines;
    if (!FStatus->FReadFailed && !FStatus->FCancelled)
        lines << CompleteLines;
    for (const QString& line : lines)
        FStatus->Log(line);
    // Cleared before OnEnd, so the owner already finds Running() false there.
    FRunning = false;
    FStatus->AllowClose();
    if (OnEnd)
        OnEnd();
}
