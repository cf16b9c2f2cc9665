#pragma once
// What the CD layout window takes from the main window when it shows: the CUE sheet or
// ISO image the user chose there to burn. The main window implements it; the window
// clears it once it has loaded the file.

#include <QString>

class TBurnImageLink {
public:
    virtual ~TBurnImageLink() = default;

    QString FBurnImagePath;
    // The path names a CUE sheet to import, or an ISO image to add as a track.
    bool FLoadCuePending = false;
    bool FLoadISOPending = false;
};
