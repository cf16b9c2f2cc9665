#pragma once
// The connector: passes every buffer on unchanged, pulled or pushed, and hands a view of
// it to the displays linked to it (level meters, spectrum). Displays are fed in the chain's
// thread and must only take a copy there; switched off (Enabled false) the connector feeds
// no display and costs the chain nothing. Links and Enabled may change while it runs.

#include "audio/chain/MMDSPObj.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

// What a display linked to a connector receives: the chain's format and the bytes of one
// buffer, valid for the call only.
class TMMConnectorLink {
public:
    virtual ~TMMConnectorLink() = default;
    virtual void ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) = 0;
};

class TMMConnector : public TMMDSPComponent {
public:
    using TMMDSPComponent::TMMDSPComponent;
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    // Whether displays get the sound converted to their own format; kept as a setting.
    bool AutoConvert = true;

    // Links a display under a name ("Level1", "Spectrum1"); null unlinks that name. A
    // display unlinks itself before it is freed.
    void SetLink(const QString& name, TMMConnectorLink* display);
    TMMConnectorLink* Link(const QString& name) const;

    void BufferReady(PMMWaveHdr lpWaveHdr) override;
    void BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    void Feed(PMMWaveHdr lpWaveHdr);

    std::atomic<bool> FEnabled{true};
    mutable std::mutex FLinksLock;
    std::vector<std::pair<QString, TMMConnectorLink*>> FLinks;
};
