#pragma once
// A display that keeps what a connector feeds it: the chain's sound as the output plays it.

#include "audio/chain/MMConnector.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TConnectorTap : public TMMConnectorLink {
public:
    void ConnectorData(const TWaveFormatEx*, const char* data, std::uint32_t bytes) override {
        std::lock_guard lock(FMutex);
        FData.append(data, int(bytes));
        Bytes += bytes;
        FFed.notify_all();
    }
    // Waits, without serving the GUI thread's events, until count bytes have come; false when
    // they have not within the deadline.
    bool WaitForBytes(std::int64_t count, std::chrono::milliseconds deadline) {
        std::unique_lock lock(FMutex);
        return FFed.wait_for(lock, deadline, [&] { return Bytes >= count; });
    }
    QByteArray Data() const {
        std::lock_guard lock(FMutex);
        return FData;
    }
    // Forgets what it kept; Bytes keeps counting.
    void Clear() {
        std::lock_guard lock(FMutex);
        FData.clear();
    }
    std::atomic<std::int64_t> Bytes{0};

private:
    mutable std::mutex FMutex;
    std::condition_variable FFed;
    QByteArray FData;
};
