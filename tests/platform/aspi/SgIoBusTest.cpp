// The SG_IO bus and the ASPI layer over a fake kernel: which devices become which
// adapter and target, and how the kernel's answers become request statuses and sense.

#include "platform/aspi/SgIoBus.h"
#include "platform/aspi/Aspi.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <scsi/sg.h>
#include <set>

namespace {

// The node at index i gets the descriptor i + 10, so Ioctl finds the node again by subtracting 10
// and the tests can name descriptors in advance: the first node is 10, the second 11.
class TFakeKernel : public TSgIoSystem {
public:
    struct TDevice {
        QString Path;
        int Host, Id, Lun = 0;
        bool Opens = true;
        bool OpenElsewhere = false; // another program has it open
    };
    // The command bytes are copied, because the header's pointers are good only during the call.
    struct TCall {
        int Device;
        std::vector<std::uint8_t> Cdb;
        int Direction;
        unsigned Length, Timeout;
    };
    std::vector<TDevice> Nodes;
    // Fills the kernel's answer to one SG_IO on the device at this index.
    std::function<void(int, sg_io_hdr_t&)> Answer = [](int, sg_io_hdr_t&) {};
    // Only SG_IO is affected; the queries for the address and the version still answer.
    int Errno = 0;       // SG_IO fails with this when set
    int Version = 30536; // the driver's version number; 0: the driver does not tell
    std::vector<TCall> Calls;
    // An exclusive descriptor is in both sets.
    std::set<int> OpenFds, ExclusiveFds;

