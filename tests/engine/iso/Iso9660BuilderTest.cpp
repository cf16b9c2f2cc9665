// Data-disc images built from trees on disk, read back by outside readers (isoinfo,
// isovfy, osirrox, pycdlib) and byte by byte: the layout of a one-file volume, the
// descriptor's fields, directories over several sectors and ending exactly at a sector's
// end, a deep tree with a path table over one sector, and the sources that fail a build.

#include "IsoFixtures.h"

#include "engine/iso/FileArea.h"
#include "engine/iso/Iso9660Builder.h"
#include "engine/status/Status.h"
#include "support/BurnLayouts.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
class IsoImage : public ::testing::Test {
protected:
    void SetUp() override { Status.Start(); }
    QString Src(const QString& name) const { return Dir.filePath("src/" + name); }
    // Builds the tree into the image; the log lines are checked by the caller.
    bool Build(const QString& image) {
        Status.Start();
        EXPECT_TRUE(RunBuilder(NewBuilder(Tree, image)));
        return !Status.FReadFailed && QFile::exists(image);
    }
    QByteArray Sector(const QByteArray& image, qsizetype n) const { return image.mid(n * 2048, 2048); }
    QString Tool(const QString& program, const QStringList& args) const {
        const TToolResult r = RunTool(program, args);
        EXPECT_EQ(r.ExitCode, 0) << program.toStdString() << ": " << r.Err.toStdString();
        return QString::fromUtf8(r.Out + r.Err);
    }

    QTemporaryDir Dir;
    TTempAppDir App;
    TScriptedDialogs Dialogs;
    TStatusForm Status;
    TFileSystemTree Tree;
};
} // namespace

// One file of 5,000 bytes: 16 + 2 descriptor sectors, a path table of one sector twice,
// the root's records, and three sectors of data from sector 21, padded with zeros. The log
// gives the layout, and no drive is asked anything.
TEST_F(IsoImage, OneFileVolumeHasTheLayoutOfItsSums) {
    const QByteArray data = PatternBytes(5000, 1);
    Tree.AddFiles({MakeFile(Src("A.TXT"), data)});
    EXPECT_EQ(Tree.Sizes().TotalSectors(), 24u);
    const QString image = Dir.filePath("one.iso");
    ASSERT_TRUE(Build(image)) << Status.LogText().toStdString();

    const QByteArray iso = ReadAll(image);
    ASSERT_EQ(iso.size(), 24 * 2048);
    EXPECT_EQ(iso.left(16 * 2048), QByteArray(16 * 2048, '\0'));
    const QByteArray root = Sector(iso, 20);
    const qsizetype rec = 68; // the file's record after "." and ".."
    EXPECT_EQ(QByteArray(root.constData() + rec + 33, 5), "A.TXT");
    EXPECT_EQ(LE32(root, rec + 2), 21u);
    EXPECT_EQ(BE32(root, rec + 6), 21u);
    EXPECT_EQ(LE32(root, rec + 10), 5000u);
    EXPECT_EQ(iso.mid(21 * 2048, 5000), data);
    EXPECT_EQ(iso.mid(21 * 2048 + 5000), QByteArray(3 * 2048 - 5000, '\0'));

    const QStringList expected = {"PathTableSizeinSectors: 1",
                                  "TotalPathTableSizeinSectors: 2",
                                  "FATSizeinSectors: 1",
                                  "",
                                  "PathTable NWA: 18",
                                  "FAT NWA: 20",
                                  "File Area: 21",
                                  "FTotalSizeinSectors: 24",
                                  image + " written successfully"};
    QStringList lines;
    for (const QString& l : Status.LogLines())
        lines << QString(l).remove("Thread1: ");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(DebugFilePath(), App.File("FSB2Debug.Txt"));
    EXPECT_TRUE(ReadAll(DebugFilePath()).contains("Done caching File Area"));
    EXPECT_EQ(QFileInfo(DebugFilePath()).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner); // owner, group, others
}

