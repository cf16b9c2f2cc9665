#pragma once
// The disc engine's start and end: binds the SCSI buses, finds the drives and fills
// DriveList and RecorderList; at the end frees the records and releases the buses.
// The program creates one after its QApplication and before its windows.

#include "platform/aspi/ScsiBus.h"

#include <memory>
#include <vector>

class TMMCUnit {
public:
    // The buses of this machine (real adapters and the drives of TARNWICK_EMULATED_DRIVES).
    TMMCUnit();
    // The given buses; with none, the program runs without drives after telling the user.
    explicit TMMCUnit(std::vector<std::unique_ptr<TScsiBus>> buses);
    ~TMMCUnit();
    TMMCUnit(const TMMCUnit&) = delete;
    TMMCUnit& operator=(const TMMCUnit&) = delete;

    bool ASPIPresent() const { return FBound; }

private:
    bool FBound = false;
};