    QStringList Devices() override {
        QStringList paths;
        for (const TDevice& d : Nodes)
            paths << d.Path;
        return paths;
    }
    int Open(const QString& path, bool exclusive) override {
        for (std::size_t i = 0; i < Nodes.size(); ++i)
            if (Nodes[i].Path == path && Nodes[i].Opens) {
                // An exclusive open fails while anyone has the device open, the caller included,
                // and any open fails while an exclusive one is held. With descriptor 10 open, an
                // exclusive open of the first node gives EBUSY until Close(10), so a bus must give
                // up its shared descriptor before it can reserve the device.
                if ((exclusive && (Nodes[i].OpenElsewhere || OpenFds.count(int(i) + 10))) ||
                    ExclusiveFds.count(int(i) + 10)) {
                    errno = EBUSY;
                    return -1;
                }
                OpenFds.insert(int(i) + 10);
                if (exclusive)
                    ExclusiveFds.insert(int(i) + 10);
                return int(i) + 10;
            }
        // Reached for an unknown path and for a node whose Opens is false.
        errno = EACCES;
        return -1;
    }
    void Close(int fd) override {
        OpenFds.erase(fd);
        ExclusiveFds.erase(fd);
    }
    int Ioctl(int fd, unsigned long request, void* argument) override {
        const TDevice& node = Nodes[std::size_t(fd - 10)];
        if (request == SG_GET_SCSI_ID) {
            auto* id = static_cast<sg_scsi_id*>(argument);
            id->host_no = node.Host;
            id->scsi_id = node.Id;
            id->lun = node.Lun;
            id->scsi_type = 5;
            return 0;
        }
        if (request == SG_GET_VERSION_NUM) {
            *static_cast<int*>(argument) = Version;
            // The comma expression sets errno and yields -1, as a failed ioctl does.
            return Version ? 0 : (errno = EINVAL, -1);
        }
        // Any other request is treated as SG_IO.
        auto& io = *static_cast<sg_io_hdr_t*>(argument);
        // Recorded before the failure check, so commands that fail are counted too.
        Calls.push_back(
            {fd - 10, {io.cmdp, io.cmdp + io.cmd_len}, io.dxfer_direction, io.dxfer_len, io.timeout});
        if (Errno) {
            errno = Errno;
            return -1;
        }
        Answer(fd - 10, io);
        return 0;
    }
};

TEST(SgIoBus, NumbersAdaptersByHostAndKeepsTargetsZeroToSevenOnLunZero) {
    TFakeKernel kernel;
    // Only sg0 and sg1 are kept. sg2 is on LUN 1, sg3 has target 8, sg4 does not open, and sg5
    // repeats the host and target of sg0.
    kernel.Nodes = {{"/dev/sg0", 7, 0}, {"/dev/sg1", 2, 3},           {"/dev/sg2", 2, 1, 1},
                    {"/dev/sg3", 9, 8}, {"/dev/sg4", 2, 5, 0, false}, {"/dev/sg5", 7, 0}};
    {
        // The bus lives in a block of its own so that the check after it sees what its destructor
        // closed.
        TSgIoBus bus(kernel);
        ASSERT_EQ(bus.AdapterCount(), 2); // hosts 2 and 7; host 9 has only target 8
        EXPECT_EQ(bus.AdapterName(0), "scsi2");
        EXPECT_EQ(bus.AdapterName(1), "scsi7");
        EXPECT_EQ(kernel.OpenFds.size(), 2u); // the LUN 1, target 8 and duplicate nodes are closed again

        auto send = [&](int adapter, int target) {
            TScsiCommand command;
            command.Adapter = std::uint8_t(adapter);
            command.Target = std::uint8_t(target);
            command.CdbLength = 6;
            bus.Execute(command);
            return command.RequestStatus;
        };
        EXPECT_EQ(send(0, 3), SS_COMP);
        // Device is an index into Nodes, not a target: adapter 0 is host 2, whose target 3 is the
        // second node.
        EXPECT_EQ(kernel.Calls.back().Device, 1);
        EXPECT_EQ(send(1, 0), SS_COMP);
        // Index 0 and not 5: of two nodes with the same address the first one found is used.
        EXPECT_EQ(kernel.Calls.back().Device, 0);
        EXPECT_EQ(send(0, 1), SS_NO_DEVICE); // LUN 1 only
        EXPECT_EQ(send(0, 5), SS_NO_DEVICE); // could not be opened
        // The two refused commands never reached the kernel.
        EXPECT_EQ(kernel.Calls.size(), 2u);
    }
    EXPECT_TRUE(kernel.OpenFds.empty());
}

TEST(SgIoBus, TellsTheDriversVersionAsItsFourNumbers) {
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}};
    // The driver packs its version as major * 10000 + minor * 100 + revision: 30536 splits into 3,
    // 5 and 36. The third of the four numbers stays 0, and the revision goes last.
    EXPECT_EQ(TSgIoBus(kernel).DriverVersion(), (TDriverVersion{3, 5, 0, 36}));
    kernel.Version = 40018;
    EXPECT_EQ(TSgIoBus(kernel).DriverVersion(), (TDriverVersion{4, 0, 0, 18}));
    kernel.Version = 0;
    EXPECT_EQ(TSgIoBus(kernel).DriverVersion(), std::nullopt);
    EXPECT_TRUE(kernel.Calls.empty()); // no command went to the device
}

