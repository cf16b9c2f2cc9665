#pragma once
// The trigger pump: moves buffers from its Input to its Output as fast as they flow, in a
// chain thread of its own, until the source answers that it has no more buffers.

#include "audio/chain/MMDevice.h"

class TMMTrigger : public TMMDeviceComponent {
public:
    explicit TMMTrigger(QObject* owner = nullptr);
    ~TMMTrigger() override;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    // Milliseconds to rest after each buffer.
    unsigned Interval = 0;

protected:
    void Run() override;
};
