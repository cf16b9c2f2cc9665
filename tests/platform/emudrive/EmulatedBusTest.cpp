#include "DriveCommands.h"

#include "platform/aspi/EmulatedBus.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

TEST(EmulatedBus, TargetsDecoysAndAbsentDevices) {
    TEmulatedBus bus(2);
    bus.Attach(0, 1, std::make_shared<TEmulatedDrive>(*ProfileByName("standard")));
    bus.Attach(1, 3, std::make_shared<TEmulatedDrive>(*ProfileByName("disk")));
    EXPECT_EQ(2, bus.AdapterCount());
    const std::initializer_list<std::uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0};
    EXPECT_EQ(0x05, Send(bus, inquiry, 36, {}, 0, 1).Data.at(0));
    EXPECT_EQ(0x00, Send(bus, inquiry, 36, {}, 1, 3).Data.at(0));
    EXPECT_EQ(SS_NO_DEVICE, Send(bus, inquiry, 36, {}, 0, 0).RequestStatus);
    EXPECT_EQ(SS_INVALID_HA, Send(bus, inquiry, 36, {}, 2, 0).RequestStatus);

    const TReply busy = [&] {
        bus.Drive(0, 1)->Faults().Add(TFault::Of(0x00, TFault::Busy));
        return Send(bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 1);
    }();
    EXPECT_EQ(SS_ERR, busy.RequestStatus);
    EXPECT_EQ(STATUS_BUSY, busy.TargetStatus);
    EXPECT_EQ(0, bus.OverlapViolations());
}

TEST(EmulatedBus, OverlappingCommandsAreCountedAndHangsAreReleased) {
    TEmulatedBus bus;
    bus.Attach(0, 0, std::make_shared<TEmulatedDrive>(*ProfileByName("standard")));
    TEmulatedDrive& drive = *bus.Drive(0, 0);
    drive.Faults().Add(TFault::Of(0x00, TFault::Hang));
    TReply held;
    std::thread worker([&] { held = Send(bus, {0, 0, 0, 0, 0, 0}); });
    while (!drive.Faults().Hanging())
        std::this_thread::yield();
    EXPECT_TRUE(Send(bus, {0x12, 0, 0, 0, 36, 0}, 36).Good());
    EXPECT_EQ(1, bus.OverlapViolations());
    drive.Faults().ReleaseHang();
    worker.join();
    EXPECT_EQ((TSense{2, 0x3A, 1}), held.Sense) << "the held command then runs";

    // A hang nobody releases ends at the command's time-out.
    drive.Faults().Add(TFault::Of(0x00, TFault::Hang));
    std::vector<std::uint8_t> buffer;
    TScsiCommand c = MakeCommand({0, 0, 0, 0, 0, 0}, 0, {}, buffer);
    c.TimeoutMs = 1;
    bus.Execute(c);
    EXPECT_EQ(HASTAT_COMMAND_TIMEOUT, c.HostAdapterStatus);
    EXPECT_EQ(3u, drive.Log().Entries().size());
}

TEST(EmulatedBus, DriveListFromTheEnvironment) {
    QTemporaryDir dir;
    const QString disc = dir.filePath("burn.disc");
    QString error;
    auto bus = TEmulatedBus::FromList(
        QString(" standard=%1 ; reader ; disk ; mmc3/cdr74=%2").arg(disc, dir.filePath("b")), &error);
    ASSERT_TRUE(bus) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(disc)) << "a blank disc file is created";
    EXPECT_TRUE(Send(*bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 0).Good());
    EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*bus, {0, 0, 0, 0, 0, 0}, 0, {}, 0, 1).Sense);
    EXPECT_EQ(0x00, Send(*bus, {0x12, 0, 0, 0, 36, 0}, 36, {}, 0, 2).Data.at(0));
    EXPECT_EQ(TMedium::CdR74, bus->Drive(0, 3)->Disc()->Medium());

    struct TCase {
        const char* List;
        const char* Message;
    };
    for (const TCase& c : {TCase{"burner=x", "unknown drive profile \"burner\""},
                           TCase{"standard/dvd=x", "unknown medium \"dvd\""}}) {
        EXPECT_FALSE(TEmulatedBus::FromList(c.List, &error));
        EXPECT_TRUE(error.contains(c.Message)) << error.toStdString();
    }
    // A disc that cannot be used leaves its drive on the bus with an empty tray, and says why.
    QStringList warnings;
    auto withoutDisc = TEmulatedBus::FromList("reader=/nonexistent/album.cue", &error, &warnings);
    ASSERT_TRUE(withoutDisc);
    EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*withoutDisc, {0, 0, 0, 0, 0, 0}).Sense);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("cannot read the CUE sheet")) << warnings[0].toStdString();
}