TEST(SgIoBus, MapsTheKernelsAnswerToStatuses) {
    // Status, Host and Driver are what the kernel reports, the other three what the command must
    // then hold. A target status other than good is an error with the adapter still OK; a host
    // error leaves the target status good. The driver's 0x08 only says that sense is present and
    // fails nothing by itself, while its 0x06 counts as a timeout. Host code 0x07 stands for those
    // without a status of their own.
    struct TCase {
        const char* Name;
        unsigned char Status;
        unsigned short Host, Driver;
        std::uint8_t Request, HostAdapter, Target;
    };
    const TCase cases[] = {
        {"good", 0x00, 0x00, 0x00, SS_COMP, HASTAT_OK, STATUS_GOOD},
        {"good with sense flag", 0x00, 0x00, 0x08, SS_COMP, HASTAT_OK, STATUS_GOOD},
        {"check condition", 0x02, 0x00, 0x08, SS_ERR, HASTAT_OK, STATUS_CHKCOND},
        {"busy", 0x08, 0x00, 0x00, SS_ERR, HASTAT_OK, STATUS_BUSY},
        {"no connect", 0x00, 0x01, 0x00, SS_ERR, HASTAT_SEL_TO, STATUS_GOOD},
        {"bad target", 0x00, 0x04, 0x00, SS_ERR, HASTAT_SEL_TO, STATUS_GOOD},
        {"bus busy", 0x00, 0x02, 0x00, SS_ERR, HASTAT_TIMEOUT, STATUS_GOOD},
        {"time out", 0x00, 0x03, 0x00, SS_ERR, HASTAT_COMMAND_TIMEOUT, STATUS_GOOD},
        {"abort", 0x00, 0x05, 0x00, SS_ERR, HASTAT_COMMAND_TIMEOUT, STATUS_GOOD},
        {"driver timeout", 0x00, 0x00, 0x06, SS_ERR, HASTAT_COMMAND_TIMEOUT, STATUS_GOOD},
        {"parity", 0x00, 0x06, 0x00, SS_ERR, HASTAT_PARITY_ERROR, STATUS_GOOD},
        {"reset", 0x00, 0x08, 0x00, SS_ERR, HASTAT_BUS_RESET, STATUS_GOOD},
        {"other host error", 0x00, 0x07, 0x00, SS_ERR, 0x14, STATUS_GOOD},
    };
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}};
    TSgIoBus bus(kernel);
    for (const TCase& c : cases) {
        // Captures the case by reference, which holds because the answer is called only within
        // this turn of the loop.
        kernel.Answer = [&](int, sg_io_hdr_t& io) {
            io.status = c.Status;
            io.host_status = c.Host;
            io.driver_status = c.Driver;
        };
        TScsiCommand command;
        command.CdbLength = 6;
        bus.Execute(command);
        EXPECT_EQ(command.RequestStatus, c.Request) << c.Name;
        EXPECT_EQ(command.HostAdapterStatus, c.HostAdapter) << c.Name;
        EXPECT_EQ(command.TargetStatus, c.Target) << c.Name;
    }
}

TEST(SgIoBus, PassesDirectionLengthAndTimeoutAndCountsWhatMoved) {
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}};
    kernel.Answer = [](int, sg_io_hdr_t& io) {
        // Only a read has bytes written to its buffer; the second command below has no data phase.
        if (io.dxfer_direction == SG_DXFER_FROM_DEV)
            std::memset(io.dxferp, 0xAB, 20);
        // The kernel reports what was not moved: 36 asked less 20 moved leaves 16, from which the
        // bus must work back to Transferred = 20.
        io.resid = int(io.dxfer_len) - 20;
    };
    TSgIoBus bus(kernel);
    std::uint8_t buffer[36] = {};
    TScsiCommand in;
    in.Cdb[0] = 0x12;
    in.CdbLength = 6;
    in.Direction = TScsiCommand::In;
    in.Buffer = buffer;
    in.Length = sizeof buffer;
    in.TimeoutMs = 1234;
    bus.Execute(in);
    EXPECT_EQ(in.RequestStatus, SS_COMP);
    EXPECT_EQ(in.Transferred, 20u);
    // The last of the 20 bytes that arrived.
    EXPECT_EQ(buffer[19], 0xAB);
    EXPECT_EQ(kernel.Calls.back().Direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(kernel.Calls.back().Length, 36u);
    EXPECT_EQ(kernel.Calls.back().Timeout, 1234u);
    EXPECT_EQ(kernel.Calls.back().Cdb, (std::vector<std::uint8_t>{0x12, 0, 0, 0, 0, 0}));

    TScsiCommand none; // a buffer without a direction moves nothing
    none.CdbLength = 6;
    none.Buffer = buffer;
    none.Length = sizeof buffer;
    bus.Execute(none);
    EXPECT_EQ(kernel.Calls.back().Direction, SG_DXFER_NONE);
    EXPECT_EQ(kernel.Calls.back().Length, 0u);
}

