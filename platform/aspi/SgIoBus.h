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
    // A file descriptor, or -1 (errno set).
    virtual int Open(const QString& path) = 0;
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

private:
    struct TDevice {
        int Fd;
        int Adapter;
        int Target;
    };
    TSgIoSystem& FSystem;
    std::vector<int> FHosts; // kernel host numbers, ascending; index = adapter
    std::vector<TDevice> FDevices;
};
