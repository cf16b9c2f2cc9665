#pragma once
// A disc in an emulated drive: its medium (pressed, CD-R or CD-RW with their ATIP), its
// status, sessions and tracks, and its sectors. Recordable discs keep their sectors in a
// disc file (TSectorStore); pressed discs come from a CUE/BIN image. The Q sub-channel of
// every sector follows from the tracks unless it was written raw with the sector.

#include "platform/emudrive/CueImage.h"
#include "platform/emudrive/Ecma130.h"
#include "platform/emudrive/SectorStore.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

enum class TMedium { Pressed, CdR74, CdR80, CdRw };
enum class TDiscStatus {
    Blank,      // nothing written
    Open,       // tracks written, session not closed
    Appendable, // sessions closed, another may follow
    Complete,   // closed for good (pressed discs too)
    // A write that stopped half way (cancelled, failed, or cut short with the program):
    // the disc takes no further write, and only its finished tracks can be read.
    Damaged
};

struct TTrack {
    int Number = 1;
    int Session = 1;
    std::int32_t Pregap = 0; // first block of index 00 (Start when there is no pregap)
    std::int32_t Start = 0;  // index 01
    std::int32_t End = 0;    // first block after the track
    std::uint8_t Control = 0;
    Ecma130::TSectorKind Kind = Ecma130::TSectorKind::Audio;
    bool Data() const { return Control & 0x04; }
};

struct TSession {
    int Number = 1;
    std::int32_t LeadInStart = 0;
    std::int32_t LeadOutStart = 0;
    std::int32_t LeadOutLength = 6750;
    std::uint8_t DiscType = 0x00; // 0x00 CD-DA/CD-ROM, 0x10 CD-I, 0x20 CD-ROM XA
};

class TDisc {
public:
    static constexpr std::int32_t DefaultLeadIn = -11634; // 97:26:66
    static constexpr std::int32_t FirstLeadOut = 6750, LaterLeadOut = 2250, LeadIn = 4500;

    using TAccess = TSectorStore::TAccess;
    using TRefusal = TSectorStore::TRefusal;

    // A recordable disc in a disc file: a missing or empty file becomes a blank disc of the
    // medium, a disc file holds what was written to it. A file that is not a disc file, a
    // damaged one and one another program owns are refused (refusal says which), and left
    // as they are. An empty path gives a disc file that is deleted with the disc. A reader
    // only reads (an existing disc file) and may share it with its owner.
    static std::unique_ptr<TDisc> Recordable(TMedium medium, const QString& path, QString* error,
                                             TAccess access = TAccess::Owner, TRefusal* refusal = nullptr);
    // A pressed disc from a CUE sheet and its files; refused with the sheet's line and the
    // reason when the sheet cannot be a disc.
    static std::unique_ptr<TDisc> Pressed(const QString& cuePath, QString* error);
    // A CUE sheet is pressed; anything else is a disc file of the given medium.
    static std::unique_ptr<TDisc> Load(const QString& path, TMedium medium, QString* error,
                                       TRefusal* refusal = nullptr);
    ~TDisc();

    TMedium Medium() const { return FMedium; }
    bool Recordable() const { return FMedium != TMedium::Pressed; }
    bool Erasable() const { return FMedium == TMedium::CdRw; }
    std::int32_t AtipLeadIn() const { return FAtipLeadIn; }
    std::int32_t LastLeadOut() const { return FLastLeadOut; }
    TDiscStatus Status() const { return FStatus; }
    bool Writable() const;

    const std::vector<TTrack>& Tracks() const { return FTracks; }
    // The tracks a reader finds: every track, or on a damaged disc those written to their
    // last block (writes go in order, so every block before it is there too).
    std::vector<TTrack> FinishedTracks() const;
    const std::vector<TSession>& Sessions() const { return FSessions; } // closed sessions
    const TTrack* FindTrack(int number) const;
    const TTrack* TrackAt(std::int32_t lba) const;
    int NextTrackNumber() const;
    std::int32_t NextWritable() const { return FNextWritable; }

    // The sector at lba: its main channel and its formatted Q (16 bytes: Q, CRC, P in bit 7 of
    // byte 15). False where nothing is recorded. Pregaps of pressed discs and lead-outs of
    // closed sessions are generated.
    bool ReadSector(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub) const;
    // The Q a sector at lba carries according to the tracks and sessions (16 bytes as above).
    void TrackQ(std::int32_t lba, std::uint8_t* sub) const;
    // True where a read of the program area may return data (written and inside a track or
    // the generated pregap of track 1).
    bool Readable(std::int32_t lba) const;
    // ReadSector's main channel of the sectors [lba, lba + count) into main (2,352 bytes each).
    bool ReadSectors(std::int32_t lba, int count, std::uint8_t* main) const;
    // The sheet of a pressed disc (its CD-Text and ISRC codes); null for a recordable disc.
    const TCueSheet* Sheet() const { return FImage ? &FImage->Sheet() : nullptr; }

    // Writing (recordable discs only). sub may be null: the Q then follows from the tracks.
    // Stored sectors reach the disc file by the end of the command that stores them, when the
    // drive calls FlushStored (ECheckCondition when the file cannot take them).
    void Store(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub = nullptr);
    void FlushStored();
    void AddTrack(const TTrack& track);
    void SetTracks(std::vector<TTrack> tracks);
    void CloseSession(const TSession& session, bool appendable);
    void SetStatus(TDiscStatus status);
    void SetNextWritable(std::int32_t nwa) { FNextWritable = nwa; }
    void SetCueSheet(const QByteArray& sheet) { FCueSheet = sheet; }
    QByteArray CueSheet() const { return FCueSheet; }
    // Makes the disc blank again and forgets every sector.
    void Erase();
    // Writes the disc's state into its disc file, whole or not at all. A failure ends the
    // command under way (ECheckCondition), as does Store's.
    void Save();

    // Writes the disc from LBA 0 to the end of its last finished track as a BIN of 2,352-byte
    // sectors and a CUE sheet naming it (and, when subPath is given, 96 bytes of P-W per
    // sector). False, with the reason, when no track can be read.
    bool Export(const QString& cuePath, const QString& binPath, const QString& subPath, QString* error) const;

private:
    TDisc() = default;
    // Takes the state read from the disc file; the reason it is refused otherwise.
    QString LoadState(const QByteArray& text);
    QString CheckState() const;

    TMedium FMedium = TMedium::CdR80;
    TDiscStatus FStatus = TDiscStatus::Blank;
    std::int32_t FAtipLeadIn = DefaultLeadIn;
    std::int32_t FLastLeadOut = 359849;
    std::int32_t FNextWritable = 0;
    std::vector<TTrack> FTracks;
    std::vector<TSession> FSessions;
    QByteArray FCueSheet;
    std::unique_ptr<TSectorStore> FStore;
    std::unique_ptr<TCueImage> FImage;
    QString FTemporaryPath;
};

// The 96 bytes of raw P-W of a sector from its formatted Q (P in bit 7, Q in bit 6 of each byte).
void PackSubChannel(const std::uint8_t* formattedQ, std::uint8_t* pw);
