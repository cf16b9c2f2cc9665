#pragma once
// One entry of a disc's table of contents as the CD explorer lists it, and the list row
// that holds it. The grabber fills the records, the explorer sizes them, the track ripper
// reads them.

#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>

// The 11 bytes of a full-TOC descriptor, in the order the drive sends them.
struct TTOCDescriptor {
    std::uint8_t Session = 0;
    std::uint8_t AdrControl = 0; // ADR in bits 7-4, CONTROL in bits 3-0
    std::uint8_t TrackNumber = 0;
    std::uint8_t Point = 0;
    std::uint8_t AMin = 0, ASec = 0, AFrame = 0, Zero = 0;
    std::uint8_t PMin = 0, PSec = 0, PFrame = 0; // binary, with the 150-frame offset
};
static_assert(sizeof(TTOCDescriptor) == 11, "a descriptor is copied byte for byte");

struct TTrackData : TTOCDescriptor {
    std::int32_t StartLBA = 0;
    // The session's lead-out address as read: in every row of a full TOC, in the last row
    // of a track TOC (0 in the others). The CD explorer turns it into the track's length.
    std::int32_t SectorCount = 0;
    // The same lead-out, kept as read, so that the rows can be sized again.
    std::int32_t SessionLeadOut = 0;
    std::int64_t ByteSize = 0; // set by the CD explorer
    // "Audio", "Mode1", "Mode2", "Unknown" or "Data (ID Error)".
    QString Mode;
    std::uint8_t Boundary = 0; // set by the CD explorer
};

// The descriptor at p (11 bytes).
TTOCDescriptor DescriptorAt(const std::uint8_t* p);

// A row of a track list; it owns its record, which goes with the row.
class TTrackItem : public QTreeWidgetItem {
public:
    explicit TTrackItem(const TTrackData& data) : Data(data) {}
    TTrackData Data;
};

// The record of a row; null for a row that holds none.
TTrackData* TrackDataOf(QTreeWidgetItem* item);
