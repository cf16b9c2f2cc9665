/*
 * Routes request blocks to the SCSI buses bound behind one continuous run of adapter numbers. Each
 * call that uses the bus list takes the same lock, finds the bus and its local adapter number, and
 * holds the lock until the bus has answered. A request is checked, translated into the bus's own
 * command form, executed, and its statuses and sense data copied back. Buses are opened by
 * OpenScsiBuses and put in place by BindASPI, which takes ownership of them.
 */
#include "platform/aspi/Aspi.h"

#include "platform/aspi/EmulatedBus.h"
#include "platform/aspi/SgIoBus.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The mutex is not recursive: code run by a bus during a request must not call back into these
// functions, or it would wait for itself. FindAdapter and AdapterTotal do not lock and need the
// caller to hold it.
std::mutex GRequestLock; // one request at a time, and binding never meets a request
std::vector<std::unique_ptr<TScsiBus>> GBuses;

// The bus and its own adapter number behind a layer adapter number; nullptr when none.
TScsiBus* FindAdapter(int adapter, int& busAdapter) {
    // With buses of 2 and 1 adapters, number 2 is past the first bus, becomes 2 - 2 = 0 and names
    // adapter 0 of the second. busAdapter is written only when a bus is found.
    for (auto& bus : GBuses) {
        if (adapter < bus->AdapterCount()) {
            busAdapter = adapter;
            return bus.get();
        }
        adapter -= bus->AdapterCount();
    }
    return nullptr;
}

int AdapterTotal() {
    int total = 0;
    for (auto& bus : GBuses)
        total += bus->AdapterCount();
    return total;
}

} // namespace

unsigned CommandTimeoutMs(std::uint8_t opcode) {
    constexpr std::uint8_t SynchronizeCache = 0x35, CloseTrackSession = 0x5B;
    return opcode == SynchronizeCache || opcode == CloseTrackSession ? 10 * 60 * 1000 : 60 * 1000;
}

std::uint32_t GetASPI32SupportInfo() {
    std::lock_guard lock(GRequestLock);
    // The count has only the low byte; 256 would spill into the status byte and read as zero
    // adapters.
    int count = std::min(AdapterTotal(), 255);
    return count > 0 ? (std::uint32_t(SS_COMP) << 8) | std::uint32_t(count)
                     : std::uint32_t(SS_NO_ADAPTERS) << 8;
}

std::uint8_t SendASPI32Command(TASPIRequest& request) {
    std::lock_guard lock(GRequestLock);
    // Results of an earlier use of the block are wiped first. A refused request therefore shows
    // clean device statuses and zero sense, and only RequestStatus tells of the refusal.
    request.HostAdapterStatus = HASTAT_OK;
    request.TargetStatus = STATUS_GOOD;
    std::memset(request.SenseData, 0, sizeof request.SenseData);
    int busAdapter = 0;
    TScsiBus* bus = FindAdapter(request.HostAdapter, busAdapter);
    if (request.CommandCode != SC_EXEC_SCSI_CMD)
        request.RequestStatus = SS_INVALID_CMD;
    else if (!bus)
        request.RequestStatus = SS_INVALID_HA;
    else if ((request.Flags & (SRB_DIR_IN | SRB_DIR_OUT)) == (SRB_DIR_IN | SRB_DIR_OUT) ||
             request.CDBLength == 0 || request.CDBLength > sizeof request.CDB)
        request.RequestStatus = SS_INVALID_SRB;
    else {
        TScsiCommand command;
        command.Adapter = std::uint8_t(busAdapter);
        command.Target = request.Target;
        command.Lun = request.Lun;
        std::memcpy(command.Cdb, request.CDB, sizeof command.Cdb);
        command.CdbLength = request.CDBLength;
        command.Direction = request.Flags & SRB_DIR_IN    ? TScsiCommand::In
                            : request.Flags & SRB_DIR_OUT ? TScsiCommand::Out
                                                          : TScsiCommand::None;
        // Without a direction flag the caller's buffer and length are ignored. A null buffer
        // likewise forces the length to 0, so the bus is not told of bytes that have no place.
        command.Buffer = command.Direction == TScsiCommand::None ? nullptr : request.DataBuffer;
        command.Length = command.Buffer ? request.DataLength : 0;
        command.TimeoutMs = CommandTimeoutMs(request.CDB[0]);
        bus->Execute(command);
        request.RequestStatus = command.RequestStatus;
        request.HostAdapterStatus = command.HostAdapterStatus;
        request.TargetStatus = command.TargetStatus;
        // The smallest of the three sizes wins: the default SenseLength of 14 copies at most 14
        // bytes, and a larger request is cut at the 16 of SenseData. Bytes beyond the copy stay
        // zero.
        std::memcpy(
            request.SenseData, command.Sense,
            std::min<std::size_t>({request.SenseLength, sizeof request.SenseData, sizeof command.Sense}));
    }
    return request.RequestStatus;
}

