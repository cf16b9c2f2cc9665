/*
 * Rips a range of sectors from the active drive in chunks of up to 26 and hands each one over as
 * PCM in the chosen format. All state sits in one static TLibrary, and the functions that touch it
 * take its lock first. The calls go CR_Init, drive and parameters, CR_OpenRipper, CR_RipChunk
 * until CR_DONE, CR_CloseRipper; drive and parameters are fixed while a rip is open. A chunk
 * passes from the paranoia reader or the drive into TRipper's Frames, then through CR_Convert into
 * the caller's buffer.
 */
#include "platform/cdrip/CdRip_dll.h"

#include "platform/cdda/CdDrive.h"
#include "platform/cdda/CdParanoia.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Members are destroyed in reverse order: the paranoia reader goes before the hold on the disc,
// and the hold before the drive.
struct TRipper {
    std::shared_ptr<TCdDrive> Drive;
    std::shared_ptr<void> Reading;               // the disc held for the whole rip
    std::unique_ptr<TCdParanoiaReader> Paranoia; // null: plain reads
    // Start and End are both part of the range; Next is the first sector not yet delivered, so
    // Next == End + 1 means finished.
    std::int32_t Start = 0, End = 0, Next = 0;
    int Format = 0;
    // Counts chunks with mended jitter, not sectors.
    int JitterErrors = 0;
    std::int32_t JitterFirst = 0, JitterLast = 0;
    std::vector<std::uint8_t> Frames;
};

struct TLibrary {
    std::recursive_mutex Lock;
    bool Initialised = false;
    int Active = 0;
    TCDROMParams Params;
    std::vector<TCRTocEntry> Toc; // tracks, then the lead-out
    std::unique_ptr<TRipper> Rip;
};

TLibrary& Library() {
    static TLibrary library;
    return library;
}

// The cast restores the sign: the bytes FF FF give 65,535 and so -1.
std::int16_t Sample(const std::uint8_t* at) {
    return std::int16_t(at[0] | (at[1] << 8));
}

void Put(std::uint8_t*& out, int value) {
    *out++ = std::uint8_t(value & 0xFF);
    *out++ = std::uint8_t((value >> 8) & 0xFF);
}

} // namespace

int CR_BytesPerSector(int outputFormat) {
    static constexpr int bytes[] = {2352, 1176, 1176, 588, 588, 294};
    return outputFormat >= 0 && outputFormat <= 5 ? bytes[outputFormat] : 0;
}

// Odd formats are mono, and group is how many input samples merge into one. 588 divides by 4, so a
// group never runs past the last sample: format 5 makes 147 mono samples, 294 bytes, of each
// sector.
int CR_Convert(const std::uint8_t* cd, int frames, int outputFormat, std::uint8_t* out) {
    const int samples = frames * 588;
    if (outputFormat == 0) {
        std::memcpy(out, cd, std::size_t(samples) * 4);
        return samples * 4;
    }
    const bool mono = outputFormat % 2 == 1;
    const int group = outputFormat <= 1 ? 1 : outputFormat <= 3 ? 2 : 4;
    std::uint8_t* start = out;
    for (int s = 0; s < samples; s += group) {
        int left = 0, right = 0;
        for (int k = 0; k < group; ++k) {
            left += Sample(cd + std::size_t(s + k) * 4);
            right += Sample(cd + std::size_t(s + k) * 4 + 2);
        }
        // Floor division keeps the result the same on every machine.
        if (mono) {
            // The sum holds 2 * group values, hence shifts of 1, 2 and 3; a sum of -3 shifted by 1
            // gives -2.
            Put(out, (left + right) >> (group == 1 ? 1 : group == 2 ? 2 : 3));
        } else {
            const int shift = group == 2 ? 1 : 2;
            Put(out, left >> shift);
            Put(out, right >> shift);
        }
    }
    return int(out - start);
}

int CR_GetCDRipVersion() {
    return 111;
}

int CR_Init() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    // A failed initialisation leaves the library unusable, whatever an earlier one did.
    l.Initialised = TCdDriveList::Instance().ListError().isEmpty();
    return l.Initialised ? CR_OK : CR_ERROR;
}

int CR_GetCDROMParameters(TCDROMParams* params) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    if (!l.Initialised || !params || !TCdDriveList::Instance().Drive(l.Active))
        return CR_ERROR;
    *params = l.Params;
    return CR_OK;
}

int CR_SetCDROMParameters(const TCDROMParams* params) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    // OutputFormat is unsigned, so the upper bound alone keeps it within the formats
    // CR_BytesPerSector knows.
    if (!l.Initialised || !params || params->OutputFormat > 5 || l.Rip)
        return CR_ERROR;
    l.Params = *params;
    return CR_OK;
}

int CR_GetActiveCDROM() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    return l.Active;
}

int CR_SetActiveCDROM(int drive) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    if (!l.Initialised || l.Rip || !TCdDriveList::Instance().Drive(drive))
        return CR_ERROR;
    l.Active = drive;
    // The table belongs to the drive chosen before; CR_ReadToc has to run again.
    l.Toc.clear();
    return CR_OK;
}

