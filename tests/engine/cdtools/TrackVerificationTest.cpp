// Track verification over raw images made by the emulated drive's encoder: clean images,
// each kind of damage reported at its sector offset (the encoder's own checker agrees on
// the bad sectors), the tracks passed over, a failed track amid others, a cancel inside a
// block, an image that cannot be opened, and the bars.

#include "engine/cdtools/TrackScanner.h"
#include "engine/layout/LayoutModel.h"
#include "engine/status/Status.h"
#include "platform/emudrive/Ecma130.h"
#include "platform/runtime/Title.h"
#include "support/BurnLayouts.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Ecma130::TSectorKind;

// Raw sectors of the kinds, one after another from lba 0, with user data of their own.
QByteArray RawSectors(const std::vector<TSectorKind>& kinds, int seed) {
    // The index in kinds serves as the sector address, so an image built here passes only when its
    // sectors are checked as 0, 1, 2 and so on. Each sector gets 2336 bytes of the pattern to
    // itself, the largest user area among these kinds; a Mode 1 sector has room for only the first
    // 2048 of them.
    QByteArray out;
    std::uint8_t sector[Ecma130::SectorSize];
    const QByteArray user = PatternBytes(qsizetype(kinds.size()) * 2336, seed);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The third sub-header byte is the submode: 0x20 is the form 2 bit and 0x08 the data bit.
        // It has to agree with the kind passed to the encoder, because a reader tells the two
        // forms apart by this bit.
        const std::uint8_t subHeader[4] = {
            0, 0, std::uint8_t(kinds[i] == TSectorKind::Mode2Form2 ? 0x20 : 0x08), 0};
        Ecma130::EncodeSector(sector, std::int32_t(i), kinds[i],
                              reinterpret_cast<const std::uint8_t*>(user.constData()) + i * 2336, subHeader);
        out.append(reinterpret_cast<const char*>(sector), Ecma130::SectorSize);
    }
    return out;
}

std::vector<TSectorKind> Kinds(int n, TSectorKind kind) {
    return std::vector<TSectorKind>(std::size_t(n), kind);
}

// Form 1 and form 2 in turn.
std::vector<TSectorKind> MixedMode2(int n) {
    // Sectors 1, 4, 7 and so on are form 2 and the others form 1. The damage cases rely on this:
    // sector 3 is form 1 and sector 4 is form 2.
    std::vector<TSectorKind> kinds;
    for (int i = 0; i < n; ++i)
        kinds.push_back(i % 3 == 1 ? TSectorKind::Mode2Form2 : TSectorKind::Mode2Form1);
    return kinds;
}

// Sectors the encoder's own checker finds bad (records of recordSize bytes).
std::vector<int> BadSectors(const QByteArray& image, int recordSize) {
    // Each record is checked as the sector whose address is its index, so the image must start at
    // address 0. The division drops an incomplete record at the end, which is why a shortened
    // image has to be filled up before it is passed in.
    std::vector<int> bad;
    for (int i = 0; i < image.size() / recordSize; ++i)
        if (Ecma130::CheckSector(
                reinterpret_cast<const std::uint8_t*>(image.constData()) + qsizetype(i) * recordSize, i) !=
            Ecma130::TSectorCheck::Valid)
            bad.push_back(i);
    return bad;
}

// Watches the log and the bar while a scan runs. Each override calls the base method first, so
// that the line or the value is already in place when it is looked at.
class TVerifyStatus : public TStatusForm {
public:
    // The default of -1 turns the cancel off. The count must match exactly, but the flag is not
    // taken back when later fault lines raise the count.
    int CancelAtSectorLine = -1; // cancels when this many fault lines were logged
    // Keeps the highest value seen, as the final value alone would not show that the bar had run
    // past 100 on the way.
    int MaxTotalBar = 0;

protected:
    void StatusChanged() override {
        TStatusForm::StatusChanged();
        MaxTotalBar = std::max(MaxTotalBar, TotalBar());
    }
    void LineLogged(const QString& line) override {
        TStatusForm::LineLogged(line);
        if (CancelAtSectorLine >= 0 &&
            LogLines().filter("error detected in sector offset").size() == CancelAtSectorLine)
            FCancelled = true;
    }
};

