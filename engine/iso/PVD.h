#pragma once
// The primary volume descriptor of a data disc and the terminator of the descriptor set.

#include "engine/iso/ISOTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

struct TPrimaryVolumeDescriptor {
    QByteArray SystemIdentifier, VolumeIdentifier;
    std::uint32_t VolumeSpaceSize = 0;
    std::uint16_t VolumeSetSize = 1, VolumeSequenceNumber = 1, LogicalBlockSize = ISOSectorSize;
    std::uint32_t PathTableSize = 0;
    std::uint32_t LPathTable = 0, OptionalLPathTable = 0, MPathTable = 0, OptionalMPathTable = 0;
    TDirectoryRecord Root;
    QByteArray VolumeSetIdentifier, PublisherIdentifier, DataPreparerIdentifier, ApplicationIdentifier;
    QByteArray CopyrightFileIdentifier, AbstractFileIdentifier, BibliographicFileIdentifier;
    // Invalid dates are written as "not specified".
    QDateTime Creation, Modification, Expiration, Effective;
};

// Writes the descriptor into a zeroed sector at Out.
void SerializePVD(const TPrimaryVolumeDescriptor& PVD, std::uint8_t* Out);
// Writes the volume descriptor set terminator into a zeroed sector at Out.
void PutTerminator(std::uint8_t* Out);
