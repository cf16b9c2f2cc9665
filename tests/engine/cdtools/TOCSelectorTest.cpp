// The TOC grabber against emulated readers, driven as a user drives it; its rows checked
// against what libcdio's cd-info reads from the same discs.
#include "engine/cdtools/TOCSelector.h"
#include "engine/scsi/DriveScan.h"
#include "platform/runtime/Modal.h"
#include "support/BurnRig.h"
#include "support/CueDisc.h"
#include "support/DiscImages.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/RecordedDisc.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// A list with the CD explorer's columns, as the explorer hands it to the grabber.
std::unique_ptr<QTreeWidget> ExplorerList() {
    auto list = std::make_unique<QTreeWidget>();
    list->setHeaderLabels(
        {"Session", "Track", "Mode", "Actual MSF", "Start Sector", "Est Size (Sectors)", "Est Time"});
    return list;
}

// One set of choices for GrabAsUser. Format has an effect only while its combo box is enabled, so
// it is ignored with "TOC Full". Drive is an index into the drive combo box.
struct TGrab {
    QString Method = "TOC Full";
    QString Format = "MSF";
    int Drive = 0;
    bool Legacy = false;
};

// A missing text is a fatal failure, but the assertion returns from this helper alone: the box
// keeps its old choice and the caller goes on.
void Choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

// As a user: the grabber shown modally, the drive, method and format chosen, "Grab"
// pressed. True when the grab closed the window; else the user closes it.
bool GrabAsUser(TTOCSelectorForm& form, const TGrab& grab) {
    bool closedByGrab = false;
    // Set up before ShowModal, which does not return until the window closes; the callback does
    // all the user's work from inside that modal loop.
    TWhenShown act(&form, [&] {
        form.DriveComboBox->setCurrentIndex(grab.Drive);
        Choose(form.TOCMethodComboBox, grab.Method);
        if (form.AddressReportingFormatComboBox->isEnabled())
            Choose(form.AddressReportingFormatComboBox, grab.Format);
        form.LegacySupportCheckBox->setChecked(grab.Legacy);
        Click(&form, "GrabBtn");
        // Read before the close below, which hides the window whatever the grab did and would make
        // each grab look successful.
        closedByGrab = !form.isVisible();
        form.close();
    });
    ShowModal(&form);
    // Without this check, a callback that never ran would return false and pass for a grab that
    // left the window open.
    EXPECT_TRUE(act.Fired());
    return closedByGrab;
}

// The rows as cd-info lists tracks, the lead-out from the last row's SectorCount; the
// row texts checked against the records on the way.
std::vector<TListedTrack> Listed(QTreeWidget& list, bool full) {
    std::vector<TListedTrack> listed;
    const TTrackData* last = nullptr;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list.topLevelItem(i);
        const TTrackData* t = TrackDataOf(row);
        // Returning an empty list makes the caller's comparison fail as well, instead of comparing
        // half a table.
        if (!t) {
            ADD_FAILURE() << "a row without its record";
            return {};
        }
        // A full TOC descriptor names its track in Point and leaves TrackNumber 0; the plain track
        // TOC fills TrackNumber and leaves Point 0.
        const int number = full ? t->Point : t->TrackNumber;
        const QString msf = QString::asprintf("%.2d:%.2d.%.2d", t->PMin, t->PSec, t->PFrame);
        // The two size columns are expected empty: the grabber fills the first five. The ".2"
        // precision above pads with zeros, so minute 0, second 2, frame 0 reads "00:02.00".
        EXPECT_EQ((QStringList{QString::number(t->Session), QString::number(number), t->Mode, msf,
                               QString::number(t->StartLBA), "", ""}),
                  (QStringList{row->text(0), row->text(1), row->text(2), row->text(3), row->text(4),
                               row->text(5), row->text(6)}));
        // Translates the grabber's mode into cd-info's word for it. A mode outside the three
        // passes through unchanged, so an error text shows up in the failed comparison.
        const QString type = t->Mode == "Audio"   ? "audio"
                             : t->Mode == "Mode1" ? "data"
                             : t->Mode == "Mode2" ? "XA"
                                                  : t->Mode;
        listed.push_back({number, t->StartLBA, type});
        last = t;
    }
    // 170 is 0xAA, the number a TOC gives the lead-out. An empty list gets no lead-out entry, so
    // the result stays empty.
    if (last)
        listed.push_back({170, last->SectorCount, "leadout"});
    return listed;
}

