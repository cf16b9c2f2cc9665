/*
 * Checks how MPEG headers and ID3v1 tags are read into a TMPEGAudio, how a list of such objects
 * handles files it cannot open, and how text templates are expanded from one. Files come from LAME
 * or are put together frame by frame, so that durations, offsets and lengths can be worked out by
 * hand. Most cases go through Read, which loads one file quietly and hands back the filled object.
 * The list test answers its error boxes through scripted dialogs, and the template test fixes the
 * default locale while it runs.
 */
#include "audio/mpeg/MPEGInfo.h"
#include "audio/mpeg/MacroDefinitions.h"
#include "support/MpegFrames.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads one file with no error box.
TMPEGAudio Read(const QString& path, int* result = nullptr) {
    TMPEGAudio a;
    a.OnError = nullptr;
    // Turned off before the name is set, so that the file is read by the explicit ReadFile below
    // and its result code can be kept.
    a.AutoRead = false;
    a.SetFileName(path);
    const int r = a.ReadFile();
    if (result)
        *result = r;
    return a;
}

} // namespace

TEST(MPEGAudio, ReadsHeaderTagAndDurationOfFilesMadeByLame) {
    QTemporaryDir dir;
    const QString mp3 = dir.filePath("Band - Song.mp3");
    // The switches fix what is checked later: 192 kbit/s, joint stereo, and -p for the checksum
    // that ErrorProt reports.
    MakeMp3(mp3, 10.0, 44100, 2, {"-b", "192", "-m", "j", "-p"});
    ASSERT_EQ(RunTool("id3v2", {"-1", "-t", "Song", "-a", "Band", "-T", "5", "-g", "67", mp3}).ExitCode, 0);
    // No result expected in these tests, so the 0 below must come from ReadFile.
    int result = -9;
    TMPEGAudio a = Read(mp3, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.VersionText(), "1.0");
    EXPECT_EQ(a.LayerText(), "III");
    EXPECT_EQ(a.ModeText(), "Joint-Stereo");
    EXPECT_EQ(a.Data.SampleRate, 44100);
    EXPECT_EQ(a.Data.BitRate, 192);
    EXPECT_TRUE(a.Data.ErrorProt);
    EXPECT_EQ(a.Data.Duration, 10);
    EXPECT_TRUE(a.HasTag());
    EXPECT_EQ(a.Title(), "Song");
    EXPECT_EQ(a.Data.Track, 5);
    EXPECT_EQ(a.GenreText(), "Psychadelic");
    EXPECT_EQ(a.FirstFramePosition, 0);

    // Behind an ID3v2 tag the search goes on byte by byte to the first confirmed frame.
    ASSERT_EQ(RunTool("id3v2", {"-2", "-t", "Song", "-c", QString(3000, 'x'), mp3}).ExitCode, 0);
    TMPEGAudio tagged = Read(mp3);
    // The comment alone takes 3,000 bytes, so the first frame has to lie beyond them.
    EXPECT_GT(tagged.FirstFramePosition, 3000);
    EXPECT_EQ(tagged.Data.BitRate, 192);
    EXPECT_EQ(MPEGGenreName(200), "Unknown");
}

