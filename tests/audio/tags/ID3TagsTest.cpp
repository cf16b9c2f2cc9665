/*
 * Exercises two readers and writers of the 128-byte ID3v1 tag at the end of an MP3 file. TID3v1Tag
 * is tried on raw buffers, then on files which the id3v2 and eyeD3 programs must read the same
 * way, and on a tag that id3v2 wrote. TMP3Info is then taken through load, edit, save and removal
 * while its callbacks are recorded. Tagged files start from the same short audio in a fresh
 * temporary folder, so a size of audio plus 128 shows that exactly one tag was added. Both
 * programs must be installed.
 */
#include "audio/tags/ID3Tags.h"
#include "audio/tags/MP3Info.h"
#include "support/MpegFrames.h"
#include "support/Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Audio = SilentFrames(0xFB, 0x90, 0x64, 4);

TID3v1Tag Parse(const QByteArray& tag) {
    TID3v1Tag t;
    t.ParseBuffer(reinterpret_cast<const std::uint8_t*>(tag.constData()), tag.size());
    return t;
}

} // namespace

TEST(ID3v1Tag, ParsesBothFormsAndCutsFieldsAtZeroBytes) {
    QByteArray v11 = ID3v1("Title\0junk", "Artist", "Album", "2001", "Comment", 7, 84);
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The 11 bytes land at offset 3, the start of the title field, and what follows the zero must
    // not reach Title.
    v11.replace(3, 11, QByteArray("Title\0junk\t", 11));
    TID3v1Tag t = Parse(v11);
    EXPECT_TRUE(t.Exists);
    EXPECT_EQ(t.Title, "Title");
    EXPECT_EQ(t.Artist, "Artist");
    EXPECT_EQ(t.Year, "2001");
    EXPECT_EQ(t.Track, 7);
    EXPECT_FALSE(t.CommentIs30);
    EXPECT_EQ(t.Genre, "Fast Fusion");

    QByteArray v10 = v11;
    v10[125] = 'x'; // a 30-byte comment: byte 126 is text, not a track
    t = Parse(v10);
    EXPECT_TRUE(t.CommentIs30);
    EXPECT_EQ(t.Track, 0);
    // A zero at byte 125 is not enough to make a track: byte 126 must be nonzero as well. With
    // both zero the tag still counts as having a 30-byte comment.
    v10[125] = 0;
    v10[126] = 0;
    v10[127] = char(147);
    t = Parse(v10);
    EXPECT_TRUE(t.CommentIs30);
    EXPECT_EQ(t.Genre, "Synthpop");
    // Names exist for 0 to 147, so the 147 above is the last that resolves and 200 gives an empty
    // name.
    v10[127] = char(200);
    EXPECT_EQ(Parse(v10).Genre, "");
    EXPECT_FALSE(Parse(v10.left(127)).Exists);
    // The length is still 128 here, so the wrong marker alone rejects the buffer; the line above
    // is one byte short instead.
    EXPECT_FALSE(Parse("TAB" + v10.mid(3)).Exists);
    EXPECT_EQ(ID3v1GenreList().size(), 148);
}

