#pragma once
// The corruption scan of a layout panel: one TrackChecker per selected track, one after
// another, reporting in the progress window under "[Scanning for Errors]".

#include "engine/cdtools/TrackToolChain.h"

class QWidget;
class TLayoutModel;

class TTrackScanner {
public:
    TTrackScanner();

    // Set by the panel before a scan: the layout and the window it lives in.
    const TLayoutModel* FItems = nullptr;
    QWidget* FOwnerForm = nullptr;

    void ScanTracks();

    TTrackToolChain FChain;
};
