#pragma once
// What the data-disc tests share: source trees made on disk, the builder run to its end,
// and the volume read back by outside tools.

#include "engine/iso/FileSystemTree.h"
#include "engine/scsi/DriveData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TIso9660Builder;
class TStatusCore;

// Writes a file (its folders made first) and returns its path.
QString MakeFile(const QString& path, const QByteArray& data);
// A builder for the tree as its sums stand; with ImageOnly, into Image.
TIso9660Builder* NewBuilder(TFileSystemTree& Tree, const QString& Image, bool ImageOnly = true,
                            const TDriveData& Drive = {}, bool Test = false);
// Starts the builder and waits for its end handler (false when it never ends).
bool RunBuilder(TIso9660Builder* Builder, int TimeoutMs = 120000);
// The tree's files copied under Folder by their disc paths, as a reader of the volume
// should give them back.
void CopyByIdentifiers(const TFileSystemNode& Node, const QString& Folder);
// The disc paths ("/DIR/FILE.TXT") of every entry under Node.
QStringList DiscPaths(const TFileSystemNode& Node, const QString& Prefix = "");
// Little-endian 32-bit number at Offset.
std::uint32_t LE32(const QByteArray& data, qsizetype offset);
std::uint32_t BE32(const QByteArray& data, qsizetype offset);

// The image as outside readers see it: isovfy finds no error, isoinfo -l lists it, and
// osirrox extracts the tree's files under their disc paths, equal to their sources.
void ExpectReadersGiveBackTheTree(const QString& Image, const TFileSystemNode& Root, const QString& WorkDir);
