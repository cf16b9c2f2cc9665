// The disc file of an emulated recorder: files that are not ours and damaged ones are
// refused and left byte for byte as they were, the state survives a kill at any moment,
// a failed write fails its command, and one program owns a disc at a time.
#include "DiscFixtures.h"
#include "DriveCommands.h"

#include "platform/aspi/EmulatedBus.h"
#include "platform/emudrive/EmulatedDrive.h"
#include "support/SparseFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Ecma130;

namespace {

QByteArray Head(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64) : QByteArray();
}

std::unique_ptr<TEmulatedDrive> DriveOf(std::unique_ptr<TDisc> disc) {
    auto drive = std::make_unique<TEmulatedDrive>(*ProfileByName("standard"));
    drive->InsertDisc(std::move(disc));
    return drive;
}

// Track-at-once with underrun-free recording, as the burn engine asks for it: a pause
// between two writes on a busy machine must not ruin the test's disc.
constexpr std::uint8_t TrackAtOnce = 0x41;

// Writes an audio track of `sectors` blocks track-at-once and closes it.
bool BurnTrack(TEmulatedDrive& drive, int sectors, int seed) {
    Select(drive, TrackAtOnce, 0x00, 0x00);
    const TReply info = TrackInfo(drive);
    return info.Good() && WriteAll(drive, Be32(info.Data, 12), MakeAudio(sectors, seed), SectorSize) &&
           Sync(drive).Good();
}

// A disc file as a burn leaves it: two audio tracks in a session closed for another.
void BurnDisc(const QString& path) {
    auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
    ASSERT_TRUE(BurnTrack(*drive, 40, 1));
    ASSERT_TRUE(BurnTrack(*drive, 30, 2));
    Select(*drive, TrackAtOnce, 0xC0, 0x00);
    ASSERT_TRUE(CloseSession(*drive).Good());
}

// The state of a disc file, as its last save left it.
QJsonObject StateOf(const QString& path) {
    TSectorStore store;
    EXPECT_TRUE(store.Open(path, TSectorStore::TAccess::Reader, nullptr));
    return QJsonDocument::fromJson(store.ReadState()).object();
}

// A copy of a disc file with another state saved into it.
void CopyWithState(const QString& from, const QString& to, const QByteArray& state) {
    CopySparse(from, to);
    TSectorStore store;
    ASSERT_TRUE(store.Open(to, TSectorStore::TAccess::Owner, nullptr));
    store.ReadState();
    store.WriteState(state);
}

const std::int32_t TestUnitReady = 0;

} // namespace

