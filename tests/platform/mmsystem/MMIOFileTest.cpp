/*
 * Exercises the RIFF file layer on real files in temporary folders, comparing what it writes with
 * bytes built by hand or with a model in memory. Chunks are created and closed in nested order and
 * then walked again for reading, and random access is checked with several buffer sizes and beyond
 * 4 GiB. Failures are provoked by a process-wide hook that wraps each opened backend in a shared,
 * adjustable set of faults. That hook has to be removed before the test that set it ends.
 */
#include "platform/mmsystem/MMIOFile.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

namespace {

// Builds the little-endian size field of a RIFF chunk for the expected bytes.
QByteArray Le32(std::uint32_t v) {
    QByteArray b(4, 0);
    PutLE32(b.data(), v);
    return b;
}

} // namespace

TEST(MMIOFile, ChunksArePatchedPaddedAndWalkedBack) {
    QTemporaryDir dir;
    const QString name = dir.filePath("c.riff");
    {
        // The inner scope ends the writer's life before the file is compared and reopened. Sizes
        // are known only when a chunk is ascended from, so the chunks have to be closed innermost
        // first.
        std::unique_ptr<TMMIOFile> f = TMMIOFile::Open(name, TMMIOMode::Create);
        ASSERT_TRUE(f);
        TMMCKInfo riff, odd, list, sub;
        riff.ckid = FOURCC_RIFF;
        riff.fccType = StringToFourCC("TEST");
        ASSERT_EQ(f->CreateChunk(riff), MMIO_OK);
        odd.ckid = StringToFourCC("odd");
        ASSERT_EQ(f->CreateChunk(odd), MMIO_OK);
        ASSERT_EQ(f->Write("abc", 3), 3);
        // Three bytes are an odd size, so ascending adds a zero pad byte that the chunk's own size
        // leaves out. The next chunk then starts at an even offset.
        ASSERT_EQ(f->Ascend(odd), MMIO_OK);
        list.ckid = FOURCC_LIST;
        list.fccType = StringToFourCC("INFO");
        ASSERT_EQ(f->CreateChunk(list), MMIO_OK);
        sub.ckid = StringToFourCC("INAM");
        ASSERT_EQ(f->CreateChunk(sub), MMIO_OK);
        ASSERT_EQ(f->Write("ab", 2), 2);
        ASSERT_EQ(f->Ascend(sub), MMIO_OK);
        ASSERT_EQ(f->Ascend(list), MMIO_OK);
        ASSERT_EQ(f->Ascend(riff), MMIO_OK);
        // The form type takes 4 bytes, the odd chunk 8 + 3 + 1 = 12, and the list 8 + 4 + 8 + 2 =
        // 22, together 38.
        EXPECT_EQ(riff.cksize, 4 + 12 + 22);
        EXPECT_EQ(f->Close(), MMIO_OK);
    }
    const QByteArray want = "RIFF" + Le32(38) + "TEST" + "odd " + Le32(3) + QByteArray("abc\0", 4) + "LIST" +
                            Le32(14) + "INFO" + "INAM" + Le32(2) + "ab";
    EXPECT_EQ(ReadAll(name), want);

    std::unique_ptr<TMMIOFile> f = TMMIOFile::Open(name, TMMIOMode::Read);
    ASSERT_TRUE(f);
    TMMCKInfo riff, ck;
    ASSERT_EQ(f->Descend(riff), MMIO_OK);
    EXPECT_EQ(riff.fccType, StringToFourCC("TEST"));
    // For RIFF and LIST the data offset points at the form type, just after the id and size.
    EXPECT_EQ(riff.dwDataOffset, 8);
    // Finding by id skips the odd chunk and its pad byte; finding a LIST by its form type.
    ASSERT_EQ(f->Descend(ck, &riff, StringToFourCC("INFO")), MMIO_OK);
    EXPECT_EQ(ck.ckid, FOURCC_LIST);
    // 12 bytes of RIFF header and 12 of the odd chunk put the list at 24, and its form type 8
    // bytes later.
    EXPECT_EQ(ck.dwDataOffset, 32); // where its form type stands
    TMMCKInfo name1;
    ASSERT_EQ(f->Descend(name1, &ck), MMIO_OK);
    EXPECT_EQ(name1.cksize, 2);
    ASSERT_EQ(f->Ascend(name1), MMIO_OK);
    EXPECT_EQ(f->Descend(name1, &ck), MMIO_ERR_CHUNKNOTFOUND); // the end of the list
    ASSERT_EQ(f->Ascend(ck), MMIO_OK);
    EXPECT_EQ(f->Descend(ck, &riff), MMIO_ERR_CHUNKNOTFOUND);
    EXPECT_EQ(f->Write("x", 1), -1); // opened for reading
}