int CR_ReadToc() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    // Cleared first, so that a failed read leaves no entries of an earlier disc.
    l.Toc.clear();
    const auto drive = l.Initialised ? TCdDriveList::Instance().Drive(l.Active) : nullptr;
    TCdToc toc;
    if (!drive || !drive->ReadToc(toc))
        return CR_ERROR;
    for (const TCdTrack& t : toc.Tracks)
        l.Toc.push_back({t.Start, std::uint8_t(t.Audio ? 0x10 : t.Control), std::uint8_t(t.Number)});
    l.Toc.push_back({toc.LeadOut, 0, 0xAA});
    return CR_OK;
}

int CR_GetNumTocEntries() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    // The lead-out is not counted: 12 tracks make 13 entries and the answer 12.
    return l.Toc.empty() ? 0 : int(l.Toc.size()) - 1;
}

TCRTocEntry CR_GetTocEntry(int index) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    return index >= 0 && index < int(l.Toc.size()) ? l.Toc[std::size_t(index)] : TCRTocEntry{};
}

int CR_OpenRipper(std::int32_t* bufferSize, std::int32_t start, std::int32_t end) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    const auto drive = l.Initialised ? TCdDriveList::Instance().Drive(l.Active) : nullptr;
    if (!drive || !bufferSize || l.Rip || start < 0 || end < start || !drive->Ready())
        return CR_ERROR;
    // Built aside and stored only at the end, so a failure on the way releases the hold and leaves
    // no rip open.
    auto rip = std::make_unique<TRipper>();
    rip->Drive = drive;
    rip->Reading = drive->Hold();
    rip->Start = rip->Next = start;
    rip->End = end;
    rip->Format = l.Params.OutputFormat;
    rip->Frames.resize(std::size_t(CR_SectorsPerChunk) * CdFrameBytes);
    if (l.Params.JitterCorrection != 0) {
        rip->Paranoia = std::make_unique<TCdParanoiaReader>(drive);
        if (!rip->Paranoia->Open(start, end + 1))
            return CR_ERROR;
    }
    // Single speed is 75 frames of 2,352 bytes a second, about 176 kB/s; factor 8 asks for 1,408.
    if (l.Params.SpeedFactor > 0)
        drive->SetSpeed(l.Params.SpeedFactor * 176);
    *bufferSize = CR_SectorsPerChunk * CR_BytesPerSector(rip->Format);
    l.Rip = std::move(rip);
    return CR_OK;
}

int CR_RipChunk(std::uint8_t* buffer, std::int32_t* bytes) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    TRipper* rip = l.Rip.get();
    if (!rip || !buffer || !bytes)
        return CR_ERROR;
    *bytes = 0;
    if (rip->Next > rip->End)
        return CR_DONE;
    // The range 0..59 comes in chunks of 26, 26 and 8 sectors.
    const int n = std::min<std::int32_t>(CR_SectorsPerChunk, rip->End - rip->Next + 1);
    bool ok = false, corrected = false;
    if (rip->Paranoia) {
        ok = true;
        for (int i = 0; i < n; ++i) {
            bool fixed = false;
            // ReadFrame stands before "&& ok" so that the frames after a failed one are still read
            // and the reader stays in step with Next.
            ok = rip->Paranoia->ReadFrame(rip->Frames.data() + std::size_t(i) * CdFrameBytes, fixed) && ok;
            corrected = corrected || fixed;
        }
    } else {
        for (int attempt = 0; attempt < CR_MaxRetries && !ok; ++attempt)
            ok = rip->Drive->ReadAudio(rip->Frames.data(), rip->Next, n);
    }
    const std::int32_t first = rip->Next;
    // Moves on even after a failed read, so a caller that goes on calling reaches the end.
    rip->Next += n;
    *bytes = n * CR_BytesPerSector(rip->Format);
    if (!ok)
        return CR_ERROR; // the byte count says how long the lost chunk was
    CR_Convert(rip->Frames.data(), n, rip->Format, buffer);
    if (corrected) {
        ++rip->JitterErrors;
        rip->JitterFirst = first;
        rip->JitterLast = first + n - 1;
        return CR_JITTER; // the next call reports the end
    }
    // CR_DONE here comes with a last chunk in the buffer; after a lost or mended last chunk it
    // comes from the next call, with 0 bytes.
    return rip->Next > rip->End ? CR_DONE : CR_OK;
}

int CR_GetPercentCompleted() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    const TRipper* rip = l.Rip.get();
    if (!rip)
        return 0;
    // The divisor is at least 1, as end is never below start. Lost chunks count as done: 26 of 60
    // sectors give 43.
    return int(std::int64_t(rip->Next - rip->Start) * 100 / (rip->End - rip->Start + 1));
}

int CR_GetNumberOfJitterErrors() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    return l.Rip ? l.Rip->JitterErrors : 0;
}

void CR_GetLastJitterErrorPosition(std::int32_t* first, std::int32_t* last) {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    if (first)
        *first = l.Rip ? l.Rip->JitterFirst : 0;
    if (last)
        *last = l.Rip ? l.Rip->JitterLast : 0;
}

int CR_CloseRipper() {
    TLibrary& l = Library();
    std::lock_guard guard(l.Lock);
    if (!l.Rip)
        return CR_ERROR;
    // The jitter count and positions go with the rip, so they have to be asked for before this.
    l.Rip.reset();
    return CR_OK;
}
