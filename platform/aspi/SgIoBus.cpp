/*
 * Sends SCSI commands to Linux through the SG_IO ioctl and translates the kernel's results into
 * ASPI status values. The constructor opens the device files, keeps the descriptors of those with
 * a usable address, and turns kernel host numbers into gapless adapter indexes; later calls find a
 * device by adapter and target. Reserve swaps the shared descriptor for an exclusive one and
 * Release swaps it back. Either reopen can fail and leave -1, in which case Execute tries once
 * more before its command. System calls go through the TSgIoSystem object, which must outlive the
 * bus.
 */
#include "platform/aspi/SgIoBus.h"

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The kernel's host byte (the part of the result the adapter reports).
enum : unsigned short {
    DID_OK = 0x00,
    DID_NO_CONNECT = 0x01,
    DID_BUS_BUSY = 0x02,
    DID_TIME_OUT = 0x03,
    DID_BAD_TARGET = 0x04,
    DID_ABORT = 0x05,
    DID_PARITY = 0x06,
    DID_RESET = 0x08
};
// The kernel's driver byte: the command timed out, and sense data is valid.
constexpr unsigned short DRIVER_TIMEOUT = 0x06, DRIVER_MASK = 0x0F;
constexpr std::uint8_t HASTAT_PHASE_ERR = 0x14;

class TLinuxSgIo : public TSgIoSystem {
public:
    QStringList Devices() override {
        QDir dev("/dev");
        // Qt counts device nodes as system entries, so without QDir::System they would be left
        // out.
        QStringList names = dev.entryList({"sg*"}, QDir::System | QDir::Files);
        // sg2 before sg10
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (QString& name : names)
            name = dev.filePath(name);
        return names;
    }
    int Open(const QString& path, bool exclusive) override {
        // With O_NONBLOCK an exclusive open fails at once with EBUSY; without it the sg driver
        // would wait for the other holders to close.
        return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | (exclusive ? O_EXCL : 0));
    }
    void Close(int fd) override { ::close(fd); }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        return ::ioctl(fd, request, argument);
    }
};

// The driver byte matters only when the host byte is DID_OK, and only its low four bits are
// compared: 0x16 & 0x0F is 0x06, a timeout. Host bytes without a case become HASTAT_PHASE_ERR, so
// an unknown failure is never taken for success.
std::uint8_t HostAdapterStatusOf(unsigned short hostStatus, unsigned short driverStatus) {
    switch (hostStatus) {
    case DID_OK:
        return (driverStatus & DRIVER_MASK) == DRIVER_TIMEOUT ? HASTAT_COMMAND_TIMEOUT : HASTAT_OK;
    case DID_NO_CONNECT:
    case DID_BAD_TARGET:
        return HASTAT_SEL_TO;
    case DID_BUS_BUSY:
        return HASTAT_TIMEOUT;
    case DID_TIME_OUT:
    case DID_ABORT:
        return HASTAT_COMMAND_TIMEOUT;
    case DID_PARITY:
        return HASTAT_PARITY_ERROR;
    case DID_RESET:
        return HASTAT_BUS_RESET;
    default:
        return HASTAT_PHASE_ERR;
    }
}

// Sense data in the fixed format the engine reads (key in byte 2, ASC and ASCQ in
// bytes 12 and 13); descriptor-format sense is rewritten into it.
void CopySense(const std::uint8_t* sense, std::size_t length, std::uint8_t (&out)[18]) {
    // Clearing first means that short or absent sense data leaves zeros, not bytes of an earlier
    // command.
    std::memset(out, 0, sizeof out);
    if (length == 0)
        return;
    // The top bit is a flag beside the response code, so 0xF0 and 0x70 both count as 0x70. Codes
    // 0x72 and 0x73 are the descriptor format for current and deferred errors, and become 0x70 and
    // 0x71. Four bytes are required because key, ASC and ASCQ sit in bytes 1 to 3.
    std::uint8_t code = sense[0] & 0x7F;
    if ((code == 0x72 || code == 0x73) && length >= 4) {
        out[0] = code == 0x72 ? 0x70 : 0x71;
        out[2] = sense[1] & 0x0F;
        // The additional length counts the bytes after byte 7: 8 + 10 = 18, the size of the
        // output.
        out[7] = 10;
        out[12] = sense[2];
        out[13] = sense[3];
    } else {
        std::memcpy(out, sense, std::min(length, sizeof out));
    }
}

} // namespace

