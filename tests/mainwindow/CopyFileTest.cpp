/*
 * Runs the file copier on real files in a temporary folder and checks the bytes, dates, backups
 * and messages it leaves, then checks a few string helpers. Each copier test fills in the options
 * of a TCopyFile, calls Execute and reads the folder back. Two failures are staged: a full disk
 * through an overridden WriteBlock, and low free space through the static FreeSpaceOf hook. That
 * hook outlives a single copier, so the fixture puts it back after each test. Message boxes are
 * answered by a script queued before the call that shows them.
 */
#include "mainwindow/CopyFile.h"
#include "mainwindow/StringHelpers.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The values step by 7 and wrap at 256, so the pattern repeats only every 256 bytes and a lost or
// shifted block shows up. Seed 1 gives 1, 8, 15; another seed under 256 differs at every position,
// so old and new contents cannot be confused.
QByteArray Bytes(int size, char seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

// A copier whose disk fills after the given number of bytes.
class TShortCopy : public TCopyFile {
public:
    // Counts down over all writes and is not refilled by Execute, so a test must set it before
    // each run.
    std::int64_t Room = 0;

protected:
    // Writes what still fits and returns that smaller count, as a full disk would. Once Room is 0
    // it returns 0 without touching the file.
    std::int64_t WriteBlock(QFile& file, const char* data, std::int64_t size) override {
        const std::int64_t n = std::min(size, Room);
        Room -= n;
        return n > 0 ? file.write(data, n) : 0;
    }
};

class CopyFile : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    // Taken when the fixture is built, before a test body can replace the hook. TearDown runs even
    // after a failed ASSERT, so a fake never reaches the next test.
    std::function<std::int64_t(const QString&)> SavedFreeSpace = TCopyFile::FreeSpaceOf;
    void TearDown() override { TCopyFile::FreeSpaceOf = SavedFreeSpace; }
    QString Path(const QString& name) const { return Dir.filePath(name); }
};

} // namespace

TEST_F(CopyFile, ProgressOfTenThousandBytes) {
    TCopyFile c;
    c.Source = WriteAll(Path("src"), Bytes(10000, 1));
    c.Destination = Path("dst");
    c.ProgressOrSilent = swCProgress;
    std::vector<int> progress;
    int blocks = 0;
    c.OnProgress = [&](int p) { progress.push_back(p); };
    c.OnCopy = [&] { ++blocks; };
    ASSERT_TRUE(c.Execute());
    // Three reads carry data, so each counts for a third: 33, 67, 100. The empty read adds another
    // third, 133, and the closing call brings it back to 100.
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 67, 100, 133, 100}));
    EXPECT_EQ(blocks, 4); // the last, empty read too
    EXPECT_EQ(ReadAll(Path("dst")), Bytes(10000, 1));
    EXPECT_EQ(RunTool("cmp", {Path("src"), Path("dst")}).ExitCode, 0);
}

