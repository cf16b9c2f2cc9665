/*
 * Each helper builds a command block, runs it on a bus or a drive and reduces the outcome to a
 * reply of statuses, sense and data. Both Send overloads pass through Run, which owns the data
 * buffer while the command executes. The named commands below are fixed command blocks over Send.
 */
#include "DriveCommands.h"

#include "platform/emudrive/EmulatedDrive.h"

#include <gtest/gtest.h>

// The command points into the caller's buffer, so that vector must outlive the command and must
// not be resized before it has run. Data in out takes precedence: inLength is then ignored.
TScsiCommand MakeCommand(std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
                         const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& buffer) {
    TScsiCommand c;
    int i = 0;
    for (std::uint8_t b : cdb)
        c.Cdb[i++] = b;
    c.CdbLength = static_cast<std::uint8_t>(i);
    if (!out.empty()) {
        buffer = out;
        c.Direction = TScsiCommand::Out;
    } else if (inLength) {
        // The fill is not zero, so a byte the drive leaves untouched does not pass for a returned
        // zero.
        buffer.assign(inLength, 0xEE);
        c.Direction = TScsiCommand::In;
    }
    c.Buffer = buffer.empty() ? nullptr : buffer.data();
    c.Length = static_cast<std::uint32_t>(buffer.size());
    return c;
}

namespace {

template <typename F>
TReply Run(std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
           const std::vector<std::uint8_t>& out, int adapter, int target, F execute) {
    std::vector<std::uint8_t> buffer;
    TScsiCommand c = MakeCommand(cdb, inLength, out, buffer);
    c.Adapter = static_cast<std::uint8_t>(adapter);
    c.Target = static_cast<std::uint8_t>(target);
    execute(c);
    TReply r;
    r.RequestStatus = c.RequestStatus;
    r.TargetStatus = c.TargetStatus;
    // In fixed-format sense data the key is the low four bits of byte 2, and bytes 12 and 13 hold
    // the code and its qualifier.
    r.Sense = {static_cast<std::uint8_t>(c.Sense[2] & 0x0F), c.Sense[12], c.Sense[13]};
    // Only the transferred bytes are kept, so the size of Data shows a short answer.
    if (c.Direction == TScsiCommand::In)
        r.Data.assign(buffer.begin(), buffer.begin() + c.Transferred);
    return r;
}

} // namespace

TReply Send(TScsiBus& bus, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
            const std::vector<std::uint8_t>& out, int adapter, int target) {
    return Run(cdb, inLength, out, adapter, target, [&](TScsiCommand& c) { bus.Execute(c); });
}

TReply Send(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
            const std::vector<std::uint8_t>& out) {
    return Run(cdb, inLength, out, 0, 0, [&](TScsiCommand& c) { drive.Execute(c); });
}

// The page follows an 8-byte header, hence the offsets of 8. ASSERT_TRUE leaves only this
// function, so the calling test runs on after a failure.
void Select(TEmulatedDrive& drive, std::uint8_t writeType, std::uint8_t trackMode, std::uint8_t blockType,
            std::uint8_t sessionFormat) {
    const QByteArray defaults = drive.DefaultPage05();
    std::vector<std::uint8_t> list(8 + defaults.size(), 0);
    std::copy(defaults.begin(), defaults.end(), list.begin() + 8);
    list[8 + 2] = writeType;
    list[8 + 3] = trackMode;
    list[8 + 4] = blockType;
    list[8 + 8] = sessionFormat;
    const auto n = static_cast<std::uint8_t>(list.size());
    ASSERT_TRUE(Send(drive, {0x55, 0x10, 0, 0, 0, 0, 0, 0, n, 0}, 0, list).Good());
}

// Both forms carry the low 16 bits of the block count, so one call can write at most 65535 blocks.
TReply Write(TEmulatedDrive& drive, std::int32_t lba, int blocks, const char* data, int blockSize,
             bool write12) {
    const std::vector<std::uint8_t> out(data, data + std::size_t(blocks) * blockSize);
    if (write12)
        return Send(
            drive,
            {0xAA, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, B(blocks, 8), B(blocks, 0), 0, 0},
            0, out);
    return Send(drive,
                {0x2A, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, B(blocks, 8), B(blocks, 0), 0}, 0,
                out);
}

bool WriteAll(TEmulatedDrive& drive, std::int32_t lba, const QByteArray& data, int blockSize, int chunk) {
    const int count = static_cast<int>(data.size() / blockSize);
    for (int done = 0; done < count; done += chunk) {
        // The last command takes what remains: 60 blocks in chunks of 26 go out as 26, 26 and 8.
        // Bytes after the last whole block are not written.
        const int n = std::min(chunk, count - done);
        const TReply r = Write(drive, lba + done, n, data.constData() + qint64(done) * blockSize, blockSize);
        if (!r.Good()) {
            ADD_FAILURE() << "WRITE at " << lba + done << ": " << int(r.Sense.Key) << "/" << int(r.Sense.Asc);
            return false;
        }
    }
    return true;
}

TReply DiscInfo(TEmulatedDrive& drive) {
    return Send(drive, {0x51, 0, 0, 0, 0, 0, 0, 0, 100, 0}, 100);
}
TReply TrackInfo(TEmulatedDrive& drive) {
    return Send(drive, {0x52, 1, 0, 0, 0, 0xFF, 0, 0, 100, 0}, 100);
}
TReply Toc(TEmulatedDrive& drive, std::uint8_t format) {
    return Send(drive, {0x43, 0, format, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
}
TReply Sync(TEmulatedDrive& drive) {
    return Send(drive, {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}
TReply CloseSession(TEmulatedDrive& drive) {
    return Send(drive, {0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0});
}
