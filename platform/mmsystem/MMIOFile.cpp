/*
 * Puts a buffered stream with a single position on top of a backend, and a RIFF chunk walk on top
 * of that stream. One buffer serves both directions: FBufDirty tells pending writes from a read
 * cache, and FBufStart and FBufLen say which file bytes it covers. Reads, truncation, buffer
 * changes and closing first push pending writes out. To write a chunk, call CreateChunk, write the
 * data, then call Ascend, which goes back to fill in the size. Once a buffered write fails,
 * FFailed stays set and later reads and writes return -1.
 */
#include "platform/mmsystem/MMIOFile.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::int64_t kDefaultBuffer = 8192;

bool HasFormType(FOURCC id) {
    return id == FOURCC_RIFF || id == FOURCC_LIST;
}

} // namespace

FOURCC StringToFourCC(const char* text) {
    char c[4] = {' ', ' ', ' ', ' '};
    // A null or short text leaves the remaining blanks in place; characters after the fourth are
    // ignored.
    for (int i = 0; i < 4 && text && text[i]; ++i)
        c[i] = text[i];
    return MakeFourCC(c[0], c[1], c[2], c[3]);
}

TMMIOFile::TMMIOFile(std::unique_ptr<TMMIOBackend> backend)
    : FBackend(std::move(backend)), FBuffer(kDefaultBuffer) {}

TMMIOFile::~TMMIOFile() {
    Close();
}

std::unique_ptr<TMMIOFile> TMMIOFile::Open(const QString& name, TMMIOMode mode) {
    std::unique_ptr<TMMIOBackend> backend = OpenNamedBackend(name, mode);
    return backend ? std::make_unique<TMMIOFile>(std::move(backend)) : nullptr;
}

std::unique_ptr<TMMIOFile> TMMIOFile::OpenMemory(const void* data, std::int64_t size) {
    std::unique_ptr<TMMIOBackend> backend = OpenMemoryBackend(data, size);
    return backend ? std::make_unique<TMMIOFile>(std::move(backend)) : nullptr;
}

bool TMMIOFile::FlushWrites() {
    if (!FBufDirty)
        return !FFailed;
    // Cleared before writing, so a failed block is dropped, not retried; FFailed carries the error
    // from then on. A short write counts as a failure too.
    FBufDirty = false;
    if (FBufLen > 0 && FBackend->WriteAt(FBufStart, FBuffer.data(), FBufLen) != FBufLen) {
        FFailed = true;
        FBufLen = 0;
        return false;
    }
    // The bytes just written stay in the buffer and now serve as a read cache.
    return !FFailed;
}

std::int64_t TMMIOFile::Read(void* buffer, std::int64_t count) {
    // Pending writes go out first, so that the read sees them and the buffer is free for caching.
    if (!FBackend || count < 0 || !FlushWrites())
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::int64_t total = 0;
    const std::int64_t capacity = std::int64_t(FBuffer.size());
    const std::int64_t start = FPos;
    // A failing medium is reported as such, never as the end of the file, so that a chunk
    // walk cannot take an I/O error for its last chunk; the position stays where it was.
    auto fail = [&] {
        FBufLen = 0;
        FPos = start;
        return std::int64_t(-1);
    };
    while (total < count) {
        if (FPos >= FBufStart && FPos < FBufStart + FBufLen) {
            const std::int64_t n = std::min(count - total, FBufStart + FBufLen - FPos);
            std::memcpy(out + total, FBuffer.data() + (FPos - FBufStart), n);
            total += n;
            FPos += n;
            continue;
        }
        // A remainder at least as large as the buffer goes straight to the caller's memory. With
        // 8192 bytes of buffer and 2000 of them cached, a request for 10,000 leaves 8000 and still
        // refills the buffer. With a buffer of size 0 this branch takes every request.
        if (count - total >= capacity) {
            const std::int64_t n = FBackend->ReadAt(FPos, out + total, count - total);
            if (n < 0)
                return fail();
            total += n;
            FPos += n;
            break;
        }
        const std::int64_t n = FBackend->ReadAt(FPos, FBuffer.data(), capacity);
        if (n < 0)
            return fail();
        FBufStart = FPos;
        FBufLen = n;
        if (n == 0)
            break;
    }
    return total;
}