class Verification : public ::testing::Test {
protected:
    Verification() {
        // The scanner gets plain pointers to members of the fixture. Scanner is declared last and
        // therefore destroyed first, so the model and the owner outlive it.
        Scanner.FItems = &Model;
        Scanner.FOwnerForm = &Owner;
    }
    // Writes the image and adds a copy of its description to the model. The returned value is
    // separate from the row: a test that wants to change the track afterwards has to go through
    // Model.Track.
    TTrackImageData Add(const QString& name, const QString& mode, int sectorSize, const QByteArray& data,
                        bool selected = true) {
        const TTrackImageData t = ImageTrack(Dir.filePath(name), mode, sectorSize, data);
        Model.SetSelected(Model.AddTrack(std::make_unique<TTrackImageData>(t)), selected);
        return t;
    }
    QStringList Scan() {
        // The window of an earlier scan stays open until its OK button is clicked, so a test that
        // scans more than once has to dismiss it before the next run.
        if (Status.isVisible())
            Click(&Status, "OKButton");
        Scanner.ScanTracks();
        // The log is complete only once closing is allowed; reading it earlier could miss the
        // verdict lines.
        EXPECT_TRUE(WaitUntil([&] { return Status.FCloseAllowed.load(); }, 60000));
        return Status.LogLines();
    }

    TScriptedDialogs Dialogs;
    QTemporaryDir Dir;
    TVerifyStatus Status;
    QWidget Owner;
    TLayoutModel Model;
    TTrackScanner Scanner;
};

// The second track mixes both Mode 2 forms, so a form 2 sector must not be judged by form 1 rules.
// The whole log is compared, which rules out a stray fault line as well.
TEST_F(Verification, CleanImagesEndWithoutAFault) {
    SetApplicationTitle("Tarnwick");
    const TTrackImageData a = Add("m1.bin", "Mode1", 2352, RawSectors(Kinds(230, TSectorKind::Mode1), 1));
    const TTrackImageData b = Add("m2.bin", "Mode2", 2352, RawSectors(MixedMode2(120), 2));
    EXPECT_EQ(Scan(), (QStringList{"Checking Mode1/2352 Track 1 from " + a.FileName,
                                   "Checking Mode2/2352 Track 2 from " + b.FileName, "",
                                   "Verification complete (No errors found)"}));
    EXPECT_EQ(Status.OperationCaption(), "[Scanning for Errors]");
    EXPECT_EQ(Status.TotalBar(), 100);
    EXPECT_EQ(Status.MaxTotalBar, 100);
    EXPECT_EQ(ApplicationTitle(), "Check [100%]");
    EXPECT_FALSE(Owner.isVisible());
    Click(&Status, "OKButton");
    EXPECT_EQ(ApplicationTitle(), "Tarnwick");
}

