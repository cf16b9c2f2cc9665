/*
 * Build plans the whole volume before anything is written: LayOut gives each directory and file
 * its extent and serializes all that precedes the file area into one buffer, the head. A
 * TFileAreaReader then streams the file contents in the order of those extents. Head and reader
 * feed either WriteImage or a chain of QueueRun calls that fill the packet queue. FStart, FTotal
 * and FBurnSectors must be set before that, because the addresses and the test for the last packet
 * depend on them.
 */
#include "engine/iso/Iso9660Builder.h"

#include "engine/iso/FAT.h"
#include "engine/iso/FileArea.h"
#include "engine/iso/PVD.h"
#include "engine/iso/PathTable.h"
#include "engine/iso/TAOTrackWriterThread.h"
#include "engine/scsi/MMC.h"
#include "engine/sectors/Calculations.h"
#include "platform/runtime/AtomicFile.h"

#include <algorithm>

namespace {
// Image files are written in pieces of this many sectors.
constexpr int ImagePieceSectors = 256;
} // namespace

TIso9660Builder::TIso9660Builder(const TDriveData& Drive, bool Test, bool LegacyWrite, bool ImageOnly,
                                 const TFileSystemSizes& Sizes, const QString& ImageFileName,
                                 const QString& VolumeName, TFileSystemNode& Root)
    : FImageOnly(ImageOnly), FWrite12(LegacyWrite), FSizes(Sizes), FImageFileName(ImageFileName),
      FVolumeName(VolumeName), FRoot(Root) {
    FDrive = Drive;
    FTestWrite = Test;
}

void TIso9660Builder::Execute() {
    const bool ok = Build();
    // An image build queues nothing, so it has no queue to finish. A burn counts as incomplete
    // when Build failed or when FDone did not reach FBurnSectors.
    if (!FImageOnly)
        Finish(!ok || FDone < FBurnSectors);
}

// The result is false in every case, so a caller can log, set the flag and leave its own function
// in one return statement.
bool TIso9660Builder::ReadFailed(const QString& line) {
    Log(line);
    FStatus->FReadFailed = true;
    return false;
}

void TIso9660Builder::ShowProgress(std::int64_t Done, std::int64_t Total) {
    // Raising Total to at least 1 avoids a division by zero. 1000 of 3000 sectors gives 100000 /
    // 3000, shown as 33; the bar is touched only when that whole number changes, and the initial
    // -1 lets even 0 through.
    const int percent = int(RoundDivHalfEven(Done * 100, std::max<std::int64_t>(Total, 1)));
    if (percent != FShownPercent)
        FStatus->SetTrackBar(percent);
    FShownPercent = percent;
}

bool TIso9660Builder::Build() {
    const std::int64_t n = FSizes.PathTableSectors, m = FSizes.DirectorySectors;
    if (FImageOnly) {
        Log("PathTableSizeinSectors: " + QString::number(n));
        Log("TotalPathTableSizeinSectors: " + QString::number(2 * n));
        Log("FATSizeinSectors: " + QString::number(m));
        Log("");
        FStart = 0;
    } else {
        Log("Reading Next Track Info");
        TTrackInformation next;
        // A nonzero result means the request failed.
        if (ReadTrackInformation(FDrive.HostAdapter, FDrive.Target, 255, next))
            return ReadFailed("Error reading next track info");
        FStart = next.NextWritableAddress;
        Log("Start LBA is " + QString::number(FStart));
    }
    // With 18 head sectors, n = 1, m = 1 and 10 file sectors, FTotal is 18 + 2 + 1 + 10 = 31;
    // FBurnSectors is then 300, and 269 zero sectors follow the volume.
    FTotal = VolumeHeadSectors + 2 * n + m + std::int64_t(FSizes.FileSectors());
    FBurnSectors = std::max<std::int64_t>(FTotal, MinimumTrackSectors);
    // LayOut computes its addresses in unsigned 32 bits, so the end is checked here in 64 bits
    // first; a negative start would turn into a huge address there.
    if (FStart < 0 || FStart + FTotal > std::int64_t(UINT32_MAX))
        return ReadFailed("A critical error has occurred while trying to lay out the volume at " +
                          QString::number(FStart));

    std::vector<std::uint8_t> head;
    std::vector<const TDirectoryRecord*> files;
    if (!LayOut(head, files))
        return false;
    Log("FTotalSizeinSectors: " + QString::number(FTotal));
    FNextLBA = FStart;

    TFileAreaReader reader;
    // The records were collected in the order their extents were assigned, so reading them one
    // after another yields the file area from its first sector on.
    reader.Open(std::move(files));
    if (FImageOnly)
        return WriteImage(head, reader);
    const auto fromHead = [&](std::uint8_t* data, std::int64_t done, int sectors) {
        std::copy_n(head.data() + done * ISOSectorSize, std::size_t(sectors) * ISOSectorSize, data);
        return true;
    };
    // The count of sectors done goes unused because the reader keeps its own position; packets
    // must therefore be requested in order, and each only once.
    const auto fromFiles = [&](std::uint8_t* data, std::int64_t, int sectors) {
        return reader.Fill(data, std::size_t(sectors) * ISOSectorSize) || ReadFailed(reader.Error());
    };
    // A volume shorter than the shortest track is followed by zeros up to it.
    const auto zeros = [](std::uint8_t* data, std::int64_t, int sectors) {
        std::fill_n(data, std::size_t(sectors) * ISOSectorSize, 0);
        return true;
    };
    // The runs follow each other in disc order, and a run that fails keeps the later ones from
    // starting. The last has no sectors when the volume already reaches the minimum length.
    return QueueRun(std::int64_t(head.size()) / ISOSectorSize, fromHead) &&
           QueueRun(std::int64_t(FSizes.FileSectors()), fromFiles) && QueueRun(FBurnSectors - FTotal, zeros);
}

