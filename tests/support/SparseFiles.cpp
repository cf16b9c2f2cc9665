/*
 * Digests and copies files by their data extents alone. Both functions get the extents from one
 * helper, which asks the file system through lseek, and then read each with pread, so the file
 * offset that lseek moves does not matter. The file's length is handled apart from the extents,
 * because a hole at the end belongs to none of them.
 */
#include "support/SparseFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// The data extents of a file (the rest are holes that read as zeros), as offset and length.
std::vector<std::pair<off_t, off_t>> Extents(int fd) {
    std::vector<std::pair<off_t, off_t>> extents;
    for (off_t at = 0;;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        // Past the last data SEEK_DATA fails, which is the normal way out; a file of holes alone
        // gives an empty list.
        if (data < 0)
            return extents;
        // The end of the file counts as a hole, so data that reaches it still gets a length.
        at = ::lseek(fd, data, SEEK_HOLE);
        extents.push_back({data, at - data});
    }
}
} // namespace

QByteArray SparseDigest(const QString& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return {};
    const off_t size = ::lseek(fd, 0, SEEK_END);
    hash.addData(QByteArray::number(qint64(size)));
    for (const auto& [offset, length] : Extents(fd)) {
        QByteArray bytes(length, 0);
        const ssize_t n = ::pread(fd, bytes.data(), size_t(length), offset);
        // The offset goes in with the bytes, so the same data at another place gives another
        // digest.
        hash.addData(QByteArray::number(qint64(offset)) + ":" + bytes.left(n > 0 ? n : 0));
    }
    ::close(fd);
    return hash.result();
}

void CopySparse(const QString& from, const QString& to, off_t size) {
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(in >= 0 && out >= 0);
    const off_t whole = ::lseek(in, 0, SEEK_END);
    for (const auto& [offset, length] : Extents(in)) {
        QByteArray bytes(length, 0);
        ASSERT_EQ(length, ::pread(in, bytes.data(), size_t(length), offset));
        ASSERT_EQ(length, ::pwrite(out, bytes.constData(), size_t(length), offset));
    }
    // Writing extents ends the file at its last data; this stretches it over a closing hole, or
    // cuts it to size. A size of 0 is a real length, only a negative one means the whole.
    ASSERT_EQ(0, ::ftruncate(out, size < 0 ? whole : size));
    ::close(in);
    ::close(out);
}
