/*
 * Copies descriptors out of raw bytes and finds a row's record; a null item gives null.
 */
#include "engine/cdtools/CDExplorerTypes.h"

#include <cstring>

TTOCDescriptor DescriptorAt(const std::uint8_t* p) {
    TTOCDescriptor d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

TTrackData* TrackDataOf(QTreeWidgetItem* item) {
    auto* row = dynamic_cast<TTrackItem*>(item);
    return row ? &row->Data : nullptr;
}
