#pragma once
// Names of request, adapter and target statuses and of sense conditions, for the lines
// the disc engine writes to its log.

#include "engine/scsi/SCSIRequest.h"

#include <QString>

// "ASPI Status: ..." CR LF "Host Adapter Status: ..." CR LF "Target Status: ...", or for a
// failed request with check condition the sense text and its codes: "... ($05/$24/$00)".
QString StatusText(const TSCSIStatus& Status);
QString ASPIStatusText(std::uint8_t Code);
QString HostAdapterStatusText(std::uint8_t Code);
QString TargetStatusText(std::uint8_t Code);
// The condition's text, or "Unknown Error".
QString SenseText(std::uint8_t SenseKey, std::uint8_t ASC, std::uint8_t ASCQ);
