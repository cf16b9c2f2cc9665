/*
 * Mounts a tmpfs of a set size over a folder, so that a test meets the kernel's own full-disk and
 * read-only errors, and detaches it on destruction. Fill and MakeReadOnly don't look at FMounted,
 * so a test asks Mounted() first; otherwise the filler would go to the disk beneath the folder.
 */
#include "support/SmallDisk.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

TSmallDisk::TSmallDisk(const QString& folder, int bytes) : FFolder(folder) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    FMounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    if (!FMounted)
        FReason = QStringLiteral("a tmpfs cannot be mounted here (%1)")
                      .arg(QString::fromLocal8Bit(strerror(errno)));
}

// MNT_DETACH takes the mount off the folder even while a file in it is still open.
TSmallDisk::~TSmallDisk() {
    if (FMounted)
        ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
}

void TSmallDisk::Fill(int leave) {
    const QByteArray path = QFile::encodeName(FFolder + "/.filler");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << strerror(errno);
    const QByteArray block(4096, 'f');
    // A filler left by an earlier call counts towards the size, since O_APPEND goes on at its end.
    off_t size = ::lseek(fd, 0, SEEK_END);
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        size += n;
    }
    const int full = errno;
    EXPECT_EQ(full, ENOSPC);
    // With 1,048,576 bytes written and leave 8,192, the filler is cut to 1,040,384.
    if (leave > 0) {
        EXPECT_EQ(::ftruncate(fd, std::max<off_t>(size - leave, 0)), 0);
    }
    ::close(fd);
}

void TSmallDisk::MakeReadOnly() {
    ASSERT_EQ(
        ::mount(nullptr, QFile::encodeName(FFolder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
}
