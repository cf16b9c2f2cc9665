#pragma once
// What the audio tool windows reach of the main window: the playlist's selection and the
// state the main window shares with them. The main window implements it; tests give the
// windows a small one of their own, so the windows run without the main window.

#include <QString>

class TMasterLink {
public:
    virtual ~TMasterLink() = default;

    // The file (pcPath) of the item selected in the playlist; empty with no selection.
    virtual QString SelectedItemPath() const = 0;

    // The file of the item last selected in the playlist.
    QString FSelectedPath;
    // The file of the item the player last played; empty before the first.
    QString FPlayingPath;
    // Set while the ID3 editor is open: the end of a track then stops the player instead
    // of moving on.
    bool FID3EditorOpen = false;
};