TEST(ID3v1Tag, SavesOverAnOldTagOrAppendsAndToolsReadIt) {
    QTemporaryDir dir;
    const QString mp3 = WriteAll(dir.filePath("a.mp3"), Audio);
    TID3v1Tag t;
    // Fields go by number: 1 title, 2 artist, 3 year, 4 album, 5 comment. The year holds four
    // characters, so 19999 is stored as 1999.
    t.SetField(1, QString(40, 'T')); // kept as its first 30
    t.SetField(2, "Artist");
    t.SetField(4, "Album");
    t.SetField(3, "19999");
    t.SetField(5, QString(30, 'c')); // 28 characters while a track is set
    t.SetTrack(7);
    // Set again now that a track is there, so that the shorter limit applies to this call: the
    // zero marker and the track take the last two of the comment's 30 bytes.
    t.SetField(5, QString(30, 'c'));
    t.SetGenre(84);
    EXPECT_TRUE(t.Modified);
    t.SaveToFile(mp3);
    EXPECT_FALSE(t.Modified);
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size() + 128);
    t.SaveToFile(mp3);
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size() + 128);

    const QString listed = QString::fromUtf8(RunTool("id3v2", {"-l", mp3}).Out);
    EXPECT_TRUE(listed.contains("Title  : " + QString(30, 'T'))) << listed.toStdString();
    EXPECT_TRUE(listed.contains("Year: 1999, Genre: Fast Fusion (84)")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("Comment: " + QString(28, 'c') + "    Track: 7")) << listed.toStdString();
    const QString eyed3 = QString::fromUtf8(RunTool("eyeD3", {"-1", "--no-color", mp3}).Out);
    EXPECT_TRUE(eyed3.contains("artist: Artist")) << eyed3.toStdString();
    EXPECT_TRUE(eyed3.contains("track: 7")) << eyed3.toStdString();

    // Track 0 gives the comment its 30 bytes back.
    t.SetTrack(0);
    // Has to come after SetTrack(0), or the text would be cut to 28 again.
    t.SetField(5, QString(30, 'd'));
    t.SaveToFile(mp3);
    QFile f(mp3);
    f.open(QIODevice::ReadOnly);
    t.ReadFromStream(f, f.size());
    EXPECT_EQ(t.Comment, QString(30, 'd'));
    EXPECT_EQ(t.Track, 0);
    f.close();
    const QString v10 = QString::fromUtf8(RunTool("id3v2", {"-l", mp3}).Out);
    // The line break right after the 30th letter shows that no track column follows.
    EXPECT_TRUE(v10.contains("Comment: " + QString(30, 'd') + "\n")) << v10.toStdString();
    EXPECT_FALSE(v10.contains("Track:")) << v10.toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(RunTool("eyeD3", {"-1", "--no-color", mp3}).Out).contains(QString(30, 'd')));

    std::uint8_t small[100];
    EXPECT_THROW(
        {
            try {
                t.BuildBuffer(small, sizeof small);
            } catch (const std::exception& e) {
                // Checks the message, then rethrows, because EXPECT_THROW passes only if the
                // exception leaves the block.
                EXPECT_STREQ(e.what(), "TID3v1Tag.Save: Buffer too small");
                throw;
            }
        },
        std::exception);
}

TEST(ID3v1Tag, ReadsTagsWrittenByOtherTools) {
    QTemporaryDir dir;
    const QString mp3 = WriteAll(dir.filePath("c.mp3"), Audio);
    // id3v2 pads with zero bytes and writes the ID3v1.1 form.
    ASSERT_EQ(RunTool("id3v2", {"-1", "-t", "Title", "-a", "Artist", "-A", "Album", "-y", "2004", "-c",
                                "Note", "-T", "12", "-g", "147", mp3})
                  .ExitCode,
              0);
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TID3v1Tag t;
    t.ReadFromStream(f, f.size());
    EXPECT_TRUE(t.Exists);
    EXPECT_EQ(t.Title, "Title");
    EXPECT_EQ(t.Artist, "Artist");
    EXPECT_EQ(t.Album, "Album");
    EXPECT_EQ(t.Year, "2004");
    EXPECT_EQ(t.Comment, "Note");
    EXPECT_EQ(t.Track, 12);
    EXPECT_FALSE(t.CommentIs30);
    EXPECT_EQ(t.Genre, "Synthpop");
}