// Needs a record on every row, since the pointer is used unchecked.
std::vector<std::int32_t> SectorCounts(QTreeWidget& list) {
    std::vector<std::int32_t> counts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        counts.push_back(TrackDataOf(list.topLevelItem(i))->SectorCount);
    return counts;
}

std::vector<int> Sessions(QTreeWidget& list) {
    std::vector<int> sessions;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        sessions.push_back(TrackDataOf(list.topLevelItem(i))->Session);
    return sessions;
}

// Copies the matching entries in the order they were logged, so tests can index them as first and
// second command.
std::vector<TLoggedCommand> Commands(TEmulatedDrive& drive, std::uint8_t opcode) {
    std::vector<TLoggedCommand> found;
    for (const TLoggedCommand& c : drive.Log().Entries())
        if (c.Opcode() == opcode)
            found.push_back(c);
    return found;
}

// Drive and Legacy keep their defaults here: the first drive, without legacy support.
const TGrab FullMSF{"TOC Full", "MSF"}, TrackMSF{"TOC", "MSF"}, TrackLBA{"TOC", "LBA"};

} // namespace

// Each disc is described twice from the same sheet, once by cd-info and once by the grabber
// through the emulated reader, and the two lists must agree. The outer loop changes the data
// track's kind, the inner one the way of reading.
TEST(TOCGrabber, PressedDiscsReadAsCdInfoReadsTheirSheets) {
    if (!HaveTool("cd-info"))
        GTEST_SKIP() << "cd-info missing";
    TFakeSleeper sleeper;
    for (bool xa : {false, true}) {
        SCOPED_TRACE(xa ? "XA track" : "Mode 1 track");
        QTemporaryDir dir;
        TCueDiscLayout layout;
        layout.Tracks = {CueData(300), CueAudio(450), CueAudio(225, true, true)};
        layout.Tracks[0].Xa = xa;
        layout.Tracks[1].Index0Frames = 150;
        const TCueDisc disc = MakeCueDisc(dir.path(), layout);
        const std::vector<TListedTrack> expected = CdInfoTracks(disc.Cue);
        // Three tracks and the lead-out; the checks below take the lead-out from the back of this
        // list.
        ASSERT_EQ(4u, expected.size());

        TBurnRig rig(QStringList{"reader"});
        rig.InsertPressedDisc(disc.Cue);
        for (const TGrab& grab : {FullMSF, TrackMSF, TrackLBA}) {
            SCOPED_TRACE((grab.Method + " " + grab.Format).toStdString());
            // Declared before the form, so it is destroyed after it: the form holds a plain
            // pointer to this list.
            auto list = ExplorerList();
            TTOCSelectorForm form;
            form.FTrackItems = list.get();
            ASSERT_TRUE(GrabAsUser(form, grab));
            const bool full = grab.Method == "TOC Full";
            EXPECT_EQ(expected, Listed(*list, full));
            const std::int32_t leadOut = expected.back().Lsn;
            EXPECT_EQ(leadOut, form.FLeadOut);
            // A full TOC gives a lead-out per session, which goes into each of that session's
            // rows. The track TOC has one lead-out for the disc, kept in the last row alone.
            const std::vector<std::int32_t> counts =
                full ? std::vector<std::int32_t>(3, leadOut) : std::vector<std::int32_t>{0, 0, leadOut};
            EXPECT_EQ(counts, SectorCounts(*list));
            EXPECT_EQ(xa ? "Disc Type: CD-ROM XA" : "Disc Type: CD-DA or CD-ROM", form.FDiscTypeText);
            // The record's bytes: a full TOC's descriptor, the track TOC's fields.
            const TTrackData& third = *TrackDataOf(list->topLevelItem(2));
            // The high half is ADR 1, the low half the control bits: 1 for pre-emphasis plus 2 for
            // copy permitted makes 3.
            EXPECT_EQ(0x13, third.AdrControl) << "copy and pre-emphasis flags";
            EXPECT_EQ(full ? 3 : 0, third.Point);
            EXPECT_EQ(full ? 0 : 3, third.TrackNumber);
        }
    }
}

