/*
 * Drives the ID3v1 editor window over real MP3 files in a temporary folder and checks the 128
 * bytes at the end of the file. The fixture makes the files, untagged or with a hand-built tag,
 * and Open hands one to the window through the shared master. Tests type into the fields, click
 * FlatButton2 to save, and read the result back as raw bytes and through mutagen, mp3info and
 * id3v2, so the editor is not its own judge. Answers to message boxes are queued on Boxes before
 * the step that raises the box. Failed saves are staged on a small mounted disk, and that test is
 * skipped where mounting is not allowed.
 */
#include "audio/tools/MasterLink.h"
#include "audio/tools/id3master.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/SmallDisk.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// The selected item is whatever path Open stored last.
struct TEditorMaster : TMasterLink {
    QString SelectedItemPath() const override { return FSelectedPath; }
};

// The windows and the small disk are locals of the tests, so they are gone before Master, which
// the windows point to, and Dir, which holds the mount folder.
class ID3Editor : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    TScriptedDialogs Boxes;
    TEditorMaster Master;

    // An untagged MP3 of one second.
    QString Mp3(const QString& name) {
        const QString path = Dir.filePath(name);
        MakeMp3(path, 1, 44100, 2, {"-b", "64"});
        return path;
    }
    // An MP3 ending in this raw tag: fields space-padded, the comment's 30 bytes as given.
    QString Tagged(const QString& name, const QByteArray& title, const QByteArray& comment30, int genre) {
        const QString path = Mp3(name);
        // The parts add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, which puts the title at
        // 3, the comment at 97 and the genre at 127. leftJustified pads but does not cut, so a
        // title over 30 characters or a comment of another length fails the size check below.
        QByteArray tag = "TAG" + title.leftJustified(30, ' ') + QByteArray("Artist").leftJustified(30, ' ') +
                         QByteArray("Album").leftJustified(30, ' ') + "1999" + comment30;
        tag.append(char(genre));
        EXPECT_EQ(tag.size(), 128);
        // Closed by its destructor on return, so the tag is written out before the caller opens
        // the file.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(tag);
        return path;
    }
    // Takes the last 128 bytes whether or not they are a tag; an untagged file gives audio data.
    static QByteArray LastTag(const QString& path) { return ReadAll(path).right(128); }
    // A small disk of its own at Dir/disk; null where mounting is not allowed.
    std::unique_ptr<TSmallDisk> Disk() {
        const QString folder = Dir.filePath("disk");
        EXPECT_TRUE(QDir().mkpath(folder));
        auto disk = std::make_unique<TSmallDisk>(folder, 1 << 20);
        if (!disk->Mounted()) {
            std::cout << "no small disk: " << disk->Reason().toStdString() << "\n";
            return nullptr;
        }
        return disk;
    }
    std::unique_ptr<Tid3x> Open(const QString& path) {
        // The window is given nothing but the master, so the path must be stored before it is
        // built. The flag is raised here so that a test can see the window lower it on closing.
        Master.FSelectedPath = path;
        Master.FID3EditorOpen = true;
        auto w = std::make_unique<Tid3x>(&Master);
        w->show();
        return w;
    }
    // mutagen's reading of the file's ID3v1 tag: title|artist|album|year|comment|track.
    static QString Mutagen(const QString& path) {
        // A field the parser does not return prints as an empty string, so the separators stay in
        // place and a missing track shows as a trailing "|".
        const char* script = "import sys; from mutagen.id3 import ParseID3v1\n"
                             "d = open(sys.argv[1], 'rb').read()[-128:]; f = ParseID3v1(d)\n"
                             "print('|'.join(str(f[k]) if k in f else '' for k in "
                             "('TIT2', 'TPE1', 'TALB', 'TDRC', 'COMM', 'TRCK')))";
        return QString::fromLatin1(RunTool("/usr/bin/python3", {"-c", script, path}).Out.trimmed());
    }
    // mp3info's reading: title|artist|album|year|comment|track|genre.
    static QString Mp3info(const QString& path) {
        return QString::fromLatin1(RunTool("mp3info", {"-p", "%t|%a|%l|%y|%c|%n|%g", path}).Out);
    }
};

} // namespace

