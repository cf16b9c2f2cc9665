#pragma once
// What kind of drive an emulated device models: its identity, capabilities page, write
// parameters page and the quirks of real drives that the disc engine must cope with.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

struct TDriveProfile {
    QString Name;
    std::uint8_t DeviceType = 0x05; // 0x05 CD/DVD; 0x00 a disk (a device the scan must skip)
    QByteArray Vendor = "TARNWICK", Product = "EMULATED CD-RW", Revision = "1.00";

    // Capabilities page (2A). Its length picks the layout: 0x12 without write speeds, 0x14 and
    // 0x18 with them, 0x1E + 4n with n write-speed descriptors.
    int Page2ALength = 0x18;
    bool CdrRead = true, CdrwRead = true, CdrWrite = true, CdrwWrite = true, TestWrite = true;
    std::uint16_t MaxReadSpeed = 7056, MaxWriteSpeed = 8467; // kB/s (40x, 48x)
    std::uint16_t BufferKB = 2048;
    // Underrun-free recording (page byte 4 bit 7): with it asked for in page 05, a write whose
    // data stops coming for longer than the buffer lasts pauses instead of failing.
    bool UnderrunFree = true;
    // Bytes of page 2A given outright (offset in the page, value), for capability bits that
    // the fields above do not name.
    std::vector<std::pair<int, std::uint8_t>> Page2ABytes;

    // Write parameters page (05).
    bool Page05Supported = true; // a reader answers it with an error
    bool Page05PsBit = false;
    int Page05Length = 0x32;
    std::set<int> WriteTypes = {1, 2, 3}; // 1 track-at-once, 2 session-at-once, 3 raw
    std::set<int> RawBlockTypes = {1};    // raw with 16 bytes of P-Q sub-channel

    bool DefaultPageControl = true; // MODE SENSE with page control "default values"
    bool BlockDescriptor = false;   // an 8-byte block descriptor before the page
    std::uint8_t HeaderMediumType = 0;

    std::optional<std::int32_t> AtipLeadIn; // overrides the medium's lead-in start
    int TrackInfoLength = 28;
    // Blocks between the end of a track-at-once track and the next writable address:
    // run-out (2), link (1), run-in (4) and the next track's 150-block pregap.
    int TrackGap = 157;
    bool WriteProtected = false;
    // The full TOC in another order, as some drives send it: per session B0 first, then the
    // tracks, then A0-A2, then entries of other points (B1-B4 and a skip interval, ADR 5).
    bool FullTOCReordered = false;
};

// The named profiles that the environment variable and tests use.
std::optional<TDriveProfile> ProfileByName(const QString& name);
QStringList ProfileNames();