TEST_F(CopyFile, TheOptionsTable) {
    const QByteArray source = Bytes(9000, 3), old = Bytes(5000, 9);
    // Both dates lie in the past and the source's is the earlier, so a date later than oldDate can
    // be neither of them and must be the copy's own.
    const QDateTime sourceDate = QDateTime::fromSecsSinceEpoch(1000000000);
    const QDateTime oldDate = QDateTime::fromSecsSinceEpoch(1200000000);
    struct TCase {
        const char* Name;
        TOverOrAppend Over;
        TBackupOrThrow Backup;
        TSetFileDate Date;
        bool Existing;
        QByteArray Result;
        bool BackupKept;
        QDateTime ResultDate; // invalid: the copy's own
    } cases[] = {
        {"append", swCAppend, swCThrow, swCActual, true, old + source, false, {}},
        {"replace with backup", swCOver, swCBackup, swCActual, true, source, true, {}},
        {"replace", swCOver, swCThrow, swCActual, true, source, false, {}},
        {"source date", swCOver, swCThrow, swCSource, true, source, false, sourceDate},
        {"replaced file's date", swCOver, swCThrow, swCDest, true, source, false, oldDate},
        {"new file with its own date", swCAppend, swCThrow, swCDest, false, source, false, {}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // A fresh folder for each case, so that no backup or target carries over from the row
        // before.
        QTemporaryDir dir;
        const QString src = WriteAll(dir.filePath("song.mp3"), source);
        // Set after the contents are written, because writing would renew the date.
        SetFileDateOf(src, sourceDate);
        const QString dst = dir.filePath("out/song.mp3");
        QDir().mkpath(dir.filePath("out"));
        // A backup already in place shows both outcomes: it is overwritten when a backup is asked
        // for and left alone otherwise.
        WriteAll(dir.filePath("out/song.BAK"), "older backup");
        if (t.Existing) {
            WriteAll(dst, old);
            SetFileDateOf(dst, oldDate);
        }
        TCopyFile c;
        c.Source = src;
        c.Destination = dst;
        c.OverOrAppend = t.Over;
        c.BackupOrThrow = t.Backup;
        c.DateOptions = t.Date;
        ASSERT_TRUE(c.Execute());
        EXPECT_EQ(ReadAll(dst), t.Result);
        EXPECT_EQ(ReadAll(dir.filePath("out/song.BAK")), t.BackupKept ? old : QByteArray("older backup"));
        if (t.ResultDate.isValid())
            EXPECT_EQ(GetFileDateOf(dst), t.ResultDate);
        else
            EXPECT_GT(GetFileDateOf(dst), oldDate);
        EXPECT_EQ(ReadAll(src), source); // a copy keeps its source
    }
}

TEST_F(CopyFile, MovesFoldersAndFailures) {
    const QByteArray data = Bytes(20000, 5);
    // A move into folders that do not exist yet makes them, then deletes the source.
    TCopyFile c;
    c.CopyOrMove = swCMove;
    c.Source = WriteAll(Path("a.mp3"), data);
    c.Destination = Path("x/y/z/a.mp3");
    ASSERT_TRUE(c.Execute());
    EXPECT_EQ(ReadAll(Path("x/y/z/a.mp3")), data);
    EXPECT_FALSE(QFile::exists(Path("a.mp3")));

    // Onto itself: nothing happens, and it succeeds.
    c.Source = Path("x/y/z/a.mp3");
    // Another spelling of the same file, so comparing the two strings is not enough. The copier is
    // still set to move, and deleting the source here would lose the only copy.
    c.Destination = Path("x/y/../y/z/a.mp3");
    ASSERT_TRUE(c.Execute());
    EXPECT_EQ(ReadAll(Path("x/y/z/a.mp3")), data);

    // No source.
    c.Source = Path("missing.mp3");
    c.Destination = Path("b.mp3");
    EXPECT_FALSE(c.Execute());
    EXPECT_FALSE(QFile::exists(Path("b.mp3")));

    // Too little space: told, nothing changed.
    TCopyFile::FreeSpaceOf = [](const QString&) { return std::int64_t(100); };
    c.Source = WriteAll(Path("c.mp3"), data);
    c.Destination = Path("out/c.mp3");
    c.RequestOrSilent = swCRequest;
    Boxes.Answer(mrOk);
    EXPECT_FALSE(c.Execute());
    EXPECT_EQ(Boxes.Texts(), QStringList{"Enought disk space for access"});
    EXPECT_TRUE(c.Reported());
    EXPECT_EQ(ReadAll(Path("c.mp3")), data);
    // The space check comes before any folder is made, so a refusal leaves no empty folder behind.
    EXPECT_FALSE(QFileInfo::exists(Path("out")));
    // A replaced file's own bytes count as free.
    WriteAll(Path("d.mp3"), Bytes(19950, 1));
    c.CopyOrMove = swCCopy;
    c.OverOrAppend = swCOver;
    c.BackupOrThrow = swCThrow;
    // The new file needs 20000 bytes and the old one gives back 19950, so 50 more are enough with
    // 100 free. For a new file the same 100 bytes were too few.
    c.Destination = Path("d.mp3");
    EXPECT_TRUE(c.Execute());
    EXPECT_EQ(ReadAll(Path("d.mp3")), data);
    // Put back before the test ends, or the next copy could fail for lack of space and not for its
    // folder.
    TCopyFile::FreeSpaceOf = SavedFreeSpace;

    // A folder that cannot be made.
    WriteAll(Path("plain"), "a file");
    // "plain" is an ordinary file, so nothing can be created beneath it.
    c.Destination = Path("plain/sub/c.mp3");
    Boxes.Answer(mrOk);
    EXPECT_FALSE(c.Execute());
    EXPECT_EQ(Boxes.Texts().last(), "Error on make new directory");
}

TEST_F(CopyFile, AShortWriteKeepsTheSourceAndLeavesNoPartialFile) {
    const QByteArray data = Bytes(30000, 2);
    TShortCopy c;
    c.CopyOrMove = swCMove;
    c.Source = WriteAll(Path("a.mp3"), data);
    c.Destination = Path("b.mp3");
    c.Room = 10000;
    EXPECT_FALSE(c.Execute());
    EXPECT_FALSE(c.LastError().isEmpty());
    // No request for messages was set here, so the failure is told through LastError and the
    // result alone.
    EXPECT_FALSE(c.Reported());
    EXPECT_EQ(ReadAll(Path("a.mp3")), data);
    EXPECT_FALSE(QFile::exists(Path("b.mp3")));
    // Appending: the file is cut back to what it held.
    WriteAll(Path("b.mp3"), "before");
    // The first run used up the room. With 5000 bytes some of the data reaches the file before the
    // write falls short, so there is something to cut back.
    c.Room = 5000;
    EXPECT_FALSE(c.Execute());
    EXPECT_EQ(ReadAll(Path("b.mp3")), "before");
    EXPECT_EQ(ReadAll(Path("a.mp3")), data);
}

TEST_F(CopyFile, HelpersAndPathsBeyond255Characters) {
    TCopyFile c;
    EXPECT_FALSE(TCopyFile::FileCanOpen(Path("none")));
    EXPECT_EQ(TCopyFile::FileSizeOf(Path("none")), 0);
    EXPECT_EQ(TCopyFile::FileSizeOf(WriteAll(Path("five"), "12345")), 5);
    EXPECT_FALSE(GetFileDateOf(Path("none")).isValid());
    EXPECT_TRUE(TCopyFile::BackupFile(Path("five")));
    EXPECT_EQ(ReadAll(Path("five.BAK")), "12345");
    // The target exists already, and the rename has to replace it.
    EXPECT_TRUE(TCopyFile::ReplaceByRename(WriteAll(Path("new"), "n"), Path("five.BAK"), false));
    EXPECT_EQ(ReadAll(Path("five.BAK")), "n");
    EXPECT_TRUE(TCopyFile::MakeFolder(Path("p/q/r")));

    // Six folders of 60 characters plus a slash add 366 to the path, while each single name stays
    // short enough for the file system. None of them exists yet, so the copy has to make them all.
    QString deep = Dir.path();
    for (int i = 0; i < 6; ++i)
        deep += '/' + QString(60, QChar('a' + i));
    ASSERT_GT(deep.size(), 300);
    c.Source = WriteAll(Path("s.mp3"), "long road");
    c.Destination = deep + "/s.mp3";
    ASSERT_TRUE(c.Execute());
    EXPECT_EQ(ReadAll(deep + "/s.mp3"), "long road");
}

TEST(StringHelpers, Table) {
    // The distance between the cases is not constant: 0xE8 and 'q' drop by 0x20, 0x9A by 0x10, and
    // 0xDF stays as it is.
    EXPECT_EQ(UpCaseChar(0xE8), 0xC8);
    EXPECT_EQ(UpCaseChar(0xDF), 0xDF);
    EXPECT_EQ(UpCaseChar(0x9A), 0x8A);
    EXPECT_EQ(UpCaseChar('q'), 'Q');
    EXPECT_EQ(UpCaseChar('Q'), 'Q');
    EXPECT_EQ(UpCaseChar('1'), '1');

    // At most eight characters of the name, a dot, and at most three of the extension. The dot
    // stays without an extension, a dot in a folder's name does not count, and a path ending in a
    // slash leaves the dot alone.
    const std::pair<QString, QString> shortNames[] = {
        {"/music/Summer Hits.mp3", "Summer H.mp3"},
        {"Summer Hits.mp3", "Summer H.mp3"},
        {"my.dir/Rock", "Rock."},
        {"/x/Averylongname", "Averylon."},
        {"/x/song.flac", "song.fla"},
        {"/x/folder/", "."},
    };
    for (const auto& [path, name] : shortNames)
        EXPECT_EQ(ShortName(path), name) << path.toStdString();

    EXPECT_EQ(DropRight("abcdef", 2), "abcd");
    // Dropping more than there is gives an empty string.
    EXPECT_EQ(DropRight("ab", 5), "");
    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QChar('a' + i % 26);
    // The length is not a multiple of 26, so the text runs from 'a' to 'n' and its reverse cannot
    // be mistaken for it.
    QString reversed = ReverseString(longText);
    ASSERT_EQ(reversed.size(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(reversed[i], longText[299 - i]);
}
