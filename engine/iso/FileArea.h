#pragma once
// The file area of a data disc: the contents of its files one after the other, each from
// the start of a sector and padded with zeros to the sector's end, read piece by piece into
// the buffers the builder writes or queues. Each file is read at the size it had when it
// was added to the tree; a source that cannot be opened or read, or whose size has changed
// since, ends the reading with the line to log.
//
// The reader keeps a debug file, "FSB2Debug.Txt" in the program folder, readable by this user
// alone, with a line per step (the path of every file read); when it cannot be made the
// reading goes on without it.

#include "engine/iso/ISOTypes.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

QString DebugFilePath();

class TFileAreaReader {
public:
    TFileAreaReader() = default;
    ~TFileAreaReader();
    TFileAreaReader(const TFileAreaReader&) = delete;
    TFileAreaReader& operator=(const TFileAreaReader&) = delete;

    // Files in the order of their extents.
    void Open(std::vector<const TDirectoryRecord*> Files);
    // Zeroes Size bytes (a multiple of 2,048) at Buffer and fills them with what comes next.
    // False after a failure; Error() is its line.
    bool Fill(std::uint8_t* Buffer, std::size_t Size);
    // Closes the open source and the debug file.
    void Close();
    const QString& Error() const { return FError; }

private:
    void Debug(const QString& line);
    bool Fail(const QString& what);
    bool OpenSource(const TDirectoryRecord& file);
    void CloseSource();

    std::vector<const TDirectoryRecord*> FFiles;
    std::size_t FNext = 0;
    int FSource = -1;
    std::uint64_t FPosition = 0;
    std::FILE* FDebug = nullptr;
    QString FError;
};