bool TIso9660Builder::LayOut(std::vector<std::uint8_t>& Head, std::vector<const TDirectoryRecord*>& Files) {
    const std::uint32_t n = FSizes.PathTableSectors, m = FSizes.DirectorySectors;
    // P is the first path table sector, D the first directory sector and F the first file sector.
    // With a start of 0, 18 head sectors, n = 1 and m = 1 they are 18, 20 and 21.
    const std::uint32_t P = std::uint32_t(FStart) + VolumeHeadSectors, D = P + 2 * n, F = D + m;
    if (FImageOnly) {
        Log("PathTable NWA: " + QString::number(P));
        Log("FAT NWA: " + QString::number(D));
        Log("File Area: " + QString::number(F));
    }
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    FRoot.Record.RecordingDate = now;
    // A directory's DataLength counts sectors, unlike a file's: the loop below adds it to the
    // extent as it is, but converts a file's with SectorsOf.
    FRoot.Record.DataLength = FSizes.RootSectors;

    // Extents: the directories in path table order, then their files in the order of their
    // records; an empty file takes no sector and shares its extent with the next one.
    const std::vector<TFileSystemNode*> directories = NumberDirectories(FRoot);
    std::uint32_t directoryCounter = D, fileCounter = F;
    std::uint32_t pathTableBytes = 0;
    for (TFileSystemNode* d : directories) {
        d->Record.Extent = directoryCounter;
        directoryCounter += d->Record.DataLength;
        pathTableBytes += d->Parent ? d->Record.PathRecordLength : RootPathRecordBytes;
        // The records must fit the sectors reserved for them, or BuildDirectory would write into
        // the next directory.
        if (DirectoryRecordBytes(*d) > d->Record.DataLength * std::uint32_t(ISOSectorSize))
            directoryCounter = UINT32_MAX; // sizes not summed after a change: refused below
        for (const TFileSystemNode* child : RecordOrder(*d))
            if (!child->IsDirectory()) {
                // RecordOrder hands out const nodes, but the extent has to be stored in the tree
                // itself, where BuildDirectory reads it. Files points at these same records, so
                // the tree must stay in place until the reader is done.
                auto& record = const_cast<TDirectoryRecord&>(child->Record);
                record.Extent = fileCounter;
                fileCounter += std::uint32_t(SectorsOf(record.DataLength));
                Files.push_back(&record);
            }
    }
    // The head buffer is sized from FSizes while its contents come from the tree, so a mismatch
    // could write past the buffer's end.
    if (directoryCounter != F || fileCounter != F + FSizes.FileSectors() ||
        pathTableBytes != FSizes.PathTableBytes || pathTableBytes > n * std::uint32_t(ISOSectorSize))
        return ReadFailed("A critical error has occurred while trying to lay out the volume "
                          "(the sizes handed over are not the tree's)");

    TPrimaryVolumeDescriptor pvd;
    pvd.VolumeIdentifier = FVolumeName.toLatin1();
    // This is the address just past the last file sector, not a count: a volume of 31 sectors
    // starting at 1000 gets 1031. Zero sectors added for the minimum track are not included.
    pvd.VolumeSpaceSize = fileCounter;
    pvd.PathTableSize = FSizes.PathTableBytes;
    pvd.LPathTable = P;
    pvd.MPathTable = P + n;
    // The copy has to be made after the loop above, which sets the root's extent.
    pvd.Root = FRoot.Record;
    pvd.Creation = pvd.Modification = now;

    // The zero fill matters: the descriptor functions expect zeroed sectors, and the system area
    // and the unused ends of tables stay as they are here.
    Head.assign(std::size_t(VolumeHeadSectors + 2 * n + m) * ISOSectorSize, 0);
    std::uint8_t* at = Head.data() + std::size_t(SystemAreaSectors) * ISOSectorSize;
    SerializePVD(pvd, at);
    PutTerminator(at + ISOSectorSize);
    at += 2 * ISOSectorSize;
    BuildPathTables(directories, at, at + std::size_t(n) * ISOSectorSize);
    // Extents are absolute disc addresses, so the start is subtracted to get a position in the
    // buffer.
    for (const TFileSystemNode* d : directories)
        BuildDirectory(Head.data() + std::size_t(d->Record.Extent - std::uint32_t(FStart)) * ISOSectorSize,
                       *d);
    return true;
}

