/*
 * Routes each SCSI command to one of a flat table of emulated drives, eight slots to an adapter,
 * and sets the request status itself when the adapter or the drive is absent. A bus starts with
 * empty slots and is filled by attaching drives, either directly or from a drive list that may
 * come from the environment. Attaching and lookup share the slot formula adapter * 8 + target. Two
 * atomic counters note commands that overlap; such commands still run.
 */
#include "platform/aspi/EmulatedBus.h"

#include "platform/emudrive/DriveList.h"

#include <algorithm>

TEmulatedBus::TEmulatedBus(int adapters) : FTargets(static_cast<size_t>(adapters) * 8) {}

int TEmulatedBus::AdapterCount() const {
    return static_cast<int>(FTargets.size() / 8);
}

QString TEmulatedBus::AdapterName(int adapter) const {
    return QString("Emulated bus %1").arg(adapter);
}

void TEmulatedBus::Attach(int adapter, int target, std::shared_ptr<TEmulatedDrive> drive) {
    // at() throws std::out_of_range for a slot past the table, whereas Drive() answers an adapter
    // out of range with null.
    FTargets.at(static_cast<size_t>(adapter) * 8 + target) = std::move(drive);
}

TEmulatedDrive* TEmulatedBus::Drive(int adapter, int target) const {
    if (adapter < 0 || adapter >= AdapterCount() || target > 7)
        return nullptr;
    return FTargets[static_cast<size_t>(adapter) * 8 + target].get();
}

void TEmulatedBus::Execute(TScsiCommand& command) {
    // fetch_add returns the count from before this command, so a value above zero means another
    // one had not finished.
    if (FInFlight.fetch_add(1) > 0)
        ++FViolations;
    command.Transferred = 0;
    command.HostAdapterStatus = HASTAT_OK;
    command.TargetStatus = STATUS_GOOD;
    // The adapter is checked first so that a bad one ends with SS_INVALID_HA; a bad target or LUN
    // on a good adapter ends with SS_NO_DEVICE.
    if (command.Adapter >= AdapterCount()) {
        command.RequestStatus = SS_INVALID_HA;
    } else if (TEmulatedDrive* drive = command.Lun == 0 ? Drive(command.Adapter, command.Target) : nullptr) {
        drive->Execute(command);
    } else {
        command.RequestStatus = SS_NO_DEVICE;
    }
    --FInFlight;
}

bool TEmulatedBus::Reserve(int adapter, int target, QString* why) {
    const TEmulatedDrive* drive = Drive(adapter, target);
    const QString busy = drive ? drive->BusyReason() : QString();
    if (!busy.isEmpty() && why)
        *why = busy;
    return busy.isEmpty();
}

std::unique_ptr<TEmulatedBus> TEmulatedBus::FromList(const QString& list, QString* error,
                                                     QStringList* warnings) {
    const auto entries = ParseEmulatedDrives(list, error);
    if (!entries)
        return nullptr;
    // Rounds up to whole adapters: 8 entries give 15 / 8 = 1, 9 give 16 / 8 = 2, and an empty list
    // still gives 1.
    auto bus = std::make_unique<TEmulatedBus>(std::max<int>(1, (int(entries->size()) + 7) / 8));
    int slot = 0;
    for (const TEmulatedDriveEntry& entry : *entries) {
        auto drive = std::make_shared<TEmulatedDrive>(entry.Profile);
        if (!entry.Image.isEmpty()) {
            QString why;
            TDisc::TRefusal refusal = TDisc::TRefusal::None;
            std::unique_ptr<TDisc> disc = TDisc::Load(entry.Image, entry.Medium, &why, &refusal);
            if (refusal == TDisc::TRefusal::Busy) {
                // The drive gets the bare reason, which Reserve later reports; the advice for the
                // user is appended afterwards.
                drive->SetBusy(why);
                why += "; its recorder here shows as busy and will not write it";
            } else if (!disc) {
                why += "; its drive here shows an empty tray";
            }
            if (!disc && warnings)
                warnings->append("TARNWICK_EMULATED_DRIVES: " + why);
            drive->InsertDisc(std::move(disc));
        }
        bus->Attach(slot / 8, slot % 8, drive);
        ++slot;
    }
    return bus;
}

std::unique_ptr<TEmulatedBus> TEmulatedBus::FromEnvironment(QString* error, QStringList* warnings) {
    const QString list = EmulatedDrivesSetting();
    if (list.trimmed().isEmpty())
        return nullptr;
    return FromList(list, error, warnings);
}
