#pragma once
// The ASPI layer of the disc engine: request blocks go in through SendASPI32Command and
// come back completed. Behind it stand SCSI buses (the Linux SG_IO bus and the emulated
// drive bus); their adapters are numbered one after the other in the order the buses
// were bound. One request is carried at a time: a caller that comes while another
// request runs waits for it, and every request ends within its bus's time limit.

#include "platform/aspi/ScsiBus.h"

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// Command codes of a request block.
constexpr std::uint8_t SC_HA_INQUIRY = 0x00, SC_EXEC_SCSI_CMD = 0x02;
// Flags of an execute-SCSI-command block.
constexpr std::uint8_t SRB_DIR_IN = 0x08, SRB_DIR_OUT = 0x10, SRB_EVENT_NOTIFY = 0x40;
// Request statuses beyond those of the bus.
constexpr std::uint8_t SS_INVALID_SRB = 0xE0, SS_NO_ADAPTERS = 0xE8;

// The execute-SCSI-command request block.
struct TASPIRequest {
    std::uint8_t CommandCode = SC_EXEC_SCSI_CMD;
    std::uint8_t RequestStatus = SS_PENDING; // written by the layer; SS_COMP: completed without error
    std::uint8_t HostAdapter = 0;
    std::uint8_t Flags = 0; // SRB_EVENT_NOTIFY plus SRB_DIR_IN or SRB_DIR_OUT (neither: no data)
    std::uint8_t Target = 0;
    std::uint8_t Lun = 0;
    std::uint32_t DataLength = 0;
    std::uint8_t* DataBuffer = nullptr;
    std::uint8_t SenseLength = 14; // bytes of sense data copied into SenseData
    std::uint8_t CDBLength = 0;    // 6, 10 or 12
    std::uint8_t HostAdapterStatus = 0;
    std::uint8_t TargetStatus = 0;
    std::uint8_t CDB[16] = {};
    std::uint8_t SenseData[16] = {};
};

// The host adapter inquiry block.
struct TASPIAdapterInquiry {
    std::uint8_t CommandCode = SC_HA_INQUIRY;
    std::uint8_t RequestStatus = SS_PENDING;
    std::uint8_t HostAdapter = 0;
    std::uint8_t Flags = 0;
    std::uint8_t AdapterCount = 0;   // written by the layer
    char AdapterIdentifier[17] = {}; // written by the layer: the bus's name for the adapter
};

// Low byte: the number of host adapters; second byte: SS_COMP, or SS_NO_ADAPTERS when
// none is bound.
std::uint32_t GetASPI32SupportInfo();
// Carries the block to its device; returns its request status, which is final (the layer
// answers only when the request has ended, so it never returns SS_PENDING).
std::uint8_t SendASPI32Command(TASPIRequest& request);
std::uint8_t SendASPI32Command(TASPIAdapterInquiry& request);

// The version of what carries the requests: the first bound bus that tells one; none
// when no bus is bound.
std::optional<TDriverVersion> ASPIDriverVersion();

// Puts the buses behind the layer, replacing any bound before.
void BindASPI(std::vector<std::unique_ptr<TScsiBus>> buses);
void UnbindASPI();

// Claims a device for this program alone for the length of a burn (see TScsiBus::Reserve);
// false, with the reason, when another program has it.
bool ReserveASPIDevice(std::uint8_t HostAdapter, std::uint8_t Target, QString* why);
void ReleaseASPIDevice(std::uint8_t HostAdapter, std::uint8_t Target);

// The buses a user's machine offers: the SG_IO bus when it found at least one adapter,
// then the emulated drives named by TARNWICK_EMULATED_DRIVES. Empty when neither exists.
// warnings gets what the user should hear about (a wrong list, a disc file not used).
std::vector<std::unique_ptr<TScsiBus>> OpenScsiBuses(QStringList* warnings);

// How long a command may take before the bus gives up on it: minutes for flushing the
// drive's cache and closing a session, a minute for everything else.
unsigned CommandTimeoutMs(std::uint8_t opcode);