std::int64_t TMMIOFile::Write(const void* buffer, std::int64_t count) {
    if (!FBackend || !FBackend->Writable() || count < 0 || FFailed)
        return -1;
    if (count == 0)
        return 0;
    const std::int64_t capacity = std::int64_t(FBuffer.size());
    if (!FBufDirty)
        FBufLen = 0; // a read cache would go stale
    // Appends only while the new bytes follow on directly and fit: with 8000 of 8192 bytes
    // pending, 192 more are added, but 193 force a flush.
    if (FBufDirty && FPos == FBufStart + FBufLen && FBufLen + count <= capacity) {
        std::memcpy(FBuffer.data() + FBufLen, buffer, count);
        FBufLen += count;
        FPos += count;
        return count;
    }
    if (!FlushWrites())
        return -1;
    FBufLen = 0;
    // Large blocks skip the buffer, so a full medium shows at once as a short count or -1. Smaller
    // ones are only copied here, and their failure surfaces at a later flush.
    if (count >= capacity) {
        const std::int64_t n = FBackend->WriteAt(FPos, buffer, count);
        if (n > 0)
            FPos += n;
        return n;
    }
    std::memcpy(FBuffer.data(), buffer, count);
    FBufStart = FPos;
    FBufLen = count;
    FBufDirty = true;
    FPos += count;
    return count;
}

std::int64_t TMMIOFile::Size() {
    if (!FBackend)
        return -1;
    const std::int64_t size = FBackend->Size();
    if (size < 0)
        return -1;
    // Pending bytes may reach past the backend's end: 100 bytes on disk and 20 pending at offset
    // 100 give 120. Pending overwrites in the middle leave the size alone.
    return FBufDirty ? std::max(size, FBufStart + FBufLen) : size;
}

std::int64_t TMMIOFile::Seek(std::int64_t offset, int origin) {
    if (!FBackend)
        return -1;
    std::int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = FPos;
    } else if (origin == SEEK_END) {
        base = Size();
        if (base < 0)
            return -1;
    } else if (origin != SEEK_SET) {
        return -1;
    }
    if (base + offset < 0)
        return -1;
    // Only the number changes. The buffer stays, since Read and Write compare FPos with its range,
    // and a position past the end is allowed.
    FPos = base + offset;
    return FPos;
}

int TMMIOFile::Descend(TMMCKInfo& ck, const TMMCKInfo* parent, FOURCC findId) {
    for (;;) {
        // The whole 8-byte header must fit: in a parent ending at 100, a header at 92 is read and
        // one at 93 is not.
        if (parent && FPos + 8 > parent->End())
            return MMIO_ERR_CHUNKNOTFOUND;
        char header[8];
        const std::int64_t got = Read(header, 8);
        if (got < 0)
            return MMIO_ERR_CANNOTREAD;
        if (got != 8)
            return MMIO_ERR_CHUNKNOTFOUND;
        ck.ckid = GetLE32(header);
        ck.cksize = GetLE32(header + 4);
        // Taken before the form type is read, because the declared size of RIFF and LIST counts
        // those four bytes; End() depends on this.
        ck.dwDataOffset = FPos;
        ck.dwFlags = 0;
        ck.fccType = 0;
        if (HasFormType(ck.ckid)) {
            char type[4];
            const std::int64_t typeGot = Read(type, 4);
            if (typeGot < 0)
                return MMIO_ERR_CANNOTREAD;
            if (typeGot != 4)
                return MMIO_ERR_CHUNKNOTFOUND;
            ck.fccType = GetLE32(type);
        }
        if (findId == 0 || ck.ckid == findId || (HasFormType(ck.ckid) && ck.fccType == findId))
            return MMIO_OK;
        // Counts from the data offset, not from FPos, which may already be past a form type. Odd
        // sizes are followed by a pad byte: data at 20 with size 5 puts the next header at 26.
        if (Seek(ck.dwDataOffset + ck.cksize + (ck.cksize & 1), SEEK_SET) < 0)
            return MMIO_ERR_CANNOTSEEK;
    }
}

