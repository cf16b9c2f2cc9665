// Disc identifiers and query texts of discs in image drives, checked against libcddb.

#include "ripper/MMCDDB.h"
#include "ripper/MMCDRead.h"
#include "ripper/RipperDiscs.h"
#include "support/Tools.h"

#include <QFile>
#include <cddb/cddb.h>
#include <gtest/gtest.h>

namespace {

using CddbDiscId = TRipperDiscs;

// libcddb's identifier of a disc whose tracks start at these frames (with the 150 of
// the lead-in) and whose lead-out is at leadOut.
QString LibcddbId(const std::vector<std::int32_t>& starts, std::int32_t leadOut) {
    cddb_disc_t* disc = cddb_disc_new();
    for (const std::int32_t start : starts) {
        cddb_track_t* track = cddb_track_new();
        cddb_track_set_frame_offset(track, start);
        cddb_disc_add_track(disc, track);
    }
    cddb_disc_set_length(disc, unsigned(leadOut / 75));
    cddb_disc_calc_discid(disc);
    const QString id = QString::asprintf("%08X", cddb_disc_get_discid(disc));
    cddb_disc_destroy(disc);
    return id;
}

// A client reading the disc of a drive.
struct TDriveCddb {
    TMMCDReader Reader;
    TMMCDDB Cddb;
    explicit TDriveCddb(int drive) {
        Reader.SetDeviceID(drive);
        Cddb.SetCDReader(&Reader);
    }
};

} // namespace

TEST_F(CddbDiscId, ExampleDiscGivesItsKnownIdentifier) {
    // Three tracks at 00:02:00, 04:10:30 and 08:00:00, 740 seconds in all: the BIN is
    // sparse, as only the table of contents is read.
    WriteAll(Path("example.cue"), "FILE \"example.bin\" BINARY\n"
                                  "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                  "  TRACK 02 AUDIO\n    INDEX 01 04:08:30\n"
                                  "  TRACK 03 AUDIO\n    INDEX 01 07:58:00\n");
    QFile bin(Path("example.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly) && bin.resize(740LL * 75 * 2352));
    bin.close();
    TDriveCddb drive(TCdDriveList::Instance().AddImage(Path("example.cue")));
    TMMCDDB& cddb = drive.Cddb;
    EXPECT_EQ(cddb.ComputeDiscId(), "1502E403");
    EXPECT_EQ(cddb.BuildQuery(), "cddb query 1502E403 3 150 18780 36000 740");
    EXPECT_EQ(LibcddbId({150, 18780, 36000}, 55650), "1502E403");
}

TEST_F(CddbDiscId, GeneratedDiscsAgreeWithLibcddb) {
    const std::vector<std::vector<int>> discs = {
        {4500},
        {1500, 2251, 977},
        {76, 300, 451, 1200, 149, 4500, 75, 600, 301, 99, 1000, 2999},
    };
    for (const auto& frames : discs) {
        SCOPED_TRACE(frames.size());
        Insert(AudioDisc(frames), QString("disc%1").arg(frames.size()));
        TDriveCddb drive(Drive);
        TMMCDDB& cddb = drive.Cddb;
        std::vector<std::int32_t> starts;
        QString offsets;
        for (const std::int32_t lsn : Disc.Starts) {
            starts.push_back(lsn + 150);
            offsets += ' ' + QString::number(lsn + 150);
        }
        const QString id = LibcddbId(starts, Disc.LeadOut + 150);
        EXPECT_EQ(cddb.ComputeDiscId(), id);
        EXPECT_EQ(cddb.DiscID, id);
        EXPECT_EQ(cddb.TrackCount, int(frames.size()));
        EXPECT_EQ(
            cddb.BuildQuery(),
            QString("cddb query %1 %2%3 %4").arg(id).arg(frames.size()).arg(offsets).arg(Disc.LeadOut / 75));
    }
}

TEST_F(CddbDiscId, EnhancedDiscCountsOnlyItsAudioTracks) {
    TCueDiscLayout layout;
    layout.Tracks = {CueAudio(300), CueAudio(226), CueData(400)};
    Insert(layout);
    TDriveCddb drive(Drive);
    TMMCDDB& cddb = drive.Cddb;
    // Starts at 2 and 6 seconds (digit sum 8), 526 frames of audio (7 seconds), 2 tracks.
    EXPECT_EQ(cddb.ComputeDiscId(), "08000702");
    EXPECT_EQ(cddb.BuildQuery(), "cddb query 08000702 2 150 450 7");

    // A disc of data alone counts its data tracks.
    layout.Tracks = {CueData(750), CueData(375)};
    Insert(layout, "data");
    // Starts at 2 and 12 seconds (digit sum 5), 15 seconds, 2 tracks.
    EXPECT_EQ(TDriveCddb(Drive).Cddb.ComputeDiscId(), "05000F02");
}

TEST_F(CddbDiscId, UnreadableDiscsAreReported) {
    TMMCDDB cddb;
    try {
        cddb.ComputeDiscId();
        ADD_FAILURE() << "no error raised";
    } catch (const EMMCDDBError& e) {
        EXPECT_STREQ(e.what(), "Not connected to CDReader");
    }

    QStringList errors;
    cddb.OnError = [&](QObject*, const QString& msg, bool& handled) {
        errors << msg;
        handled = true;
    };
    Insert(AudioDisc({300, 300}));
    TMMCDReader reader;
    reader.SetDeviceID(Drive);
    cddb.SetCDReader(&reader);
    ASSERT_TRUE(TCdDriveList::Instance().Drive(Drive)->LoadMedia(false));
    EXPECT_EQ(cddb.ComputeDiscId(), "");
    EXPECT_EQ(errors, QStringList{"Device is not ready"});
    ASSERT_TRUE(TCdDriveList::Instance().Drive(Drive)->LoadMedia(true));

    // A damaged lead-in leaves no table of contents.
    TCdDriveList::Instance().Drive(Drive)->SetTocUnreadable(true);
    errors.clear();
    EXPECT_EQ(cddb.ComputeDiscId(), "");
    EXPECT_EQ(errors, QStringList{"Unable to read CD directory"});

    // A sheet whose second track starts beyond the end of its BIN is no disc.
    WriteAll(Path("short.cue"), "FILE \"short.bin\" BINARY\n"
                                "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n");
    WriteAll(Path("short.bin"), QByteArray(300 * 2352, '\0'));
    const int shortDrive = TCdDriveList::Instance().AddImage(Path("short.cue"));
    TMMCDReader shortReader;
    shortReader.SetDeviceID(shortDrive);
    cddb.SetCDReader(&shortReader);
    errors.clear();
    EXPECT_EQ(cddb.ComputeDiscId(), "");
    EXPECT_EQ(errors, QStringList{"Device is not ready"});

    // Unhandled, the report is raised; a reader removed is forgotten.
    cddb.OnError = nullptr;
    EXPECT_THROW(cddb.ComputeDiscId(), EMMCDDBError);
    {
        TMMCDReader gone;
        cddb.SetCDReader(&gone);
    }
    EXPECT_EQ(cddb.CDReader(), nullptr);
}
