#pragma once
// The builder of a data disc: it turns the tree the user assembled into an ISO 9660 volume
// of one track, front to back in one pass: 16 sectors of system area, the primary volume
// descriptor, the set terminator, the L and M path tables, every directory's records (the
// root's first) and the file area. Every size comes from the tree's sums, so the extents
// are known before a byte is written.
//
// Burning, the volume starts at the recorder's next writable address S (all addresses in
// it are absolute) and goes to the packet queue in packets of 16 sectors, for the
// TAOTrackWriter it starts when the queue is first full or everything is queued; a volume
// shorter than the shortest track a recorder writes (300 sectors) is followed by zero
// sectors up to it. With "image file only" the volume starts at 0 and goes to an image
// file, written whole under a temporary name and renamed into place when complete; no
// drive is asked anything.
//
// A failure (no next writable address, a source that cannot be read or changed since it
// was added, an image that cannot be written) logs its line, sets FReadFailed and ends the
// build; a cancel, a writer failure or the writer's early end stop it at the next packet.
// The thread ends only after the writer it started has ended. Its lines begin "Thread1: ".

#include "engine/burn/BurnProducer.h"
#include "engine/iso/FileSystemTree.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TFileAreaReader;

// The shortest track a recorder writes, in sectors.
constexpr int MinimumTrackSectors = 300;

class TIso9660Builder : public TBurnProducer {
public:
    TIso9660Builder(const TDriveData& Drive, bool Test, bool LegacyWrite, bool ImageOnly,
                    const TFileSystemSizes& Sizes, const QString& ImageFileName, const QString& VolumeName,
                    TFileSystemNode& Root);

    // The volume's first sector (S) and its sectors, once known.
    std::int32_t StartLBA() const { return FStart; }
    std::int64_t TotalSectors() const { return FTotal; }

protected:
    void Execute() override;
    TThread* CreateWriter() override;
    void WriterTerminated() override;

private:
    bool Build();
    bool LayOut(std::vector<std::uint8_t>& Head, std::vector<const TDirectoryRecord*>& Files);
    bool WriteImage(const std::vector<std::uint8_t>& Head, TFileAreaReader& Reader);
    // Queues Sectors sectors in packets, each filled by Fill(data, sectors done, sectors).
    using TPacketFill = std::function<bool(std::uint8_t*, std::int64_t, int)>;
    bool QueueRun(std::int64_t Sectors, const TPacketFill& Fill);
    bool ReadFailed(const QString& line);
    void ShowProgress(std::int64_t Done, std::int64_t Total);

    bool FImageOnly;
    bool FWrite12;
    TFileSystemSizes FSizes;
    QString FImageFileName;
    QString FVolumeName;
    TFileSystemNode& FRoot;
    std::int32_t FStart = 0;
    std::int64_t FTotal = 0;
    std::int64_t FBurnSectors = 0;
    int FShownPercent = -1;
};
