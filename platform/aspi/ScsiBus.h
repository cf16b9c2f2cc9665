#pragma once
// What a SCSI bus does for the ASPI layer: it carries one command to one device and
// reports how it ended. The Linux SG_IO bus and the emulated drive bus both offer it;
// the ASPI request blocks of the disc engine are mapped onto it.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Request status values (as ASPI reports them).
constexpr std::uint8_t SS_PENDING = 0x00, SS_COMP = 0x01, SS_ABORTED = 0x02, SS_ERR = 0x04,
                       SS_INVALID_CMD = 0x80, SS_INVALID_HA = 0x81, SS_NO_DEVICE = 0x82;
// Host adapter status values.
constexpr std::uint8_t HASTAT_OK = 0x00, HASTAT_TIMEOUT = 0x09, HASTAT_COMMAND_TIMEOUT = 0x0B,
                       HASTAT_BUS_RESET = 0x0E, HASTAT_PARITY_ERROR = 0x0F, HASTAT_SEL_TO = 0x11,
                       HASTAT_BUS_FREE = 0x13;
// Target (SCSI) status values.
constexpr std::uint8_t STATUS_GOOD = 0x00, STATUS_CHKCOND = 0x02, STATUS_BUSY = 0x08;

// A version as four numbers: major, minor, release, build.
using TDriverVersion = std::array<std::uint16_t, 4>;

struct TScsiCommand {
    enum TDirection { None, In, Out };

    // The addressed device.
    std::uint8_t Adapter = 0;
    std::uint8_t Target = 0;
    std::uint8_t Lun = 0;
    // The command.
    std::uint8_t Cdb[16] = {};
    std::uint8_t CdbLength = 0; // 6, 10 or 12
    TDirection Direction = None;
    std::uint8_t* Buffer = nullptr; // In: filled by the device; Out: sent to it
    std::uint32_t Length = 0;       // bytes of Buffer the command may move
    unsigned TimeoutMs = 60000;     // the bus gives up (HASTAT_COMMAND_TIMEOUT) after this

    // The outcome, set by the bus.
    std::uint8_t RequestStatus = SS_PENDING; // SS_COMP, SS_ERR, SS_NO_DEVICE, ...
    std::uint8_t HostAdapterStatus = HASTAT_OK;
    std::uint8_t TargetStatus = STATUS_GOOD;
    std::uint8_t Sense[18] = {};   // fixed-format sense data after CHECK CONDITION
    std::uint32_t Transferred = 0; // bytes actually moved
};

class TScsiBus {
public:
    virtual ~TScsiBus() = default;
    // Adapters are numbered 0 .. AdapterCount()-1; each has targets 0-7 (LUN 0 is used).
    virtual int AdapterCount() const = 0;
    virtual QString AdapterName(int adapter) const = 0;
    // Carries the command to its device and returns when it has ended, with the outcome
    // filled in. A missing device ends with SS_NO_DEVICE. Never waits without limit.
    virtual void Execute(TScsiCommand& command) = 0;
    // Claims a device for this program alone, for the length of a burn; false, with the
    // reason, when another program has it. Release gives it back.
    virtual bool Reserve(int adapter, int target, QString* why) {
        (void)adapter, (void)target, (void)why;
        return true;
    }
    virtual void Release(int adapter, int target) { (void)adapter, (void)target; }
    // The version of what carries the commands (a kernel driver, an emulator); none when it
    // does not tell.
    virtual std::optional<TDriverVersion> DriverVersion() const { return std::nullopt; }
};
