#include "audio/chain/MMWaveOut.h"

#include <deque>
#include <vector>

TMMWaveOut::TMMWaveOut(QObject* owner) : TMMWaveDeviceComponent(owner) {}

TMMWaveOut::~TMMWaveOut() {
    Shutdown();
}

std::unique_ptr<TWaveDevice> TMMWaveOut::OpenDevice(const TWaveDeviceFormat& format, int bufferSize,
                                                    int numBuffers) {
    return OpenWaveOutDevice(DeviceID, format, bufferSize, numBuffers);
}

std::int64_t TMMWaveOut::Position() const {
    if (!Device() || !Started())
        return 0;
    return ToTimeFormat(Device()->Played());
}

void TMMWaveOut::Reset() {
    Stop();
    TMMWaveDeviceComponent::Reset();
}

void TMMWaveOut::Run() {
    TWaveOutDevice* device = Device();
    const int size = SafeBufferSize();
    const int count = UsedNumBuffers();
    const int align = std::max<int>(1, GetPWaveFormat()->nBlockAlign);
    std::vector<std::vector<char>> buffers(count, std::vector<char>(size));
    std::vector<TMMWaveHdr> headers(count);
    // Buffers on the device, oldest first, with the byte count at their end.
    std::deque<std::pair<int, std::int64_t>> queued;
    auto playedOut = [&] {
        const auto [index, end] = queued.front();
        if (!device->WaitPlayed(end))
            return false;
        queued.pop_front();
        Push(headers[index]);
        return true;
    };
    TMMLoopRec loop;
    loop.dwLoop = Looping;
    loop.dwLoopCnt = LoopCount;
    loop.dwLooping = LoopCount;
    std::int64_t written = 0;
    int next = 0;
    for (bool more = true; more && !Terminated();) {
        if (int(queued.size()) == count) {
            if (!playedOut())
                return;
            continue;
        }
        TMMWaveHdr& header = headers[next];
        header.lpData = buffers[next].data();
        header.dwBufferLength = std::uint32_t(size);
        header.LoopRec = loop;
        more = Pull(header);
        loop = header.LoopRec;
        header.dwBytesRecorded -= header.dwBytesRecorded % align;
        if (header.dwBytesRecorded == 0)
            continue;
        if (!device->Write(header.lpData, header.dwBytesRecorded))
            return;
        written += header.dwBytesRecorded;
        queued.emplace_back(next, written);
        next = (next + 1) % count;
    }
    if (Terminated())
        return;
    device->EndOfData();
    while (!queued.empty())
        if (!playedOut())
            return;
}
