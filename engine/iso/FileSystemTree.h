#pragma once
// The tree of a data disc as the user assembles it: files and folders taken from the file
// system (folders with everything in them), each with the directory record it will have on
// the disc, and the sizes the ISO 9660 volume will need. The window shows and edits it; the
// image builder takes its records and its sizes. The sizes are counted by the same routines
// that write the volume, over the tree as it is after every change.
//
// A name that is already in its folder of the tree (by identifier), a file of 4 GB or more,
// a folder link that leads back to a folder holding it and folders beyond 65,535 are refused
// with an error box each; the rest of a drop is still added. Links that lead nowhere, and
// entries that are neither files nor folders, are left out without a word.

#include "engine/iso/ISOTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct TFileSystemNode {
    TDirectoryRecord Record;
    TFileSystemNode* Parent = nullptr; // nullptr for the root
    // In the tree's order: by long name, without regard to case.
    std::vector<std::unique_ptr<TFileSystemNode>> Children;
    int Level = -1; // 0 for the root's entries
    bool IsDirectory() const { return ::IsDirectory(Record); }
};

// What the volume of a tree takes.
struct TFileSystemSizes {
    int MaxLevel = 0; // deepest level holding an entry
    std::uint32_t PathTableBytes = RootPathRecordBytes;
    std::uint32_t PathTableSectors = 1; // n
    std::uint32_t RootBytes = DotRecordsBytes;
    std::uint32_t RootSectors = 0;
    std::uint32_t DirectorySectors = 0;                                // m, the root's included
    std::uint64_t FileBytes = 0;                                       // every file in whole sectors
    std::uint64_t FileSectors() const { return SectorsOf(FileBytes); } // f
    std::uint64_t TotalSectors() const {
        return FileSectors() + 2ull * PathTableSectors + DirectorySectors + VolumeHeadSectors;
    }
};

class TFileSystemTree {
public:
    TFileSystemTree();
    TFileSystemTree(const TFileSystemTree&) = delete;
    TFileSystemTree& operator=(const TFileSystemTree&) = delete;

    TFileSystemNode& Root() { return FRoot; }
    const TFileSystemNode& Root() const { return FRoot; }
    bool Empty() const { return FRoot.Children.empty(); }
    const TFileSystemSizes& Sizes() const { return FSizes; }

    // Adds each file or folder under Parent (the root when nullptr; a file's own parent when
    // Parent is a file), then sorts the tree and sums its sizes.
    void AddFiles(const QStringList& Files, TFileSystemNode* Parent = nullptr);
    // Runs after each entry AddFiles added, with the entries added so far; Sizes() meanwhile
    // holds the files' and the path table's running sums (the folders' records are counted
    // when the drop is done).
    std::function<void(std::uint64_t Added)> OnAdded;
    // Removes the node with everything under it, then sums again.
    void DeleteNode(TFileSystemNode* Node);
    void ClearLayout();
    // Recounts every directory's records and every size of the volume from the tree.
    void SumDirectorySectors();

private:
    // Adds one entry (a folder with its contents) as Parent's last child; nullptr when it
    // was refused or left out.
    TFileSystemNode* AddEntry(const QString& Path, TFileSystemNode* Parent);
    void AddFolderContents(TFileSystemNode* Folder);
    QByteArray IdentifierOf(const QString& Path);
    bool LeadsBack(const QString& Path, const TFileSystemNode* Parent) const;
    void Refuse(const QString& text) const;

    TFileSystemNode FRoot;
    TFileSystemSizes FSizes;
    int FDirectories = 0;
    // During one AddFiles: the identifiers of the source folders read, the identifiers
    // among the children of the folders entries went into, and the entries added.
    std::map<QString, std::map<QString, QByteArray>> FIdentifiers;
    std::map<const TFileSystemNode*, std::set<QByteArray>> FChildIdentifiers;
    std::uint64_t FAdded = 0;
};
