#pragma once
// The records of an ISO 9660 volume as the data-disc builder keeps them, and the writers of
// its fields. A volume is made of 2,048-byte sectors; numbers that ISO 9660 records in both
// byte orders are written little-endian first, then big-endian.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

constexpr int ISOSectorSize = 2048;
// The system area before the volume descriptors.
constexpr int SystemAreaSectors = 16;
// System area, the primary volume descriptor and the set terminator.
constexpr int VolumeHeadSectors = SystemAreaSectors + 2;
// The "." and ".." records that open every directory.
constexpr int DotRecordsBytes = 68;
// The root's record in the path table.
constexpr int RootPathRecordBytes = 10;
// Directory numbers of the path table are 16 bits; the root is number 1.
constexpr int MaxDirectories = 65535;

constexpr std::uint8_t FlagDirectory = 2;

// One entry of the data disc: a file or a folder of the tree, with the fields of its
// directory record and, for folders, of its path table record.
struct TDirectoryRecord {
    std::uint8_t RecordLength = 0; // 33 + IdentifierLength, + 1 when that length is even
    std::uint8_t ExtAttrLength = 0;
    std::uint32_t Extent = 0;     // first sector (absolute)
    std::uint32_t DataLength = 0; // files: bytes; folders: sectors of their records
    QDateTime RecordingDate;      // UTC
    std::uint8_t FileFlags = 0;   // FlagDirectory for folders
    std::uint16_t VolumeSequence = 1;
    std::uint8_t LongNameLength = 0;
    QString LongName; // the source's own name, shown in the tree
    std::uint16_t ParentNumber = 0;
    std::uint32_t DirectoryBytes = 0;  // folders: bytes of their records
    std::uint8_t PathRecordLength = 0; // folders: 8 + IdentifierLength, + 1 when that is odd
    std::uint16_t DirectoryNumber = 0; // folders: path table number
    QString SourcePath;
    QByteArray Identifier; // d-characters, at most 12
    std::uint8_t IdentifierLength = 0;
};

// Bytes to sectors of 2,048, rounded up.
constexpr std::uint64_t SectorsOf(std::uint64_t bytes) {
    return (bytes + ISOSectorSize - 1) / ISOSectorSize;
}
inline bool IsDirectory(const TDirectoryRecord& record) {
    return record.FileFlags & FlagDirectory;
}
// Sets Identifier, IdentifierLength, RecordLength and PathRecordLength from the identifier.
void SetIdentifier(TDirectoryRecord& record, const QByteArray& identifier);

// Copies text into a field of width bytes, padded with blanks; never beyond the width.
void PutPaddedString(std::uint8_t* field, const QByteArray& text, int width);
// Seven bytes: year - 1900, month, day, hour, minute, second, and 0 (offset from GMT).
void PutISODate(std::uint8_t* field, const QDateTime& utc);
// Seventeen bytes of a volume descriptor date: "yyyymmddhhmmss00" and offset 0; an invalid
// date gives the "not specified" form (sixteen "0" digits).
void PutVolumeDate(std::uint8_t* field, const QDateTime& utc);

void PutLE16(std::uint8_t* field, std::uint16_t value);
void PutBE16(std::uint8_t* field, std::uint16_t value);
void PutLE32(std::uint8_t* field, std::uint32_t value);
void PutBE32(std::uint8_t* field, std::uint32_t value);
// Four (or eight) bytes: little-endian, then big-endian.
void PutBoth16(std::uint8_t* field, std::uint16_t value);
void PutBoth32(std::uint8_t* field, std::uint32_t value);