TEST(SgIoBus, GivesSenseInFixedFormat) {
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}};
    TSgIoBus bus(kernel);
    struct TCase {
        std::vector<std::uint8_t> Sense;
        std::uint8_t Code, Key, ASC, ASCQ;
    };
    // In fixed format the key is in byte 2 and the two additional codes in bytes 12 and 13; in
    // descriptor format they are in bytes 1, 2 and 3. The bus moves them to the fixed places and
    // turns 0x72 into 0x70 and 0x73 into 0x71, so callers need to know one layout only.
    const TCase cases[] = {
        {{0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0}, 0x70, 0x05, 0x24, 0x00},
        {{0x72, 0x02, 0x04, 0x01, 0, 0, 0, 0}, 0x70, 0x02, 0x04, 0x01}, // descriptor format
        {{0x73, 0x06, 0x28, 0x00, 0, 0, 0, 0}, 0x71, 0x06, 0x28, 0x00}, // deferred, descriptor format
    };
    for (const TCase& c : cases) {
        kernel.Answer = [&](int, sg_io_hdr_t& io) {
            io.status = STATUS_CHKCOND;
            // The longest case is 18 bytes, so the bus must offer at least that much room for
            // sense.
            std::memcpy(io.sbp, c.Sense.data(), c.Sense.size());
            io.sb_len_wr = std::uint8_t(c.Sense.size());
        };
        TScsiCommand command;
        command.CdbLength = 6;
        bus.Execute(command);
        EXPECT_EQ(command.Sense[0], c.Code);
        // The key is the low half of the byte; the upper bits are flags.
        EXPECT_EQ(command.Sense[2] & 0x0F, c.Key);
        EXPECT_EQ(command.Sense[12], c.ASC);
        EXPECT_EQ(command.Sense[13], c.ASCQ);
    }
}

TEST(SgIoBus, AGoneDeviceIsNoDeviceAndOtherFailuresAreErrors) {
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}};
    TSgIoBus bus(kernel);
    // The first element is spelled out as a pair so that the list's type can be deduced; the
    // braces after it then convert to that type. Here the ioctl itself fails, so errno is all the
    // bus has to judge by.
    for (auto [error, status] : {std::pair{ENODEV, SS_NO_DEVICE}, {ENXIO, SS_NO_DEVICE}, {EIO, SS_ERR}}) {
        kernel.Errno = error;
        TScsiCommand command;
        command.CdbLength = 6;
        bus.Execute(command);
        EXPECT_EQ(command.RequestStatus, status) << error;
    }
}

// A burn has its recorder to itself: the device is opened exclusively until the burn ends,
// and a device another program has open is reported busy and stays usable as before.
TEST(SgIoBus, ABurnOpensItsRecorderExclusively) {
    TFakeKernel kernel;
    kernel.Nodes = {{"/dev/sg0", 0, 0}, {"/dev/sg1", 0, 1}};
    // A shared open of this node still succeeds; only an exclusive one is refused.
    kernel.Nodes[1].OpenElsewhere = true;
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::make_unique<TSgIoBus>(kernel));
    // The buses now belong to the layer, which is reached through free functions, and they work on
    // the local kernel. They must therefore be unbound before the test returns.
    BindASPI(std::move(buses));
    auto send = [&](std::uint8_t target) {
        TASPIRequest request;
        request.Target = target;
        request.CDBLength = 6;
        return SendASPI32Command(request);
    };
    QString why;
    // Succeeds only if the bus first closes its shared descriptor 10, since the fake refuses an
    // exclusive open beside it.
    EXPECT_TRUE(ReserveASPIDevice(0, 0, &why));
    EXPECT_EQ(kernel.ExclusiveFds, std::set<int>{10});
    EXPECT_EQ(send(0), SS_COMP);
    EXPECT_EQ(kernel.Calls.back().Device, 0);

    EXPECT_FALSE(ReserveASPIDevice(0, 1, &why));
    EXPECT_EQ(why, "/dev/sg1 is in use by another program");
    // After the refused reservation the device must again be open the ordinary way, or this
    // command would find no device.
    EXPECT_EQ(send(1), SS_COMP);
    EXPECT_EQ(kernel.Calls.back().Device, 1);

    ReleaseASPIDevice(0, 0);
    EXPECT_TRUE(kernel.ExclusiveFds.empty());
    // Releasing reopens the recorder shared rather than leaving it closed.
    EXPECT_EQ(kernel.OpenFds, (std::set<int>{10, 11}));
    EXPECT_EQ(send(0), SS_COMP);
    UnbindASPI();
}

