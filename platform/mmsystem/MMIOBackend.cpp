/*
 * Stores bytes for TMMIOFile behind one interface: a disk file reached through positioned system
 * calls, a read-only memory block, or a wrapper that injects failures into another backend. No
 * backend keeps a position; each read or write brings its own offset, and the caller tracks where
 * it is. OpenNamedBackend opens the real file first and then hands it to the hook, if one is set,
 * which may replace it with a wrapped one. The hook is global state guarded by gHookMutex.
 */
#include "platform/mmsystem/MMIOBackend.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns the descriptor from construction on and closes it when destroyed, so whoever opened it must
// not close it again.
class TFileBackend : public TMMIOBackend {
public:
    TFileBackend(int fd, bool writable) : FFd(fd), FWritable(writable) {}
    ~TFileBackend() override { ::close(FFd); }

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) override {
        std::int64_t done = 0;
        while (done < count) {
            // pread may deliver less than asked, so the loop requests the rest: after 3000 of 8192
            // bytes it asks for 5192 at offset + 3000.
            const ssize_t n = ::pread(FFd, static_cast<char*>(buffer) + done, count - done, offset + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // An error discards the count read so far, unlike WriteAt, which reports a partial
                // count.
                return -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) override {
        std::int64_t done = 0;
        while (done < count) {
            const ssize_t n =
                ::pwrite(FFd, static_cast<const char*>(buffer) + done, count - done, offset + done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Bytes that did get out are reported as a short count; -1 means this call wrote
                // nothing.
                return done > 0 ? done : -1;
            }
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    std::int64_t Size() override {
        struct stat st;
        return ::fstat(FFd, &st) == 0 ? std::int64_t(st.st_size) : -1;
    }
    bool Truncate(std::int64_t size) override { return ::ftruncate(FFd, size) == 0; }
    // A file opened for reading has nothing to hand over, so it counts as synced.
    bool Sync() override { return !FWritable || ::fdatasync(FFd) == 0; }
    bool Writable() const override { return FWritable; }

private:
    int FFd;
    bool FWritable;
};

class TMemoryBackend : public TMMIOBackend {
public:
    TMemoryBackend(const void* data, std::int64_t size)
        : FData(static_cast<const char*>(data)), FSize(size) {}

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) override {
        if (offset < 0)
            return -1;
        if (offset >= FSize || count <= 0)
            return 0;
        // Clipped to the end of the block: 100 bytes asked at offset 60 of an 80-byte block give
        // 20.
        const std::int64_t n = std::min(count, FSize - offset);
        std::memcpy(buffer, FData + offset, n);
        return n;
    }
    std::int64_t WriteAt(std::int64_t, const void*, std::int64_t) override { return -1; }
    std::int64_t Size() override { return FSize; }
    bool Truncate(std::int64_t) override { return false; }
    bool Sync() override { return true; }
    bool Writable() const override { return false; }

private:
    const char* FData;
    std::int64_t FSize;
};

// Shares the fault record with its creator, who can change the limits and read the counters while
// the file is open.
class TFaultBackend : public TMMIOBackend {
public:
    TFaultBackend(std::unique_ptr<TMMIOBackend> inner, std::shared_ptr<TMMIOFaults> faults)
        : FInner(std::move(inner)), FFaults(std::move(faults)) {}

    std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) override {
        // With a limit of 2, two reads pass and the third and later ones fail. A refused call is
        // not counted, and a negative limit turns the check off.
        if (FFaults->FailReadAfter >= 0 && FFaults->Reads >= FFaults->FailReadAfter)
            return -1;
        ++FFaults->Reads;
        return FInner->ReadAt(offset, buffer, count);
    }
    std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) override {
        if (FFaults->FailWriteAfter >= 0 && FFaults->Writes >= FFaults->FailWriteAfter)
            return -1;
        ++FFaults->Writes;
        // Only bytes past the current end take space.
        const std::int64_t size = FInner->Size();
        const std::int64_t grow = std::max<std::int64_t>(0, offset + count - size);
        if (FFaults->SpaceLeft >= 0 && grow > FFaults->SpaceLeft) {
            // Keeps the part that still fits. Writing 30 bytes at 90 into a 100-byte file grows it
            // by 20; with 5 bytes left, 15 are written, up to offset 105.
            const std::int64_t fits = count - (grow - FFaults->SpaceLeft);
            const std::int64_t n = fits > 0 ? FInner->WriteAt(offset, buffer, fits) : 0;
            // From now on writes that would grow the file are cut, while overwriting existing
            // bytes still works.
            FFaults->SpaceLeft = 0;
            return n;
        }
        const std::int64_t n = FInner->WriteAt(offset, buffer, count);
        // Charges what was really written, so a short write uses up only its own growth.
        if (FFaults->SpaceLeft >= 0 && n > 0)
            FFaults->SpaceLeft -= std::max<std::int64_t>(0, offset + n - size);
        return n;
    }
    std::int64_t Size() override { return FFaults->FailSize ? -1 : FInner->Size(); }
    bool Truncate(std::int64_t size) override { return !FFaults->FailTruncate && FInner->Truncate(size); }
    bool Sync() override { return !FFaults->FailSync && FInner->Sync(); }
    bool Writable() const override { return FInner->Writable(); }
    bool MayAllocate(std::int64_t size) override {
        return (FFaults->MaxAllocation < 0 || size <= FFaults->MaxAllocation) && FInner->MayAllocate(size);
    }

private:
    std::unique_ptr<TMMIOBackend> FInner;
    std::shared_ptr<TMMIOFaults> FFaults;
};

