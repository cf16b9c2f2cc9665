#pragma once
// Finding the CD drives on the bus at start-up and learning what each can do. Every CD
// device goes into DriveList, the ones that accept a write mode also into RecorderList;
// the lists do not change afterwards.

#include "engine/scsi/DriveData.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One list item: "HA:TG  Vendor Product Revision" (adapter and target as two upper-case
// hexadecimal digits each) and the drive's record, shared by both lists.
struct TDriveListItem {
    QString Text;
    std::shared_ptr<TDriveData> Drive;
};
using TDriveList = std::vector<TDriveListItem>;

extern TDriveList DriveList;
extern TDriveList RecorderList;

// Inquires every target 0-7 of every host adapter and adds the CD devices.
void ScanBus();
void AddDrive(std::uint8_t HostAdapter, std::uint8_t Target, const std::uint8_t* InquiryData);
// Reads the capabilities page; false when it cannot be read (the fields stay 0).
bool GetDriveCapabilities(TDriveData& Drive);
// Tries the write parameters of session-at-once, raw disc-at-once and track-at-once with
// the test-write bit; true when any is accepted.
bool ProbeWriteModes(TDriveData& Drive);
// "Max", the drive's own maximum when above 40, then 40, 30, 20, 16, 12, 10, 8, 6, 4, 2, 1
// up to the maximum (-1: not reported, all of them).
void BuildSpeedList(std::int16_t MaxSpeed, TSpeedList& List);
void AddSpeedEntry(int Speed, TSpeedList& List);
// Count bytes from Offset as characters, without trailing blanks and control characters.
QString InquiryString(const std::uint8_t* Data, int Offset, int Count);
void FreeDriveRecords();