// Six grabs, three ways on each of two drives, must all give the rows cd-info reads from the
// exported disc. The second session is what separates the methods: each must still assign tracks
// to the right session.
TEST(TOCGrabber, RecordedTwoSessionDiscReadEitherWayFromEitherProfile) {
    if (!HaveTool("cd-info"))
        GTEST_SKIP() << "cd-info missing";
    TFakeSleeper sleeper;
    QTemporaryDir dir;
    const std::vector<TRecordedSession> sessions = {{{RecordedAudio(300), RecordedAudio(200, 2)}},
                                                    {{RecordedData(400)}}};
    // cd-info reads the disc as exported: its tracks and the last session's lead-out.
    std::vector<TListedTrack> expected;
    {
        auto disc = MakeRecordedDisc(sessions, false);
        QString error;
        ASSERT_TRUE(disc->Export(dir.filePath("disc.cue"), dir.filePath("disc.bin"), {}, &error))
            << error.toStdString();
        expected = CdInfoTracks(dir.filePath("disc.cue"));
        ASSERT_EQ(4u, expected.size());
    }
    // The leading 150 is the first pregap, which the final 150 takes off again because LBA 0 lies
    // after it. That leaves 300 + 150 + 200 = 650.
    const std::int32_t firstLeadOut = 150 + 300 + 150 + 200 - 150;
    // Between the sessions lie 6750 blocks of lead-out, 4500 of lead-in and 150 of pregap, so the
    // data track starts at 650 + 11400 = 12050. This checks the expected list itself before any
    // grab relies on it.
    ASSERT_EQ(firstLeadOut + 6750 + 4500 + 150, expected[2].Lsn);

    TBurnRig rig(QStringList{"reader", "reordered-toc"});
    ASSERT_EQ(2u, DriveList.size());
    rig.InsertDisc(MakeRecordedDisc(sessions, false), 0);
    rig.InsertDisc(MakeRecordedDisc(sessions, false), 1);
    for (int drive : {0, 1}) {
        // Taken by value because the drive is filled in below.
        for (TGrab grab : {FullMSF, TrackMSF, TrackLBA}) {
            SCOPED_TRACE(
                (DriveList[std::size_t(drive)].Text + " " + grab.Method + " " + grab.Format).toStdString());
            grab.Drive = drive;
            // The rig serves all six grabs; without clearing, the count of TOC commands below
            // would include those of earlier rounds.
            rig.Drive(drive).Log().Clear();
            auto list = ExplorerList();
            TTOCSelectorForm form;
            form.FTrackItems = list.get();
            ASSERT_TRUE(GrabAsUser(form, grab));
            const bool full = grab.Method == "TOC Full";
            EXPECT_EQ(expected, Listed(*list, full));
            EXPECT_EQ((std::vector<int>{1, 1, 2}), Sessions(*list));
            // Tracks 1 and 2 carry the first session's lead-out, 650, and track 3 the last one's.
            // With the track TOC the first two stay 0.
            const std::vector<std::int32_t> counts =
                full ? std::vector<std::int32_t>{firstLeadOut, firstLeadOut, expected.back().Lsn}
                     : std::vector<std::int32_t>{0, 0, expected.back().Lsn};
            EXPECT_EQ(counts, SectorCounts(*list));
            EXPECT_EQ(expected.back().Lsn, form.FLeadOut);
            EXPECT_EQ("Disc Type: CD-DA or CD-ROM", form.FDiscTypeText);
            if (full) {
                EXPECT_EQ(2, form.FSessionCount);
            } else {
                // Every track asked for: from track 0, not from the last session's number.
                const std::vector<TLoggedCommand> tocs = Commands(rig.Drive(drive), 0x43);
                ASSERT_EQ(2u, tocs.size());
                EXPECT_EQ(1, tocs[0].Cdb[2]);
                EXPECT_EQ(0, tocs[1].Cdb[2]);
                EXPECT_EQ(0, tocs[1].Cdb[6]);
            }
        }
    }
}

