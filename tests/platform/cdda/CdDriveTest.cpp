// The CD drive core on image drives. A real drive cannot be reached here; check by hand
// with an audio CD (and a CD-Extra) in /dev/sr0, in kelbrun and with these calls:
// - the drive is listed once (also through /dev/cdrom), named by vendor, model, revision;
// - ready with a disc, not ready with the tray open; the door opens and closes (LoadMedia),
//   and stays shut while locked;
// - the table of contents equals `cd-info`'s, also for the audio session of a CD-Extra;
// - CD-Text and ISRC codes equal `cd-info`'s;
// - play starts at the track asked for, the current track follows it, stop stops it;
// - the capabilities page gives the drive's maximum and current read speed, and the speeds
//   detected are those the drive accepts;
// - reads of a whole track in the three copy modes equal `cd-paranoia`'s for that track.

#include "platform/cdda/CdDrive.h"
#include "platform/cdda/CdParanoia.h"
#include "platform/cdda/MMCDDA.h"

#include "support/CueDisc.h"
#include "support/CueSheets.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class CdDrive : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    void TearDown() override {
        qunsetenv("TARNWICK_EMULATED_DRIVES");
        TCdDriveList::Instance().Reset();
    }
};

// What fd 2 receives while fn runs.
QByteArray Stderr(const std::function<void()>& fn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("stderr");
    const int saved = dup(2);
    const int file = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadAll(path);
}

// The warnings of the drives' log while fn runs.
QStringList Warnings(const std::function<void()>& fn) {
    static QStringList* caught = nullptr;
    QStringList lines;
    caught = &lines;
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && QByteArray(context.category) == "tarnwick.cdda")
                *caught << text;
        });
    fn();
    qInstallMessageHandler(before);
    caught = nullptr;
    return lines;
}

struct TParanoiaRun {
    QByteArray Data;
    int Corrected = 0, Failed = 0;
    std::set<std::int32_t> FailedFrames;
};
TParanoiaRun ReadWithParanoia(std::shared_ptr<TCdDrive> drive, std::int32_t first, std::int32_t end) {
    TParanoiaRun run;
    TCdParanoiaReader reader(std::move(drive));
    EXPECT_TRUE(reader.Open(first, end));
    QByteArray frame(CdFrameBytes, 0);
    for (std::int32_t f = first; f < end; ++f) {
        bool corrected = false;
        if (!reader.ReadFrame(frame.data(), corrected)) {
            ++run.Failed;
            run.FailedFrames.insert(f);
        }
        run.Corrected += corrected;
        run.Data += frame;
    }
    return run;
}

} // namespace

TEST_F(CdDrive, InjectedJitterIsMendedByParanoiaAndReported) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({400, 300}));
    auto drive = TCdDriveList::Instance().Drive(TCdDriveList::Instance().AddImage(disc.Cue));
    const TParanoiaRun clean = ReadWithParanoia(drive, 0, 700);
    EXPECT_EQ(clean.Corrected, 0);
    EXPECT_EQ(clean.Failed, 0);
    EXPECT_TRUE(clean.Data == disc.Slice(0, 700));

    drive->SetJitter(3, 3);
    const TParanoiaRun shaken = ReadWithParanoia(drive, 0, 600);
    EXPECT_GT(shaken.Corrected, 0);
    EXPECT_EQ(shaken.Failed, 0);
    EXPECT_TRUE(shaken.Data == disc.Slice(0, 600));
    // Plain reads do not go through the jitter, so they show the disc as it is.
    QByteArray plain(10 * CdFrameBytes, 0);
    ASSERT_TRUE(drive->ReadAudio(plain.data(), 100, 10));
    EXPECT_TRUE(plain == disc.Slice(100, 10));
}

TEST_F(CdDrive, InjectedReadErrorsFailTheirReadsWithinBoundedRetries) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({300}));
    auto drive = TCdDriveList::Instance().Drive(TCdDriveList::Instance().AddImage(disc.Cue));
    drive->SetReadErrors({150});
    QByteArray buffer(10 * CdFrameBytes, 0);
    EXPECT_FALSE(drive->ReadAudio(buffer.data(), 145, 10));
    EXPECT_TRUE(drive->ReadAudio(buffer.data(), 151, 10));
    EXPECT_TRUE(buffer == disc.Slice(151, 10));
    // paranoia loses the frames of the failing read (a real drive fails a whole read too);
    // every frame it delivers is right.
    const TParanoiaRun run = ReadWithParanoia(drive, 100, 200);
    EXPECT_TRUE(run.FailedFrames.count(150));
    EXPECT_LE(run.Failed, 50) << run.Failed;
    for (std::int32_t f = 100; f < 200; ++f) {
        if (!run.FailedFrames.count(f)) {
            EXPECT_TRUE(run.Data.mid((f - 100) * CdFrameBytes, CdFrameBytes) == disc.Slice(f, 1)) << f;
        }
    }
}

TEST_F(CdDrive, LibraryMessagesStayOffStderr) {
    // A BIN that is not a whole number of frames makes libcdio warn.
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({50}));
    QFile bin(disc.Bin);
    ASSERT_TRUE(bin.open(QIODevice::Append));
    bin.write("odd");
    bin.close();
    const QByteArray err = Stderr([&] {
        auto drive = TCdDriveList::Instance().Drive(TCdDriveList::Instance().AddImage(disc.Cue));
        TCdToc toc;
        EXPECT_TRUE(drive->ReadToc(toc));
        ReadWithParanoia(drive, 0, 20);
    });
    EXPECT_EQ(err, QByteArray());
}