// Runs random seeks, reads and writes against a plain vector that holds what the file should
// contain. The fixed seed makes a failure repeatable. The sizes cover no buffer, buffers smaller
// than many requests, and one larger than the whole file, which cannot exceed 2999 + 200 bytes.
TEST(MMIOFile, BufferedReadsAndWritesKeepEveryByte) {
    QTemporaryDir dir;
    std::mt19937 random(7);
    for (int bufferSize : {0, 5, 64, 8192}) {
        const QString name = dir.filePath(QString("b%1").arg(bufferSize));
        std::unique_ptr<TMMIOFile> f = TMMIOFile::Open(name, TMMIOMode::Create);
        ASSERT_EQ(f->SetBuffer(bufferSize), MMIO_OK);
        std::vector<char> model;
        for (int step = 0; step < 400; ++step) {
            const std::int64_t at = random() % 3000;
            const std::int64_t n = 1 + random() % (step % 10 == 0 ? 200 : 20);
            ASSERT_EQ(f->Seek(at, SEEK_SET), at);
            if (random() % 2) {
                std::vector<char> data(n);
                for (char& c : data)
                    c = char(random());
                ASSERT_EQ(f->Write(data.data(), n), n);
                // Writing beyond the end has to leave zeros in the gap, as the resized model does.
                if (std::int64_t(model.size()) < at + n)
                    model.resize(at + n, 0);
                std::copy(data.begin(), data.end(), model.begin() + at);
            } else {
                std::vector<char> got(n, 'z');
                // A read that crosses the end gives only the bytes before it, and one that starts
                // at or after the end gives 0. With 100 bytes in the file, reading 20 at 90 gives
                // 10.
                const std::int64_t want = std::clamp<std::int64_t>(std::int64_t(model.size()) - at, 0, n);
                ASSERT_EQ(f->Read(got.data(), n), want) << "step " << step;
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + want, model.begin() + at))
                    << "step " << step;
            }
            // The size has to include bytes that are still waiting in the buffer.
            ASSERT_EQ(f->Size(), std::int64_t(model.size()));
        }
        ASSERT_EQ(f->Close(), MMIO_OK);
        EXPECT_EQ(ReadAll(name), QByteArray(model.data(), qsizetype(model.size()))) << bufferSize;
    }
}

TEST(MMIOFile, PositionsPastFourGiB) {
    QTemporaryDir dir;
    const QString name = dir.filePath("sparse");
    std::unique_ptr<TMMIOFile> f = TMMIOFile::Open(name, TMMIOMode::Create);
    // 5 GiB does not fit in 32 bits, so an offset narrowed anywhere would show. Only the tail is
    // written, and a file system with sparse files stores little more than that.
    const std::int64_t far = 5LL << 30;
    ASSERT_EQ(f->Seek(far, SEEK_SET), far);
    ASSERT_EQ(f->Write("tail", 4), 4);
    EXPECT_EQ(f->Size(), far + 4);
    EXPECT_EQ(f->Seek(-4, SEEK_END), far);
    char got[4];
    ASSERT_EQ(f->Read(got, 4), 4);
    EXPECT_EQ(QByteArray(got, 4), "tail");
    EXPECT_EQ(f->Seek(-1, SEEK_SET), -1);
    // A chunk cannot grow past RIFF's 32-bit size.
    TMMCKInfo ck;
    ck.ckid = StringToFourCC("big");
    ASSERT_EQ(f->Seek(0, SEEK_SET), 0);
    ASSERT_EQ(f->CreateChunk(ck), MMIO_OK);
    ASSERT_EQ(f->Seek(far, SEEK_SET), far);
    // The data would run from offset 8 to 5 GiB, which is more than the 4,294,967,295 bytes a
    // 32-bit size can state.
    EXPECT_EQ(f->Ascend(ck), MMIO_ERR_TOOLARGE);
}

