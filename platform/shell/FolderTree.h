#pragma once
// A folder tree over the file system: every folder from "/" down, hidden ones too, sorted
// by name ignoring case. Folders are read when first opened, in the background, and the
// tree follows folders created, removed or renamed in the folders it has read (where the
// system lets it watch them; a folder it cannot watch just shows no live changes).
// Nodes are the tree's model indexes; an invalid index is "no node".

#include <QModelIndex>
#include <QTreeView>
#include <functional>
#include <memory>

class QFileIconProvider;
class QFileSystemModel;
class QSessionManager;
class TFolderCaseProxy;

enum TDisplayMode { dmAsis, dmUppercase, dmLowercase };

// Extra shell folders of other systems; this system has none of them, so the options are
// kept for callers but change nothing.
enum TFolderOption : unsigned {
    foNetworkNeighborhood = 1u << 0,
    foRecycleBin = 1u << 1,
    foVirtualFirst = 1u << 2
};

class TFolderTree : public QTreeView {
public:
    explicit TFolderTree(QWidget* parent = nullptr);
    ~TFolderTree() override;

    // True sets up the folders from "/", False empties the tree.
    bool Active() const { return FModel != nullptr; }
    void SetActive(bool active);

    unsigned FolderOptions() const { return FFolderOptions; }
    void SetFolderOptions(unsigned options) { FFolderOptions = options; }

    // Hidden folders shown (as designed) or left out.
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool show);
    // Changes on the disk shown as they happen (as designed), or only when read again.
    bool DynamicRefresh() const { return FDynamicRefresh; }
    void SetDynamicRefresh(bool follow);

    // The shown names as they are, in capitals or in small letters.
    TDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TDisplayMode mode);

    // Opens the folders down to the deepest existing folder of the absolute path (names
    // compared exactly) and selects it. No node for an empty path, and none when the
    // folder the tree knows has vanished from the disk (the tree then forgets it).
    QModelIndex SelectPath(const QString& path);
    // The node's absolute folder path, "/" for the root; empty for no node.
    QString NodePath(const QModelIndex& node) const;

    // The newly selected node.
    std::function<void(const QModelIndex& node)> OnChange;
    // Asked when the session manager asks the programs to save before the session ends;
    // setting the flag to false asks the session manager to keep the session.
    std::function<void(bool& canEndSession)> OnEndSessionQuery;

protected:
    // Taking the focus selects nothing: a tree with no folder selected stays so.
    void focusInEvent(QFocusEvent* event) override;

private:
    void CommitDataRequest(QSessionManager& manager);

    QFileSystemModel* FModel = nullptr;
    // The model does not own its icon provider; it goes after the model.
    std::unique_ptr<QFileIconProvider> FIconProvider;
    TFolderCaseProxy* FProxy = nullptr;
    unsigned FFolderOptions = 0;
    TDisplayMode FDisplayMode = dmAsis;
    bool FShowHidden = true;
    bool FDynamicRefresh = true;
};
