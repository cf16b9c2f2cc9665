#pragma once
// Sending one request block to a drive: the busy and becoming-ready retries, and the
// six-byte outcome the callers log.

#include "platform/aspi/Aspi.h"

#include <cstdint>

// The outcome of one request; all zero after a request that completed without error.
struct TSCSIStatus {
    std::uint8_t ASPIStatus = 0;
    std::uint8_t HostAdapterStatus = 0;
    std::uint8_t TargetStatus = 0;
    std::uint8_t SenseKey = 0; // low nibble of sense byte 2
    std::uint8_t ASC = 0;
    std::uint8_t ASCQ = 0;
    bool operator==(const TSCSIStatus&) const = default;
};

// 0 when the request completed without error, else 1.
std::uint8_t ExecSCSICommand(TASPIRequest& Request);
// As ExecSCSICommand, retried every 100 ms while the drive is busy or becoming ready (at
// most 3,000 pauses, then "Operation has timed out"); Status holds the outcome.
std::uint8_t SendSCSIRequest(TASPIRequest& Request, TSCSIStatus& Status);
// The number of host adapters.
std::uint8_t GetSupportInfo();
// 1 when the adapter did not answer.
std::uint8_t HostAdapterInquiry(std::uint8_t Adapter);