TEST(DiscFile, FilesThatAreNotDiscFilesAreRefusedAndLeftAsTheyWere) {
    QTemporaryDir dir;
    QByteArray random(100000, 0);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    } cases[] = {
        {"audio.bin", MakeAudio(200, 1), "not an emulated disc file"},
        {"zeros.img", QByteArray(70000, 0), "not an emulated disc file"},
        {"notes.txt", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n", "not an emulated disc file"},
        {"random.dat", random, "not an emulated disc file"},
        {"later.disc", "TARNWICK EMULATED DISC 3\n" + QByteArray(70000, 0), "newer format (version 3)"},
        {"signature.disc", "TARNWICK EMULATED DISC\n" + QByteArray(70000, 0), "not an emulated disc file"},
    };
    std::vector<TCase> all(std::begin(cases), std::end(cases));
    if (HaveTool("genisoimage"))
        all.push_back({"image.iso", MakeIso(dir.filePath("iso")), "not an emulated disc file"});
    QDir(dir.path()).mkdir("folder");
    for (const TCase& c : all) {
        const QString path = dir.filePath(c.Name);
        WriteAll(path, c.Bytes);
        const QByteArray before = SparseDigest(path);
        QString error;
        QStringList warnings;
        {
            auto bus = TEmulatedBus::FromList("standard=" + path, &error, &warnings);
            ASSERT_TRUE(bus) << error.toStdString();
            ASSERT_EQ(warnings.size(), 1) << c.Name;
            EXPECT_TRUE(warnings[0].contains(path) && warnings[0].contains(c.Reason) &&
                        warnings[0].contains("empty tray"))
                << warnings[0].toStdString();
            EXPECT_EQ((TSense{2, 0x3A, 1}), Send(*bus, {TestUnitReady, 0, 0, 0, 0, 0}).Sense) << c.Name;
            const std::vector<std::uint8_t> audio(SectorSize, 1);
            EXPECT_FALSE(Send(*bus, {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, audio).Good());
        }
        EXPECT_EQ(SparseDigest(path), before) << c.Name;
    }
    QString error;
    TDisc::TRefusal refusal;
    EXPECT_FALSE(
        TDisc::Recordable(TMedium::CdR80, dir.filePath("folder"), &error, TDisc::TAccess::Owner, &refusal));
    EXPECT_EQ(refusal, TDisc::TRefusal::NotOurs);
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    // Nothing was left beside them: no lock file, no half-made disc.
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    for (const TCase& c : all)
        names.removeAll(c.Name);
    EXPECT_TRUE(names.isEmpty()) << names.join(", ").toStdString();
}

TEST(DiscFile, AMissingOrEmptyFileBecomesABlankDiscThatKeepsWhatIsBurned) {
    QTemporaryDir dir;
    WriteAll(dir.filePath("empty.disc"), {});
    for (const char* name : {"missing.disc", "empty.disc"}) {
        const QString path = dir.filePath(name);
        {
            auto drive = DriveOf(TDisc::Recordable(TMedium::CdR74, path, nullptr));
            ASSERT_TRUE(drive->Disc()) << name;
            EXPECT_EQ(TDiscStatus::Blank, drive->Disc()->Status());
            ASSERT_TRUE(BurnTrack(*drive, 25, 3));
        }
        QString error;
        auto again = TDisc::Recordable(TMedium::CdR80, path, &error);
        ASSERT_TRUE(again) << error.toStdString();
        EXPECT_EQ(TMedium::CdR74, again->Medium()) << "the medium is the one the file was made as";
        EXPECT_EQ(TDiscStatus::Open, again->Status());
        ASSERT_EQ(1u, again->Tracks().size());
        EXPECT_EQ(25, again->Tracks()[0].End);
        EXPECT_TRUE(Head(path).startsWith("TARNWICK EMULATED DISC 2\n"));
    }
}

TEST(DiscFile, DamagedDiscFilesAreRefusedUntouched) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.disc");
    BurnDisc(real);
    const QJsonObject good = StateOf(real);
    ASSERT_EQ(2, good["tracks"].toArray().size());

    using TEdit = std::function<void(QJsonObject&)>;
    auto track = [](int i, const char* key, const QJsonValue& value) -> TEdit {
        return [=](QJsonObject& s) {
            QJsonArray tracks = s["tracks"].toArray();
            QJsonObject t = tracks[i].toObject();
            t[key] = value;
            tracks[i] = t;
            s["tracks"] = tracks;
        };
    };
    auto field = [](const char* key, const QJsonValue& value) -> TEdit {
        return [=](QJsonObject& s) { s[key] = value; };
    };
    const int end1 = good["tracks"].toArray()[0].toObject()["end"].toInt();
    struct TCase {
        const char* Name;
        TEdit Edit;
        QByteArray Raw; // the whole state, in place of an edit
    } cases[] = {
        {"appendable with no session", field("sessions", QJsonArray()), {}},
        {"a closed session with no track", field("tracks", QJsonArray()), {}},
        {"a track number left out", track(1, "number", 3), {}},
        {"an address near the end of 32 bits", track(1, "end", 2147483000.0), {}},
        {"a track past the last lead-out", track(1, "end", 400000), {}},
        {"tracks over each other", track(1, "pregap", end1 - 1), {}},
        {"a number given as text", track(0, "number", "1"), {}},
        {"a fractional address", track(0, "start", 0.5), {}},
        {"an unknown medium", field("medium", "dvd"), {}},
        {"a pressed disc", field("medium", "pressed"), {}},
        {"an unknown status", field("status", "finished"), {}},
        {"a next writable address inside the tracks", field("nextWritable", 10), {}},
        {"a lead-in inside the program area", field("atipLeadIn", 100), {}},
        {"no last lead-out", [](QJsonObject& s) { s.remove("lastLeadOut"); }, {}},
        {"a lead-out before its track ends",
         [](QJsonObject& s) {
             QJsonArray sessions = s["sessions"].toArray();
             QJsonObject first = sessions[0].toObject();
             first["leadOutStart"] = 10;
             sessions[0] = first;
             s["sessions"] = sessions;
         },
         {}},
        {"broken JSON", {}, "{\"medium\": \"cdr80\", \"status\": "},
        {"not an object", {}, "[1, 2, 3]"},
        {"nothing", {}, " "},
    };
    for (const TCase& c : cases) {
        const QString path = dir.filePath(QString(c.Name).replace(' ', '-') + ".disc");
        QJsonObject edited = good;
        if (c.Edit)
            c.Edit(edited);
        CopyWithState(real, path, c.Raw.isEmpty() ? QJsonDocument(edited).toJson() : c.Raw);
        const QByteArray before = SparseDigest(path);
        QString error;
        TDisc::TRefusal refusal = TDisc::TRefusal::None;
        EXPECT_FALSE(TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Owner, &refusal))
            << c.Name;
        EXPECT_EQ(refusal, TDisc::TRefusal::Damaged) << c.Name;
        EXPECT_TRUE(error.contains(path + " is a damaged emulated disc file (")) << error.toStdString();
        EXPECT_EQ(SparseDigest(path), before) << c.Name;
    }

    // Cut short anywhere: in the header, in either state slot, in the sectors.
    for (off_t size : {10, 30, 5000, 40000, 70000, 65536 + 45150 * 2368 + 1000}) {
        const QString path = dir.filePath(QString("cut-%1.disc").arg(size));
        CopySparse(real, path, size);
        const QByteArray before = SparseDigest(path);
        QString error;
        TDisc::TRefusal refusal = TDisc::TRefusal::None;
        EXPECT_FALSE(TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Owner, &refusal))
            << size;
        EXPECT_NE(refusal, TDisc::TRefusal::None) << size;
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(SparseDigest(path), before) << size;
    }
}

