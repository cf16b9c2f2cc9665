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

// The device is fed whenever it asks for more, so that the sound server always holds what
// it wants; a buffer goes downstream (to the meters) once it has been heard.
void TMMWaveOut::Run() {
    TWaveOutDevice* device = Device();
    const int size = SafeBufferSize();
    const int align = std::max<int>(1, GetPWaveFormat()->nBlockAlign);
    struct TWritten {
        std::vector<char> Data;
        TMMWaveHdr Header;
        std::int64_t End = 0; // the byte count at its end
    };
    // Written and not yet heard, oldest first; and buffers to use again.
    std::deque<TWritten> written;
    std::vector<std::vector<char>> spare;
    auto failed = [&] {
        if (const QString why = device->Failure(); !why.isEmpty())
            RunFailed(why);
        return false;
    };
    // Pushes what has been heard; waits for it when wait is set. False when the device
    // failed or was interrupted.
    auto pushHeard = [&](bool wait) {
        while (!written.empty()) {
            TWritten& oldest = written.front();
            if (wait ? !device->WaitPlayed(oldest.End) : device->Played() < oldest.End)
                return wait ? failed() : true;
            Push(oldest.Header);
            spare.push_back(std::move(oldest.Data));
            written.pop_front();
        }
        return true;
    };
    TMMLoopRec loop;
    loop.dwLoop = Looping;
    loop.dwLoopCnt = LoopCount;
    loop.dwLooping = LoopCount;
    std::int64_t end = 0;
    for (bool more = true; more && !Terminated();) {
        TWritten next;
        if (spare.empty()) {
            next.Data.resize(std::size_t(size));
        } else {
            next.Data = std::move(spare.back());
            spare.pop_back();
        }
        TMMWaveHdr& header = next.Header;
        header.lpData = next.Data.data();
        header.dwBufferLength = std::uint32_t(size);
        header.LoopRec = loop;
        more = Pull(header);
        loop = header.LoopRec;
        header.dwBytesRecorded -= header.dwBytesRecorded % align;
        if (header.dwBytesRecorded > 0) {
            if (!device->Write(header.lpData, header.dwBytesRecorded)) {
                failed();
                return;
            }
            end += header.dwBytesRecorded;
            next.End = end;
            written.push_back(std::move(next));
        }
        pushHeard(false);
    }
    if (Terminated())
        return;
    device->EndOfData();
    pushHeard(true);
}
