/*
 * Turns dropped paths into a tree of directory records and keeps the volume's sizes in step with
 * it. AddFiles drives a drop: AddEntry checks and appends one entry, and for a folder calls
 * AddFolderContents, which comes back to AddEntry for the names inside. Meanwhile FSizes and
 * FDirectories grow entry by entry; at the end the tree is sorted and SumDirectorySectors counts
 * FSizes afresh. FDirectories is not recounted there, so DeleteNode and ClearLayout correct it
 * themselves.
 */
#include "engine/iso/FileSystemTree.h"

#include "engine/iso/FAT.h"
#include "engine/iso/ISOIdentifiers.h"
#include "platform/runtime/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
fs::path FsPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Resolves symbolic links; a path that cannot be resolved gives an empty string.
QString Canonical(const QString& path) {
    std::error_code ec;
    const fs::path p = fs::canonical(FsPath(path), ec);
    return ec ? QString() : QFile::decodeName(p.c_str());
}

// The slash keeps "/a/bc" from counting as inside "/a/b"; the root "/" already ends in one.
bool Within(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// The source's birth time where the file system keeps one, else its modification time.
QDateTime SourceTime(const QString& path) {
    struct statx sx {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return QDateTime::currentDateTimeUtc();
    const statx_timestamp t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
    return QDateTime::fromSecsSinceEpoch(t.tv_sec, Qt::UTC);
}

// Sorting moves only the owning pointers, so nodes keep their addresses and Parent stays valid.
// Names that differ only in case fall to the second comparison, which gives them a fixed order.
void SortTree(TFileSystemNode& node) {
    std::sort(node.Children.begin(), node.Children.end(), [](const auto& a, const auto& b) {
        const int c = QString::compare(a->Record.LongName, b->Record.LongName, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a->Record.LongName < b->Record.LongName;
    });
    for (auto& child : node.Children)
        if (child->IsDirectory())
            SortTree(*child);
}

int CountDirectories(const TFileSystemNode& node) {
    int n = node.IsDirectory() ? 1 : 0;
    for (const auto& child : node.Children)
        n += CountDirectories(*child);
    return n;
}
} // namespace

TFileSystemTree::TFileSystemTree() {
    FRoot.Record.FileFlags = FlagDirectory;
    // The root's identifier is a single zero byte: 33 + 1 = 34 bytes of directory record, 8 + 1 +
    // 1 = 10 of path table record.
    SetIdentifier(FRoot.Record, QByteArray(1, '\0'));
    FRoot.Record.RecordLength = 34;
}

void TFileSystemTree::AddFiles(const QStringList& Files, TFileSystemNode* Parent) {
    if (Parent && !Parent->IsDirectory())
        Parent = Parent->Parent;
    if (!Parent)
        Parent = &FRoot;
    FAdded = 0;
    for (const QString& file : Files)
        AddEntry(QDir::cleanPath(file), Parent);
    // Both caches serve one drop only: the disk may change before the next, and the node pointers
    // used as keys may be deleted.
    FIdentifiers.clear();
    FChildIdentifiers.clear();
    SortTree(FRoot);
    SumDirectorySectors();
}

// Numbers the whole source folder once and caches it, so a file dropped alone gets the identifier
// it would get with its folder.
QByteArray TFileSystemTree::IdentifierOf(const QString& Path) {
    const QFileInfo info(Path);
    const QString folder = info.path(), name = info.fileName();
    auto it = FIdentifiers.find(folder);
    if (it == FIdentifiers.end())
        it = FIdentifiers.emplace(folder, FolderIdentifiers(folder)).first;
    const auto id = it->second.find(name);
    if (id != it->second.end())
        return id->second;
    // Not listed (a folder that cannot be read): named on its own.
    return FolderIdentifiers(std::vector<TFolderEntry>{{name, info.isDir()}}).begin()->second;
}

bool TFileSystemTree::LeadsBack(const QString& Path, const TFileSystemNode* Parent) const {
    const QString target = Canonical(Path);
    if (target.isEmpty())
        return false;
    // The link's own place on disk: /a/b/link to /a is caught here, since /a/b lies within /a.
    if (Within(Canonical(QFileInfo(Path).path()), target))
        return true;
    // The folders above it in the tree catch loops through several links. With /x/l to /y and /y/m
    // to /x, the entry /x/l/m resolves to /x while its disk folder is /y; only the ancestor /x
    // shows the loop.
    for (const TFileSystemNode* n = Parent; n && n != &FRoot; n = n->Parent)
        if (Within(Canonical(n->Record.SourcePath), target))
            return true;
    return false;
}

void TFileSystemTree::Refuse(const QString& text) const {
    MessageDlg(text, mtError, mbOK);
}

TFileSystemNode* TFileSystemTree::AddEntry(const QString& Path, TFileSystemNode* Parent) {
    const fs::path source = FsPath(Path);
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    const bool folder = fs::is_directory(status);
    if (ec || !(folder || fs::is_regular_file(status)))
        return nullptr; // gone, a link to nowhere, or no file at all
    const std::uintmax_t size = folder ? 0 : fs::file_size(source, ec);
    if (ec)
        return nullptr;
    // DataLength has 32 bits, so 4,294,967,295 bytes is the largest size that fits.
    if (size >= (std::uintmax_t(1) << 32)) {
        Refuse(Path + " is 4 GB or larger, more than a file of a data CD can hold. It was not added.");
        return nullptr;
    }
    // The status read above follows links, so the link itself has to be asked for separately.
    if (folder && fs::is_symlink(fs::symlink_status(source, ec)) && LeadsBack(Path, Parent)) {
        Refuse(Path + " is a link to a folder that holds it, which would never end. It was not added.");
        return nullptr;
    }

    auto node = std::make_unique<TFileSystemNode>();
    TDirectoryRecord& r = node->Record;
    r.LongName = QFileInfo(Path).fileName();
    r.LongNameLength = std::uint8_t(std::min<qsizetype>(r.LongName.size(), 255));
    r.FileFlags = folder ? FlagDirectory : 0;
    SetIdentifier(r, IdentifierOf(Path));
    r.DataLength = std::uint32_t(size);
    r.RecordingDate = SourceTime(Path);
    r.SourcePath = Path;

    // The first entry into a folder in this drop collects the identifiers already there; later
    // ones only add their own.
    auto [siblings, first] = FChildIdentifiers.try_emplace(Parent);
    if (first)
        for (const auto& sibling : Parent->Children)
            siblings->second.insert(sibling->Record.Identifier);
    // Different names can clash when they come from different source folders: "My file.txt" and
    // "My film.txt" can both become MY_FIL_1.TXT.
    if (siblings->second.count(r.Identifier)) {
        Refuse((Parent == &FRoot ? "Duplicate found in root dir for " : "Duplicate found in tree for ") +
               QString::fromLatin1(r.Identifier) + " [Aborting]");
        return nullptr;
    }
    if (folder) {
        // FDirectories leaves out the root, hence the + 1: with 65,534 folders in the tree the
        // next one is refused.
        if (FDirectories + 1 >= MaxDirectories) {
            Refuse("A data CD holds at most 65,535 folders. " + Path + " was not added.");
            return nullptr;
        }
        ++FDirectories;
    }
    siblings->second.insert(r.Identifier);
    if (folder) {
        FSizes.PathTableBytes += r.PathRecordLength;
        FSizes.PathTableSectors = std::uint32_t(SectorsOf(FSizes.PathTableBytes));
    } else
        FSizes.FileBytes += SectorsOf(r.DataLength) * ISOSectorSize;
    node->Parent = Parent;
    node->Level = Parent->Level + 1;
    TFileSystemNode* added = node.get();
    Parent->Children.push_back(std::move(node));
    // The node is linked and counted by now, but a folder's contents are still unread. The
    // callback must not delete nodes, as the raw pointers are used afterwards.
    if (OnAdded)
        OnAdded(++FAdded);
    if (folder)
        AddFolderContents(added);
    return added;
}

// Names are collected and sorted first, so the order of adding does not depend on the disk, and
// the directory is closed again before the recursion goes deeper.
void TFileSystemTree::AddFolderContents(TFileSystemNode* Folder) {
    std::vector<QString> names;
    std::error_code ec;
    for (fs::directory_iterator it(FsPath(Folder->Record.SourcePath), ec), end; !ec && it != end;
         it.increment(ec))
        names.push_back(QFile::decodeName(it->path().filename().c_str()));
    std::sort(names.begin(), names.end());
    for (const QString& name : names)
        AddEntry(Folder->Record.SourcePath + '/' + name, Folder);
}

void TFileSystemTree::DeleteNode(TFileSystemNode* Node) {
    if (!Node || Node == &FRoot)
        return;
    // Counted before the erase, which destroys the node and everything under it; Node must not be
    // used after that.
    FDirectories -= CountDirectories(*Node);
    auto& siblings = Node->Parent->Children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [Node](const auto& child) { return child.get() == Node; }));
    SumDirectorySectors();
}

