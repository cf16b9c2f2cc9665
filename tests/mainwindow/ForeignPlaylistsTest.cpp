/*
 * Feeds playlist texts in the M3U and PLS formats to their parsers and checks which entries come
 * out, then resolves such entries to files below a folder. The parsers work on bytes alone and
 * return entries as written; EntryPath turns one into a path, and ReadForeignPlaylist does both
 * for a file on disk.
 */
#include "mainwindow/ForeignPlaylists.h"
#include "support/QtPrinters.h"
#include "support/Tools.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ForeignPlaylists, M3ULines) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        QStringList Entries;
        int BareLines;
    };
    // A line becomes an entry only directly after a line starting with "#EXTINF:", and only if it
    // ends in ".mp3" in lower case. Other lines that are neither blank nor comments are counted as
    // bare. In the case with two announcements in a row, the second is used up as the announced
    // line and dropped for its extension, so y.mp3 is left bare: no entries, one bare line.
    const TCase cases[] = {
        {"extended", "#EXTM3U\n#EXTINF:12,A - B\na.mp3\n#EXTINF:3,C\nsub/c.mp3\n", {"a.mp3", "sub/c.mp3"}, 0},
        {"CRLF and blank lines", "#EXTM3U\r\n\r\n#EXTINF:1,x\r\nx.mp3\r\n\r\n", {"x.mp3"}, 0},
        {"comments skipped", "# a comment\n#EXTINF:1,x\nx.mp3\n#EXTVLCOPT:y\n", {"x.mp3"}, 0},
        {"bare lines counted, added nothing", "one.mp3\r\ntwo.mp3\nthree.wav\n", {}, 3},
        {"extension as written", "#EXTINF:1,x\nX.MP3\n#EXTINF:1,y\ny.Mp3\n#EXTINF:1,z\nz.mp3.wav\n", {}, 0},
        {"backslashes kept as written", "#EXTINF:1,x\nC:\\Music\\x.mp3\n", {"C:\\Music\\x.mp3"}, 0},
        {"the announced line is taken whatever it holds", "#EXTINF:1,x\n#EXTINF:2,y\ny.mp3\n", {}, 1},
        {"a last announcement with nothing after it", "#EXTINF:1,x\nx.mp3\n#EXTINF:", {"x.mp3"}, 0},
        {"announcement without a colon", "#EXTINF 1,x\nx.mp3\n", {}, 1},
        {"byte-order mark", "\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,x\nx.mp3\n", {"x.mp3"}, 0},
        {"Windows-1252 names", "#EXTINF:1,x\nCaf\xE9.mp3\n", {QString::fromUtf8("Caf\xC3\xA9.mp3")}, 0},
        {"UTF-8 names", "#EXTINF:1,x\nCaf\xC3\xA9.mp3\n", {QString::fromUtf8("Caf\xC3\xA9.mp3")}, 0},
        {"empty", "", {}, 0},
    };
    for (const TCase& c : cases) {
        const TForeignPlaylist list = ParseM3U(c.Text);
        EXPECT_EQ(list.Entries, c.Entries) << c.Name;
        EXPECT_EQ(list.BareLines, c.BareLines) << c.Name;
    }
}

TEST(ForeignPlaylists, PLSLines) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        QStringList Entries;
    };
    // A line counts if it contains "File" anywhere, in this exact case, and its value is what
    // follows the first "=". So "Title1=My File.mp3" yields a second entry, while "File1" without
    // "=" yields an empty value that the ".mp3" test drops.
    const TCase cases[] = {
        {"entries",
         "[playlist]\r\nFile1=a.mp3\r\nTitle1=A\r\nLength1=12\r\nFile2=b.mp3\r\nNumberOfEntries=2\r\n",
         {"a.mp3", "b.mp3"}},
        {"a title holding the word File starts an entry of its own",
         "File1=a.mp3\nTitle1=My File.mp3\n",
         {"a.mp3", "My File.mp3"}},
        {"such an entry is left out for its extension",
         "File1=a.mp3\nTitle1=My File\nFile2=b.mp3\n",
         {"a.mp3", "b.mp3"}},
        {"the value after the first =", "File1=x=y.mp3\n", {"x=y.mp3"}},
        {"no = gives an empty value", "File1\nFile2=b.mp3\n", {"b.mp3"}},
        {"case-sensitive match", "file1=a.mp3\nFILE2=b.mp3\n", {}},
        {"no File lines", "[playlist]\nNumberOfEntries=0\n", {}},
        {"extension as written", "File1=A.MP3\nFile2=b.mp3\r\n", {"b.mp3"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParsePLS(c.Text).Entries, c.Entries) << c.Name;
}

TEST(ForeignPlaylists, EntriesNameFilesFromThePlaylistsFolder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath("Music/Album");
    const QString track = WriteAll(root + "/Music/Album/Track One.mp3", "x");
    const QString top = WriteAll(root + "/top.mp3", "x");
    // Backslashes become slashes, and each part is matched to an existing name without regard to
    // case, giving the name as it is on disk. What can't be found is returned below the folder as
    // written, and a drive letter is treated as just another folder name.
    const std::pair<QString, QString> cases[] = {
        {"top.mp3", top},
        {"Music\\Album\\Track One.mp3", track},
        {"music\\ALBUM\\track one.mp3", track},
        {"./Music/Album/../Album/Track One.mp3", track},
        {track, track},
        {"missing.mp3", root + "/missing.mp3"},
        {"C:\\Music\\top.mp3", root + "/C:/Music/top.mp3"},
    };
    for (const auto& [entry, path] : cases)
        EXPECT_EQ(EntryPath(entry, root), path) << entry.toStdString();

    const QString m3u = WriteAll(root + "/list.m3u", "#EXTINF:1,a\r\nmusic\\album\\TRACK ONE.mp3\r\n");
    // The flag is false for M3U and true for PLS. Unlike ParseM3U, this returns full paths in the
    // disk's own spelling, so the entry is the real track despite its different case.
    auto list = ReadForeignPlaylist(m3u, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Entries, QStringList{track});
    QString error;
    // A file that can't be read gives no list, which is not the same as an empty one, and fills
    // the error text if a place for it was passed.
    EXPECT_FALSE(ReadForeignPlaylist(root + "/none.pls", true, &error));
    EXPECT_FALSE(error.isEmpty());
}
