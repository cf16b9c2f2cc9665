#pragma once
// The Linux SCSI generic bus: every /dev/sg* device the user may open, addressed the way
// the disc engine addresses drives. Host adapters are the kernel's SCSI hosts, numbered
// from 0 in the order of their host numbers; a device's target is its SCSI id. Only
// LUN 0 and targets 0-7 are kept, the ones the engine's bus scan asks for.

#include "platform/aspi/ScsiBus.h"

#include <QStringList>
#include <vector>

// The kernel calls the bus makes. Tests put a fake kernel in place.
class TSgIoSystem {
public:
    virtual ~TSgIoSystem() = default;
    // The SCSI generic device files, e.g. "/dev/sg0".
    virtual QStringList Devices() = 0;
    // A file descriptor, or -1 (errno set). An exclusive open fails with EBUSY while any
    // other program has the device open, and keeps every other open out while it lasts.
    virtual int Open(const QString& path, bool exclusive) = 0;
    virtual void Close(int fd) = 0;
    // As ioctl(2): -1 with errno set on failure.
    virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
};

// The real kernel.
TSgIoSystem& LinuxSgIo();

class TSgIoBus : public TScsiBus {
public:
    // Opens every device it can and learns its host and SCSI id.
    explicit TSgIoBus(TSgIoSystem& system = LinuxSgIo());
    ~TSgIoBus() override;
    TSgIoBus(const TSgIoBus&) = delete;
    TSgIoBus& operator=(const TSgIoBus&) = delete;

    int AdapterCount() const override { return int(FHosts.size()); }
    QString AdapterName(int adapter) const override;
    void Execute(TScsiCommand& command) override;
    // Opens the device exclusively until Release (the device is shared otherwise).
    bool Reserve(int adapter, int target, QString* why) override;
    void Release(int adapter, int target) override;
    // The SCSI generic driver's version (3.5.36 as 3, 5, 0, 36).
    std::optional<TDriverVersion> DriverVersion() const override { return FVersion; }

private:
    struct TDevice {
        int Fd; // -1 when the device could not be opened again after a reservation
        int Adapter;
        int Target;
        QString Path;
        bool Reserved = false;
    };
    TDevice* Find(int adapter, int target);
    TSgIoSystem& FSystem;
    std::vector<int> FHosts; // kernel host numbers, ascending; index = adapter
    std::vector<TDevice> FDevices;
    std::optional<TDriverVersion> FVersion;
};
