#pragma once
// The CD drives the ripper reads from, shared by the CD audio layer and the rip layer so
// that one index names the same drive in both: the real drives libcdio finds, then the
// drives of TARNWICK_EMULATED_DRIVES, then drives that tests add. A real drive is reached
// through libcdio's MMC calls. An image drive holds a CUE sheet or an emulated disc file,
// read in place (ImageDisc), and emulates what a drive has besides its disc: a door, ready
// state, play on the runtime clock, speeds, ISRC capability and a lock. Faults can be
// injected into the reads of any drive: failing sectors, and jitter in the reads that
// paranoia makes.
//
// libcdio and paranoia messages go to the "tarnwick.cdda" log category, never to stderr.

#include <QLoggingCategory>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct _CdIo;
struct cdrom_drive_s;
class TImageDisc;

Q_DECLARE_LOGGING_CATEGORY(lcCdda)

constexpr int CdFrameBytes = 2352;

struct TCdTrack {
    int Number = 1;
    std::int32_t Start = 0;  // LSN of index 01
    std::int32_t Length = 0; // frames up to the next track or the lead-out
    bool Audio = true;
    bool CopyPermitted = false; // the copy bit (DCP)
    bool PreEmphasis = false;
    std::uint8_t Control = 0; // Q control nibble
};

struct TCdToc {
    std::vector<TCdTrack> Tracks;
    std::int32_t LeadOut = 0;
};

// CD-Text of one entry (0 the disc, k track k), in the order the ripper's text blocks use.
struct TCdTextEntry {
    QString Title, Performer, Songwriter, Composer, Arranger, Message, DiscId, Genre, Isrc;
};

enum class TCdPlayState { Stopped, Playing };

class TCdDrive {
public:
    enum class TKind { Device, Image };
    // Emulated limits of an image drive, in kB/s.
    static constexpr int DefaultMaxSpeed = 1411, MinSpeed = 176;

    TCdDrive(TKind kind, const QString& path);
    ~TCdDrive();
    TCdDrive(const TCdDrive&) = delete;
    TCdDrive& operator=(const TCdDrive&) = delete;

    TKind Kind() const { return FKind; }
    QString Path() const;
    // The device's vendor, model and node, or the image's path.
    QString Name() const;

    // Image drives: puts another disc in the tray (empty: none); works with the door open.
    void SetImage(const QString& path);

    // The disc is in and readable (door closed, disc not blank, not being written).
    bool Ready();
    bool DoorOpen();
    // Opens (false) or closes (true) the door; false when the lock prevents opening.
    bool LoadMedia(bool load);
    bool Lock(bool lock);
    bool Locked() const;

    bool ReadToc(TCdToc& toc);
    // Entries 0..tracks; false without CD-Text.
    bool ReadCdText(std::vector<TCdTextEntry>& entries);
    QString Isrc(int track);

    // Read speeds in kB/s: the highest the drive offers and the one in force.
    bool Speeds(int& maximum, int& current);
    // 0xFFFF: the drive's default (its highest).
    bool SetSpeed(int kbs);
    bool SupportsIsrc();
    // Image drives: the highest speed the emulated drive offers.
    void SetMaxSpeed(int kbs);

    bool Play(std::int32_t first, std::int32_t end);
    bool StopPlay();
    TCdPlayState PlayState();
    // The track under the play position (the last one played when stopped); -1 unknown.
    int CurrentTrack();

    // Reads count frames of audio from lsn on; false on a read error.
    bool ReadAudio(void* buffer, std::int32_t lsn, int count);
    // Keeps an image drive's disc open while the token lives, so that a copy reads one disc
    // throughout (an emulated disc file is otherwise shared with its owner only during each
    // call). The drive must outlive the token.
    [[nodiscard]] std::shared_ptr<void> Hold();

    // Fault injection (tests): sectors whose reads fail, every n-th read of paranoia landing
    // the given stereo samples early (0 ends it), and a table of contents that cannot be read.
    void SetReadErrors(std::set<std::int32_t> sectors);
    void SetJitter(int every, int samples);
    void SetTocUnreadable(bool unreadable);

    // A paranoia drive on this drive's disc, with the injected faults in its reads; null
    // when the disc cannot be read. Closed with CloseParanoiaDrive.
    cdrom_drive_s* OpenParanoiaDrive();
    void CloseParanoiaDrive(cdrom_drive_s* drive);
    // For an image drive's paranoia drive: the first sector after the audio tracks around
    // lsn (the next data track's start or the lead-out); 0 for a real drive, whose paranoia
    // drive finds it in the drive's track list.
    std::int32_t ParanoiaAudioEnd(std::int32_t lsn);
    // Whether paranoia's last read of the sector failed (it then makes the audio up).
    bool ParanoiaUnread(cdrom_drive_s* drive, std::int32_t lsn) const;

private:
    struct TJitterHook;
    _CdIo* Handle(); // a real drive's libcdio handle; null when it cannot be opened
    void CloseHandle();
    TImageDisc* Image(); // an image drive's disc when the door is shut; null otherwise
    bool FailsRead(std::int32_t lsn, int count) const;
    std::int32_t PlayPosition();
    static long JitteredRead(cdrom_drive_s* d, void* p, std::int32_t begin, long sectors);
    long ShiftedRead(TJitterHook& hook, void* p, std::int32_t begin, long sectors);

    const TKind FKind;
    mutable std::recursive_mutex FLock;
    QString FPath;
    _CdIo* FCdio = nullptr;
    std::unique_ptr<TImageDisc> FImage;
    bool FDoorOpen = false;
    bool FLocked = false;
    int FMaxSpeed = DefaultMaxSpeed;
    int FCurrentSpeed = DefaultMaxSpeed;
    std::int32_t FPlayFrom = 0, FPlayEnd = 0;
    std::uint64_t FPlayStartTick = 0;
    bool FPlaying = false;
    std::int32_t FLastPosition = -1;
    std::set<std::int32_t> FReadErrors;
    int FJitterEvery = 0, FJitterSamples = 0;
    bool FTocUnreadable = false;
    std::vector<std::unique_ptr<TJitterHook>> FHooks;
};

// The drives in their fixed order. Built on first use; tests add image drives and reset it.
class TCdDriveList {
public:
    static TCdDriveList& Instance();
    int Count();
    std::shared_ptr<TCdDrive> Drive(int index);
    // Non-empty when TARNWICK_EMULATED_DRIVES could not be read.
    QString ListError();
    // Adds an image drive at the end and returns its index.
    int AddImage(const QString& path);
    // Forgets every added drive and looks for the drives again.
    void Reset();

private:
    void Build();
    std::mutex FLock;
    bool FBuilt = false;
    std::vector<std::shared_ptr<TCdDrive>> FDrives;
    QString FListError;
};

// Routes libcdio's messages to the log (done by the first drive list).
void InstallCdLog();
// Moves paranoia's collected messages and errors of a drive to the log.
void LogParanoiaMessages(cdrom_drive_s* drive);
