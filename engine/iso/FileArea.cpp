/*
 * Turns a list of files into one stream of sectors, handed out a buffer at a time. Open sets the
 * list, and each Fill goes on where the last one stopped: FNext is the current file, FSource its
 * open descriptor and FPosition the bytes already taken from it. An error is kept in FError and
 * makes every later Fill fail until Open is called again.
 */
#include "engine/iso/FileArea.h"

#include "platform/runtime/ProgramFolders.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString DebugFilePath() {
    return ProgramFolder() + "FSB2Debug.Txt";
}

namespace {
// The debug file, made for this user alone. A link in its place is not followed and
// anything but a file of this user's is left alone: the build then goes on without it.
std::FILE* OpenDebugFile() {
    // O_NONBLOCK keeps the open from waiting if a pipe stands at this path. The file is not
    // truncated here, so that one which fails the checks below keeps its contents.
    const int fd = ::open(QFile::encodeName(DebugFilePath()).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    std::FILE* file = nullptr;
    // The order matters: type and owner are checked before the mode is changed and the contents
    // dropped. The mode is set again because 0600 above applies only to a newly created file, and
    // the last call switches blocking writes back on.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::fchmod(fd, 0600) == 0 &&
        ::ftruncate(fd, 0) == 0 && ::fcntl(fd, F_SETFL, 0) == 0)
        file = ::fdopen(fd, "w");
    // After a successful fdopen the stream owns the descriptor; otherwise it must be closed here.
    if (!file)
        ::close(fd);
    return file;
}
} // namespace

TFileAreaReader::~TFileAreaReader() {
    Close();
}

void TFileAreaReader::Open(std::vector<const TDirectoryRecord*> Files) {
    Close();
    // Only pointers are kept, so the records must stay alive and in place until the last Fill.
    FFiles = std::move(Files);
    FNext = 0;
    FError.clear();
    FDebug = OpenDebugFile();
    Debug("Successful initialization");
}

void TFileAreaReader::Debug(const QString& line) {
    if (FDebug) {
        const QByteArray text = line.toUtf8() + '\n';
        std::fwrite(text.constData(), 1, std::size_t(text.size()), FDebug);
    }
}

bool TFileAreaReader::Fail(const QString& what) {
    FError = "A critical error has occurred while trying to " + what;
    Debug(FError);
    CloseSource();
    return false;
}

bool TFileAreaReader::OpenSource(const TDirectoryRecord& file) {
    FSource = ::open(QFile::encodeName(file.SourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (FSource < 0)
        return Fail("open " + file.SourcePath + " (" + QString::fromLocal8Bit(std::strerror(errno)) + ")");
    struct stat st {};
    // The extents were laid out from DataLength, so a file of another size would not fit its place
    // on the disc.
    if (::fstat(FSource, &st) != 0 || std::uint64_t(st.st_size) != file.DataLength)
        return Fail("read " + file.SourcePath + " (its size changed since it was added)");
    ::posix_fadvise(FSource, 0, 0, POSIX_FADV_SEQUENTIAL);
    FPosition = 0;
    return true;
}

void TFileAreaReader::CloseSource() {
    if (FSource >= 0)
        ::close(FSource);
    FSource = -1;
}

// Size must be a multiple of the sector size: each buffer then starts on a sector boundary, and
// padding can be worked out from the offset in the buffer, even for a file begun in an earlier
// one. Once the files run out, the rest stays zero and the result is still true.
bool TFileAreaReader::Fill(std::uint8_t* Buffer, std::size_t Size) {
    std::memset(Buffer, 0, Size);
    if (!FError.isEmpty())
        return false;
    std::size_t placed = 0;
    while (placed < Size && FNext < FFiles.size()) {
        const TDirectoryRecord& file = *FFiles[FNext];
        Debug(file.SourcePath + " BTR: " + QString::number(Size) + " BR: " + QString::number(placed));
        if (FSource < 0 && !OpenSource(file))
            return false;
        const std::size_t room = Size - placed;
        const std::uint64_t left = file.DataLength - FPosition;
        Debug("Bytes left in buf: " + QString::number(room));
        Debug("fIn.Size: " + QString::number(file.DataLength));
        Debug("fIn.Position: " + QString::number(FPosition));
        const std::size_t want = std::size_t(std::min<std::uint64_t>(room, left));
        if (room >= left)
            Debug("Reading EOF " + QString::number(left) + " bytes");
        // A read may return fewer bytes than asked for, so it is repeated until the piece is
        // complete.
        for (std::size_t got = 0; got < want;) {
            const ssize_t n = ::read(FSource, Buffer + placed + got, want - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fail("read " + file.SourcePath + " (" + QString::fromLocal8Bit(std::strerror(errno)) +
                            ")");
            if (n == 0)
                return Fail("read " + file.SourcePath + " (its size changed since it was added)");
            got += std::size_t(n);
        }
        FPosition += want;
        placed += want;
        if (FPosition < file.DataLength)
            break; // the buffer is full; the file goes on in the next one
        // A file that grew while it was read would lose its end on the disc.
        struct stat st {};
        if (FSource >= 0 && (::fstat(FSource, &st) != 0 || std::uint64_t(st.st_size) != file.DataLength))
            return Fail("read " + file.SourcePath + " (its size changed since it was added)");
        // A file of 5,000 bytes at the buffer's start ends 904 bytes into its third sector, so
        // 1,144 bytes of padding bring placed to 6,144. The outer modulo turns a full sector of
        // padding into none, as for an empty file.
        const std::size_t padding = (ISOSectorSize - placed % ISOSectorSize) % ISOSectorSize;
        Debug("PaddingBytes: " + QString::number(padding));
        Debug("");
        placed += padding;
        CloseSource();
        ++FNext;
    }
    // Closed as soon as the last file is done; with FDebug null, later Debug calls do nothing.
    if (FNext == FFiles.size() && FDebug) {
        Debug("Done caching File Area");
        std::fclose(FDebug);
        FDebug = nullptr;
    }
    return true;
}

void TFileAreaReader::Close() {
    CloseSource();
    if (FDebug)
        std::fclose(FDebug);
    FDebug = nullptr;
}
