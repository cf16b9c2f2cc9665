/*
 * Recorded discs are made here by storing encoded sectors straight into a disc object, with no
 * drive or write command involved. The table of contents, by contrast, comes from a drive only
 * through the commands it answers.
 */
#include "DiscFixtures.h"

#include "DriveCommands.h"
#include "platform/emudrive/EmulatedDrive.h"

#include <gtest/gtest.h>

using namespace Ecma130;

std::unique_ptr<TDisc> MakeRecordedDisc(TDiscStatus status, int sectors) {
    std::unique_ptr<TDisc> disc = TDisc::Recordable(TMedium::CdR80, {}, nullptr);
    std::uint8_t sector[SectorSize];
    const std::vector<std::uint8_t> zeros(2048, 0);
    // Address -150 is 00:00:00, so the pregap is stored too: 1000 sectors give 1150 stored blocks.
    for (int lba = -150; lba < sectors; ++lba) {
        EncodeSector(sector, lba, TSectorKind::Mode1, zeros.data());
        disc->Store(lba, sector);
    }
    disc->AddTrack({1, 1, -150, 0, sectors, 4, TSectorKind::Mode1});
    disc->SetStatus(TDiscStatus::Open);
    disc->SetNextWritable(sectors + 157);
    // An open disc skips this and keeps its session unclosed.
    if (status == TDiscStatus::Appendable || status == TDiscStatus::Complete)
        disc->CloseSession({1, TDisc::DefaultLeadIn, sectors, TDisc::FirstLeadOut, 0x00},
                           status == TDiscStatus::Appendable);
    if (status == TDiscStatus::Damaged)
        disc->SetStatus(TDiscStatus::Damaged);
    return disc;
}

std::vector<TListedTrack> TocTracks(TEmulatedDrive& drive) {
    const TReply toc = Send(drive, {0x43, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, 1024);
    std::vector<TListedTrack> tracks;
    // Four header bytes come first, then eight per track; an incomplete last descriptor is
    // ignored.
    for (size_t at = 4; at + 8 <= toc.Data.size(); at += 8) {
        const int number = toc.Data[at + 2] == 0xAA ? 170 : toc.Data[at + 2];
        const std::int32_t lba = Be32(toc.Data, at + 4);
        QString type = number == 170 ? "leadout" : toc.Data[at + 1] & 0x04 ? "data" : "audio";
        if (type == "data") {
            const auto b = [&](int shift) { return static_cast<std::uint8_t>(lba >> shift); };
            // READ CD with 0xF8 returns the whole 2352-byte sector, whose byte 15 holds the mode.
            const TReply sector =
                Send(drive, {0xBE, 0, b(24), b(16), b(8), b(0), 0, 0, 1, 0xF8, 0, 0}, SectorSize);
            if (sector.Data.size() == SectorSize && sector.Data[15] == 2)
                type = "XA";
        }
        tracks.push_back({number, lba, type});
    }
    return tracks;
}
