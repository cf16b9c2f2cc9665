#pragma once
// The write side of an emulated recorder: session-at-once from a cue sheet, raw
// disc-at-once with 16 bytes of P-Q sub-channel per block, and track-at-once with next
// writable addresses and session closing. It is as strict as real drives about sequence,
// addresses and block sizes; test writes are checked the same way and leave the disc as
// it was. A write that stops half way leaves a damaged disc, never a complete one: the disc
// file says so from a write's first block until the write is finished, so that a program
// killed in between leaves the disc a recorder would hold (one that takes no further write,
// whose finished tracks can be read).
//
// Between the host's writes the drive's buffer empties at the write speed, on the
// runtime's clock (so tests of stalls run instantly). A gap the buffer cannot cover ends
// the write with a loss of streaming, and the disc with it; with underrun-free recording
// asked for, the drive pauses instead and goes on where it stopped.

#include "platform/emudrive/Disc.h"
#include "platform/emudrive/DriveProfile.h"

#include <QByteArray>
#include <cstdint>
#include <map>
#include <vector>

class TDiscWriter {
public:
    // What page 05 has latched.
    struct TParameters {
        int WriteType = 1; // 1 track-at-once, 2 session-at-once, 3 raw
        bool Test = false;
        bool UnderrunFree = false; // byte 2 bit 6
        int TrackMode = 4;         // the control nibble of track-at-once tracks
        int BlockType = 8;
        bool MultiSession = false; // the next session is allowed
        std::uint8_t SessionFormat = 0x00;

        static TParameters FromPage05(const std::uint8_t* page);
    };

    explicit TDiscWriter(const TDriveProfile& profile) : FProfile(profile) {}

    void SendCueSheet(TDisc& disc, const TParameters& p, const std::uint8_t* sheet, std::uint32_t length);
    // Speed: the write speed in kB/s, at which the buffer empties.
    void Write(TDisc& disc, const TParameters& p, std::int32_t lba, std::uint32_t blocks,
               const std::uint8_t* data, std::uint32_t length, std::uint16_t speed);
    void SynchronizeCache(TDisc& disc, const TParameters& p);
    // CLOSE TRACK/SESSION with its function: 1 close the track, 2 close the session.
    void Close(TDisc& disc, const TParameters& p, int function);
    // Forgets a write under way (the disc left the drive).
    void Reset();

    // Stalls the buffer could not cover that underrun-free recording waited out.
    int StallsWaitedOut() const { return FStallsWaitedOut; }

    // The lead-in's table of contents as decoded from a raw write: POINT -> its Q bytes.
    const std::map<std::uint8_t, std::vector<std::uint8_t>>& DecodedLeadIn() const { return FLeadIn; }

private:
    enum TMode { Idle, SessionAtOnce, Raw, TrackAtOnce };
    struct TCueEntry {
        std::uint8_t Control, Track, Index, Form;
        std::int32_t Lba;
    };

    void WriteSessionAtOnce(TDisc& disc, std::int32_t lba, std::uint32_t blocks, const std::uint8_t* data,
                            std::uint32_t length);
    void WriteRaw(TDisc& disc, std::int32_t lba, std::uint32_t blocks, const std::uint8_t* data,
                  std::uint32_t length);
    void WriteTrackAtOnce(TDisc& disc, std::int32_t lba, std::uint32_t blocks, const std::uint8_t* data,
                          std::uint32_t length);
    // The tracks as the cue sheet lays them out.
    std::vector<TTrack> SheetTracks() const;
    void FinishSessionAtOnce(TDisc& disc);
    // The tracks the raw lead-in's table of contents names; false until it names them all,
    // consistently and on the disc.
    bool LeadInTracks(const TDisc& disc, std::vector<TTrack>& tracks) const;
    void FinishRaw(TDisc& disc);
    void CloseTrack(TDisc& disc);
    // The cue sheet entry whose range holds lba.
    const TCueEntry& EntryAt(std::int32_t lba) const;
    // Past the host-written ranges: generated ones are the drive's to fill.
    void SkipGenerated(TDisc& disc);
    void Store(TDisc& disc, std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub = nullptr);
    // The buffer as a write of length bytes arrives; a gap it could not cover fails the write
    // (and the disc) unless underrun-free recording is on.
    void Stream(TDisc& disc, std::uint32_t length, std::uint16_t speed);

    const TDriveProfile& FProfile;
    TMode FMode = Idle;
    TParameters FParameters;
    std::int32_t FNext = 0; // the address the next WRITE must start at
    bool FWritten = false;  // blocks arrived since the mode began (or since the last track closed)
    // The buffer: bytes in it when the last write arrived, and when that was (ms).
    std::int64_t FBuffered = 0;
    std::uint64_t FLastWrite = 0;
    int FStallsWaitedOut = 0;
    // Session-at-once.
    std::vector<TCueEntry> FSheet;
    // Raw.
    std::map<std::uint8_t, std::vector<std::uint8_t>> FLeadIn;
    bool FLeadInConsistent = true;
    std::int32_t FLeadOutStart = INT32_MIN;
    // Track-at-once.
    std::int32_t FTrackStart = 0;
};
