#pragma once
// Where the bytes of a chunk file live: a file on disk, a read-only block of memory, or
// (in tests) either of them behind a layer that fails chosen operations.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TMMIOBackend {
public:
    virtual ~TMMIOBackend() = default;
    // Bytes read at offset (0 at the end), or -1 on error.
    virtual std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count) = 0;
    // Bytes written at offset (fewer than count when the medium is full), or -1 on error.
    virtual std::int64_t WriteAt(std::int64_t offset, const void* buffer, std::int64_t count) = 0;
    // The length in bytes, or -1 on error.
    virtual std::int64_t Size() = 0;
    virtual bool Truncate(std::int64_t size) = 0;
    // Hands written data to the medium; false when that failed.
    virtual bool Sync() = 0;
    virtual bool Writable() const = 0;
    // Whether a buffer of that many bytes may be taken for this file's data.
    virtual bool MayAllocate(std::int64_t) { return true; }
};

enum class TMMIOMode { Read, ReadWrite, Create };

// A file on disk; null when it cannot be opened in that mode (Create makes it empty).
std::unique_ptr<TMMIOBackend> OpenFileBackend(const QString& name, TMMIOMode mode);
// A read-only view of memory the caller keeps alive.
std::unique_ptr<TMMIOBackend> OpenMemoryBackend(const void* data, std::int64_t size);

// Failures a test asks for. Counters count calls on the file the faults are attached to.
struct TMMIOFaults {
    bool FailOpen = false;
    int FailReadAfter = -1;      // reads that succeed before every later one fails
    int FailWriteAfter = -1;     // same for writes
    std::int64_t SpaceLeft = -1; // bytes the medium still takes: a full disk after them
    bool FailSync = false;
    bool FailSize = false;
    bool FailTruncate = false;
    std::int64_t MaxAllocation = -1; // larger buffers are refused
    // Filled in as the file is used.
    int Reads = 0;
    int Writes = 0;
};

// Wraps a backend so that it fails as the faults say.
std::unique_ptr<TMMIOBackend> WrapWithFaults(std::unique_ptr<TMMIOBackend> inner,
                                             std::shared_ptr<TMMIOFaults> faults);

// Tests: every file opened by name passes through the hook, which may wrap its backend
// (or answer null to make the open fail). nullptr removes the hook.
using TMMIOOpenHook = std::function<std::unique_ptr<TMMIOBackend>(std::unique_ptr<TMMIOBackend>,
                                                                  const QString& name, TMMIOMode)>;
void SetMMIOOpenHook(TMMIOOpenHook hook);
// Opens a file by name through the hook, when one is set.
std::unique_ptr<TMMIOBackend> OpenNamedBackend(const QString& name, TMMIOMode mode);