// The TOC's control bits say only data or audio; the mode comes from reading a data track's first
// sector. The cases let that sector contradict the track, so a mode taken from the TOC alone would
// fail.
TEST(TOCGrabber, TrackModesFollowTheDataBitAndTheFirstSector) {
    TFakeSleeper sleeper;
    auto sector = [](TSectorKind kind, std::int32_t lba) {
        QByteArray s(SectorSize, 0);
        const std::uint8_t zeros[2336] = {};
        // The third byte is the submode: 0x20 marks Form 2, 0x08 plain data.
        const std::uint8_t subHeader[4] = {0, 0, std::uint8_t(kind == TSectorKind::Mode2Form2 ? 0x20 : 0x08),
                                           0};
        EncodeSector(reinterpret_cast<std::uint8_t*>(s.data()), lba, kind, zeros, subHeader);
        return s;
    };
    struct TCase {
        std::uint8_t Control;
        TSectorKind Kind; // the first sector's, crafted
        bool Crafted;     // false: generated as the track's kind
        bool Unreadable;
        const char* Mode;
    };
    // Controls 5 and 6 are 4 with another flag added, so the data bit must be tested by itself,
    // not by comparing the whole value with 4. Controls 1, 2 and 8 lack that bit and stay audio.
    const TCase cases[] = {
        {4, TSectorKind::Mode1, true, false, "Mode1"},
        {4, TSectorKind::Mode2Form1, true, false, "Mode2"},
        {4, TSectorKind::Mode2Form2, true, false, "Mode2"},
        {4, TSectorKind::Mode0, true, false, "Unknown"},
        {4, TSectorKind::Audio, true, false, "Audio"},
        {4, TSectorKind::Mode1, false, true, "Data (ID Error)"},
        {1, TSectorKind::Audio, false, false, "Audio"},
        {2, TSectorKind::Audio, false, false, "Audio"},
        {8, TSectorKind::Audio, false, false, "Audio"},
        {5, TSectorKind::Mode1, false, false, "Mode1"},
        {6, TSectorKind::Mode1, false, false, "Mode1"},
    };
    // The tracks' starts: each after the 150-block pregap of the one before.
    TRecordedSession session;
    std::int32_t start = 0;
    for (const TCase& c : cases) {
        // Each data track is generated as Mode 1; where a case asks for something else, only
        // sector 0 is replaced, and an empty array there makes it unreadable.
        TRecordedTrack t =
            c.Control & 4 ? RecordedData(200, TSectorKind::Mode1, c.Control) : RecordedAudio(200, c.Control);
        if (c.Unreadable)
            t.Crafted[0] = QByteArray();
        else if (c.Crafted)
            t.Crafted[0] = c.Kind == TSectorKind::Audio ? FrameIndexAudio(start) : sector(c.Kind, start);
        session.Tracks.push_back(t);
        // Keeps the address written into a crafted sector equal to its place on the disc: tracks
        // start at 0, 350, 700 and so on.
        start += 200 + 150;
    }
    TBurnRig rig(QStringList{"reader"});
    rig.InsertDisc(MakeRecordedDisc({session}, false));
    auto list = ExplorerList();
    TTOCSelectorForm form;
    form.FTrackItems = list.get();
    ASSERT_TRUE(GrabAsUser(form, FullMSF));
    ASSERT_EQ(int(std::size(cases)), list->topLevelItemCount());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].Mode, TrackDataOf(list->topLevelItem(int(i)))->Mode) << "track " << i + 1;
    // One raw read of the first sector per track with the data bit, none for audio.
    const std::vector<TLoggedCommand> reads = Commands(rig.Drive(), 0xBE);
    // Six cases with control 4 and one each with 5 and 6. The unreadable sector counts once too,
    // so a failed read is not repeated.
    ASSERT_EQ(8u, reads.size());
    // 0xF8 asks for sync, headers, user data and error correction, the full 2352 bytes. Byte 10
    // asks for no subchannel, though the buffer length is 2448.
    EXPECT_EQ(0xF8, std::uint8_t(reads[0].Cdb[9]));
    EXPECT_EQ(0, reads[0].Cdb[10]);
    EXPECT_EQ(2448u, reads[0].Length);
}