TSgIoSystem& LinuxSgIo() {
    static TLinuxSgIo system;
    return system;
}

TSgIoBus::TSgIoBus(TSgIoSystem& system) : FSystem(system) {
    struct TFound {
        int Fd, Host, Target;
        QString Path;
    };
    std::vector<TFound> found;
    for (const QString& path : FSystem.Devices()) {
        int fd = FSystem.Open(path, false);
        if (fd < 0)
            continue;
        sg_scsi_id id{};
        // A device is kept when its address is LUN 0, target 0-7, and no earlier path has the same
        // host and target. The first path in name order therefore wins, and Find has one match for
        // each address.
        bool keep = FSystem.Ioctl(fd, SG_GET_SCSI_ID, &id) == 0 && id.lun == 0 && id.scsi_id >= 0 &&
                    id.scsi_id <= 7 && std::none_of(found.begin(), found.end(), [&](const TFound& f) {
                        return f.Host == id.host_no && f.Target == id.scsi_id;
                    });
        if (!keep) {
            FSystem.Close(fd);
            continue;
        }
        found.push_back({fd, id.host_no, id.scsi_id, path});
        FHosts.push_back(id.host_no);
        // The driver tells its version as major * 10000 + minor * 100 + patch.
        int version = 0;
        // The first kept device that answers settles the version for the whole bus. For example
        // 30536 gives 30536 / 10000 = 3, 305 % 100 = 5 and 30536 % 100 = 36.
        if (!FVersion && FSystem.Ioctl(fd, SG_GET_VERSION_NUM, &version) == 0 && version > 0)
            FVersion = TDriverVersion{std::uint16_t(version / 10000), std::uint16_t(version / 100 % 100), 0,
                                      std::uint16_t(version % 100)};
    }
    // Adapter numbers can be given only after all hosts are known, since a later device may have a
    // lower host number. Hosts found as 4, 2, 4 become 2, 4, so the devices on host 4 get adapter
    // 1.
    std::sort(FHosts.begin(), FHosts.end());
    FHosts.erase(std::unique(FHosts.begin(), FHosts.end()), FHosts.end());
    for (const TFound& f : found) {
        int adapter = int(std::lower_bound(FHosts.begin(), FHosts.end(), f.Host) - FHosts.begin());
        FDevices.push_back({f.Fd, adapter, f.Target, f.Path});
    }
}

TSgIoBus::~TSgIoBus() {
    for (const TDevice& device : FDevices)
        if (device.Fd >= 0)
            FSystem.Close(device.Fd);
}

TSgIoBus::TDevice* TSgIoBus::Find(int adapter, int target) {
    auto device = std::find_if(FDevices.begin(), FDevices.end(),
                               [&](const TDevice& d) { return d.Adapter == adapter && d.Target == target; });
    return device == FDevices.end() ? nullptr : &*device;
}

bool TSgIoBus::Reserve(int adapter, int target, QString* why) {
    TDevice* device = Find(adapter, target);
    // An unknown device counts as reserved, leaving Execute to report it missing. Reservations do
    // not nest: a second one succeeds without effect, and a single Release ends both.
    if (!device || device->Reserved)
        return true;
    // Our own shared open would keep the exclusive one out.
    if (device->Fd >= 0)
        FSystem.Close(device->Fd);
    device->Fd = FSystem.Open(device->Path, true);
    if (device->Fd >= 0) {
        device->Reserved = true;
        return true;
    }
    // errno is saved here because the shared reopen below may overwrite it.
    const int error = errno;
    // Going back to a shared descriptor keeps the device usable for ordinary commands after a
    // refused reservation.
    device->Fd = FSystem.Open(device->Path, false);
    if (why)
        *why = error == EBUSY ? QString("%1 is in use by another program").arg(device->Path)
                              : QString("cannot open %1 for the burn: %2")
                                    .arg(device->Path, QString::fromLocal8Bit(strerror(error)));
    return false;
}