std::uint8_t SendASPI32Command(TASPIAdapterInquiry& request) {
    std::lock_guard lock(GRequestLock);
    int busAdapter = 0;
    TScsiBus* bus = FindAdapter(request.HostAdapter, busAdapter);
    // Filled in before the checks, so a caller learns the count even when its adapter number is
    // refused.
    request.AdapterCount = std::uint8_t(std::min(AdapterTotal(), 255));
    std::memset(request.AdapterIdentifier, 0, sizeof request.AdapterIdentifier);
    if (request.CommandCode != SC_HA_INQUIRY)
        request.RequestStatus = SS_INVALID_CMD;
    else if (!bus)
        request.RequestStatus = SS_INVALID_HA;
    else {
        // Cut to 16 characters, so the last of the 17 zeroed bytes remains as the terminator.
        QByteArray name = bus->AdapterName(busAdapter).toLatin1().left(sizeof request.AdapterIdentifier - 1);
        std::memcpy(request.AdapterIdentifier, name.constData(), std::size_t(name.size()));
        request.RequestStatus = SS_COMP;
    }
    return request.RequestStatus;
}

std::optional<TDriverVersion> ASPIDriverVersion() {
    std::lock_guard lock(GRequestLock);
    for (auto& bus : GBuses)
        if (const auto version = bus->DriverVersion())
            return version;
    return std::nullopt;
}

void BindASPI(std::vector<std::unique_ptr<TScsiBus>> buses) {
    std::lock_guard lock(GRequestLock);
    // Taking the lock makes this wait for a running request, so a bus is not destroyed in the
    // middle of a command. Adapter numbers found earlier may mean other devices afterwards.
    GBuses = std::move(buses);
}

void UnbindASPI() {
    std::lock_guard lock(GRequestLock);
    GBuses.clear();
}

bool ReserveASPIDevice(std::uint8_t HostAdapter, std::uint8_t Target, QString* why) {
    std::lock_guard lock(GRequestLock);
    int busAdapter = 0;
    TScsiBus* bus = FindAdapter(HostAdapter, busAdapter);
    // An adapter number with no bus behind it counts as reserved, and why is left untouched.
    return !bus || bus->Reserve(busAdapter, Target, why);
}

void ReleaseASPIDevice(std::uint8_t HostAdapter, std::uint8_t Target) {
    std::lock_guard lock(GRequestLock);
    int busAdapter = 0;
    if (TScsiBus* bus = FindAdapter(HostAdapter, busAdapter))
        bus->Release(busAdapter, Target);
}

std::vector<std::unique_ptr<TScsiBus>> OpenScsiBuses(QStringList* warnings) {
    std::vector<std::unique_ptr<TScsiBus>> buses;
    auto sg = std::make_unique<TSgIoBus>();
    // A bus without adapters is dropped here. The order of the two push_backs gives the SG_IO
    // adapters the lower numbers.
    if (sg->AdapterCount() > 0)
        buses.push_back(std::move(sg));
    QString error;
    // No emulated bus and an empty error adds nothing; an error becomes a warning and the SG_IO
    // bus is still returned.
    if (auto emulated = TEmulatedBus::FromEnvironment(&error, warnings))
        buses.push_back(std::move(emulated));
    else if (!error.isEmpty() && warnings)
        warnings->append(error);
    return buses;
}