int TMMIOFile::Ascend(TMMCKInfo& ck) {
    if (ck.dwFlags & MMIO_DIRTY) {
        // The position defines the size, so the caller must stand at the end of the chunk's data.
        // With data at 20 and the position at 25, the size is 5, a pad byte goes to 25, the size
        // field at 16 is patched and the position ends at 26.
        const std::int64_t size = FPos - ck.dwDataOffset;
        if (size < 0)
            return MMIO_ERR_CANNOTSEEK;
        if (size > 0xFFFFFFFFLL)
            return MMIO_ERR_TOOLARGE;
        const std::int64_t end = FPos;
        if (size & 1) {
            const char zero = 0;
            if (Write(&zero, 1) != 1)
                return MMIO_ERR_CANNOTWRITE;
        }
        char field[4];
        PutLE32(field, std::uint32_t(size));
        // The size field is the four bytes just before the data.
        FPos = ck.dwDataOffset - 4;
        if (Write(field, 4) != 4)
            return MMIO_ERR_CANNOTWRITE;
        FPos = end;
        ck.cksize = size;
        ck.dwFlags &= ~MMIO_DIRTY;
    }
    // A chunk that was only read uses its declared size, so this works from wherever reading
    // stopped.
    if (Seek(ck.dwDataOffset + ck.cksize + (ck.cksize & 1), SEEK_SET) < 0)
        return MMIO_ERR_CANNOTSEEK;
    return MMIO_OK;
}

int TMMIOFile::CreateChunk(TMMCKInfo& ck) {
    char header[12];
    PutLE32(header, ck.ckid);
    PutLE32(header + 4, std::uint32_t(ck.cksize));
    const bool form = HasFormType(ck.ckid);
    if (form)
        PutLE32(header + 8, ck.fccType);
    const std::int64_t length = form ? 12 : 8;
    const std::int64_t start = FPos;
    if (Write(header, length) != length)
        return MMIO_ERR_CANNOTWRITE;
    // Also start + 8 for RIFF and LIST, so that the size Ascend computes includes the form type.
    ck.dwDataOffset = start + 8;
    ck.dwFlags |= MMIO_DIRTY;
    return MMIO_OK;
}

int TMMIOFile::SetBuffer(std::int64_t size) {
    if (!FBackend || size < 0)
        return MMIO_ERR_OUTOFMEMORY;
    if (!FlushWrites())
        return MMIO_ERR_CANNOTWRITE;
    // The cached bytes vanish with the old buffer contents, so their range must not be used again.
    FBufLen = 0;
    if (!FBackend->MayAllocate(size))
        return MMIO_ERR_OUTOFMEMORY;
    try {
        FBuffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return MMIO_ERR_OUTOFMEMORY;
    }
    return MMIO_OK;
}

int TMMIOFile::Flush() {
    if (!FBackend || !FlushWrites() || !FBackend->Sync())
        return MMIO_ERR_CANNOTFLUSH;
    return MMIO_OK;
}

int TMMIOFile::Truncate() {
    if (!FBackend || !FlushWrites())
        return MMIO_ERR_CANNOTWRITE;
    // The read cache might hold bytes beyond the new end.
    FBufLen = 0;
    return FBackend->Truncate(FPos) ? MMIO_OK : MMIO_ERR_CANNOTWRITE;
}

int TMMIOFile::Close() {
    if (!FBackend)
        return MMIO_OK;
    const bool ok = FlushWrites();
    // The backend is released even when flushing failed; a second Close then finds none and
    // returns MMIO_OK. Close does not call Sync, so use Flush first when the data must reach the
    // medium.
    FBackend.reset();
    return ok ? MMIO_OK : MMIO_ERR_CANNOTFLUSH;
}

bool TMMIOFile::Allocate(QByteArray& buffer, std::int64_t size) {
    // The ceiling keeps sizes within int; the backend may refuse smaller ones as well.
    if (!FBackend || size < 0 || size > INT_MAX - 1 || !FBackend->MayAllocate(size))
        return false;
    try {
        buffer.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool MMIONameValid(const QString& name) {
    // An embedded null character would cut the name short in system calls. PATH_MAX counts the
    // terminating null, hence the strict comparison on the encoded length.
    return !name.isEmpty() && !name.contains(QChar(0)) && QFile::encodeName(name).size() < PATH_MAX;
}

bool MMIOFileExists(const QString& name) {
    return MMIONameValid(name) && QFileInfo(name).isFile();
}

bool MMIODeleteFile(const QString& name) {
    return MMIONameValid(name) && QFile::remove(name);
}
