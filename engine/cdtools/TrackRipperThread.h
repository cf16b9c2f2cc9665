#pragma once
// Track ripping's worker: copies one track of a disc into a file with READ CD, as large
// blocks as fit in 65,535 bytes. A block that fails is read again sector by sector with
// up to 10 tries each; a track that ends before its table-of-contents entry says is
// recognised by the drive's end-of-track answers near its end, and with "Ignore Bad
// Sectors" an unreadable sector is filled so that the copy goes on.

#include "engine/cdtools/CDExplorerTypes.h"
#include "engine/cdtools/TrackWorker.h"
#include "engine/scsi/DriveData.h"
#include "engine/scsi/SCSIRequest.h"

#include <QFile>
#include <memory>

// How a track's sectors are read and saved, by its mode and the user's choices.
struct TRipLayout {
    int SectorSize = 2352;       // bytes per sector in the file, sub-channel included
    bool Raw = false;            // READ CD of whole 2,352-byte sectors
    std::uint8_t SubChannel = 0; // READ CD: 0 none, 1 raw P-W, 2 formatted Q
    QString Extension = ".iso";
    // Sectors per READ CD: 27 for 2,352 and 2,368 bytes, 31 for 2,048, 28 for 2,336, 26 for 2,448.
    int SectorsPerRead() const;
};

// Sub-channel choices are item indexes of the options window's boxes: 0 "No Sub-channel
// returned", 1 "Q Sub-channel", 2 "Raw P-W Sub-channel". Types are the boxes' texts.
TRipLayout RipLayout(const QString& Mode, int Mode2Subchan, const QString& Mode2Type, int Mode1Subchan,
                     const QString& Mode1Type, int AudioSubchan, const QString& AudioType);

class TrackRipper : public TTrackWorker {
public:
    TrackRipper(const TDriveData& Drive, bool IgnoreBadSectors, int Mode2Subchan, const QString& Mode2Type,
                int Mode1Subchan, const QString& Mode1Type, int AudioSubchan, const QString& AudioType,
                const QString& FileName, std::int64_t TotalSectors, std::uint64_t RunningTotal,
                int TrackNumber, const TTrackData& Track);

    const TRipLayout& Layout() const { return FLayout; }
    // The destination's folder and name up to its first "." + " T01 Audio 2352.wav" and the like.
    QString OutputName() const;
    // An audio track saved as "MP3" is read into a WAV work file beside its output; once the
    // thread has ended, the work file to encode (empty when none was made).
    bool Encodes() const { return FEncodes; }
    QString WorkFileName() const { return FWorkFileName; }
    // Unreadable sectors written filled ("Ignore Bad Sectors"); read once the thread has ended.
    std::int64_t Filled() const { return FFilled; }

protected:
    void Execute() override;

private:
    enum TRecovery { rcContinue, rcEndOfTrack, rcFailed, rcWriteFailed };
    // Reads the sectors of the failed block one by one into the buffer and writes them.
    TRecovery RecoverBlock(std::int64_t Sectors);
    // Logs a failed read at the next address; rcFailed when the drive is not ready (no
    // disc, or one it cannot read yet): then no sector of the track can be read, and none
    // is bad, whatever "Ignore Bad Sectors" says.
    TRecovery LogReadError(const TSCSIStatus& Status, int Try);
    // Makes an unreadable sector of the mode out of nothing.
    void FillBadSector(std::uint8_t* Sector, std::int32_t LBA) const;
    // Writes the bytes; false (with its line) when the file refused them.
    bool Save(const std::uint8_t* Data, std::int64_t Bytes);
    bool Read(std::uint8_t* Data, int Sectors, TSCSIStatus& Status) const;
    // The name the track's bytes go to: the output, or the work file of an encoded track.
    QString SavedName() const { return FEncodes ? FWorkFileName : OutputName(); }

    const TDriveData FDrive;
    const TTrackData FTrack;
    const QString FFileName;
    const bool FIgnoreBadSectors;
    const TRipLayout FLayout;
    const bool FEncodes;
    QString FWorkFileName;
    std::unique_ptr<QFile> FFile;
    std::vector<std::uint8_t> FBuffer;
    std::int32_t FNextLBA = 0;
    std::int64_t FWritten = 0;
    std::int64_t FFilled = 0;
    bool FWriteFailed = false;
};
