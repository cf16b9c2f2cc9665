#pragma once
// The directory records of a data disc. Every directory holds its "." and ".." records,
// then one record per entry in ascending order of identifiers; no record crosses a sector,
// so one that would is moved to the start of the next. The same walk sizes a directory
// (for the tree's totals) and writes it (for the builder), so the two always agree.

#include "engine/iso/ISOTypes.h"

#include <cstdint>
#include <vector>

struct TFileSystemNode;

// Places a record of RecordLength bytes after Bytes bytes of records: the offset where it
// starts. Bytes moves past it.
std::uint32_t FitRecord(std::uint32_t& Bytes, int RecordLength);
// The entries of a directory in the order of its records.
std::vector<const TFileSystemNode*> RecordOrder(const TFileSystemNode& Directory);
// The bytes of a directory's records.
std::uint32_t DirectoryRecordBytes(const TFileSystemNode& Directory);
// Writes one directory record at Out (RecordLength bytes; zeros where nothing is set).
// Directories record their size in bytes of whole sectors.
void PutDirectoryRecord(std::uint8_t* Out, const TDirectoryRecord& Record);
// A "." (Which 0) or ".." (Which 1) record of 34 bytes: extent, size, date and flags of Of.
void PutDotRecord(std::uint8_t* Out, const TDirectoryRecord& Of, std::uint8_t Which);
// Writes a directory's records from Out, which holds its DataLength sectors, zeroed.
void BuildDirectory(std::uint8_t* Out, const TFileSystemNode& Directory);
