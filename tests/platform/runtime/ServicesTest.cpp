/*
 * Exercises the runtime helpers one by one: whole-file replacement, the clock and sleeping, the
 * registry store, text decoding and the application title. The file tests follow one pattern: put
 * old contents in place, make a write succeed, fail or be given up, then read the target and list
 * its folder. The fault hook, the registry file and the title listener outlive the objects of a
 * test, so the tests that set them also clear them. The disk test needs a small mounted disk and
 * is skipped where none can be had.
 */
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Registry.h"
#include "platform/runtime/TextCodec.h"
#include "platform/runtime/Title.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile) {
    QTemporaryDir dir;
    QString path = dir.filePath("globalhex.gex");
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadAll(path), "first");
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(ReadAll(path), "second");

    // The hook decides by path which writes fail. It stays installed until it is replaced and it
    // captures the local path, so it has to be cleared before this test returns.
    SetAtomicFileFault([&](const QString& p) { return p == path; });
    QString error;
    // The contents are far longer than the old ones, so a partial write that reached the target
    // would show in the comparison below.
    EXPECT_FALSE(WriteFileAtomically(path, QByteArray(100000, 'x'), &error));
    SetAtomicFileFault(nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(path), "second");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"globalhex.gex"}); // no temporary left

    // The parent folders do not exist and are not created for the caller. Without an error
    // argument the return value alone tells of the failure.
    EXPECT_FALSE(WriteFileAtomically(dir.filePath("missing/folder/file"), "x"));
}

TEST(AtomicFile, EitherSyncModeReplacesWholeKeepsPermissionsAndLeavesNoTemporary) {
    for (const TAtomicFile::TSync sync : {TAtomicFile::Durable, TAtomicFile::WriteBack}) {
        SCOPED_TRACE(int(sync));
        QTemporaryDir dir;
        const QString path = dir.filePath("image.iso");
        ASSERT_TRUE(WriteFileAtomically(path, "old"));
        // Mode 0640. The target gets it before the rewrite, so the check at the end shows whether
        // the replacement took over the mode of the file it replaced.
        const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(path, kept));
        {
            // The inner scope runs the destructor without a commit before the target is read. That
            // is the path a caller takes when it returns early.
            TAtomicFile abandoned(path, sync);
            ASSERT_TRUE(abandoned.Open());
            ASSERT_TRUE(abandoned.Write(QByteArray(100000, 'a')));
        } // no commit: the write is given up
        EXPECT_EQ(ReadAll(path), "old");
        TAtomicFile file(path, sync);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(QByteArray(100000, 'n')));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadAll(path), QByteArray(100000, 'n'));
        // The remaining owner, group and other bits. Masking with both sets proves that no bit was
        // lost and none added, and it leaves out the flags Qt reports for the current user, which
        // would upset a plain comparison.
        const QFile::Permissions others = QFile::ExeOwner | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFile::permissions(path) & (kept | others), kept);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"image.iso"});
    }
}

// A file another writer fills by name takes the target's place only when committed, with
// the target's permissions.
TEST(AtomicFile, ASideFileReplacesTheTargetOnlyWhenCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("track.mp3");
    WriteAll(path, "old");
    const QFile::Permissions kept = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, kept));
    {
        TSideFile abandoned(path);
        ASSERT_TRUE(abandoned.Open());
        // The side file must lie in the target's own folder: a rename can replace a file in one
        // step only within one file system.
        EXPECT_EQ(QFileInfo(abandoned.TempPath()).path(), dir.path());
        WriteAll(abandoned.TempPath(), "half");
    }
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"track.mp3"});
    TSideFile side(path);
    ASSERT_TRUE(side.Open());
    WriteAll(side.TempPath(), "new");
    ASSERT_TRUE(side.Commit());
    EXPECT_EQ(ReadAll(path), "new");
    // As above, kept and others together cover the nine mode bits, so the result must be exactly
    // 0640.
    const QFile::Permissions others = QFile::ExeOwner | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & (kept | others), kept);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"track.mp3"});
    EXPECT_FALSE(TSideFile(dir.filePath("missing/track.mp3")).Open());
}

TEST(AtomicFile, AFullDiskOrAReadOnlyFolderGivesTheSystemsReasonAndKeepsTheOldFile) {
    struct TCase {
        const char* Name;
        int Leave; // bytes left free after the disk was filled; -1 read-only
        int Size;  // of the new contents
        const char* Reason;
    };
    // In the first case 8192 bytes are free for 100000, so space runs out part of the way through;
    // in the second not even 100 bytes fit. The third fails for want of write access, not of
    // space.
    const TCase cases[] = {
        {"the disk fills up during the write", 8192, 100000, "No space left on device"},
        {"the disk is already full", 0, 100, "No space left on device"},
        {"the folder is read-only", -1, 100, "Read-only file system"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        QTemporaryDir dir;
        // The disk has to be gone before the temporary folder is removed; being declared later, it
        // is destroyed first.
        TSmallDisk disk(dir.path(), 256 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << disk.Reason().toStdString();
        const QString path = dir.filePath("digitalhold.zrc");
        // The old file must be written while the disk still has room and can be written to, so
        // this comes before the filling or the switch to read-only.
        ASSERT_TRUE(WriteFileAtomically(path, "old contents"));
        if (t.Leave < 0)
            disk.MakeReadOnly();
        else
            disk.Fill(t.Leave);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(path, QByteArray(t.Size, 'n'), &error));
        // The expected texts are the C library's English messages for ENOSPC and EROFS, so this
        // comparison depends on the language the tests run in.
        EXPECT_EQ(error, t.Reason);
        EXPECT_EQ(ReadAll(path), "old contents");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{"digitalhold.zrc"}); // no temporary left
    }
}