std::mutex gHookMutex;
TMMIOOpenHook gHook;

} // namespace

std::unique_ptr<TMMIOBackend> OpenFileBackend(const QString& name, TMMIOMode mode) {
    const QByteArray path = QFile::encodeName(name);
    if (path.isEmpty())
        return nullptr;
    // Keeps the descriptor from being inherited by programs started through exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case TMMIOMode::Read:
        flags |= O_RDONLY;
        break;
    case TMMIOMode::ReadWrite:
        flags |= O_RDWR;
        break;
    case TMMIOMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    const int fd = ::open(path.constData(), flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Accepts regular files only: a directory can be opened for reading too, and pipes and devices
    // lack the fixed length and free offsets the chunk code relies on.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TFileBackend>(fd, mode != TMMIOMode::Read);
}

std::unique_ptr<TMMIOBackend> OpenMemoryBackend(const void* data, std::int64_t size) {
    // Null is accepted together with a size of zero or less, which gives an empty view.
    if (!data && size > 0)
        return nullptr;
    return std::make_unique<TMemoryBackend>(data, std::max<std::int64_t>(size, 0));
}

std::unique_ptr<TMMIOBackend> WrapWithFaults(std::unique_ptr<TMMIOBackend> inner,
                                             std::shared_ptr<TMMIOFaults> faults) {
    // On refusal inner is destroyed with the parameter, which closes its file.
    if (!inner || !faults || faults->FailOpen)
        return nullptr;
    return std::make_unique<TFaultBackend>(std::move(inner), std::move(faults));
}

void SetMMIOOpenHook(TMMIOOpenHook hook) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

std::unique_ptr<TMMIOBackend> OpenNamedBackend(const QString& name, TMMIOMode mode) {
    std::unique_ptr<TMMIOBackend> backend = OpenFileBackend(name, mode);
    TMMIOOpenHook hook;
    {
        // Copied under the lock but called outside it, so a hook may call SetMMIOOpenHook without
        // deadlocking.
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    // The hook sees only files that did open. In Create mode the file is already emptied by then,
    // even if the hook answers null.
    if (backend && hook)
        backend = hook(std::move(backend), name, mode);
    return backend;
}
