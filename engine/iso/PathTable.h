#pragma once
// The path tables of a data disc: one record per directory, ordered by level, then by the
// number of the parent, then by identifier; the root is number 1. The L table holds its
// numbers little-endian, the M table big-endian.

#include <cstdint>
#include <vector>

struct TFileSystemNode;

// The directories in path table order, the root first; sets every DirectoryNumber and
// ParentNumber.
std::vector<TFileSystemNode*> NumberDirectories(TFileSystemNode& Root);
// Writes both tables of the numbered Directories (their extents assigned).
void BuildPathTables(const std::vector<TFileSystemNode*>& Directories, std::uint8_t* L, std::uint8_t* M);