// A burn cut short leaves a disc that takes no further write, whatever it knew of its tracks
// when it stopped: none (a raw burn still in its lead-in, and every such file an earlier
// version left), or some that were written to their end and some that were not. It loads,
// its finished tracks read, and the drive says it is damaged.
TEST(DiscFile, AnUnfinishedDiscLoadsWithItsFinishedTracks) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.disc");
    BurnDisc(real);
    const QJsonObject burned = StateOf(real);
    QJsonObject track2 = burned["tracks"].toArray()[1].toObject();
    const int end2 = track2["end"].toInt();
    track2["end"] = end2 + 100; // written to end2 only
    const struct {
        const char* Name;
        QJsonArray Tracks;
        size_t Finished;
    } cases[] = {
        {"nothing known", {}, 0},
        {"one finished, one not", {burned["tracks"].toArray()[0], track2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.filePath(QString(c.Name).replace(' ', '-') + ".disc");
        QJsonObject edited = burned;
        edited["status"] = "damaged";
        edited["sessions"] = QJsonArray();
        edited["tracks"] = c.Tracks;
        CopyWithState(real, path, QJsonDocument(edited).toJson());
        QString error;
        auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, &error));
        ASSERT_TRUE(drive->Disc()) << error.toStdString();
        EXPECT_EQ(drive->Disc()->FinishedTracks().size(), c.Finished);
        EXPECT_EQ(0x05, DiscInfo(*drive).Data.at(2)) << "incomplete";
        const TReply next = TrackInfo(*drive);
        ASSERT_TRUE(next.Good());
        EXPECT_EQ(next.Data.at(5) & 0x20, 0x20) << "damaged";
        EXPECT_EQ(next.Data.at(6) & 0x40, 0) << "not blank";
        EXPECT_EQ(next.Data.at(7) & 0x01, 0) << "no next writable address";
        EXPECT_EQ((TSense{5, 0x30, 5}),
                  Write(*drive, end2 + 200, 1, MakeAudio(1, 1).constData(), SectorSize).Sense);
    }
}

// What a crafted command can ask of a sound disc: the last addresses a READ CD can name.
TEST(DiscFile, ReadsAtTheEndOfTheAddressRangeAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("real.disc");
    BurnDisc(path);
    auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
    for (std::int64_t lba : {0x7FFFFFF0LL, 0x7FFFFFFFLL, 0x80000000LL}) {
        const TReply r =
            Send(*drive, {0xBE, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), 0, 0, 0x20, 0x10, 0},
                 0x20 * SectorSize);
        EXPECT_EQ((TSense{5, 0x21, 0}), r.Sense) << lba;
    }
}