TEST_F(CdDrive, TheEmulatedDriveListComesAfterTheRealDrives) {
    const TCueDisc disc = MakeCueDisc(Dir.path(), AudioDisc({50}));
    const int real = TCdDriveList::Instance().Count();
    qputenv("TARNWICK_EMULATED_DRIVES",
            ("reader=" + disc.Cue + ";disk;standard=;reader=" + Dir.filePath("x.disc")).toLocal8Bit());
    TCdDriveList::Instance().Reset();
    ASSERT_EQ(TCdDriveList::Instance().Count(), real + 3); // the disk is no CD drive
    EXPECT_EQ(TCdDriveList::Instance().Drive(real)->Name(), disc.Cue);
    EXPECT_TRUE(TCdDriveList::Instance().Drive(real)->Ready());
    EXPECT_FALSE(TCdDriveList::Instance().Drive(real + 1)->Ready()); // empty tray
    EXPECT_FALSE(TCdDriveList::Instance().Drive(real + 2)->Ready()); // no disc file yet
    EXPECT_FALSE(QFile::exists(Dir.filePath("x.disc")));             // and a reader makes none
    EXPECT_TRUE(TCdDriveList::Instance().ListError().isEmpty());

    qputenv("TARNWICK_EMULATED_DRIVES", "nonsense=x");
    TCdDriveList::Instance().Reset();
    std::uint32_t value = CddaInterface;
    bool flag = true;
    TCddaHandle h = cdda_Init(value, flag);
    EXPECT_EQ(value, std::uint32_t(CDDA_DRIVE_LIST));
    QString text;
    EXPECT_EQ(cdda_GetErrorText(int(value), text), 0);
    EXPECT_TRUE(text.startsWith("TARNWICK_EMULATED_DRIVES: unknown drive profile \"nonsense\""))
        << text.toStdString();
    cdda_Done(h);
    EXPECT_EQ(h, nullptr);

    value = 0x0100;
    h = cdda_Init(value, flag);
    EXPECT_EQ(value, std::uint32_t(CDDA_WRONG_INTERFACE));
    EXPECT_TRUE(flag);
    cdda_Done(h);
}

// CUE sheets as other programs write them, in an image drive read in place: the table of
// contents and CD-Text cd-info reads from the same disc as one BIN, the sheets' ISRC codes,
// and the whole disc through paranoia as that BIN. A sheet that is no disc
// shows no disc, its line and reason logged once.
TEST_F(CdDrive, SheetsAsOtherProgramsWriteThem) {
    if (!HaveSheetTools())
        GTEST_SKIP() << "sox, cd-info or genisoimage missing";
    for (const TSheetCase& c : MakeSheetTable(Dir.path())) {
        SCOPED_TRACE(c.Name.toStdString());
        auto drive = TCdDriveList::Instance().Drive(TCdDriveList::Instance().AddImage(c.Cue));
        TCdToc toc;
        ASSERT_TRUE(drive->ReadToc(toc));
        ASSERT_EQ(toc.Tracks.size(), c.Toc.Tracks.size());
        for (std::size_t i = 0; i < toc.Tracks.size(); ++i) {
            const TCdTrack& t = toc.Tracks[i];
            const TCdInfoTrack& e = c.Toc.Tracks[i];
            EXPECT_EQ(t.Number, e.Number);
            EXPECT_EQ(t.Start, e.Lsn) << "track " << e.Number;
            EXPECT_EQ(t.Audio, e.Audio) << "track " << e.Number;
            EXPECT_EQ(t.CopyPermitted, e.Copy) << "track " << e.Number;
            EXPECT_EQ(t.PreEmphasis, e.PreEmphasis) << "track " << e.Number;
            EXPECT_EQ(drive->Isrc(t.Number), c.Isrc[qsizetype(i)]) << "track " << e.Number;
        }
        EXPECT_EQ(toc.LeadOut, c.Toc.LeadOut);
        std::vector<TCdTextEntry> text;
        EXPECT_EQ(drive->ReadCdText(text), !c.Toc.Titles.empty());
        for (const auto& [entry, title] : c.Toc.Titles)
            EXPECT_EQ(text.at(std::size_t(entry)).Title, title) << entry;
        for (const auto& [entry, performer] : c.Toc.Performers)
            EXPECT_EQ(text.at(std::size_t(entry)).Performer, performer) << entry;
        const TParanoiaRun run = ReadWithParanoia(drive, 0, toc.LeadOut);
        EXPECT_EQ(run.Failed, 0);
        EXPECT_TRUE(run.Data == c.Disc);
    }
    for (const TRefusedSheet& r : MakeRefusedSheets(Dir.path())) {
        SCOPED_TRACE(r.Name.toStdString());
        auto drive = TCdDriveList::Instance().Drive(TCdDriveList::Instance().AddImage(r.Cue));
        const QStringList logged = Warnings([&] {
            EXPECT_FALSE(drive->Ready());
            EXPECT_FALSE(drive->Ready()); // said once
        });
        ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged[0].startsWith(QString("%1, line %2: %3").arg(r.Cue).arg(r.Line).arg(r.Reason)))
            << logged[0].toStdString();
        EXPECT_TRUE(logged[0].endsWith("; its drive shows no disc")) << logged[0].toStdString();
    }
}
