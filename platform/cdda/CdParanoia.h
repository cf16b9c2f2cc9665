#pragma once
// Audio frames of a drive read through paranoia's jitter correction, one frame at a time,
// with what paranoia had to do for each: a fix of jitter (the data is right) or a read that
// stayed wrong after a bounded number of retries.

#include "platform/cdda/CdDrive.h"

#include <cstdint>
#include <memory>

struct cdrom_paranoia_s;

class TCdParanoiaReader {
public:
    static constexpr int MaxRetries = 20;

    explicit TCdParanoiaReader(std::shared_ptr<TCdDrive> drive);
    ~TCdParanoiaReader();
    TCdParanoiaReader(const TCdParanoiaReader&) = delete;
    TCdParanoiaReader& operator=(const TCdParanoiaReader&) = delete;

    // Prepares reads of the frames [first, end); false when the disc cannot be read.
    bool Open(std::int32_t first, std::int32_t end);
    // The next frame into out (2,352 bytes, silence when it failed). Corrected: paranoia
    // mended jitter on the way; the result is false when the frame could not be read.
    bool ReadFrame(void* out, bool& corrected);
    std::int32_t Next() const { return FNext; }

private:
    std::shared_ptr<TCdDrive> FDrive;
    cdrom_drive_s* FParanoiaDrive = nullptr;
    cdrom_paranoia_s* FParanoia = nullptr;
    std::int32_t FNext = 0, FEnd = 0;
};