// A program killed at any moment of a burn leaves the state before or after the last
// step it took, never a mix: between tracks an open disc, inside one a damaged disc with the
// tracks closed before it.
TEST(DiscFile, AKillDuringABurnLeavesAWholeState) {
    QTemporaryDir dir;
    for (int killAfter : {1, 2, 5}) {
        const QString path = dir.filePath(QString("burn-%1.disc").arg(killAfter));
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe(pipeFds));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
            for (int track = 1; track <= 99; ++track) {
                if (!BurnTrack(*drive, 10, track))
                    ::_exit(1);
                const char done = char(track);
                if (::write(pipeFds[1], &done, 1) != 1)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        int reported = 0;
        char done;
        while (reported < killAfter && ::read(pipeFds[0], &done, 1) == 1)
            ++reported;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        while (::read(pipeFds[0], &done, 1) == 1)
            ++reported;
        ::close(pipeFds[0]);
        ASSERT_GE(reported, killAfter);

        QString error;
        auto disc = TDisc::Recordable(TMedium::CdR80, path, &error);
        ASSERT_TRUE(disc) << error.toStdString();
        EXPECT_TRUE(disc->Status() == TDiscStatus::Open || disc->Status() == TDiscStatus::Damaged);
        EXPECT_EQ(disc->FinishedTracks().size(), disc->Tracks().size());
        const size_t tracks = disc->Tracks().size();
        EXPECT_TRUE(tracks == size_t(reported) || tracks == size_t(reported) + 1)
            << tracks << " " << reported;
        std::uint8_t sector[SectorSize];
        for (const TTrack& t : disc->Tracks())
            EXPECT_TRUE(disc->ReadSector(t.End - 1, sector, nullptr)) << t.Number;
    }
}

TEST(DiscFile, AWriteTheFileRefusesFailsItsCommand) {
    QTemporaryDir dir;
    const QString path = dir.filePath("small.disc");
    auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
    ASSERT_TRUE(drive->Disc());
    // The file may grow no further (as on a full disk).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    Select(*drive, TrackAtOnce, 0x00, 0x00);
    const QByteArray audio = MakeAudio(1, 1);
    const TReply write = Write(*drive, 0, 1, audio.constData(), SectorSize);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(SS_ERR, write.RequestStatus);
    EXPECT_EQ((TSense{3, 0x0C, 0}), write.Sense);

    // The state: written into the sectors' file, refused when the track is closed.
    ASSERT_TRUE(Write(*drive, 0, 1, audio.constData(), SectorSize).Good());
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const TReply sync = Sync(*drive);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ((TSense{3, 0x0C, 0}), sync.Sense);
    drive.reset();
    auto again = TDisc::Recordable(TMedium::CdR80, path, nullptr);
    ASSERT_TRUE(again);
    // The state before the failed save: the track's write under way, which left the disc
    // unfinished.
    EXPECT_EQ(TDiscStatus::Damaged, again->Status());
    EXPECT_TRUE(again->Tracks().empty());
}

TEST(DiscFile, OneProgramOwnsADiscAndReadersShareIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.disc");
    auto owner = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
    ASSERT_TRUE(owner->Disc());
    EXPECT_TRUE(QFile::exists(path + ".lock"));
    QString error;
    TDisc::TRefusal refusal = TDisc::TRefusal::None;
    EXPECT_FALSE(TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Owner, &refusal));
    EXPECT_EQ(refusal, TDisc::TRefusal::Busy);
    EXPECT_EQ(error, QString("%1 is in use by another program (process %2)").arg(path).arg(::getpid()));
    const QString busy = error;

    // A second program's drive shows as busy and reaches nothing.
    const QByteArray before = SparseDigest(path);
    {
        QStringList warnings;
        auto bus = TEmulatedBus::FromList("standard=" + path, &error, &warnings);
        ASSERT_TRUE(bus);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(busy) && warnings[0].contains("shows as busy"))
            << warnings[0].toStdString();
        EXPECT_EQ((TSense{2, 0x04, 0x07}), Send(*bus, {TestUnitReady, 0, 0, 0, 0, 0}).Sense);
        const std::vector<std::uint8_t> audio(SectorSize, 1);
        EXPECT_EQ((TSense{2, 0x04, 0x07}), Send(*bus, {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, audio).Sense);
        QString why;
        EXPECT_FALSE(bus->Reserve(0, 0, &why));
        EXPECT_EQ(why, busy);
    }
    EXPECT_EQ(SparseDigest(path), before);

    // Readers share the disc while it is not written; a write waits for no reader.
    auto reader = TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Reader);
    ASSERT_TRUE(reader) << error.toStdString();
    Select(*owner, TrackAtOnce, 0x00, 0x00);
    const QByteArray audio = MakeAudio(20, 2);
    EXPECT_EQ((TSense{2, 0x04, 0x07}), Write(*owner, 0, 20, audio.constData(), SectorSize).Sense);
    reader.reset();
    ASSERT_TRUE(Write(*owner, 0, 20, audio.constData(), SectorSize).Good());
    EXPECT_FALSE(TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Reader, &refusal));
    EXPECT_EQ(refusal, TDisc::TRefusal::Busy) << "the disc is being written";
    ASSERT_TRUE(Sync(*owner).Good());
    reader = TDisc::Recordable(TMedium::CdR80, path, &error, TDisc::TAccess::Reader);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(1u, reader->Tracks().size());
    reader.reset();

    // Once the owner has gone, the next program owns the disc.
    owner.reset();
    EXPECT_FALSE(QFile::exists(path + ".lock"));
    auto next = TDisc::Recordable(TMedium::CdR80, path, &error);
    ASSERT_TRUE(next) << error.toStdString();
    EXPECT_EQ(1u, next->Tracks().size());
}