// A grab that read nothing leaves the explorer's rows of the disc it had.
TEST(TOCGrabber, FailuresLeaveTheWindowOpenAndTheListAsItWas) {
    TFakeSleeper sleeper;
    struct TCase {
        const char* Name;
        QStringList Drives;
        bool BlankDisc;
        QString Box;
    };
    const TCase cases[] = {
        {"no drive", {"disk"}, false, "There are no detected ripping devices!"},
        {"empty tray", {"reader"}, false, "Test Unit Ready failed - Please make sure a CD is in your drive"},
        {"blank disc",
         {"standard"},
         true,
         "Your reading device returned an error.  This may indicate you media is blank."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBurnRig rig(c.Drives);
        if (c.BlankDisc)
            rig.InsertBlankDisc();
        TScriptedDialogs dialogs;
        // Queued before the form is shown, because with no drive the box appears without any
        // click.
        dialogs.Answer(mrOk);
        auto list = ExplorerList();
        // The list owns this row. It stands for an earlier disc and must survive the failed grab.
        new QTreeWidgetItem(list.get(), {"earlier"});
        TTOCSelectorForm form;
        form.FTrackItems = list.get();
        form.show();
        // With no drive the error has already been given by now, and pressing "Grab" would add a
        // second box to the one expected.
        if (!DriveList.empty())
            Click(&form, "GrabBtn");
        EXPECT_EQ(QStringList{c.Box}, dialogs.Texts());
        EXPECT_EQ(mtError, dialogs.Shown().at(0).Type);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(1, list->topLevelItemCount());
        EXPECT_EQ("earlier", list->topLevelItem(0)->text(0));
        EXPECT_FALSE(form.FGrabbed);
        // 0x1B is START STOP UNIT: an empty tray is reported, not closed or loaded on the user's
        // behalf.
        EXPECT_EQ(0, rig.Drive().Log().CountOf(0x1B)) << "no load tried";
        form.close();
    }
}

TEST(TOCGrabber, CommandsOfTheControls) {
    TFakeSleeper sleeper;
    TBurnRig rig(QStringList{"reader"});
    rig.InsertDisc(MakeRecordedDisc({{{RecordedAudio(300)}}}, false));
    TEmulatedDrive& drive = rig.Drive();
    auto list = ExplorerList();
    new QTreeWidgetItem(list.get(), {"earlier"});
    TTOCSelectorForm form;
    form.FTrackItems = list.get();
    form.show();

    // "TOC Full" fixes the address format at "MSF"; "TOC" lets the user choose.
    EXPECT_EQ("TOC Full", form.TOCMethodComboBox->currentText());
    EXPECT_FALSE(form.AddressReportingFormatComboBox->isEnabled());
    Choose(form.TOCMethodComboBox, "TOC");
    EXPECT_TRUE(form.AddressReportingFormatComboBox->isEnabled());
    // Set to "LBA" first, so that the return to "TOC Full" has something to reset.
    Choose(form.AddressReportingFormatComboBox, "LBA");
    Choose(form.TOCMethodComboBox, "TOC Full");
    EXPECT_EQ("MSF", form.AddressReportingFormatComboBox->currentText());
    EXPECT_FALSE(form.AddressReportingFormatComboBox->isEnabled());

    // Load and eject.
    Click(&form, "LoadBtn");
    Click(&form, "EjectBtn");
    const std::vector<TLoggedCommand> startStop = Commands(drive, 0x1B);
    ASSERT_EQ(2u, startStop.size());
    // In byte 4, bit 1 moves the tray and bit 0 starts the disc: 3 loads, 2 ejects.
    EXPECT_EQ(3, startStop[0].Cdb[4]);
    EXPECT_EQ(2, startStop[1].Cdb[4]);
    EXPECT_TRUE(drive.TrayOpen());
    // The eject left the tray open; the grab at the end needs the disc back in.
    Click(&form, "LoadBtn");

    // Cancel leaves the list as it was.
    Click(&form, "CancelBtn");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(1, list->topLevelItemCount());
    EXPECT_EQ("", form.FDiscTypeText);
    EXPECT_EQ(0, form.FLeadOut);

    // Legacy support: the format in byte 9, byte 2 zero.
    drive.Log().Clear();
    // The same form is shown again after Cancel, now modally.
    ASSERT_TRUE(GrabAsUser(form, {"TOC Full", "MSF", 0, true}));
    const std::vector<TLoggedCommand> tocs = Commands(drive, 0x43);
    ASSERT_EQ(1u, tocs.size());
    EXPECT_EQ(0, tocs[0].Cdb[2]);
    // Full TOC is format 2, and the older layout keeps the format in the top two bits of byte 9: 2
    // shifted left by 6 is 0x80.
    EXPECT_EQ(0x80, std::uint8_t(tocs[0].Cdb[9]));
    EXPECT_EQ(0x02, tocs[0].Cdb[1]) << "MSF";
    EXPECT_EQ(1, list->topLevelItemCount());
    // The list already held one row, so the count alone proves nothing; the track number shows
    // that "earlier" was replaced.
    EXPECT_EQ("1", list->topLevelItem(0)->text(1));
}

// A full TOC has a 4-byte header and 11 bytes per descriptor. With 99 tracks and the three entries
// for first track, last track and lead-out, that is 4 + 102 * 11 = 1126 bytes, more than the first
// request's 1024.
TEST(TOCGrabber, ALongTableIsAskedForAgainWhole) {
    TFakeSleeper sleeper;
    QTemporaryDir dir;
    TCueDiscLayout layout;
    for (int i = 0; i < 99; ++i)
        layout.Tracks.push_back(CueAudio(4));
    const TCueDisc disc = MakeCueDisc(dir.path(), layout);
    TBurnRig rig(QStringList{"reader"});
    rig.InsertPressedDisc(disc.Cue);
    auto list = ExplorerList();
    TTOCSelectorForm form;
    form.FTrackItems = list.get();
    ASSERT_TRUE(GrabAsUser(form, FullMSF));
    ASSERT_EQ(99, list->topLevelItemCount());
    EXPECT_EQ("99", list->topLevelItem(98)->text(1));
    // Track 99 follows 98 tracks of 4 sectors without pregaps, so it starts at 392.
    EXPECT_EQ(98 * 4, TrackDataOf(list->topLevelItem(98))->StartLBA);
    const std::vector<TLoggedCommand> tocs = Commands(rig.Drive(), 0x43);
    ASSERT_EQ(2u, tocs.size());
    EXPECT_EQ(1024u, tocs[0].Length);
    // The second request covers the table from its start, not just the 102 bytes that did not fit.
    EXPECT_EQ(1126u, tocs[1].Length);
    // The allocation length is big-endian in bytes 7 and 8: 4 * 256 + 102 = 1126.
    EXPECT_EQ(1126, std::uint8_t(tocs[1].Cdb[7]) << 8 | std::uint8_t(tocs[1].Cdb[8]));
}
