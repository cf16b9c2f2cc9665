#pragma once
// Reading and writing RIFF WAVE files. Every open file is described by a control block;
// the routines report through integer codes and never throw.
//
// Files written here: "RIFF", size, "WAVE", an 18-byte "fmt " chunk even for PCM (18 +
// cbSize for other formats), "data" (samples from byte 46 for PCM), then "fact" with the
// sample count, then any DISP chunks, then any LIST/INFO chunk. The reader takes chunks in
// any order, and the samples to run to the next chunk or the end of the file.

#include "audio/wave/MMRIFF.h"
#include "audio/wave/WaveFormat.h"
#include "platform/mmsystem/MMIOFile.h"

#include <QString>
#include <cstdint>
#include <memory>

// Results of the file routines.
enum : int {
    WIOERR_NOERROR = 0,
    WIOERR_GENERAL = 101,   // no "fmt " (or no usable format), no open file where one is needed
    WIOERR_BADPARAM = 104,  // no block, no format, no name
    WIOERR_FILEERROR = 106, // open, RIFF check, seek, read, write, flush, ascend or create
    WIOERR_NOMEM = 107,
};

// Where a block's bytes come from.
constexpr std::uint32_t WIOF_FILE = 1, WIOF_RESOURCE = 2, WIOF_MEMORY = 4;

struct TWaveIOCB {
    int Size = 0; // bytes of the block with its format
    std::uint32_t Flags = WIOF_FILE;
    std::unique_ptr<TMMIOFile> Handle; // open file, or none between operations
    TMMCKInfo RiffChunk;
    TMMCKInfo DataChunk;
    std::int64_t FileSize = 0;
    std::int64_t DataSize = 0;   // bytes of sample data
    std::int64_t DataOffset = 0; // file offset of the first data byte
    std::int64_t Samples = 0;
    std::int64_t FirstSample = 0; // the accessible range, in samples
    std::int64_t LastSample = 0;
    std::int64_t BytesLeft = 0; // between the read position and LastSample
    std::int64_t Position = 0;  // in samples, from FirstSample
    QString FileName;
    const void* MemoryData = nullptr; // the memory form's bytes (kept alive by the caller)
    std::int64_t MemorySize = 0;
    bool Created = false; // the handle was opened by WaveFileCreate
    TRiffDispListPtr DispList;
    TRiffInfoListPtr InfoList;
    TWaveFormatPtr WaveFormat;
};
using TWaveIOCBPtr = std::unique_ptr<TWaveIOCB>;

// Opens a file (or memory) and checks that it starts with a "RIFF" chunk of form "WAVE".
int WaveOpenRiff(std::unique_ptr<TMMIOFile>& handle, TMMCKInfo& riff, std::uint32_t flags,
                 const QString& name, const void* memory = nullptr, std::int64_t memorySize = 0);
// Opens and parses a file, closes it again and hands back a filled block.
int WaveFileOpen(TWaveIOCBPtr& block, const QString& name, std::uint32_t flags = WIOF_FILE);
// The same over bytes in memory, which must outlive the block.
int WaveMemoryOpen(TWaveIOCBPtr& block, const void* data, std::int64_t size);
// An empty block for writing a file of that format.
int WaveCreateInit(TWaveIOCBPtr& block, const TWaveFormatEx* format);
// Creates the file and its chunks and leaves it open for writing; a failure removes it.
int WaveFileCreate(TWaveIOCB* block, const QString& name);
// Bytes written, 0 (nothing written, or the file would pass RIFF's 4 GiB), or -1.
std::int64_t WaveWrite(TWaveIOCB* block, const void* data, std::int64_t count);
// Completes a written file (sizes, "fact", DISP, INFO) and closes it; closes a read one.
int WaveFileFinish(TWaveIOCB* block);
// Opens the block's file again and seeks to Position.
int WaveReopen(TWaveIOCB* block);
int WaveSetIOBuffer(TWaveIOCB* block, std::int64_t size);
// To a sample of the range (past its end: the last sample).
int WaveSeek(TWaveIOCB* block, std::int64_t sample);
// Bytes read, 0, or -1 (also once the data is exhausted).
std::int64_t WaveRead(TWaveIOCB* block, void* buffer, std::int64_t count);
int WaveFileFree(TWaveIOCBPtr& block);

bool IsWaveFile(const QString& name, std::uint32_t flags = WIOF_FILE);
bool WaveNameValid(const QString& name);
bool WaveFileExists(const QString& name);
bool WaveDeleteFile(const QString& name);