TEST(MP3Info, ReadsSavesAndRemovesTags) {
    QTemporaryDir dir;
    const QString mp3 = WriteAll(dir.filePath("b.mp3"), Audio);
    ASSERT_EQ(RunTool("id3v2", {"-1", "-t", "Title X", "-a", "Artist Y", "-A", "Album Z", "-y", "1999", "-c",
                                "Note", "-T", "7", "-g", "84", mp3})
                  .ExitCode,
              0);
    TMP3Info info;
    QStringList events;
    // Both callbacks write to one list, so comparing it checks the kind, number and order of the
    // reports.
    info.onChangeFile = [&](QObject*) { events << "file"; };
    info.onError = [&](QObject*) { events << "error: " + info.Error(); };
    info.SetFilename(mp3);
    EXPECT_TRUE(info.Valid());
    // Zero bytes stay; only trailing spaces go.
    EXPECT_EQ(info.Title(), QString("Title X") + QString(23, QChar(0)));
    // The comment is the raw 30 bytes with the track included: 4 letters, 24 zeros, the zero
    // marker and the track byte 7. Edits to other fields leave it alone, which is why the track is
    // still 7 after the saves below.
    EXPECT_EQ(info.Comment(), QString("Note") + QString(24, QChar(0)) + QChar(0) + QChar(7));
    EXPECT_EQ(info.Genre(), "Fast Fusion");
    EXPECT_EQ(events, QStringList({"file"}));

    info.SetTitle(QString(40, 'x'));
    info.SetArtist("Artist Y");
    EXPECT_EQ(info.Title().size(), 30);
    info.Save();
    info.Save(); // the second save overwrites the first tag
    EXPECT_TRUE(info.Saved());
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size() + 128);
    TID3v1Tag back;
    QFile f(mp3);
    f.open(QIODevice::ReadOnly);
    back.ReadFromStream(f, f.size());
    f.close();
    EXPECT_EQ(back.Title, QString(30, 'x'));
    EXPECT_EQ(back.Track, 7);

    // A genre byte beyond the 116 names reads as Other and is written back as it was.
    TID3v1Tag odd = back;
    odd.SetGenre(130);
    odd.SaveToFile(mp3);
    // Setting the same name again reads the file anew, which is needed because the tag was changed
    // without this object knowing.
    info.SetFilename(mp3);
    EXPECT_EQ(info.GenreID(), 12);
    EXPECT_EQ(info.Genre(), "Other");
    info.Save();
    f.open(QIODevice::ReadOnly);
    back.ReadFromStream(f, f.size());
    f.close();
    EXPECT_EQ(back.GenreID, 130);

    events.clear();
    info.RemoveID3();
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size());
    info.RemoveID3(); // checks the file, not the last read
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size());
    // The removal that worked reported nothing; the single entry comes from the second call.
    EXPECT_EQ(events, QStringList({"error: File is already untagged !"}));

    // An untagged file gets one tag appended, once.
    info.SetFilename(mp3);
    info.SetArtist("New");
    info.Save();
    info.Save();
    EXPECT_EQ(QFileInfo(mp3).size(), Audio.size() + 128);
}

TEST(MP3Info, ReportsEachProblem) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.mp3");
    const QString untagged = WriteAll(dir.filePath("c.mp3"), Audio);
    const QString tiny = WriteAll(dir.filePath("d.mp3"), "abc");
    struct TCase {
        const char* Name;
        std::function<void(TMP3Info&)> Act;
        const char* Error;
    };
    const std::vector<TCase> cases = {
        {"read missing", [&](TMP3Info& i) { i.SetFilename(missing); }, "File doesn`t exist !"},
        {"read untagged", [&](TMP3Info& i) { i.SetFilename(untagged); }, "Wrong file format or no ID3 Tag !"},
        {"read shorter than a tag", [&](TMP3Info& i) { i.SetFilename(tiny); },
         "Wrong file format or no ID3 Tag !"},
        {"save missing",
         [&](TMP3Info& i) {
             // SetFilename already reports its own error here, so the loop asks for at least one
             // report, and Error() must hold the later message from Save.
             i.SetFilename(missing);
             i.Save();
         },
         "File doesn`t exist or is not valid !"},
        {"remove missing",
         [&](TMP3Info& i) {
             i.SetFilename(missing);
             i.RemoveID3();
         },
         "File doesn`t exist !"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        TMP3Info info;
        int errors = 0;
        info.onError = [&](QObject*) { ++errors; };
        t.Act(info);
        EXPECT_EQ(info.Error(), QString::fromUtf8(t.Error));
        EXPECT_GE(errors, 1);
        EXPECT_FALSE(info.Saved());
    }
    TMP3Info info;
    info.SetFilename(untagged);
    EXPECT_EQ(info.GenreID(), 12);
    EXPECT_EQ(TMP3Info::Genres().size(), 116);
    EXPECT_EQ(TMP3Info::Genres().at(84), "Fast Fusion");
    // The names run from 0 to 115, so 116 is the first number past them and falls back to Other.
    info.SetGenreID(116);
    EXPECT_EQ(info.Genre(), "Other");
}