TEST(MPEGAudio, SearchXingAndTagEdgeCases) {
    QTemporaryDir dir;
    // Twenty frames of 417 bytes, 8,340 in all. At 1,152 samples each and 44,100 Hz they last 0.52
    // s, which is reported as 0 whole seconds.
    const QByteArray frames = SilentFrames(0xFB, 0x90, 0x64, 20);
    QByteArray tag = ID3v1("Title", "Artist", "Album", "2002", "Comment", 5, 13);
    // In an ID3v1.1 tag a zero at byte 125 says that byte 126 is a track number. Overwriting it
    // makes the comment use its full 30 bytes, yet the track is still expected to be 5.
    tag[125] = 'x'; // byte 126 is still the track
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Result;
        bool Valid;
        std::int64_t First;
        int BitRate;
        std::int64_t Duration;
        int FrameLength;
        QString Title;
    };
    // A frame counts only when another header follows where it ends. This one is followed by
    // "junk", so the search must go on to offset 7 + 417 + 4 = 428.
    const QByteArray lone = SilentFrames(0xFB, 0x90, 0x64, 1);
    // With a Xing header the bit rate is reported as -1 and the duration comes from its frame
    // count: 1,000 x 1,152 / 44,100 = 26 s. The frame length is then the average, 417,000 / 1,000
    // = 417. Without a count the duration is 0.
    const std::vector<TCase> cases = {
        {"false sync before the frames", QByteArray(7, 'j') + lone + "junk" + frames, 0, true, 7 + 417 + 4,
         128, 0, 417, "false.mp3"},
        {"xing with 1000 frames",
         XingFrame(0xFB, 0x90, 0x64, 36, 1, 1000) + SilentFrames(0xFB, 0x90, 0x64, 999), 0, true, 0, -1, 26,
         417, "xing.mp3"},
        // 8,757 bytes hold at most 84 frames of 104 bytes (32 kbit/s): 2.2 s.
        {"xing claiming more frames than the bytes hold",
         XingFrame(0xFB, 0x90, 0x64, 36, 1, 0xFFFFFFFF) + frames, 0, true, 0, -1, 2, 8757 / 84,
         "overclaim.mp3"},
        {"xing without a frame count", XingFrame(0xFB, 0x90, 0x64, 36, 0, 0) + frames, 0, true, 0, -1, 0, 417,
         "nocount.mp3"},
        {"tag with track and a 30-byte comment", frames + tag, 0, true, 0, 128, 0, 417, "Title"},
        {"five bytes", "\xFF\xFB\x90\x64\0", 0, false, -1, 0, 0, 0, "[notag]"},
        {"no frames", QByteArray(5000, 'x'), -1, false, -1, 0, 0, 0, "[notag]"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        // An untagged file shows its own name as the title, so such an expected title also serves
        // as the file name. The other cases share f.mp3, which is overwritten each time.
        const QString path = WriteAll(dir.filePath(t.Title.endsWith(".mp3") ? t.Title : "f.mp3"), t.Bytes);
        int result = -9;
        TMPEGAudio a = Read(path, &result);
        EXPECT_EQ(result, t.Result);
        EXPECT_EQ(a.IsValid(), t.Valid);
        EXPECT_EQ(a.FirstFramePosition, t.First);
        EXPECT_EQ(a.Data.BitRate, t.BitRate);
        EXPECT_EQ(a.Data.Duration, t.Duration);
        EXPECT_EQ(a.Data.FrameLength, t.FrameLength);
        EXPECT_EQ(a.Data.Title, t.Title);
    }
    TMPEGAudio withTag = Read(WriteAll(dir.filePath("t.mp3"), frames + tag));
    EXPECT_EQ(withTag.Data.Track, 5);
    // Seven letters and 21 spaces fill the first 28 bytes; the last two are the 'x' from byte 125
    // and the track number from byte 126.
    EXPECT_EQ(withTag.Data.Comment, "Comment" + QString(21, ' ') + "x\x05");
}