TEST_F(ID3Editor, LoadsTheFieldsOfTagsOtherToolsWrote) {
    const QString byId3v2 = Mp3("id3v2.mp3");
    // With -1 the tool writes just the ID3v1 tag, the one the editor is tested on.
    ASSERT_EQ(RunTool("id3v2", {"-1", "-t", "Song", "-a", "Band", "-A", "Record", "-y", "2001", "-c", "Nice",
                                "-T", "7", "-g", "84", byId3v2})
                  .ExitCode,
              0);
    const QString byMp3info = Mp3("mp3info.mp3");
    ASSERT_EQ(RunTool("mp3info", {"-t", "Other Song", "-a", "Other Band", "-l", "Other Record", "-y", "1987",
                                  "-c", "Fine", "-n", "12", "-g", "Folklore", byMp3info})
                  .ExitCode,
              0);
    // Genre is both the tag's genre byte and the picker's row: 84 is given to id3v2 as a number,
    // while mp3info turns "Folklore" into 115.
    struct TCase {
        QString Path;
        QString Title, Artist, Album, Year, Comment;
        int Track;
        int Genre;
    } cases[] = {
        {byId3v2, "Song", "Band", "Record", "2001", "Nice", 7, 84},
        {byMp3info, "Other Song", "Other Band", "Other Record", "1987", "Fine", 12, 115},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        auto w = Open(c.Path);
        EXPECT_EQ(w->FlatEdit4->text(), c.Title);
        EXPECT_EQ(w->FlatEdit2->text(), c.Artist);
        EXPECT_EQ(w->FlatEdit1->text(), c.Album);
        EXPECT_EQ(w->FlatEdit5->text(), c.Year);
        EXPECT_EQ(w->FlatEdit3->text(), c.Comment);
        EXPECT_EQ(w->ElSpinEdit1->value(), c.Track);
        EXPECT_EQ(w->FlatComboBox1->currentIndex(), c.Genre);
    }
    // The picker: the first 116 names, Fast Fusion at 84, Folklore last.
    auto w = Open(Mp3("plain.mp3"));
    ASSERT_EQ(w->FlatComboBox1->count(), 116);
    EXPECT_EQ(w->FlatComboBox1->itemText(84), "Fast Fusion");
    EXPECT_EQ(w->FlatComboBox1->itemText(115), "Folklore");
    // No tag: the fields stay empty and no genre is selected.
    EXPECT_EQ(w->FlatEdit4->text(), "");
    EXPECT_EQ(w->ElSpinEdit1->value(), 0);
    EXPECT_EQ(w->FlatComboBox1->currentIndex(), -1);
    // A missing tag is no error: no box was shown.
    EXPECT_EQ(Boxes.Texts(), QStringList());
}

TEST_F(ID3Editor, SavesAsTheTagFormRequires) {
    // An untagged file, track 0, genre untouched: the track form, genre 255.
    {
        const QString path = Mp3("untagged.mp3");
        const qint64 size = QFileInfo(path).size();
        auto w = Open(path);
        TypeInto(w.get(), "FlatEdit4", "New Song");
        TypeInto(w.get(), "FlatEdit3", "A comment of thirty characters");
        Click(w.get(), "FlatButton2");
        const QByteArray tag = LastTag(path);
        EXPECT_EQ(QFileInfo(path).size(), size + 128);
        // The typed comment has 30 characters and loses its last two, "rs", because bytes 125 and
        // 126 hold the zero marker and the track.
        EXPECT_EQ(tag.mid(97, 28), "A comment of thirty characte");
        EXPECT_EQ(tag[125], '\0');
        EXPECT_EQ(tag[126], '\0');
        EXPECT_EQ(quint8(tag[127]), 255);
        EXPECT_EQ(Mutagen(path), "New Song||||A comment of thirty characte|");
        // Saving again leaves one tag.
        Click(w.get(), "FlatButton2");
        // Still 128 over the untagged size, not 256: the second save replaced the tag instead of
        // appending another.
        EXPECT_EQ(QFileInfo(path).size(), size + 128);
        EXPECT_TRUE(w->isVisible()); // the window stays open
    }
    // A tag without a track, saved with track 0, keeps its 30-character comment.
    {
        // Exactly 30 characters, so byte 125 is "!" and not zero. That is what tells this form
        // from the one with a track.
        const QByteArray comment = "Thirty characters of comment!!";
        const QString path = Tagged("v1.mp3", "Song", comment, 17);
        auto w = Open(path);
        EXPECT_EQ(w->FlatEdit3->text(), comment);
        Click(w.get(), "FlatButton2");
        EXPECT_EQ(LastTag(path).mid(97, 30), comment);
        EXPECT_EQ(Mp3info(path), "Song|Artist|Album|1999|" + comment + "||Rock");
    }
    // Genre 84 is kept.
    {
        // The explicit length 2 is needed because the literal starts with a zero byte, where a
        // plain string would end. Bytes 125 and 126 become 0 and 5, which is track 5.
        const QString path = Tagged("fusion.mp3", "Song", QByteArray(28, ' ') + QByteArray("\0\x05", 2), 84);
        auto w = Open(path);
        EXPECT_EQ(w->FlatComboBox1->currentText(), "Fast Fusion");
        Click(w.get(), "FlatButton2");
        EXPECT_EQ(quint8(LastTag(path)[127]), 84);
        // mp3info spells the name with a hyphen, unlike the picker.
        EXPECT_EQ(Mp3info(path), "Song|Artist|Album|1999||5|Fast-Fusion");
    }
    // A comment of 29 characters on a tag with track 3 is cut to 28.
    {
        const QString path = Tagged("track.mp3", "Song", QByteArray(28, ' ') + QByteArray("\0\x03", 2), 8);
        auto w = Open(path);
        EXPECT_EQ(w->ElSpinEdit1->value(), 3);
        TypeInto(w.get(), "FlatEdit3", "Twenty-nine characters long!!");
        Click(w.get(), "FlatButton2");
        const QByteArray tag = LastTag(path);
        // 29 characters typed, 28 kept: one of the two exclamation marks is gone.
        EXPECT_EQ(tag.mid(97, 28), "Twenty-nine characters long!");
        EXPECT_EQ(tag[125], '\0');
        EXPECT_EQ(tag[126], '\x03');
        EXPECT_EQ(Mutagen(path), "Song|Artist|Album|1999|Twenty-nine characters long!|3");
        const QString listed = QString::fromLatin1(RunTool("id3v2", {"-l", path}).Out);
        EXPECT_TRUE(listed.contains("Genre: Jazz (8)")) << listed.toStdString();
        EXPECT_TRUE(listed.contains("Track: 3")) << listed.toStdString();
    }
    EXPECT_EQ(Boxes.Texts(), QStringList());
}

