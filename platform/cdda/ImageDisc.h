#pragma once
// The disc in the tray of an image drive, read in place: a CUE sheet is a pressed disc read
// from its files through the one CUE reader (platform/cue), an emulated disc file shows what
// was burned to it. Nothing is copied: reads go to the sheet's files or the disc file.
//
// A disc file is opened as a reader, sharing it with its owner only while it is used: for
// one call, or as long as something holds it (a copy under way, a paranoia drive), so that
// the owner can burn it between uses and a reader sees the new disc at its next use. A sheet
// is read again when it changed. A sheet that cannot be a disc is refused once per version of
// the sheet, its reason going to the log as a warning, and its drive shows no disc.
//
// Not thread-safe: its drive serialises the calls.

#include "platform/cdda/CdDrive.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TDisc;

class TImageDisc {
public:
    explicit TImageDisc(const QString& path) : FPath(path) {}
    ~TImageDisc();
    TImageDisc(const TImageDisc&) = delete;
    TImageDisc& operator=(const TImageDisc&) = delete;

    // Another disc in the tray (empty: none); the one held stays open until it is let go.
    void SetPath(const QString& path);
    // The disc, opened as needed; null when there is none that can be read.
    const TDisc* Disc();
    // Closes a disc file nothing holds, leaving it to its owner.
    void Release();
    void Hold() { ++FHolds; }
    void Unhold();

    bool ReadToc(TCdToc& toc);
    bool ReadCdText(std::vector<TCdTextEntry>& entries);
    QString Isrc(int track);
    // Audio frames [lsn, lsn + count) of the program area.
    bool ReadAudio(void* buffer, std::int32_t lsn, int count);

    // A paranoia drive whose reads are this disc's; it holds the disc until closed. Null when
    // there is no disc.
    cdrom_drive_s* OpenParanoiaDrive();
    void CloseParanoiaDrive(cdrom_drive_s* drive);

private:
    static long ParanoiaRead(cdrom_drive_s* d, void* p, std::int32_t begin, long sectors);
    QString Stamp() const;

    QString FPath;
    std::unique_ptr<TDisc> FDisc;
    QString FDiscPath;     // the path FDisc was opened from
    QString FStamp;        // the sheet's size and time when it was opened
    QString FRefusedStamp; // those of a sheet that was refused
    int FHolds = 0;
};