TEST(MPEGAudioList, AddsValidFilesAndAsksAboutTheRest) {
    QTemporaryDir dir;
    TScriptedDialogs dialogs;
    TMPEGAudioList list;
    const QString good = WriteAll(dir.filePath("good.mp3"), SilentFrames(0xFB, 0x90, 0x64, 10));
    const QString tiny = WriteAll(dir.filePath("tiny.mp3"), "abc");
    const QString missing = dir.filePath("song.mp3");

    // A file that was added returns its index in the list; the negative results further down mean
    // nothing was added.
    EXPECT_EQ(list.AddFile(good), 0);
    EXPECT_EQ(list.AddFile(tiny), 1); // read, though not valid
    EXPECT_FALSE(list.Items(1)->IsValid());
    EXPECT_EQ(list.Items(0)->Artist(), "[notag]");
    EXPECT_EQ(list.Items(0)->Title(), "good.mp3");

    dialogs.Answer(mrCancel);
    EXPECT_EQ(list.AddFile(missing), -2);
    // The answers are used in order: Retry tries the file again and brings up a second box, and
    // Ignore then skips it with -1, where Cancel gave -2.
    dialogs.Answer(mrRetry);
    dialogs.Answer(mrIgnore);
    EXPECT_EQ(list.AddFile(missing), -1);
    // One box from the cancelled call and two from the retried one.
    EXPECT_EQ(dialogs.Texts(), QStringList(3, "Error openning file: " + missing));
    EXPECT_EQ(list.Count(), 2);

    TMPEGAudio notFound = Read(missing);
    EXPECT_EQ(notFound.Data.Title, "[not found: song.mp3]");
    EXPECT_EQ(notFound.Artist(), "Unknown Artist");

    list.OnProgress = [](TMPEGAudio*, const QString&, int, int) { return false; };
    // A progress handler that returns false stops the call with the same -2 as Cancel, even for a
    // good file.
    EXPECT_EQ(list.AddFile(good), -2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(MacroDefinitions, ExpandsItemsWithAlignmentWidthFillAndCase) {
    QTemporaryDir dir;
    // Number texts such as "44.1" and "0.9" depend on the decimal sign of the default locale. The
    // setting holds for the whole process, so the end of the test puts the system's back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path =
        WriteAll(dir.filePath("The Band - a song.mp3"),
                 SilentFrames(0xFB, 0x90, 0x64, 2000) + ID3v1("Song", "", "", "", "", 0, 84));
    TMPEGAudio a = Read(path);
    ASSERT_TRUE(a.IsValid());
    const TMacroDefinitions& m = MacroDefinitions();
    EXPECT_EQ(m.Count(), 86);
    // Items are found by their short name in any case, and the entry carries the long name.
    EXPECT_EQ(m.Items(m.IndexOf("glk")).Name, "GroupLengthKBComma");
    // The size items follow from 2,000 x 417 + 128 = 834,128 bytes: 814 KB and 0.8 MB. The time is
    // 52 s, or 0.9 minutes. Alignment pads to the given width, so "Song" in 8 centred with '-'
    // gets two on each side, and a width of 2 cuts it to "So". Unknown items stay as written.
    const std::vector<std::pair<QString, QString>> cases = {
        {"%T,L,10,.%", "Song......"},
        {"%T,R,6%", "  Song"},
        {"%T,C,8,-%", "--Song--"},
        {"%Title,C,2%", "So"},
        {"%XYZ% and %nnn,L%", "%XYZ% and nnnis NoExec Item!"},
        {"100%% sure", "100% sure"},
        {"%65%", "A"},
        {"a%NL%b%#%c%TB%d", "a\r\nbc\td"},
        {"%T,T,,,U% %T,T,,,l%", "SONG song"},
        {"%EA,T,,,L%/%ET,T,,,C%/%ET,T,,,F%", "the band/A Song/A song"},
        {"%GAT,T%", " - Song"}, // the tag's empty artist
        {"%BR,T% %S,T% %SRK,T% %LYN,T% %EP,T%%EP*,T%|", "128 Stereo 44.1 3 No|"},
        {"%D,T% %DF,T% %DM,T% %LK,T% %LM,T%", "52 0:52 0.9 814 0.8"},
        {"%G,T% %GNR,T% %PV,T%", "Fast Fusion 84 MPEGInfo 1.8"},
        {"%FN,T%", "The Band - a song.mp3"},
        {"%FC,T%", "%FC,T%"},
        {"open %T", "open <<<ERROR!!! No end of item definition!>>>"},
    };
    for (const auto& [templ, expected] : cases)
        EXPECT_EQ(m.Expand(templ, &a, 0), expected) << templ.toStdString();
    // With 0 as the last argument the same item is left untouched in the table above; with 3 it
    // turns into an error text.
    EXPECT_EQ(m.Expand("%FC,T%", &a, 3), "FileCount association error!!! ");
    EXPECT_EQ(m.Expand("%T,T%", nullptr, 0), "%T,T%");
    // The file is written during the test, so its date is compared with what the object reports
    // instead of a fixed text.
    EXPECT_EQ(m.Expand("%FDTFS,T%", &a, 0), a.FileDateTime().toString("yyyyMMddhhmmss"));
    QLocale::setDefault(QLocale::system());
}