void TFileSystemTree::ClearLayout() {
    FRoot.Children.clear();
    FDirectories = 0;
    SumDirectorySectors();
}

void TFileSystemTree::SumDirectorySectors() {
    FSizes = TFileSystemSizes();
    FRoot.Record.DirectoryBytes = DotRecordsBytes;
    FRoot.Record.DataLength = 0;
    if (Empty())
        return;
    // The list grows while it is walked, level by level, so it is indexed rather than iterated.
    // The reference below is to the node, not to the list's element, and survives the growth.
    std::vector<TFileSystemNode*> folders{&FRoot};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        TFileSystemNode& folder = *folders[i];
        folder.Record.DirectoryBytes = DirectoryRecordBytes(folder);
        // Sectors here, not bytes: 2,100 bytes of records give 2.
        folder.Record.DataLength = std::uint32_t(SectorsOf(folder.Record.DirectoryBytes));
        FSizes.DirectorySectors += folder.Record.DataLength;
        for (auto& child : folder.Children) {
            FSizes.MaxLevel = std::max(FSizes.MaxLevel, child->Level);
            if (child->IsDirectory()) {
                FSizes.PathTableBytes += child->Record.PathRecordLength;
                folders.push_back(child.get());
            } else {
                // A file of 2,049 bytes counts as 4,096, an empty one as 0.
                FSizes.FileBytes += SectorsOf(child->Record.DataLength) * ISOSectorSize;
            }
        }
    }
    FSizes.PathTableSectors = std::uint32_t(SectorsOf(FSizes.PathTableBytes));
    FSizes.RootBytes = FRoot.Record.DirectoryBytes;
    FSizes.RootSectors = FRoot.Record.DataLength;
}