TEST(MMIOFile, FaultsAndTheMemoryBackendAreReported) {
    QTemporaryDir dir;
    auto faults = std::make_shared<TMMIOFaults>();
    // The faults are shared with each wrapped backend. Later steps assign to the same object
    // instead of replacing it, so files that are already open see the change.
    SetMMIOOpenHook([&](std::unique_ptr<TMMIOBackend> b, const QString&, TMMIOMode) {
        return WrapWithFaults(std::move(b), faults);
    });

    // A full disk: buffered writes succeed, the flush that writes them out reports it.
    faults->SpaceLeft = 100;
    std::unique_ptr<TMMIOFile> f = TMMIOFile::Open(dir.filePath("full"), TMMIOMode::Create);
    ASSERT_TRUE(f);
    std::vector<char> block(60, 'x');
    EXPECT_EQ(f->Write(block.data(), 60), 60);
    EXPECT_EQ(f->Write(block.data(), 60), 60);
    // The two writes add up to 120 bytes where only 100 fit. The error shows here, stays with the
    // file, and is reported again on close.
    EXPECT_EQ(f->Flush(), MMIO_ERR_CANNOTFLUSH);
    EXPECT_EQ(f->Write(block.data(), 1), -1); // stays failed
    EXPECT_EQ(f->Close(), MMIO_ERR_CANNOTFLUSH);

    *faults = TMMIOFaults();
    faults->FailSync = true;
    f = TMMIOFile::Open(dir.filePath("sync"), TMMIOMode::Create);
    EXPECT_EQ(f->Write("a", 1), 1);
    // The byte itself can be written; it is the sync that fails, and a flush has to report that as
    // well.
    EXPECT_EQ(f->Flush(), MMIO_ERR_CANNOTFLUSH);
    f.reset();

    *faults = TMMIOFaults();
    faults->FailReadAfter = 0;
    f = TMMIOFile::Open(dir.filePath("sync"), TMMIOMode::Read);
    char c;
    EXPECT_EQ(f->Read(&c, 1), -1);
    TMMCKInfo ck;
    EXPECT_EQ(f->Descend(ck), MMIO_ERR_CANNOTREAD); // a failing medium is not the last chunk
    // A read that fails after part of it came from the buffer moves nothing.
    WriteAll(dir.filePath("twenty"), QByteArray(20, 't'));
    *faults = TMMIOFaults();
    f = TMMIOFile::Open(dir.filePath("twenty"), TMMIOMode::Read);
    ASSERT_EQ(f->SetBuffer(8), MMIO_OK);
    char part[12];
    ASSERT_EQ(f->Read(part, 4), 4);
    // Sets the limit to the reads already made, so the next one fails. The buffer still holds 4 of
    // its 8 bytes, and the request for 12 needs the medium for the rest.
    faults->FailReadAfter = faults->Reads;
    EXPECT_EQ(f->Read(part, 12), -1);
    EXPECT_EQ(f->Tell(), 4);
    *faults = TMMIOFaults();
    f = TMMIOFile::Open(dir.filePath("sync"), TMMIOMode::Read);
    faults->MaxAllocation = 10;
    QByteArray buffer;
    EXPECT_FALSE(f->Allocate(buffer, 11));
    EXPECT_TRUE(f->Allocate(buffer, 10));
    // The buffer obeys the same allocation limit, where 10 bytes pass and 11 do not.
    EXPECT_EQ(f->SetBuffer(11), MMIO_ERR_OUTOFMEMORY);
    f.reset();

    faults->FailOpen = true;
    EXPECT_FALSE(TMMIOFile::Open(dir.filePath("sync"), TMMIOMode::Read));
    // From here on files open without faults, so the two refusals that follow come from the paths
    // themselves.
    SetMMIOOpenHook(nullptr);
    EXPECT_FALSE(TMMIOFile::Open(dir.filePath("missing"), TMMIOMode::Read));
    EXPECT_FALSE(TMMIOFile::Open(dir.path(), TMMIOMode::Read)); // a folder is no file

    const char bytes[] = "RIFF";
    std::unique_ptr<TMMIOFile> m = TMMIOFile::OpenMemory(bytes, 4);
    EXPECT_FALSE(m->Writable());
    EXPECT_EQ(m->Write("x", 1), -1);
    char got[8];
    // A short read gives what there is, and a read at the end gives 0; -1 is kept for errors.
    EXPECT_EQ(m->Read(got, 8), 4);
    EXPECT_EQ(m->Read(got, 8), 0);

    EXPECT_TRUE(MMIONameValid("a.wav"));
    EXPECT_FALSE(MMIONameValid(""));
    // A null character inside a name would cut it short for system calls that take C strings.
    EXPECT_FALSE(MMIONameValid(QString("a") + QChar(0)));
    EXPECT_FALSE(MMIOFileExists(dir.path()));
    EXPECT_TRUE(MMIOFileExists(dir.filePath("sync")));
    EXPECT_TRUE(MMIODeleteFile(dir.filePath("sync")));
    EXPECT_FALSE(MMIOFileExists(dir.filePath("sync")));
}
