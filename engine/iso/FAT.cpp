/*
 * Computes where each record of a directory lies and writes the records there. LayDirectory does
 * the walk for both jobs: DirectoryRecordBytes gives it a callback that does nothing and keeps the
 * total, while BuildDirectory gives it one that writes. A change to the order or the placing
 * therefore belongs in the shared walk.
 */
#include "engine/iso/FAT.h"

#include "engine/iso/FileSystemTree.h"

#include <algorithm>
#include <cstring>

// With 2,048-byte sectors, a 40-byte record after 2,030 bytes would end at 2,070, so it starts at
// 2,048 and Bytes becomes 2,088. After 2,008 bytes it ends exactly at 2,048 and stays.
std::uint32_t FitRecord(std::uint32_t& Bytes, int RecordLength) {
    if (Bytes % ISOSectorSize + std::uint32_t(RecordLength) > ISOSectorSize)
        Bytes = std::uint32_t(SectorsOf(Bytes)) * ISOSectorSize;
    const std::uint32_t at = Bytes;
    Bytes += std::uint32_t(RecordLength);
    return at;
}

std::vector<const TFileSystemNode*> RecordOrder(const TFileSystemNode& Directory) {
    std::vector<const TFileSystemNode*> order;
    order.reserve(Directory.Children.size());
    for (const auto& child : Directory.Children)
        order.push_back(child.get());
    std::sort(order.begin(), order.end(), [](const TFileSystemNode* a, const TFileSystemNode* b) {
        return a->Record.Identifier < b->Record.Identifier;
    });
    return order;
}

namespace {
// Walks a directory's records: Put(offset, entry) for each entry after "." and "..".
template <typename TPut> std::uint32_t LayDirectory(const TFileSystemNode& Directory, TPut Put) {
    std::uint32_t bytes = DotRecordsBytes;
    for (const TFileSystemNode* child : RecordOrder(Directory))
        Put(FitRecord(bytes, child->Record.RecordLength), *child);
    return bytes;
}

// Bytes 26 and 27 and any padding after the identifier are not written, so Out must be zeroed
// beforehand.
void PutRecord(std::uint8_t* Out, const TDirectoryRecord& R, std::uint8_t Length, const std::uint8_t* Id,
               int IdLength) {
    Out[0] = Length;
    Out[1] = R.ExtAttrLength;
    PutBoth32(Out + 2, R.Extent);
    // A directory's DataLength counts sectors, a file's counts bytes: a directory of 3 sectors is
    // recorded as 6,144.
    PutBoth32(Out + 10, IsDirectory(R) ? R.DataLength * std::uint32_t(ISOSectorSize) : R.DataLength);
    PutISODate(Out + 18, R.RecordingDate);
    Out[25] = R.FileFlags;
    PutBoth16(Out + 28, R.VolumeSequence);
    Out[32] = std::uint8_t(IdLength);
    std::memcpy(Out + 33, Id, std::size_t(IdLength));
}
} // namespace

std::uint32_t DirectoryRecordBytes(const TFileSystemNode& Directory) {
    return LayDirectory(Directory, [](std::uint32_t, const TFileSystemNode&) {});
}

void PutDirectoryRecord(std::uint8_t* Out, const TDirectoryRecord& Record) {
    PutRecord(Out, Record, Record.RecordLength,
              reinterpret_cast<const std::uint8_t*>(Record.Identifier.constData()), Record.IdentifierLength);
}

void PutDotRecord(std::uint8_t* Out, const TDirectoryRecord& Of, std::uint8_t Which) {
    PutRecord(Out, Of, 34, &Which, 1);
}

void BuildDirectory(std::uint8_t* Out, const TFileSystemNode& Directory) {
    PutDotRecord(Out, Directory.Record, 0);
    // The root has no parent, so its ".." record points to the root itself.
    PutDotRecord(Out + 34, Directory.Parent ? Directory.Parent->Record : Directory.Record, 1);
    LayDirectory(Directory, [Out](std::uint32_t at, const TFileSystemNode& child) {
        PutDirectoryRecord(Out + at, child.Record);
    });
}