// Disc files of the first format load as they are and take the current one at their next save.
TEST(DiscFile, FirstFormatDiscFilesLoadAndMoveOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.disc");
    const QByteArray old = "TARNWICK EMULATED DISC 1\n" + QJsonDocument(QJsonObject{
                                                                            {"medium", "cdr74"},
                                                                            {"status", "blank"},
                                                                            {"atipLeadIn", -11634},
                                                                            {"lastLeadOut", 337349},
                                                                            {"nextWritable", 0},
                                                                            {"cueSheet", ""},
                                                                            {"tracks", QJsonArray()},
                                                                            {"sessions", QJsonArray()},
                                                                        })
                                                              .toJson();
    WriteAll(path, old + QByteArray(65536 - old.size(), 0));
    {
        auto drive = DriveOf(TDisc::Recordable(TMedium::CdR80, path, nullptr));
        ASSERT_TRUE(drive->Disc());
        EXPECT_EQ(TMedium::CdR74, drive->Disc()->Medium());
        ASSERT_TRUE(BurnTrack(*drive, 15, 4));
    }
    EXPECT_TRUE(Head(path).startsWith("TARNWICK EMULATED DISC 2\n"));
    auto again = TDisc::Recordable(TMedium::CdR80, path, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(TMedium::CdR74, again->Medium());
    EXPECT_EQ(1u, again->Tracks().size());
}

// The disc taken out of the recorder: a BIN/CUE that outside tools read, made while the
// program that owns the disc still holds it.
TEST(DiscFile, TheExportCommandWritesABinCueOfWhatWasBurned) {
    if (!HaveTool("cd-info"))
        GTEST_SKIP() << "cd-info missing";
    QTemporaryDir dir;
    const QString path = dir.filePath("burned.disc");
    BurnDisc(path);
    auto owner = TDisc::Recordable(TMedium::CdR80, path, nullptr);
    ASSERT_TRUE(owner);
    const QString tool = qEnvironmentVariable("TARNWICK_TEST_BIN") + "/tarnwick-disc-export";
    const QString cue = dir.filePath("out.cue");
    const TToolResult r = RunTool(tool, {path, cue, dir.filePath("out.sub")});
    ASSERT_EQ(0, r.ExitCode) << r.Err.toStdString();
    const std::int32_t second = owner->Tracks()[1].Start, leadOut = owner->Tracks()[1].End;
    const std::vector<TListedTrack> expected = {
        {1, 0, "audio"}, {2, second, "audio"}, {170, leadOut, "leadout"}};
    EXPECT_EQ(expected, CdInfoTracks(cue));
    EXPECT_EQ(qint64(leadOut) * SectorSize, QFileInfo(dir.filePath("out.bin")).size());
    EXPECT_EQ(qint64(leadOut) * 96, QFileInfo(dir.filePath("out.sub")).size());

    WriteAll(dir.filePath("notes.txt"), "not a disc\n");
    const TToolResult refused = RunTool(tool, {dir.filePath("notes.txt"), dir.filePath("notes.cue")});
    EXPECT_EQ(1, refused.ExitCode);
    EXPECT_TRUE(refused.Err.contains("not an emulated disc file")) << refused.Err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("notes.bin")));
}
