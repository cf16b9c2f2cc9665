#pragma once
// The ripper's owner-drawn track list: one tab-separated row per track, an icon for audio
// or data at the left, and each field drawn clipped into the width of its header section,
// so that the fields line up with the header above the list. Without icons it serves
// other lists of tab-separated rows under a header; fields beyond the header's sections
// are kept in the row but not drawn.

#include <QListWidget>
#include <QPixmap>

class QHeaderView;

// The row icons ("BM_AUDIO", "BM_DATA"), olive where they are see-through.
QPixmap RowBitmap(bool audio);

class TTrackListBox : public QListWidget {
public:
    // Rows carry whether they are audio under this role.
    static constexpr int AudioRole = Qt::UserRole;
    static constexpr int RowHeight = 16;

    TTrackListBox(QHeaderView* header, QWidget* parent, bool icons = true);
    void AddRow(const QString& text, bool audio);
    bool IsAudio(int row) const;

    QPixmap AudioBitmap, DataBitmap;

private:
    friend class TTrackRowDelegate;
    QHeaderView* FHeader;
    bool FIcons;
};
