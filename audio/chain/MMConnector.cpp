/*
 * Passes audio buffers on unchanged and, while enabled, shows those that hold bytes to the linked
 * displays. Pushed buffers are shown before they go downstream, pulled ones after upstream has
 * filled them. One lock guards the link list.
 */
#include "audio/chain/MMConnector.h"

#include <algorithm>

void TMMConnector::SetLink(const QString& name, TMMConnectorLink* display) {
    std::lock_guard lock(FLinksLock);
    auto it =
        std::find_if(FLinks.begin(), FLinks.end(), [&](const auto& link) { return link.first == name; });
    if (it != FLinks.end())
        FLinks.erase(it);
    if (display)
        FLinks.emplace_back(name, display);
}

TMMConnectorLink* TMMConnector::Link(const QString& name) const {
    std::lock_guard lock(FLinksLock);
    for (const auto& [linkName, display] : FLinks)
        if (linkName == name)
            return display;
    return nullptr;
}

void TMMConnector::Feed(PMMWaveHdr lpWaveHdr) {
    if (!FEnabled || !lpWaveHdr || lpWaveHdr->dwBytesRecorded == 0)
        return;
    // Held during the calls, so SetLink returns only when no display is being fed; a display must
    // not call SetLink or Link from ConnectorData.
    std::lock_guard lock(FLinksLock);
    for (const auto& link : FLinks)
        link.second->ConnectorData(GetPWaveFormat(), lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
}

void TMMConnector::BufferReady(PMMWaveHdr lpWaveHdr) {
    Feed(lpWaveHdr);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMConnector::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    Feed(lpWaveHdr);
}
