#pragma once
// The files of one folder whose names match a mask (letters without regard to case), shown
// as large icons, small icons, a list or a report with the size and date, sorted by name.
// Several files can be selected; the selection is the same in every view. The list can
// show hidden files and follow changes on the disk as they happen.

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QFileSystemModel;
class QItemSelection;
class QListView;
class QSortFilterProxyModel;
class QStackedLayout;
class QTreeView;

enum TShellViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TShellList : public QWidget {
public:
    explicit TShellList(const QString& mask, QWidget* parent = nullptr);

    // The folder shown; empty before one was chosen.
    QString Folder() const { return FFolder; }
    void SetFolder(const QString& folder);

    TShellViewStyle ViewStyle() const { return FStyle; }
    void SetViewStyle(TShellViewStyle style);

    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool show);
    bool DynamicRefresh() const { return FDynamicRefresh; }
    void SetDynamicRefresh(bool follow);
    // The list follows the folder chosen in its tree; off, it keeps what it shows.
    bool AutoFill = true;

    // The full paths of the files shown, in list order; of the selected ones.
    QStringList Paths() const;
    QStringList SelectedPaths() const;
    int SelectedCount() const;
    void SetSelected(const QString& path, bool selected);
    void ClearSelection();

    // The report's columns: name, size, type, date.
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QTreeView* Report() const { return FReport; }
    QListView* Icons() const { return FIcons; }

    // A file became selected (once per file, in list order) or was deselected.
    std::function<void(const QString& path, bool selected)> OnSelectItem;
    // A double click on a file; setting handled keeps the list from opening it.
    std::function<void(bool& handled)> OnDblClickOpen;
    // The folder's files have been read.
    std::function<void()> OnFillComplete;
    // Files were added to or removed from the list.
    std::function<void()> OnDataStateChange;

private:
    QString PathOf(const QModelIndex& index) const;
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void ApplyFilter();

    QFileSystemModel* FModel;
    QSortFilterProxyModel* FSorted; // by name ignoring case, at once
    QTreeView* FReport;
    QListView* FIcons;
    QStackedLayout* FStack;
    QString FFolder;
    TShellViewStyle FStyle = vsReport;
    bool FShowHidden = true;
    bool FDynamicRefresh = true;
};
