// The data disc's tree: identifiers in place of short aliases, where drops land, refused
// entries (duplicates, files of 4 GB, links back into their own folders) and the sums of
// the volume after every change.

#include "IsoFixtures.h"

#include "engine/iso/FAT.h"
#include "engine/iso/ISOIdentifiers.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(IsoIdentifiers, ValidNamesStayAndOthersGetUniqueMadeUpOnes) {
    const std::map<QString, QByteArray> ids = FolderIdentifiers(std::vector<TFolderEntry>{
        {"readme.txt", false},
        {"README.TXT", false},
        {"Makefile", false},
        {"My Long File Name.text", false},
        {"My Long File Name.txt", false},
        {"MY_LON_1.TEX", false},
        {"archive.tar.gz", false},
        {".hidden", false},
        {"d.x", true},
        {"Docs", true},
        {"Ünïcödé.txt", false},
        {"EIGHTCHR.ABC", false},
        {"NINECHARS.A", false},
    });
    const std::map<QString, QByteArray> expected = {{"README.TXT", "README.TXT"},
                                                    {"readme.txt", "README_1.TXT"},
                                                    {"Makefile", "MAKEFILE"},
                                                    {"MY_LON_1.TEX", "MY_LON_1.TEX"},
                                                    {"My Long File Name.text", "MY_LON_2.TEX"},
                                                    {"My Long File Name.txt", "MY_LON_1.TXT"},
                                                    {"archive.tar.gz", "ARCHIV_1.GZ"},
                                                    {".hidden", "HIDDEN_1"},
                                                    {"d.x", "D_X_1"},
                                                    {"Docs", "DOCS"},
                                                    {"Ünïcödé.txt", "_N_C_D_1.TXT"},
                                                    {"EIGHTCHR.ABC", "EIGHTCHR.ABC"},
                                                    {"NINECHARS.A", "NINECH_1.A"}};
    EXPECT_EQ(ids, expected);
    for (const auto& [name, id] : ids)
        EXPECT_LE(id.size(), 12) << name.toStdString();
}

