/*
 * Decodes MP3 fixtures through TGetMP3DecodedData and compares the PCM, byte for byte, with
 * reference decodes. A reader is opened on a path, Read then fills the caller's buffer from where
 * the last call stopped, and Surplus tells how many decoded bytes wait for the next call.
 * DecodedLength needs the same decoder as a reader, so the tests call it before a reader exists or
 * after it is destroyed, except where they expect the clash.
 */
#include "engine/burn/GetMP3DecodedData.h"
#include "support/Mp3Fixtures.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// True for an empty array too, so callers must pass a tail that has bytes for the check to mean
// something.
bool AllZero(const QByteArray& b) {
    return b.count('\0') == b.size();
}
} // namespace

// Reads of assorted sizes concatenate to the reference decode; past the end they give
// zeros and never wait; the decoded length is the reference's.
TEST(GetMP3DecodedData, ReadsOfAnySizeGiveTheWholeDecode) {
    const int sizes[] = {63504, 30576, 1, 4608, 65535, 7, 2352};
    for (const TMp3Fixture& f : Mp3Fixtures()) {
        SCOPED_TRACE(f.Path.toStdString());
        std::int64_t length = -1;
        EXPECT_TRUE(DecodedLength(f.Path, length));
        EXPECT_EQ(length, f.Reference.size());

        auto reader = std::make_unique<TGetMP3DecodedData>(f.Path);
        ASSERT_TRUE(reader->Opened());
        QByteArray all;
        // The 70,000 extra bytes exceed the largest read (65,535), so after the read that crosses
        // the end at least one more starts wholly past it.
        for (int i = 0; all.size() < f.Reference.size() + 70000; ++i) {
            // The non-zero filler exposes bytes that Read claims to have filled but left alone,
            // above all in the zero tail.
            QByteArray piece(sizes[i % 7], '\x7f');
            ASSERT_TRUE(reader->Read(piece.data(), piece.size()));
            all += piece;
        }
        EXPECT_TRUE(reader->Ended());
        EXPECT_TRUE(all.left(f.Reference.size()) == f.Reference);
        EXPECT_TRUE(AllZero(all.mid(f.Reference.size())));
    }
}

TEST(GetMP3DecodedData, TwentySevenSectorsKeepTheRestOfTheFourteenthFrame) {
    auto reader = std::make_unique<TGetMP3DecodedData>(Mp3Fixtures().front().Path);
    QByteArray packet(63504, 0);
    ASSERT_TRUE(reader->Read(packet.data(), packet.size()));
    // Thirteen frames give 59,904 bytes, too few for 63,504; the fourteenth brings 64,512.
    EXPECT_EQ(reader->Surplus(), 14 * 4608 - 63504); // 1,008
    ASSERT_TRUE(reader->Read(packet.data(), packet.size()));
    // The 1,008 kept bytes go first, so 62,496 more are needed: again fourteen frames, leaving
    // 2,016.
    EXPECT_EQ(reader->Surplus(), 28 * 4608 - 2 * 63504);
    EXPECT_TRUE(packet == Mp3Fixtures().front().Reference.mid(63504, 63504));
}

// A read larger than the staging area is served piece by piece.
TEST(GetMP3DecodedData, OneReadOfTheWholeFile) {
    const TMp3Fixture& f = Mp3Fixtures()[2];
    auto reader = std::make_unique<TGetMP3DecodedData>(f.Path);
    QByteArray all(f.Reference.size() + 1000, '\x7f');
    ASSERT_TRUE(reader->Read(all.data(), all.size()));
    EXPECT_TRUE(all.left(f.Reference.size()) == f.Reference);
    EXPECT_TRUE(AllZero(all.mid(f.Reference.size())));
}

// Files that cannot be decoded are failures, never silence; the one decoder takes one
// input at a time, and is free again once the reader is gone.
TEST(GetMP3DecodedData, FailuresAreReported) {
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("no audio here\n").repeated(1000));
    text.close();
    QByteArray whole = ReadAll(Mp3Fixtures().front().Path);
    QFile broken(dir.filePath("broken.mp3"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The halves stay intact around the damage, so this file opens and fails only once decoding
    // reaches its middle.
    broken.write(whole.left(whole.size() / 2) + QByteArray(5000, '\x55') + whole.mid(whole.size() / 2));
    broken.close();

    for (const QString& path : {dir.filePath("missing.mp3"), text.fileName(), broken.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        std::int64_t length = -1;
        EXPECT_FALSE(DecodedLength(path, length));
        EXPECT_EQ(length, 0);
        auto reader = std::make_unique<TGetMP3DecodedData>(path);
        // Large enough to reach the damage as long as the audio decodes to less than 24 times the
        // file's size.
        QByteArray packet(whole.size() * 12, '\x7f');
        EXPECT_FALSE(reader->Read(packet.data(), packet.size()));
        EXPECT_EQ(reader->Opened(), path == broken.fileName());
    }

    const QString good = Mp3Fixtures().front().Path;
    std::int64_t length = 0;
    {
        auto reader = std::make_unique<TGetMP3DecodedData>(good);
        ASSERT_TRUE(reader->Opened());
        EXPECT_FALSE(DecodedLength(good, length));
        auto second = std::make_unique<TGetMP3DecodedData>(good);
        EXPECT_FALSE(second->Opened());
    }
    // Both readers were destroyed with the block above, which released the decoder.
    EXPECT_TRUE(DecodedLength(good, length));
}