// The descriptor's fields at their ISO 9660 offsets: numbers in both byte orders, the
// tables' addresses, the root's record, dates of now in UTC and "not specified" ones.
TEST_F(IsoImage, DescriptorFieldsAreAtTheirOffsets) {
    MakeFile(Src("D/B.TXT"), "b");
    Tree.AddFiles({MakeFile(Src("A.TXT"), "a"), Src("D")});
    const QString image = Dir.filePath("pvd.iso");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(Build(image));
    const QByteArray pvd = Sector(ReadAll(image), 16);
    EXPECT_EQ(pvd.left(7), QByteArray("\x01"
                                      "CD001\x01",
                                      7));
    EXPECT_EQ(LE32(pvd, 80), Tree.Sizes().TotalSectors());
    EXPECT_EQ(BE32(pvd, 84), Tree.Sizes().TotalSectors());
    EXPECT_EQ(pvd.mid(120, 12), QByteArray("\x01\x00\x00\x01\x01\x00\x00\x01\x00\x08\x08\x00", 12));
    EXPECT_EQ(LE32(pvd, 132), 10u + 10u); // root and "D"
    EXPECT_EQ(LE32(pvd, 140), 18u);
    EXPECT_EQ(BE32(pvd, 148), 19u);
    EXPECT_EQ(LE32(pvd, 144) | LE32(pvd, 152), 0u);
    EXPECT_EQ(std::uint8_t(pvd[156]), 34);
    EXPECT_EQ(LE32(pvd, 158), 20u);            // the root's extent
    EXPECT_EQ(LE32(pvd, 166), 2048u);          // one sector of records
    EXPECT_EQ(std::uint8_t(pvd[156 + 25]), 2); // a directory, nothing else
    EXPECT_EQ(pvd.mid(40, 32), QByteArray(32, ' '));
    const QDateTime made(QDate::fromString(QString::fromLatin1(pvd.mid(813, 8)), "yyyyMMdd"),
                         QTime::fromString(QString::fromLatin1(pvd.mid(821, 6)), "hhmmss"), Qt::UTC);
    EXPECT_GE(made, before);
    EXPECT_LE(made, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(pvd.mid(827, 3), QByteArray("00\0", 3));
    EXPECT_EQ(pvd.mid(830, 17), pvd.mid(813, 17));
    EXPECT_EQ(pvd.mid(847, 17), QByteArray(16, '0') + QByteArray(1, '\0'));
    EXPECT_EQ(pvd.mid(864, 17), QByteArray(16, '0') + QByteArray(1, '\0'));
    EXPECT_EQ(std::uint8_t(pvd[881]), 1);
    EXPECT_EQ(Sector(ReadAll(image), 17).left(7), QByteArray("\xff"
                                                             "CD001\x01",
                                                             7));
}

// A tree of four levels, a path table over one sector, a directory over several sectors,
// 60 files of 12-character identifiers, one ending its records exactly at a sector's end,
// names that need made-up identifiers and an empty file: the outside readers find it sound
// and give back every file as it was.
TEST_F(IsoImage, TreeMatrixReadsBackThroughOutsideReaders) {
    MakeFile(Src("top/L1/L2/L3/deep.txt"), PatternBytes(70000, 2));
    MakeFile(Src("top/L1/L2/L3/EMPTY.DAT"), {});
    MakeFile(Src("top/L1/odd.c"), PatternBytes(2048, 3));
    MakeFile(Src("top/L1/EVEN.CC"), PatternBytes(4097, 4));
    MakeFile(Src("top/My Long File Name.text"), PatternBytes(100, 5));
    MakeFile(Src("top/archive.tar.gz"), PatternBytes(10, 6));
    MakeFile(Src("top/.hidden"), PatternBytes(11, 7));
    MakeFile(Src("top/Folder With Spaces/x.txt"), "x");
    for (int i = 0; i < 130; ++i)
        QDir().mkpath(Src(QString("top/many/DIR%1").arg(i, 5, 10, QChar('0'))));
    for (int i = 0; i < 60; ++i)
        MakeFile(Src(QString("top/sixty/FILE%1.TXT").arg(i, 4, 10, QChar('0'))), QByteArray::number(i));
    for (int i = 0; i < 45; ++i) // 68 + 45 × 44 = 2,048
        MakeFile(Src(QString("top/exact/FILE%1.TX").arg(i, 4, 10, QChar('0'))), QByteArray::number(i));
    for (int i = 0; i < 200; ++i)
        MakeFile(Src(QString("top/wide/f%1.bin").arg(i)), PatternBytes(i * 37, i));
    Tree.AddFiles({Src("top")});
    const auto& top = *Tree.Root().Children[0];
    const auto child = [&](const char* name) {
        for (const auto& c : top.Children)
            if (c->Record.LongName == name)
                return c.get();
        return static_cast<TFileSystemNode*>(nullptr);
    };
    ASSERT_NE(child("sixty"), nullptr);
    EXPECT_EQ(child("sixty")->Record.DataLength, 2u);
    EXPECT_EQ(child("exact")->Record.DirectoryBytes, 2048u);
    EXPECT_EQ(child("exact")->Record.DataLength, 1u);
    EXPECT_GT(child("wide")->Record.DataLength, 2u);
    EXPECT_GT(Tree.Sizes().PathTableSectors, 1u);
    EXPECT_EQ(Tree.Sizes().MaxLevel, 4);

    const QString image = Dir.filePath("matrix.iso");
    ASSERT_TRUE(Build(image)) << Status.LogText().toStdString();
    EXPECT_EQ(QFileInfo(image).size(), qint64(Tree.Sizes().TotalSectors()) * 2048);

    const QString vfy = Tool("isovfy", {image});
    EXPECT_TRUE(vfy.trimmed().endsWith("No errors found")) << vfy.toStdString();
    const QString d = Tool("isoinfo", {"-d", "-i", image});
    EXPECT_TRUE(d.contains("Volume size is: " + QString::number(Tree.Sizes().TotalSectors())))
        << d.toStdString();
    QStringList found = Tool("isoinfo", {"-f", "-i", image}).split('\n', Qt::SkipEmptyParts);
    QStringList expected = DiscPaths(Tree.Root());
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    const QString l = Tool("isoinfo", {"-l", "-i", image});
    EXPECT_TRUE(l.contains("Directory listing of /TOP/SIXTY/")) << l.toStdString();
    const QString p = Tool("isoinfo", {"-p", "-i", image});
    EXPECT_EQ(p.count(QRegularExpression("\\n\\s*\\d+: ")), 1 + 1 + 8 + 130) << p.toStdString();

    const QString expectedDir = Dir.filePath("expected"), out = Dir.filePath("out");
    CopyByIdentifiers(Tree.Root(), expectedDir);
    Tool("osirrox", {"-indev", image, "-extract", "/", out});
    const TToolResult diff = RunTool("diff", {"-r", expectedDir, out});
    EXPECT_EQ(diff.ExitCode, 0) << diff.Out.toStdString();

    const TToolResult py = RunTool(
        "/usr/bin/python3", {"-c",
                             "import pycdlib,sys\ni=pycdlib.PyCdlib()\ni.open(sys.argv[1])\n"
                             "print(sum(len(f) + len(d) for _, d, f in i.walk(iso_path='/')))\ni.close()",
                             image});
    EXPECT_EQ(py.ExitCode, 0) << py.Err.toStdString();
    EXPECT_EQ(py.Out.trimmed().toInt(), expected.size());
}

// The sums handed over equal what is written after a drop into an existing folder, a
// refused duplicate and a delete.
TEST_F(IsoImage, SumsFollowLaterDropsDuplicatesAndDeletes) {
    for (int i = 0; i < 40; ++i)
        MakeFile(Src(QString("d/FILE%1.TXT").arg(i, 4, 10, QChar('0'))), "x");
    for (int i = 0; i < 20; ++i)
        MakeFile(Src(QString("more/LATER%1.TXT").arg(i, 3, 10, QChar('0'))), PatternBytes(3000, i));
    Tree.AddFiles({Src("d")});
    TFileSystemNode* d = Tree.Root().Children[0].get();
    QStringList later;
    for (int i = 0; i < 20; ++i)
        later << Src(QString("more/LATER%1.TXT").arg(i, 3, 10, QChar('0')));
    Tree.AddFiles(later, d);
    EXPECT_EQ(d->Record.DataLength, 2u);
    Dialogs.Answer(mrOk);
    Tree.AddFiles({later[0]}, d);
    EXPECT_EQ(Dialogs.Texts(), QStringList{"Duplicate found in tree for LATER000.TXT [Aborting]"});
    Tree.DeleteNode(d->Children.back().get());
    const QString image = Dir.filePath("sums.iso");
    ASSERT_TRUE(Build(image)) << Status.LogText().toStdString();
    EXPECT_EQ(QFileInfo(image).size(), qint64(Tree.Sizes().TotalSectors()) * 2048);
    const QString vfy = Tool("isovfy", {image});
    EXPECT_TRUE(vfy.trimmed().endsWith("No errors found")) << vfy.toStdString();
    const QString out = Dir.filePath("out"), expectedDir = Dir.filePath("expected");
    CopyByIdentifiers(Tree.Root(), expectedDir);
    Tool("osirrox", {"-indev", image, "-extract", "/", out});
    EXPECT_EQ(RunTool("diff", {"-r", expectedDir, out}).ExitCode, 0);
}

// A source that changed size, vanished or cannot be read fails the build with its line;
// no image is left, and an older file of that name is untouched.
TEST_F(IsoImage, BrokenSourcesFailTheBuildAndLeaveNoImage) {
    const struct {
        const char* name;
        std::function<void(const QString&)> breakIt;
        const char* line;
    } cases[] = {
        {"grown", [](const QString& p) { MakeFile(p, PatternBytes(5001, 1)); }, "read"},
        {"shrunk", [](const QString& p) { MakeFile(p, "x"); }, "read"},
        {"vanished", [](const QString& p) { QFile::remove(p); }, "open"},
        {"a folder now",
         [](const QString& p) {
             QFile::remove(p);
             QDir().mkpath(p);
         },
         "read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree.ClearLayout();
        const QString dir = Src(c.name);
        MakeFile(dir + "/A.TXT", "a");
        const QString victim = MakeFile(dir + "/B.TXT", PatternBytes(5000, 1));
        MakeFile(dir + "/C.TXT", "c");
        Tree.AddFiles({dir});
        c.breakIt(victim);
        const QString image = Dir.filePath(QString(c.name) + ".iso");
        WriteAll(image, "older");
        EXPECT_FALSE(Build(image) && ReadAll(image) != "older");
        EXPECT_TRUE(Status.FReadFailed);
        EXPECT_EQ(ReadAll(image), "older");
        EXPECT_FALSE(Status.LogText().contains("written successfully"));
        EXPECT_TRUE(Status.LogText().contains("Thread1: A critical error has occurred while trying to " +
                                              QString(c.line) + " " + victim))
            << Status.LogText().toStdString();
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).filter(c.name).size(), 1);
    }
}