TEST_F(Verification, EachDamageIsReportedAtItsSector) {
    // The expected faults follow from what each code covers. In Mode 1 the EDC starts at byte 0
    // but the ECC only at byte 12, so a bad sync byte breaks the EDC and leaves both parities
    // intact, while byte 15 or 700 breaks all three. Byte 20 starts the second copy of the
    // sub-header.
    struct TCase {
        const char* Name;
        bool Mode2;
        int Sector, Byte; // the byte changed (Byte -1: the image cut short inside Sector)
        QStringList Faults;
    } cases[] = {
        {"sync byte", false, 3, 5, {"Sync", "M1 EDC"}},
        {"mode byte", false, 111, 15, {"Header", "M1 EDC", "M1 ECC_P", "M1 ECC_Q"}},
        {"Mode 1 data byte", false, 0, 700, {"M1 EDC", "M1 ECC_P", "M1 ECC_Q"}},
        // The encoder's checker takes differing copies for a formless Mode 2 sector, which has no
        // fields to check; it stays out of the comparison.
        {"form 2 sub-header copies", true, 4, 20, {"SubHeader"}},
        {"form 1 data byte", true, 3, 1000, {"M2F1 EDC", "M2F1 ECC_P", "M2F1 ECC_Q"}},
        {"image cut short", false, 200, -1, {"Sync", "Header"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one fixture, so the previous track has to go; otherwise it would be
        // scanned again and the new one would not be Track 1.
        Model.Clear();
        const int sectors = 220;
        QByteArray image = RawSectors(c.Mode2 ? MixedMode2(sectors) : Kinds(sectors, TSectorKind::Mode1), 3);
        if (c.Byte >= 0)
            image[qsizetype(c.Sector) * 2352 + c.Byte] =
                char(image[qsizetype(c.Sector) * 2352 + c.Byte] ^ 0x40);
        else
            image.truncate(qsizetype(c.Sector) * 2352);
        TTrackImageData t = Add("damaged.bin", c.Mode2 ? "Mode2" : "Mode1", 2352, image);
        // The file now ends where sector 200 begins, but the count stays 220. The local image is
        // filled with zeros so that BadSectors covers 200 to 219 too. The EDC and ECC of an
        // all-zero sector are zero and match, which leaves Sync and Header as the only faults.
        if (c.Byte < 0) { // the layout still counts the track whole
            Model.Track(0).SectorCount = sectors;
            image += QByteArray(qsizetype(sectors - c.Sector) * 2352, '\0');
        }
        const QStringList lines = Scan();
        QStringList expected;
        std::vector<int> bad = BadSectors(image, 2352);
        if (QString(c.Faults[0]) == "SubHeader")
            bad = {c.Sector};
        // Calling front() on an empty vector is undefined, so this has to end the test.
        ASSERT_FALSE(bad.empty());
        EXPECT_EQ(bad.front(), c.Sector);
        for (int s : bad)
            for (const QString& fault : c.Faults)
                expected << "-" + fault + " error detected in sector offset " + QString::number(s);
        // One "Checking" line comes first and four closing lines last, hence the 5. A bad sync
        // byte gives 7 lines, of which 2 are faults; the shortened image gives 45, of which 40
        // are.
        EXPECT_EQ(lines.mid(1, lines.size() - 5), expected);
        EXPECT_EQ(
            lines.mid(lines.size() - 4),
            (QStringList{"At least 1 corrupt sector has been detected in this track", "",
                         "Verification failed due to error", "Burn or split this BIN/CUE at your own risk"}));
    }
}

TEST_F(Verification, AFaultInOneTrackLetsTheNextBeChecked) {
    Add("t1.bin", "Mode1", 2352, RawSectors(Kinds(20, TSectorKind::Mode1), 1));
    QByteArray damaged = RawSectors(Kinds(20, TSectorKind::Mode1), 2);
    // Byte 100 lies in the user data, which starts at byte 16 of the sector, so sync and header
    // stay good.
    damaged[7 * 2352 + 100] = 'x';
    Add("t2.bin", "Mode1", 2352, damaged);
    const TTrackImageData c = Add("t3.bin", "Mode1", 2352, RawSectors(Kinds(20, TSectorKind::Mode1), 3));
    const QStringList lines = Scan();
    const int third = int(lines.indexOf("Checking Mode1/2352 Track 3 from " + c.FileName));
    // A missing line gives -1, and 0 would leave no line before it to compare, so both must stop
    // the test here.
    ASSERT_GT(third, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[third - 1], "At least 1 corrupt sector has been detected in this track");
    EXPECT_TRUE(lines.contains("-M1 EDC error detected in sector offset 7"));
    // The third track adds no line of its own, yet the verdict covers the whole run and stays a
    // failure.
    EXPECT_EQ(lines.mid(third + 1), (QStringList{"", "Verification failed due to error",
                                                 "Burn or split this BIN/CUE at your own risk"}));
}

TEST_F(Verification, TracksWithoutRawDataSectorsArePassedOver) {
    const QByteArray raw = RawSectors(Kinds(10, TSectorKind::Mode1), 1);
    Add("a.bin", "Audio", 2352, PatternBytes(2352 * 4, 1));
    Add("m2.iso", "Mode2", 2336, PatternBytes(2336 * 4, 2));
    Add("unselected.bin", "Mode1", 2352, raw, false);
    Add("odd.bin", "Mode0", 2352, PatternBytes(2352 * 4, 3)); // read unchecked would pass as clean
    QByteArray records; // 2,448-byte records: checked on their first 2,352 bytes, no "Checking" line
    for (int i = 0; i < 10; ++i)
        records += raw.mid(i * 2352, 2352) + PatternBytes(96, i);
    // Byte 2400 of record 2 is past the 2352 that are checked, so the result must stay free of
    // errors.
    records[2 * 2448 + 2400] = 'x'; // in the sub-channel part: not checked
    Add("sub.bin", "Mode1", 2448, records);
    // The unselected third track leaves no line but keeps its number, so the Mode0 track is still
    // Track 4.
    EXPECT_EQ(Scan(),
              (QStringList{"Skipping Audio/2352 Track 1", "Skipping Mode2/2336 Track 2",
                           "Skipping Mode0/2352 Track 4", "", "Verification complete (No errors found)"}));
    EXPECT_EQ(Status.TotalBar(), 100);
    EXPECT_EQ(Status.MaxTotalBar, 100);

    // With nothing left to check, the run still has to finish and give the verdict without errors.
    Model.Clear();
    Add("one.iso", "Mode1", 2048, PatternBytes(2048 * 30, 4));
    EXPECT_EQ(Scan(),
              (QStringList{"Skipping Mode1/2048 Track 1", "", "Verification complete (No errors found)"}));
}

TEST_F(Verification, ACancelInsideABlockStopsAfterTheSector) {
    // Byte 5 belongs to the sync pattern, where it is 0xFF, so writing 0 is sure to damage it.
    // Each such sector yields two fault lines, Sync and M1 EDC.
    QByteArray image = RawSectors(Kinds(100, TSectorKind::Mode1), 1);
    for (int s : {10, 11, 12})
        image[qsizetype(s) * 2352 + 5] = 0;
    Add("a.bin", "Mode1", 2352, image);
    Add("b.bin", "Mode1", 2352, image);
    Status.CancelAtSectorLine = 1; // at the first fault line of sector 10
    const QStringList lines = Scan();
    // The cancel is set during the Sync line, yet the EDC line of sector 10 still follows; sectors
    // 11 and 12 are not reported.
    EXPECT_EQ(lines.filter("sector offset").join('\n'),
              "-Sync error detected in sector offset 10\n-M1 EDC error detected in sector offset 10");
    // The second image has the same damage, but its check must not begin.
    EXPECT_EQ(lines.filter("Checking").size(), 1);
    // The damage found before the cancel is reported too.
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{"At least 1 corrupt sector has been detected in this track", "",
                           "Verification failed due to error", "Burn or split this BIN/CUE at your own risk",
                           "Verification cancelled"}));
    EXPECT_LE(Status.MaxTotalBar, 100);
}

TEST_F(Verification, AnImageThatCannotBeOpenedEndsOnlyItsTrack) {
    const TTrackImageData a = Add("gone.bin", "Mode1", 2352, RawSectors(Kinds(5, TSectorKind::Mode1), 1));
    // The file goes only after the track was added, so the layout still lists it and the failure
    // comes when the scan opens it. No sector was read, so the line about corrupt sectors is
    // absent.
    QFile::remove(a.FileName);
    const TTrackImageData b = Add("b.bin", "Mode1", 2352, RawSectors(Kinds(5, TSectorKind::Mode1), 2));
    EXPECT_EQ(
        Scan(),
        (QStringList{"Checking Mode1/2352 Track 1 from " + a.FileName,
                     "A critical error has occurred while trying to open " + a.FileName + " for reading",
                     "Checking Mode1/2352 Track 2 from " + b.FileName, "", "Verification failed due to error",
                     "Burn or split this BIN/CUE at your own risk"}));
}

} // namespace
