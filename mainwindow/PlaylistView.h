#pragma once
// The list control that shows the playlist: one row per item with its caption, time and
// artist, its check box when shown and its image. It holds no data of its own: the main
// window writes the items into it (all its rows are made by ShowItems), and a drop inside
// the list is handed back as a move.

#include "mainwindow/Playlist.h"

#include <QTreeWidget>
#include <array>
#include <functional>

class TPlaylistView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TPlaylistView(QWidget* parent = nullptr);

    // Shows the items (the selection is cleared).
    void ShowItems(const std::vector<TPlaylistItem>& items);
    // Rewrites one row.
    void ShowItem(int row, const TPlaylistItem& item);
    // The selected rows, in order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);

    // The designed widths of the title, time and artist columns (0 hides one). A shown
    // column is made wider where its header or a text in it needs more, so that nothing
    // in it is cut short; FitColumns does that again after a header text changed.
    void SetColumnWidths(const std::array<int, 3>& widths);
    const std::array<int, 3>& ColumnWidths() const { return FWidths; }
    void FitColumns();

    // A drop inside the list onto the row under the drop point.
    std::function<void(int target)> OnDropOn;
    // The Delete key and other keys pressed in the list.
    std::function<void(int key)> OnKeyDown;

protected:
    void dropEvent(QDropEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Widens the shown columns to what the row's texts need.
    void FitRow(int row);
    // The rows whose texts may need the most room.
    std::vector<int> WidestRows() const;
    std::array<int, 3> FWidths{};
};