// An image that cannot be written fails the build; a cancelled build leaves no image.
TEST_F(IsoImage, UnwritableOrCancelledImageLeavesNothing) {
    Tree.AddFiles({MakeFile(Src("A.TXT"), PatternBytes(600000, 1))});
    EXPECT_FALSE(Build(Dir.filePath("no/such/folder/x.iso")));
    EXPECT_TRUE(Status.LogText().contains("Thread1: A critical error has occurred while trying to create"));

    Status.Start();
    Status.FCancelled = true;
    const QString image = Dir.filePath("cancelled.iso");
    EXPECT_TRUE(RunBuilder(NewBuilder(Tree, image)));
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_FALSE(Status.LogText().contains("written successfully"));
}

// The debug file lists every file burned: it is this user's alone. One left by an earlier
// build is written over and made private; a link in its place is not followed, and a name
// held by a folder leaves the build without a debug file.
TEST_F(IsoImage, DebugFileIsMadeForThisUserAlone) {
    Tree.AddFiles({MakeFile(Src("A.TXT"), "a")});
    const QString debug = App.File("FSB2Debug.Txt"), target = Dir.filePath("elsewhere.txt");

    WriteAll(debug, "an old build's lines");
    QFile::setPermissions(debug, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_TRUE(Build(Dir.filePath("1.iso"))) << Status.LogText().toStdString();
    EXPECT_TRUE(ReadAll(debug).startsWith("Successful initialization\n"));
    EXPECT_EQ(QFileInfo(debug).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner); // owner, group, others

    QFile::remove(debug);
    WriteAll(target, "not the builder's");
    ASSERT_TRUE(QFile::link(target, debug));
    EXPECT_TRUE(Build(Dir.filePath("2.iso"))) << Status.LogText().toStdString();
    EXPECT_EQ(ReadAll(target), "not the builder's");
    EXPECT_TRUE(QFileInfo(debug).isSymLink());

    QFile::remove(debug);
    QDir().mkpath(debug);
    EXPECT_TRUE(Build(Dir.filePath("3.iso"))) << Status.LogText().toStdString();
}
