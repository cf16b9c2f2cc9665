#pragma once
// Small chain members for the device tests: a source of numbered buffers and a sink that
// keeps what reaches it.

#include "audio/chain/MMDSPObj.h"
#include "audio/wave/MMPCMSup.h"

#include <atomic>
#include <cstring>
#include <mutex>

// A source of buffers filled with their number: a fixed count, endless, or failing at one.
class TCounter : public TMMDSPComponent {
public:
    explicit TCounter(int bits = 16, int channels = 2, int rate = 44100) {
        TWaveFormatEx f{};
        BuildPCMWaveFormat(&f, bits, channels, rate);
        SetPWaveFormat(&f);
    }
    bool PublishesOutput() const override { return true; }
    void BufferLoad(PMMWaveHdr h, bool& more) override {
        const int n = Loaded++;
        if (FailAt >= 0 && n == FailAt)
            throw EMMError("source broke");
        std::memset(h->lpData, n & 0x7f, h->dwBufferLength);
        h->dwBytesRecorded = h->dwBufferLength;
        more = Count < 0 || n + 1 < Count;
    }
    int Count = -1;
    int FailAt = -1;
    std::atomic<int> Loaded{0};
};

class TCollector : public TMMDSPComponent {
public:
    bool PublishesInput() const override { return true; }
    void BufferReady(PMMWaveHdr h) override {
        std::lock_guard lock(FMutex);
        Bytes += h->dwBytesRecorded;
        FData.append(h->lpData, h->dwBytesRecorded);
    }
    QByteArray Data() const {
        std::lock_guard lock(FMutex);
        return FData;
    }
    std::atomic<std::int64_t> Bytes{0};

private:
    mutable std::mutex FMutex;
    QByteArray FData;
};