void TSgIoBus::Release(int adapter, int target) {
    TDevice* device = Find(adapter, target);
    if (!device || !device->Reserved)
        return;
    // The exclusive descriptor must be closed first, as it would keep out our own shared open too.
    FSystem.Close(device->Fd);
    device->Fd = FSystem.Open(device->Path, false);
    device->Reserved = false;
}

QString TSgIoBus::AdapterName(int adapter) const {
    return adapter >= 0 && adapter < AdapterCount()
               ? QStringLiteral("scsi%1").arg(FHosts[std::size_t(adapter)])
               : QString();
}

void TSgIoBus::Execute(TScsiCommand& command) {
    command.HostAdapterStatus = HASTAT_OK;
    command.TargetStatus = STATUS_GOOD;
    command.Transferred = 0;
    std::memset(command.Sense, 0, sizeof command.Sense);
    TDevice* device = Find(command.Adapter, command.Target);
    if (!device || command.Lun != 0) {
        command.RequestStatus = SS_NO_DEVICE;
        return;
    }
    if (device->Fd < 0) {
        // Another program holds the device since our reservation ended.
        device->Fd = FSystem.Open(device->Path, false);
        if (device->Fd < 0) {
            // The device exists but cannot be opened now, so it is reported as busy and not as
            // missing.
            command.RequestStatus = SS_ERR;
            command.TargetStatus = STATUS_BUSY;
            return;
        }
    }
    std::uint8_t sense[64] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = command.Direction == TScsiCommand::In    ? SG_DXFER_FROM_DEV
                         : command.Direction == TScsiCommand::Out ? SG_DXFER_TO_DEV
                                                                  : SG_DXFER_NONE;
    io.cmd_len = command.CdbLength;
    io.cmdp = command.Cdb;
    io.mx_sb_len = sizeof sense;
    io.sbp = sense;
    // A command without a data phase passes zero length and a null pointer, whatever Length and
    // Buffer hold.
    io.dxfer_len = io.dxfer_direction == SG_DXFER_NONE ? 0 : command.Length;
    io.dxferp = io.dxfer_len ? command.Buffer : nullptr;
    io.timeout = command.TimeoutMs;
    // When the ioctl itself fails the header carries no result to translate, so errno decides:
    // ENODEV and ENXIO mean that the device has gone.
    if (FSystem.Ioctl(device->Fd, SG_IO, &io) < 0) {
        command.RequestStatus = errno == ENODEV || errno == ENXIO ? SS_NO_DEVICE : SS_ERR;
        return;
    }
    command.TargetStatus = io.status;
    command.HostAdapterStatus = HostAdapterStatusOf(io.host_status, io.driver_status);
    CopySense(sense, std::min<std::size_t>(io.sb_len_wr, sizeof sense), command.Sense);
    // resid is the number of bytes not moved: 2048 asked for with resid 48 gives 2000. The clamp
    // keeps a negative or oversized resid from making the unsigned difference wrap.
    command.Transferred = io.dxfer_len - std::uint32_t(std::clamp(io.resid, 0, int(io.dxfer_len)));
    // Both the target and the adapter must report success. A CHECK CONDITION thus ends as SS_ERR,
    // with its cause in Sense.
    command.RequestStatus =
        command.TargetStatus == STATUS_GOOD && command.HostAdapterStatus == HASTAT_OK ? SS_COMP : SS_ERR;
}
