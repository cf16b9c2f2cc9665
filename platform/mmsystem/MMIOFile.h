#pragma once
// RIFF chunk files: buffered reading and writing with 64-bit positions, and the chunk
// walk (descend into a chunk, ascend out of it patching its size, create a chunk).

#include "platform/mmsystem/MMIOBackend.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

using FOURCC = std::uint32_t;

constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
    return FOURCC(std::uint8_t(a)) | FOURCC(std::uint8_t(b)) << 8 | FOURCC(std::uint8_t(c)) << 16 |
           FOURCC(std::uint8_t(d)) << 24;
}
// Little-endian 32-bit fields of chunk headers.
inline std::uint32_t GetLE32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}
inline void PutLE32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < 4; ++i)
        b[i] = std::uint8_t(v >> (8 * i));
}

// The code of up to four characters, padded with blanks ("fmt" and "fmt " are the same).
FOURCC StringToFourCC(const char* text);

constexpr FOURCC FOURCC_RIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = MakeFourCC('L', 'I', 'S', 'T');

// Result codes of the chunk operations.
enum : int {
    MMIO_OK = 0,
    MMIO_ERR_CANNOTSEEK = 1,
    MMIO_ERR_CANNOTREAD = 2,
    MMIO_ERR_CANNOTWRITE = 3,
    MMIO_ERR_CHUNKNOTFOUND = 4,
    MMIO_ERR_OUTOFMEMORY = 5,
    MMIO_ERR_CANNOTFLUSH = 6,
    MMIO_ERR_TOOLARGE = 7,
};

constexpr std::uint32_t MMIO_DIRTY = 0x10000000; // size to be written when ascending

// One chunk: its id, declared size, form type (RIFF and LIST), the offset of its data
// (for RIFF and LIST that is where the form type stands) and flags.
struct TMMCKInfo {
    FOURCC ckid = 0;
    std::int64_t cksize = 0;
    FOURCC fccType = 0;
    std::int64_t dwDataOffset = 0;
    std::uint32_t dwFlags = 0;

    std::int64_t End() const { return dwDataOffset + cksize; }
};

class TMMIOFile {
public:
    explicit TMMIOFile(std::unique_ptr<TMMIOBackend> backend);
    ~TMMIOFile(); // flushes what is buffered; Close reports whether that worked
    TMMIOFile(const TMMIOFile&) = delete;
    TMMIOFile& operator=(const TMMIOFile&) = delete;

    // Null when the file cannot be opened in that mode.
    static std::unique_ptr<TMMIOFile> Open(const QString& name, TMMIOMode mode);
    static std::unique_ptr<TMMIOFile> OpenMemory(const void* data, std::int64_t size);

    // Bytes moved (0 at the end of the file), or -1 on error (the position then stays).
    std::int64_t Read(void* buffer, std::int64_t count);
    std::int64_t Write(const void* buffer, std::int64_t count);
    // origin: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or -1.
    std::int64_t Seek(std::int64_t offset, int origin);
    std::int64_t Tell() const { return FPos; }

    // Reads the header of the chunk at the current position (and the form type of RIFF and
    // LIST chunks) and leaves the position at its data. With a parent, the header must
    // start inside it. With an id, chunks are skipped until one with that id (or, for RIFF
    // and LIST, that form type) is found. Sizes are not checked against the parent. No
    // further chunk: MMIO_ERR_CHUNKNOTFOUND; a failing medium: MMIO_ERR_CANNOTREAD.
    int Descend(TMMCKInfo& ck, const TMMCKInfo* parent = nullptr, FOURCC findId = 0);
    // Leaves the chunk: a dirty chunk gets its size patched (from the current position)
    // and an odd size padded with one zero byte; then the position moves past the chunk.
    int Ascend(TMMCKInfo& ck);
    // Writes a chunk header at the current position (ck.ckid, ck.cksize; for RIFF and LIST
    // also ck.fccType) and marks the chunk dirty.
    int CreateChunk(TMMCKInfo& ck);

    // The I/O buffer size (0: unbuffered). Flushes first.
    int SetBuffer(std::int64_t size);
    // Writes what is buffered and hands it to the medium.
    int Flush();
    // Ends the file at the current position.
    int Truncate();
    // Flushes; the file is unusable afterwards.
    int Close();
    // A buffer for file data, refused (false) when it cannot be had.
    bool Allocate(QByteArray& buffer, std::int64_t size);

    bool Writable() const { return FBackend && FBackend->Writable(); }
    // The length, counting bytes not yet written out; -1 on error.
    std::int64_t Size();

private:
    bool FlushWrites();

    std::unique_ptr<TMMIOBackend> FBackend;
    std::int64_t FPos = 0;
    std::vector<char> FBuffer;
    std::int64_t FBufStart = 0;
    std::int64_t FBufLen = 0;
    bool FBufDirty = false; // the buffer holds writes, else a read cache
    bool FFailed = false;   // a buffered write could not be written out
};

// For the WAVE routines' name tests.
bool MMIONameValid(const QString& name);
bool MMIOFileExists(const QString& name);
bool MMIODeleteFile(const QString& name);