// The layer numbers the adapters of its buses one after the other and maps request
// blocks onto bus commands, with a long time limit for flushing the cache.
TEST(Aspi, MapsRequestBlocksOntoTheBuses) {
    // Three adapters result: hosts 1 and 4 of the first bus become 0 and 1, and host 0 of the
    // second becomes 2. The equal paths do not clash, as each bus asks its own kernel.
    TFakeKernel first, second;
    first.Nodes = {{"/dev/sg0", 1, 0}, {"/dev/sg1", 4, 2}};
    second.Nodes = {{"/dev/sg0", 0, 6}};
    second.Answer = [](int, sg_io_hdr_t& io) {
        static const std::uint8_t sense[] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01};
        io.status = STATUS_CHKCOND;
        std::memcpy(io.sbp, sense, sizeof sense);
        io.sb_len_wr = sizeof sense;
    };
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::make_unique<TSgIoBus>(first));
    buses.push_back(std::make_unique<TSgIoBus>(second));
    BindASPI(std::move(buses));
    // The low byte holds the number of adapters, the byte above it the status.
    EXPECT_EQ(GetASPI32SupportInfo(), std::uint32_t(SS_COMP) << 8 | 3);

    TASPIAdapterInquiry inquiry;
    inquiry.HostAdapter = 1;
    EXPECT_EQ(SendASPI32Command(inquiry), SS_COMP);
    EXPECT_STREQ(inquiry.AdapterIdentifier, "scsi4");
    EXPECT_EQ(inquiry.AdapterCount, 3);
    // Valid numbers run from 0 to 2, so 3 is the first one past the end.
    inquiry.HostAdapter = 3;
    EXPECT_EQ(SendASPI32Command(inquiry), SS_INVALID_HA);

    std::uint8_t data[8] = {};
    TASPIRequest request;
    request.HostAdapter = 1;
    request.Target = 2;
    request.Flags = SRB_EVENT_NOTIFY | SRB_DIR_OUT;
    // This operation code brings the long limit: 600000 ms, ten minutes, against the 60000 ms that
    // the request with a zero code gets below.
    request.CDB[0] = 0x35;
    request.CDBLength = 10;
    request.DataBuffer = data;
    request.DataLength = sizeof data;
    EXPECT_EQ(SendASPI32Command(request), SS_COMP);
    ASSERT_EQ(first.Calls.size(), 1u);
    EXPECT_EQ(first.Calls[0].Device, 1);
    EXPECT_EQ(first.Calls[0].Direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(first.Calls[0].Timeout, 600000u);

    // Clears the data buffer, command bytes and results of the request before.
    request = {};
    request.HostAdapter = 2;
    request.Target = 6;
    request.Flags = SRB_EVENT_NOTIFY;
    request.CDBLength = 6;
    // Adapter 2 of the layer is adapter 0 of the second bus, so the layer has to subtract the two
    // adapters of the first bus.
    EXPECT_EQ(SendASPI32Command(request), SS_ERR);
    EXPECT_EQ(second.Calls[0].Timeout, 60000u);
    EXPECT_EQ(request.TargetStatus, STATUS_CHKCOND);
    EXPECT_EQ(request.SenseData[2], 0x02);
    EXPECT_EQ(request.SenseData[12], 0x3A);
    EXPECT_EQ(request.SenseData[13], 0x01);

    // The adapter is still valid here, so the refusal comes from the two directions set together.
    request.Flags = SRB_DIR_IN | SRB_DIR_OUT;
    EXPECT_EQ(SendASPI32Command(request), SS_INVALID_SRB);
    // With the flags in order again, only the adapter number can be at fault.
    request.Flags = 0;
    request.HostAdapter = 3;
    EXPECT_EQ(SendASPI32Command(request), SS_INVALID_HA);

    // Comes before the two kernels go out of scope, because the bound buses still use them;
    // afterwards the count is 0 and the status says that there are no adapters.
    UnbindASPI();
    EXPECT_EQ(GetASPI32SupportInfo(), std::uint32_t(SS_NO_ADAPTERS) << 8);
}

} // namespace
