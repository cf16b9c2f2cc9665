#pragma once
// What the audio tool windows reach of the main window: the playlist's selection and the
// state the main window shares with them. The main window implements it; tests give the
// windows a small one of their own, so the windows run without the main window.

#include <QString>
#include <QStringList>

// The list of work files the main window deletes when it closes.
struct TListHolder {
    QStringList DeleteFiles;
};

class TMasterLink {
public:
    virtual ~TMasterLink() = default;

    // The file (pcPath) of the item selected in the playlist; empty with no selection.
    virtual QString SelectedItemPath() const = 0;

    // The playlist's items, by index: its file (pcPath), whether its check box is ticked
    // (queued for normalising), and the path of its converted copy (pcConverted, empty
    // for none). A link without a playlist has no items.
    virtual int ItemCount() const { return 0; }
    virtual QString ItemPath(int) const { return {}; }
    virtual bool ItemQueued(int) const { return false; }
    virtual QString ItemConverted(int) const { return {}; }
    virtual void SetItemConverted(int, const QString&) {}
    // Stops and closes the player's output and puts its position slider back to 0.
    virtual void ReleasePlayer() {}

    // The file of the item last selected in the playlist.
    QString FSelectedPath;
    // The file of the item the player last played; empty before the first.
    QString FPlayingPath;
    // Set while the player plays an item.
    bool FPlaying = false;
    // Set while items are being added: an item that stops then keeps its playing image.
    bool FAddMode = false;
    // Set while the ID3 editor is open: the end of a track then stops the player instead
    // of moving on.
    bool FID3EditorOpen = false;
    // Set by a burn request while ticked items wait to be normalised; the normalise window
    // clears it when its run ends.
    bool FConvertPending = false;
    // Set when the normalise run of the current burn request was cancelled or failed:
    // the request then burns nothing. Only a new burn request clears it.
    bool FConvertCancelled = false;
    // Work files to delete when the main window closes.
    TListHolder listholder;
};
