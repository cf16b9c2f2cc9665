/*
 * Checks the selected layout tracks through a chain of workers. The worker maker holds its own
 * copy of the track list, since Run returns while later workers are still to be made; its rows
 * must match those of LayoutRows.
 */
#include "engine/cdtools/TrackScanner.h"

#include "engine/cdtools/TrackCheckerThread.h"
#include "engine/layout/LayoutModel.h"

TTrackScanner::TTrackScanner() {
    FChain.LeadLines = {""};
    FChain.FailedLines = {"Verification failed due to error", "Burn or split this BIN/CUE at your own risk"};
    FChain.CancelledLines = {"Verification cancelled"};
    FChain.CompleteLines = {"Verification complete (No errors found)"};
}

void TTrackScanner::ScanTracks() {
    FChain.ShowProgress(FOwnerForm, "[Scanning for Errors]");
    const std::vector<TTrackImageData> tracks = FItems->Snapshot();
    FChain.NewWorker = [tracks](int row, std::uint64_t runningTotal, std::int64_t totalSectors) {
        return new TrackChecker(tracks[std::size_t(row)], runningTotal, totalSectors, row + 1);
    };
    FChain.Run(TTrackToolChain::LayoutRows(*FItems));
}