bool TIso9660Builder::WriteImage(const std::vector<std::uint8_t>& Head, TFileAreaReader& Reader) {
    // An image is rebuilt from its sources at will: the disk writes it back in its own time.
    TAtomicFile image(FImageFileName, TAtomicFile::WriteBack);
    const auto failed = [&](const QString& what) {
        return ReadFailed("A critical error has occurred while trying to " + what + " " + FImageFileName +
                          " (" + image.ErrorString() + ")");
    };
    if (!image.Open())
        return failed("create");
    if (!image.Write(reinterpret_cast<const char*>(Head.data()), qint64(Head.size())))
        return failed("write");
    const std::int64_t fileSectors = std::int64_t(FSizes.FileSectors());
    std::vector<std::uint8_t> piece(std::size_t(ImagePieceSectors) * ISOSectorSize);
    for (std::int64_t done = 0; done < fileSectors;) {
        // A cancel leaves before Commit and logs nothing, as it is not a read failure.
        if (FStatus->FCancelled)
            return false;
        const int sectors = int(std::min<std::int64_t>(ImagePieceSectors, fileSectors - done));
        const std::size_t bytes = std::size_t(sectors) * ISOSectorSize;
        if (!Reader.Fill(piece.data(), bytes))
            return ReadFailed(Reader.Error());
        if (!image.Write(reinterpret_cast<const char*>(piece.data()), qint64(bytes)))
            return failed("write");
        done += sectors;
        // The head is already in the file, so its sectors count as done from the first piece on.
        ShowProgress(std::int64_t(Head.size()) / ISOSectorSize + done, FTotal);
    }
    Reader.Close();
    if (!image.Commit())
        return failed("write");
    ShowProgress(FTotal, FTotal);
    Log(FImageFileName + " written successfully");
    return true;
}

bool TIso9660Builder::QueueRun(std::int64_t Sectors, const TPacketFill& Fill) {
    const int packet = FPacketList->SlotSize() / ISOSectorSize;
    std::vector<std::uint8_t> buffer(std::size_t(packet) * ISOSectorSize);
    for (std::int64_t done = 0; done < Sectors;) {
        if (Stopping())
            return false;
        // The last packet of a run may be short, since runs never share one: with 16-sector
        // packets a head of 21 sectors goes out as 16 and 5.
        const int sectors = int(std::min<std::int64_t>(packet, Sectors - done));
        if (!Fill(buffer.data(), done, sectors))
            return false;
        // Here done counts within this run while FDone counts across all of them, so the
        // comparison holds only for the packet that completes the whole burn.
        const TQueued queued =
            QueueSectors(buffer.data(), sectors * ISOSectorSize, sectors, FDone + sectors == FBurnSectors,
                         FBurnSectors, FStatus->FWriteFailed);
        if (queued != TQueued::Pushed)
            return false;
        done += sectors;
    }
    return true;
}

TThread* TIso9660Builder::CreateWriter() {
    Log("Creating write tread");
    // The writer is told the padded length, so FBurnSectors must be final by now. It shares the
    // status and the packet list with this thread.
    auto* writer = new TAOTrackWriter(FDrive, FBurnSectors, false, FWrite12, FTestWrite, true);
    writer->FStatus = FStatus;
    writer->FPacketList = FPacketList;
    return writer;
}

void TIso9660Builder::WriterTerminated() {
    Log("FSB TAO Track Writer has terminated");
    // The flag is set before the notification, because a woken waiter checks the value again and
    // would otherwise go on waiting.
    FStatus->FWriterDone = true;
    FStatus->FWriterDone.notify_all();
}
