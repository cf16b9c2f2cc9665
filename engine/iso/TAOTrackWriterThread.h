#pragma once
// The writer of a data disc's track: the track-at-once writer with the settings a data disc
// gives it. It writes every packet the image builder queues, flushes the recorder's cache
// and closes the session unless the burn is a test; it frees itself when it ends.

#include "engine/burn/TAOWriteThread.h"

class TAOTrackWriter : public TAO_Write {
public:
    TAOTrackWriter(const TDriveData& Drive, std::int64_t TotalSectors, bool Debug, bool LegacyWrite,
                   bool Test, bool CloseSession);
};
