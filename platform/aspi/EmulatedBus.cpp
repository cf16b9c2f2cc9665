#include "platform/aspi/EmulatedBus.h"

TEmulatedBus::TEmulatedBus(int adapters) : FTargets(static_cast<size_t>(adapters) * 8) {}

int TEmulatedBus::AdapterCount() const {
    return static_cast<int>(FTargets.size() / 8);
}

QString TEmulatedBus::AdapterName(int adapter) const {
    return QString("Emulated bus %1").arg(adapter);
}

void TEmulatedBus::Attach(int adapter, int target, std::shared_ptr<TEmulatedDrive> drive) {
    FTargets.at(static_cast<size_t>(adapter) * 8 + target) = std::move(drive);
}

TEmulatedDrive* TEmulatedBus::Drive(int adapter, int target) const {
    if (adapter < 0 || adapter >= AdapterCount() || target > 7)
        return nullptr;
    return FTargets[static_cast<size_t>(adapter) * 8 + target].get();
}

void TEmulatedBus::Execute(TScsiCommand& command) {
    if (FInFlight.fetch_add(1) > 0)
        ++FViolations;
    command.Transferred = 0;
    command.HostAdapterStatus = HASTAT_OK;
    command.TargetStatus = STATUS_GOOD;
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
    auto fail = [&](const QString& message) {
        if (error)
            *error = "TARNWICK_EMULATED_DRIVES: " + message;
        return nullptr;
    };
    const QStringList entries = list.split(';', Qt::SkipEmptyParts);
    auto bus = std::make_unique<TEmulatedBus>(std::max<int>(1, (entries.size() + 7) / 8));
    int slot = 0;
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        const int equals = entry.indexOf('=');
        const QString kind = (equals < 0 ? entry : entry.left(equals)).trimmed();
        const QString image = equals < 0 ? QString() : entry.mid(equals + 1).trimmed();
        const QString profileName = kind.section('/', 0, 0), mediumName = kind.section('/', 1);
        const std::optional<TDriveProfile> profile = ProfileByName(profileName);
        if (!profile)
            return fail(QString("unknown drive profile \"%1\" (known: %2)")
                            .arg(profileName, ProfileNames().join(", ")));
        TMedium medium = TMedium::CdR80;
        if (mediumName == "cdr74")
            medium = TMedium::CdR74;
        else if (mediumName == "cdrw")
            medium = TMedium::CdRw;
        else if (!mediumName.isEmpty() && mediumName != "cdr80")
            return fail(QString("unknown medium \"%1\" (known: cdr80, cdr74, cdrw)").arg(mediumName));
        auto drive = std::make_shared<TEmulatedDrive>(*profile);
        if (!image.isEmpty()) {
            QString why;
            TDisc::TRefusal refusal = TDisc::TRefusal::None;
            std::unique_ptr<TDisc> disc = TDisc::Load(image, medium, &why, &refusal);
            if (refusal == TDisc::TRefusal::Busy) {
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
    const QString list = qEnvironmentVariable("TARNWICK_EMULATED_DRIVES");
    if (list.trimmed().isEmpty())
        return nullptr;
    return FromList(list, error, warnings);
}
