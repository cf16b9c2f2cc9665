#pragma once
// A display that keeps what a connector feeds it: the chain's sound as the output plays it.

#include "audio/chain/MMConnector.h"

#include <QByteArray>
#include <atomic>
#include <mutex>

class TConnectorTap : public TMMConnectorLink {
public:
    void ConnectorData(const TWaveFormatEx*, const char* data, std::uint32_t bytes) override {
        std::lock_guard lock(FMutex);
        FData.append(data, int(bytes));
        Bytes += bytes;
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
    QByteArray FData;
};