TEST_F(ID3Editor, AGenreThePickerDoesNotNameSurvivesUntilOneIsPicked) {
    // The picker's rows run from 0 to 115, so 200 has none and nothing is selected.
    const QString path = Tagged("genre200.mp3", "Song", QByteArray(30, ' '), 200);
    auto w = Open(path);
    EXPECT_EQ(w->FlatComboBox1->currentIndex(), -1);
    TypeInto(w.get(), "FlatEdit4", "Renamed");
    Click(w.get(), "FlatButton2");
    // An untagged file also shows index -1 but is saved with 255, so the index alone cannot decide
    // the byte; the loaded genre has to be remembered.
    EXPECT_EQ(quint8(LastTag(path)[127]), 200);
    EXPECT_EQ(LastTag(path).mid(3, 7), "Renamed");
    // A picked genre replaces it.
    w->FlatComboBox1->setCurrentIndex(13);
    Click(w.get(), "FlatButton2");
    EXPECT_EQ(quint8(LastTag(path)[127]), 13);
}

TEST_F(ID3Editor, OkAndClosingClearTheEditorFlag) {
    const QString path = Mp3("song.mp3");
    auto w = Open(path);
    Click(w.get(), "FlatButton1");
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(Master.FID3EditorOpen);

    // The first window is hidden but still exists, and this one is still alive at the last check,
    // so it is closing that clears the flag, not destruction.
    auto again = Open(path);
    EXPECT_TRUE(Master.FID3EditorOpen);
    again->close();
    EXPECT_FALSE(Master.FID3EditorOpen);
}

TEST_F(ID3Editor, FilesThatCannotBeReadOrWrittenAreReported) {
    // An unreadable file.
    Boxes.Answer(1);
    // The box comes up while the window opens, so its answer is queued beforehand.
    auto w = Open(Dir.filePath("missing.mp3"));
    EXPECT_EQ(Boxes.Texts(), QStringList{"Error in Mp3 ID3 Tag"});
    // Saving it makes no file.
    Boxes.Answer(1);
    Click(w.get(), "FlatButton2");
    // Texts keeps the earlier box, so two means that the save reported one more.
    EXPECT_EQ(Boxes.Texts().size(), 2);
    EXPECT_FALSE(QFile::exists(Dir.filePath("missing.mp3")));
}

TEST_F(ID3Editor, ASaveThatFailsLeavesTheFileAsItWas) {
    auto disk = Disk();
    if (!disk)
        GTEST_SKIP();
    // Whole pages, so the tag needs one more.
    const QString source = Dir.filePath("source.mp3");
    // Two seconds at 64 kbit/s make about 16,000 bytes, enough to cut 8192 from.
    MakeMp3(source, 2, 44100, 2, {"-b", "64"});
    const QByteArray before = ReadAll(source).left(8192);
    ASSERT_EQ(before.size(), 8192);
    const QString path = WriteAll(Dir.filePath("disk/song.mp3"), before);
    // Both cases use the same disk, so the order matters: filling needs it writable, and it is
    // still full when it turns read-only.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"full", [&] { disk->Fill(); }},
        {"read-only", [&] { disk->MakeReadOnly(); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        spoil();
        auto w = Open(path);
        TypeInto(w.get(), "FlatEdit4", "Title");
        // Drops the boxes recorded so far, so the list compared below holds just the one from this
        // save.
        Boxes.Clear();
        Boxes.Answer(1);
        Click(w.get(), "FlatButton2");
        EXPECT_EQ(Boxes.Texts(), QStringList{"Error in Mp3 ID3 Tag"});
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_TRUE(w->isVisible()); // the window stays open
    }
}