TEST(AtomicFile, DamagedFilesAreKeptUnderNumberedNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("digitalhold.zrc");
    WriteAll(path, "first");
    // The first kept file gets the plain suffix, later ones the next number: .damaged, then
    // .damaged.1, then .damaged.2. Earlier copies are not overwritten, as the three reads further
    // down show.
    EXPECT_EQ(KeepDamagedFile(path, TKeepDamaged::Move), path + ".damaged");
    EXPECT_FALSE(QFile::exists(path));
    WriteAll(path, "second");
    EXPECT_EQ(KeepDamagedFile(path, TKeepDamaged::Copy), path + ".damaged.1");
    EXPECT_EQ(ReadAll(path), "second");
    WriteAll(path, "third");
    EXPECT_EQ(KeepDamagedFile(path, TKeepDamaged::Move), path + ".damaged.2");
    EXPECT_EQ(ReadAll(path + ".damaged"), "first");
    EXPECT_EQ(ReadAll(path + ".damaged.1"), "second");
    EXPECT_EQ(ReadAll(path + ".damaged.2"), "third");
    // With no file to keep, the returned name is empty.
    EXPECT_EQ(KeepDamagedFile(dir.filePath("missing"), TKeepDamaged::Copy), QString());
}

TEST(Clock, TheFakeSleeperRunsLongWaitsAtOnce) {
    TFakeSleeper fake;
    // 3000 waits of 100 ms and one of 250 ms make 300000 + 250 = 300250 ms. The comparison is
    // exact, so the tick count must advance by the requested sleeps and not by real time.
    std::uint64_t start = GetTickCount64();
    for (int i = 0; i < 3000; ++i)
        Sleep(100);
    Sleep(250);
    EXPECT_EQ(GetTickCount64() - start, 300250u);
    EXPECT_EQ(fake.SleepsOf(100), 3000u);
    EXPECT_EQ(fake.SleepsOf(250), 1u);
}

TEST(Registry, KeysAndValuesPersist) {
    {
        // The first registry object is destroyed at the end of this scope, so what is read
        // afterwards through a new object has to come from what was stored.
        TRegistry reg;
        reg.RootKey = HKEY_LOCAL_MACHINE;
        // With false the key is opened only if it exists; with true, as on the next line, it is
        // made when missing.
        EXPECT_FALSE(reg.OpenKey("\\Software\\TarnwickTest\\Missing", false));
        ASSERT_TRUE(reg.OpenKey("\\Software\\TarnwickTest", true));
        reg.WriteString("CurrentUser", "guest");
        reg.WriteInteger("Count", 42);
        QByteArray bytes;
        // 7 and 256 share no factor, so i * 7 cut to a byte takes all 256 values in any 256 steps
        // in a row; 1025 steps go round four times and add one byte.
        for (int i = 0; i < 1025; ++i)
            bytes.append(char(i * 7)); // every byte value, NUL and line ends among them
        reg.WriteBinaryData("Blob", bytes);
        ASSERT_TRUE(reg.OpenKey("guest\\Shared", true)); // relative to the open key
        reg.WriteString("/music", "1");
        reg.CloseKey();
    }
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey("\\Software\\TarnwickTest", false));
    EXPECT_EQ(reg.ReadString("CurrentUser"), "guest");
    EXPECT_EQ(reg.ReadInteger("Count"), 42);
    // A missing value reads as 0, so a caller cannot tell it from a stored 0 by this call alone.
    EXPECT_EQ(reg.ReadInteger("Absent"), 0);
    const QByteArray blob = reg.ReadBinaryData("Blob");
    ASSERT_EQ(blob.size(), 1025);
    for (int i = 0; i < 1025; ++i)
        ASSERT_EQ(blob[i], char(i * 7)) << i;
    EXPECT_TRUE(reg.ReadBinaryData("Absent").isEmpty());
    // The leading backslash starts from the root key although another key is open; without it the
    // path would be taken below that open key.
    EXPECT_TRUE(reg.OpenKey("\\Software\\TarnwickTest\\guest\\Shared", false));
    EXPECT_EQ(reg.GetValueNames(), QStringList{"/music"});
    reg.RootKey = HKEY_CURRENT_USER;
    EXPECT_FALSE(reg.OpenKey("\\Software\\TarnwickTest", false)); // roots are apart
    // The store is a file that outlasts the test; removing it keeps these keys out of later tests
    // and runs.
    QFile::remove(TRegistry::FileName());
}

TEST(TextCodec, Utf8ElseWindows1252) {
    EXPECT_EQ(DecodeText("Caf\xc3\xa9"), QString::fromUtf8("Café"));
    // The byte E9 followed by a space is not valid UTF-8, so the whole text is read as
    // Windows-1252, where 80 is the euro sign and 93 and 94 are the curly quotes.
    EXPECT_EQ(DecodeText("Caf\xe9 \x80 \x93x\x94"), QString::fromUtf8("Café € “x”"));
    EXPECT_EQ(DecodeText(""), "");
}

TEST(Title, IsReadBackAndReachesTheListenerInTheGuiThread) {
    QString seen;
    SetApplicationTitleListener([&](const QString& t) { seen = t; });
    // The title is set from another thread and can be read back as soon as that thread has ended.
    // The listener runs in the GUI thread, so its call has to be waited for while events are
    // served.
    std::thread([] { SetApplicationTitle("Burn [42%]"); }).join();
    EXPECT_EQ(ApplicationTitle(), "Burn [42%]");
    EXPECT_TRUE(WaitUntil([&] { return seen == "Burn [42%]"; }));
    // The listener refers to the local string and must be taken off before that string goes out of
    // scope.
    SetApplicationTitleListener(nullptr);
}
