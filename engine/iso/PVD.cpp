/*
 * Serializes the volume descriptor and the set terminator, each field at a fixed byte offset. Both
 * begin with the bytes PutHead writes; whatever is not written keeps the caller's zeros.
 */
#include "engine/iso/PVD.h"

#include "engine/iso/FAT.h"

#include <cstring>

namespace {
void PutHead(std::uint8_t* Out, std::uint8_t Type) {
    Out[0] = Type;
    // Five bytes take the letters without the literal's null.
    std::memcpy(Out + 1, "CD001", 5);
    Out[6] = 1;
}
} // namespace

void SerializePVD(const TPrimaryVolumeDescriptor& P, std::uint8_t* Out) {
    PutHead(Out, 1);
    PutPaddedString(Out + 8, P.SystemIdentifier, 32);
    PutPaddedString(Out + 40, P.VolumeIdentifier, 32);
    PutBoth32(Out + 80, P.VolumeSpaceSize);
    PutBoth16(Out + 120, P.VolumeSetSize);
    PutBoth16(Out + 124, P.VolumeSequenceNumber);
    PutBoth16(Out + 128, P.LogicalBlockSize);
    // A 32-bit number stored in both byte orders takes 8 bytes, so this field ends where the L
    // table address begins, at 140.
    PutBoth32(Out + 132, P.PathTableSize);
    PutLE32(Out + 140, P.LPathTable);
    PutLE32(Out + 144, P.OptionalLPathTable);
    PutBE32(Out + 148, P.MPathTable);
    PutBE32(Out + 152, P.OptionalMPathTable);
    // The root's record has 34 bytes of room, 156 to 189.
    PutDotRecord(Out + 156, P.Root, 0);
    PutPaddedString(Out + 190, P.VolumeSetIdentifier, 128);
    PutPaddedString(Out + 318, P.PublisherIdentifier, 128);
    PutPaddedString(Out + 446, P.DataPreparerIdentifier, 128);
    PutPaddedString(Out + 574, P.ApplicationIdentifier, 128);
    PutPaddedString(Out + 702, P.CopyrightFileIdentifier, 37);
    PutPaddedString(Out + 739, P.AbstractFileIdentifier, 37);
    PutPaddedString(Out + 776, P.BibliographicFileIdentifier, 37);
    PutVolumeDate(Out + 813, P.Creation);
    PutVolumeDate(Out + 830, P.Modification);
    PutVolumeDate(Out + 847, P.Expiration);
    PutVolumeDate(Out + 864, P.Effective);
    Out[881] = 1;
}

void PutTerminator(std::uint8_t* Out) {
    PutHead(Out, 255);
}