// Made-up names take the lowest number not yet taken, in the order of the names: from the
// tenth on a stem keeps one character less, so stems that differ only there share numbers
// from then on, and a name that already is such an identifier keeps it and moves the
// numbering past it.
TEST(IsoIdentifiers, NumbersGoToTheLowestFreeOneInNameOrder) {
    struct TCase {
        const char* What;
        std::vector<TFolderEntry> Entries;
        std::map<QString, QByteArray> Expected;
    };
    auto files = [](const QString& pattern, int count) {
        std::vector<TFolderEntry> entries;
        for (int i = 1; i <= count; ++i)
            entries.push_back({pattern.arg(i, 2, 10, QChar('0')), false});
        return entries;
    };
    auto join = [](std::vector<TFolderEntry> a, const std::vector<TFolderEntry>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<TCase> cases = {
        {"one stem past nine",
         files("Podcast episode %1.mp3", 11),
         {{"Podcast episode 01.mp3", "PODCAS_1.MP3"},
          {"Podcast episode 02.mp3", "PODCAS_2.MP3"},
          {"Podcast episode 03.mp3", "PODCAS_3.MP3"},
          {"Podcast episode 04.mp3", "PODCAS_4.MP3"},
          {"Podcast episode 05.mp3", "PODCAS_5.MP3"},
          {"Podcast episode 06.mp3", "PODCAS_6.MP3"},
          {"Podcast episode 07.mp3", "PODCAS_7.MP3"},
          {"Podcast episode 08.mp3", "PODCAS_8.MP3"},
          {"Podcast episode 09.mp3", "PODCAS_9.MP3"},
          {"Podcast episode 10.mp3", "PODCA_10.MP3"},
          {"Podcast episode 11.mp3", "PODCA_11.MP3"}}},
        {"two stems sharing five characters",
         join(files("TrackA %1.wav", 11), files("TrackB %1.wav", 11)),
         {{"TrackA 01.wav", "TRACKA_1.WAV"}, {"TrackA 02.wav", "TRACKA_2.WAV"},
          {"TrackA 03.wav", "TRACKA_3.WAV"}, {"TrackA 04.wav", "TRACKA_4.WAV"},
          {"TrackA 05.wav", "TRACKA_5.WAV"}, {"TrackA 06.wav", "TRACKA_6.WAV"},
          {"TrackA 07.wav", "TRACKA_7.WAV"}, {"TrackA 08.wav", "TRACKA_8.WAV"},
          {"TrackA 09.wav", "TRACKA_9.WAV"}, {"TrackA 10.wav", "TRACK_10.WAV"},
          {"TrackA 11.wav", "TRACK_11.WAV"}, {"TrackB 01.wav", "TRACKB_1.WAV"},
          {"TrackB 02.wav", "TRACKB_2.WAV"}, {"TrackB 03.wav", "TRACKB_3.WAV"},
          {"TrackB 04.wav", "TRACKB_4.WAV"}, {"TrackB 05.wav", "TRACKB_5.WAV"},
          {"TrackB 06.wav", "TRACKB_6.WAV"}, {"TrackB 07.wav", "TRACKB_7.WAV"},
          {"TrackB 08.wav", "TRACKB_8.WAV"}, {"TrackB 09.wav", "TRACKB_9.WAV"},
          {"TrackB 10.wav", "TRACK_12.WAV"}, {"TrackB 11.wav", "TRACK_13.WAV"}}},
        {"names that are identifiers of the sequence",
         {{"a b.txt", false},
          {"A_B_2.TXT", false},
          {"a-b.txt", false},
          {"a+b.txt", false},
          {"A_B_1", false},
          {"a b", true}},
         {{"A_B_2.TXT", "A_B_2.TXT"},
          {"A_B_1", "A_B_1"},
          {"a b", "A_B_2"},
          {"a b.txt", "A_B_1.TXT"},
          {"a+b.txt", "A_B_3.TXT"},
          {"a-b.txt", "A_B_4.TXT"}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FolderIdentifiers(c.Entries), c.Expected) << c.What;
}

// A folder of 3,000 names of one stem: the names in order get the numbers 1 to 3,000, the
// stem shortened to what leaves room for each number.
TEST(IsoIdentifiers, ThreeThousandNamesOfOneStemAreNumberedInOrder) {
    std::vector<TFolderEntry> entries;
    for (int i = 3000; i >= 1; --i)
        entries.push_back({QString("Track %1.mp3").arg(i, 4, 10, QChar('0')), false});
    const std::map<QString, QByteArray> ids = FolderIdentifiers(entries);
    ASSERT_EQ(ids.size(), 3000u);
    for (int i = 1; i <= 3000; ++i) {
        const QByteArray stem = QByteArray("TRACK_").left(7 - QByteArray::number(i).size());
        EXPECT_EQ(ids.at(QString("Track %1.mp3").arg(i, 4, 10, QChar('0'))),
                  stem + "_" + QByteArray::number(i) + ".MP3")
            << i;
    }
}

namespace {
class IsoTree : public ::testing::Test {
protected:
    QString Src(const QString& name) const { return Dir.filePath(name); }
    TFileSystemNode* Child(TFileSystemNode& n, int i) { return n.Children[std::size_t(i)].get(); }

    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    TFileSystemTree Tree;
};
} // namespace

// 60 records of 46 bytes: 43 fit after "." and "..", the 44th opens a second sector.
TEST_F(IsoTree, SixtyTwelveCharacterIdentifiersTakeTwoSectors) {
    for (int i = 0; i < 60; ++i)
        MakeFile(Src(QString("sixty/FILE%1.TXT").arg(i, 4, 10, QChar('0'))), "x");
    Tree.AddFiles({Src("sixty")});
    const TDirectoryRecord& folder = Child(Tree.Root(), 0)->Record;
    EXPECT_EQ(folder.DirectoryBytes, 2048u + 17 * 46);
    EXPECT_EQ(folder.DataLength, 2u);
    std::uint32_t bytes = 68 + 43 * 46;
    EXPECT_EQ(FitRecord(bytes, 46), 2048u);
    bytes = 2002;
    EXPECT_EQ(FitRecord(bytes, 46), 2002u); // ends exactly at the sector's end
}

// Drops land under the chosen folder, a file's folder or the root; the tree is sorted by
// long name without regard to case; duplicates are refused with their box, the rest of
// the drop is added; deleting and clearing bring the sums back.
TEST_F(IsoTree, DropsDuplicatesDeletesAndSums) {
    const QString a = MakeFile(Src("x/a.txt"), "a"), b = MakeFile(Src("x/B.txt"), QByteArray(3000, 'b'));
    MakeFile(Src("folder/inner.txt"), "i");
    Tree.AddFiles({b, Src("folder")});
    Tree.AddFiles({a}, Child(*Child(Tree.Root(), 1), 0)); // onto a file: into its folder
    ASSERT_EQ(Tree.Root().Children.size(), 2u);
    EXPECT_EQ(Child(Tree.Root(), 0)->Record.LongName, "B.txt");
    EXPECT_EQ(Child(Tree.Root(), 1)->Record.LongName, "folder");
    EXPECT_EQ(Child(Tree.Root(), 1)->Children.size(), 2u);
    EXPECT_EQ(Child(*Child(Tree.Root(), 1), 0)->Record.LongName, "a.txt");
    EXPECT_EQ(Child(*Child(Tree.Root(), 1), 0)->Level, 1);

    Dialogs.Answer(mrOk);
    Dialogs.Answer(mrOk);
    Tree.AddFiles({b, a, Src("x/a.txt")}); // B.TXT again; a.txt is new at the root; then again
    EXPECT_EQ(Dialogs.Texts(), (QStringList{"Duplicate found in root dir for B.TXT [Aborting]",
                                            "Duplicate found in root dir for A.TXT [Aborting]"}));
    EXPECT_EQ(Tree.Root().Children.size(), 3u);
    const TFileSystemSizes sizes = Tree.Sizes();
    EXPECT_EQ(sizes.FileBytes, 5u * 2048); // B.txt takes two
    EXPECT_EQ(sizes.PathTableBytes, 10u + 14u);
    EXPECT_EQ(sizes.DirectorySectors, 2u);
    EXPECT_EQ(sizes.RootBytes, 68u + 38 + 38 + 40);
    EXPECT_EQ(sizes.TotalSectors(), 5u + 2 + 2 + 18);

    Tree.DeleteNode(Child(Tree.Root(), 2)); // "folder" with its two files
    EXPECT_EQ(Tree.Sizes().FileBytes, 3u * 2048);
    EXPECT_EQ(Tree.Sizes().PathTableBytes, 10u);
    EXPECT_EQ(Tree.Sizes().DirectorySectors, 1u);
    EXPECT_EQ(Tree.Sizes().MaxLevel, 0);
    Tree.ClearLayout();
    EXPECT_TRUE(Tree.Empty());
    const TFileSystemSizes creation;
    EXPECT_EQ(Tree.Sizes().TotalSectors(), creation.TotalSectors());
    EXPECT_EQ(Tree.Sizes().RootBytes, 68u);
    EXPECT_EQ(Tree.Sizes().PathTableSectors, 1u);
}

// Files of 4 GB or more and folder links back into a folder that holds them are refused
// with a box, the rest added; links to nowhere are left out without a word.
TEST_F(IsoTree, RefusedAndSkippedEntries) {
    MakeFile(Src("top/ok.txt"), "ok");
    QFile big(Src("top/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 32)); // sparse
    big.close();
    QDir().mkpath(Src("top/sub"));
    ASSERT_EQ(::symlink("..", QFile::encodeName(Src("top/sub/up")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Src("top/dangling")).constData()), 0);
    MakeFile(Src("other/o.txt"), "o");
    ASSERT_EQ(::symlink(QFile::encodeName(Src("other")).constData(),
                        QFile::encodeName(Src("top/sub/other")).constData()),
              0);
    Dialogs.Answer(mrOk);
    Dialogs.Answer(mrOk);
    Tree.AddFiles({Src("top")});
    const QStringList texts = Dialogs.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(Src("top/big.bin") + " is 4 GB or larger")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(Src("top/sub/up") + " is a link to a folder that holds it"));
    EXPECT_EQ(DiscPaths(Tree.Root()),
              (QStringList{"/TOP", "/TOP/OK.TXT", "/TOP/SUB", "/TOP/SUB/OTHER", "/TOP/SUB/OTHER/O.TXT"}));
}
