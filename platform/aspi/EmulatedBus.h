#pragma once
// A SCSI bus of emulated devices: adapters with targets 0-7 (LUN 0), each empty or holding
// an emulated drive. It stands in for the Linux bus in tests and when the user lists
// emulated drives in TARNWICK_EMULATED_DRIVES. It also watches the rule that only one
// command is under way at a time: a command that starts while another runs is counted.

#include "platform/aspi/ScsiBus.h"
#include "platform/emudrive/EmulatedDrive.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

class TEmulatedBus : public TScsiBus {
public:
    explicit TEmulatedBus(int adapters = 1);

    int AdapterCount() const override;
    QString AdapterName(int adapter) const override;
    void Execute(TScsiCommand& command) override;
    bool Reserve(int adapter, int target, QString* why) override;
    // The emulator's own version, 1.0.0.1.
    std::optional<TDriverVersion> DriverVersion() const override { return TDriverVersion{1, 0, 0, 1}; }

    // Puts a drive on a target (replacing what was there; null leaves the target empty).
    void Attach(int adapter, int target, std::shared_ptr<TEmulatedDrive> drive);
    TEmulatedDrive* Drive(int adapter, int target) const;
    // Commands that started while another was still under way.
    int OverlapViolations() const { return FViolations.load(); }

    // Builds a bus from a list of drives (see ParseEmulatedDrives). Drives take targets 0-7
    // of adapter 0, then of adapter 1...
    // A disc file that cannot be used leaves its drive's tray empty, one that another
    // program owns leaves its drive busy; warnings tells the user why.
    static std::unique_ptr<TEmulatedBus> FromList(const QString& list, QString* error,
                                                  QStringList* warnings = nullptr);
    // The bus that TARNWICK_EMULATED_DRIVES describes; null when it is unset or wrong.
    static std::unique_ptr<TEmulatedBus> FromEnvironment(QString* error, QStringList* warnings = nullptr);

private:
    std::vector<std::shared_ptr<TEmulatedDrive>> FTargets; // adapter * 8 + target
    std::atomic<int> FInFlight{0};
    std::atomic<int> FViolations{0};
};
