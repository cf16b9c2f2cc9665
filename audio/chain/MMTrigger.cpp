/*
 * Pumps one reused buffer through a pull and push loop until the thread is told to end or the
 * source runs dry.
 */
#include "audio/chain/MMTrigger.h"

#include "platform/runtime/Clock.h"

#include <vector>

TMMTrigger::TMMTrigger(QObject* owner) : TMMDeviceComponent(owner) {}

TMMTrigger::~TMMTrigger() {
    Shutdown();
}

void TMMTrigger::Run() {
    std::vector<char> buffer(SafeBufferSize());
    TMMWaveHdr header;
    header.lpData = buffer.data();
    header.dwBufferLength = std::uint32_t(buffer.size());
    while (!Terminated()) {
        const bool more = Pull(header);
        // The final pull may still bring data, so it is pushed before the loop ends.
        if (header.dwBytesRecorded > 0)
            Push(header);
        if (!more)
            break;
        if (Interval > 0)
            Sleep(Interval);
    }
}
