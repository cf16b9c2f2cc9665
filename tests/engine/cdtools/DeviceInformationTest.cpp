// The device information window over emulated drives of several profiles: the write
// methods, every row of the capabilities page with its code tables, a page that cannot be
// read, the version of what carries the requests, and a machine without drives.

#include "engine/cdtools/DeviceInformation.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "platform/aspi/EmulatedBus.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Checks the device information form against emulated drives by reading the text of its tables,
// its height and whether the capabilities group is visible. A TDrive names a profile, an optional
// change to it and faults; ScanDrives builds a bus from a list of them and hands it to a TMMCUnit,
// after which DriveList holds the drives found. The fixture owns the unit and the form: a test
// calls Show, picks a drive with Choose, and then reads cells by row number. The unit is made
// before the form, in the fixture and in the tests that build their own form.
struct TDrive {
    TDrive(QString profile = "standard", std::function<void(TDriveProfile&)> tweak = {},
           std::vector<TFault> faults = {})
        : Profile(std::move(profile)), Tweak(std::move(tweak)), Faults(std::move(faults)) {}
    QString Profile;
    std::function<void(TDriveProfile&)> Tweak;
    std::vector<TFault> Faults;
};

// The drives on adapter 0 (then 1), found by the program's own bus scan.
std::unique_ptr<TMMCUnit> ScanDrives(const std::vector<TDrive>& drives) {
    auto bus = std::make_unique<TEmulatedBus>(2);
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // A copy, so a tweak changes this drive alone and not the shared profile. The name has to
        // be one ProfileByName knows, as the result is dereferenced at once.
        TDriveProfile profile = *ProfileByName(drives[i].Profile);
        if (drives[i].Tweak)
            drives[i].Tweak(profile);
        // The tweak has run by now, so the drive is built from the changed profile.
        auto drive = std::make_shared<TEmulatedDrive>(profile);
        for (const TFault& fault : drives[i].Faults)
            drive->Faults().Add(fault);
        // Eight drives go to an adapter: drive 7 is at 0/7, drive 8 at 1/0. With two adapters a
        // list may hold up to 16 drives.
        bus->Attach(int(i / 8), int(i % 8), drive);
    }
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    return std::make_unique<TMMCUnit>(std::move(buses));
}

QString Value(QTreeWidget* table, int row) {
    // Column 1 holds the value. The row must exist, since topLevelItem returns null for an index
    // outside the table.
    return table->topLevelItem(row)->text(1);
}

// The window as the main window shows it, with the drive chosen.
class DeviceInformation : public ::testing::Test {
protected:
    void Show(const std::vector<TDrive>& drives) {
        Unit = ScanDrives(drives);
        // Choose and the loops in the tests use a drive's index in the list as its combo box
        // index, so the scan must have found as many drives as were attached.
        ASSERT_EQ(DriveList.size(), drives.size());
        Form = std::make_unique<TDeviceInformationForm>();
        Form->show();
    }
    // Qt signals a change only when the index differs. Choose(0) straight after Show therefore
    // leaves the drive that showing the form selected.
    void Choose(int drive) { Form->DeviceComboBox->setCurrentIndex(drive); }
    QString Inquiry(int row) const { return Value(Form->InquiryListView, row); }
    QString Capability(int row) const { return Value(Form->CDCapabilitiesListView, row); }

    // Declared before Form: members are destroyed in reverse order, so the form goes first and the
    // unit outlives it.
    std::unique_ptr<TMMCUnit> Unit;
    std::unique_ptr<TDeviceInformationForm> Form;
};

// Rows that hold something other than Yes or No. Rows 23 and 34 are the gaps in the bit table of
// the capability test below.
enum { LoadingRow = 23, BckLengthRow = 34, WriteSpeedRow = 38 };

// The last two cases differ from a plain standard drive in the page length alone: at 12h the write
// speed row reads Not supported, at 14h it reads 48x, while the write methods stay the same. A
// speed of 16 * 176 in the profile is shown as 16x.
TEST_F(DeviceInformation, ShowsTheWriteMethodsPageLengthAndWriteSpeedOfEachDrive) {
    struct TCase {
        TDrive Drive;
        QString Product, Methods, PageLength, WriteSpeed;
    };
    const QString rw = "EMULATED CD-RW";
    const std::vector<TCase> cases = {
        {{"standard", [](TDriveProfile& p) { p.Vendor = "PLEXIRON"; }}, rw, "SAO DAO TAO ", "18h", "48x"},
        {{"tao-only", [](TDriveProfile& p) { p.MaxWriteSpeed = 16 * 176; }}, rw, "TAO ", "18h", "16x"},
        {{"reader"}, "EMULATED CD-ROM", "Not supported", "12h", "Not supported"},
        {{"standard", [](TDriveProfile& p) { p.Page2ALength = 0x12; }},
         rw,
         "SAO DAO TAO ",
         "12h",
         "Not supported"},
        {{"standard", [](TDriveProfile& p) { p.Page2ALength = 0x14; }}, rw, "SAO DAO TAO ", "14h", "48x"},
    };
    std::vector<TDrive> drives;
    for (const TCase& c : cases)
        drives.push_back(c.Drive);
    Show(drives);
    EXPECT_EQ(Form->windowTitle(), "MP3 Tarnwick Burn 3.4- Device Information");
    EXPECT_EQ(Form->DeviceComboBox->count(), int(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        Choose(int(i));
        // Only the first case changes the vendor, so the other four show the one their profiles
        // come with.
        EXPECT_EQ(Inquiry(0), i == 0 ? "PLEXIRON" : "TARNWICK");
        EXPECT_EQ(Inquiry(1), cases[i].Product);
        EXPECT_EQ(Inquiry(2), "1.00");
        EXPECT_EQ(Inquiry(3), cases[i].Methods);
        EXPECT_EQ(Inquiry(4), "Available; See below");
        EXPECT_TRUE(Form->CDCapabilitiesGroupBox->isVisible());
        // The form is 474 high with the capabilities group and 254 without it; the test of the
        // refused page checks both.
        EXPECT_EQ(Form->height(), 474);
        EXPECT_EQ(Capability(0), cases[i].PageLength);
        EXPECT_EQ(Capability(31), "2048k");
        EXPECT_EQ(Capability(32), "40x");
        EXPECT_EQ(Capability(33), "256");
        EXPECT_EQ(Capability(WriteSpeedRow), cases[i].WriteSpeed);
    }
}

TEST_F(DeviceInformation, ShowsEveryCapabilityBitInItsOwnRow) {
    // Row and the page byte and bit it shows, for the rows of Yes and No.
    struct TBit {
        int Row, Byte, Bit;
    };
    // For example, row 14 shows bit 7 of byte 5 and row 35 shows bit 3 of byte 17.
    const TBit bits[] = {{1, 2, 2},  {2, 2, 1},   {3, 2, 0},   {4, 3, 2},  {5, 3, 1},  {6, 3, 0},  {7, 4, 6},
                         {8, 4, 5},  {9, 4, 4},   {10, 4, 3},  {11, 4, 2}, {12, 4, 1}, {13, 4, 0}, {14, 5, 7},
                         {15, 5, 6}, {16, 5, 5},  {17, 5, 4},  {18, 5, 3}, {19, 5, 2}, {20, 5, 1}, {21, 5, 0},
                         {22, 6, 3}, {24, 6, 2},  {25, 6, 1},  {26, 6, 0}, {27, 7, 3}, {28, 7, 2}, {29, 7, 1},
                         {30, 7, 0}, {35, 17, 3}, {36, 17, 1}, {37, 17, 2}};
    // Two drives with complementary patterns: every row is seen once as Yes, once as No.
    const std::vector<std::pair<int, std::uint8_t>> pattern = {{2, 0x05}, {3, 0x02}, {4, 0x55}, {5, 0xAA},
                                                               {6, 0x05}, {7, 0x0A}, {17, 0x0A}};
    auto page = [&](bool inverted) {
        // The returned function keeps its own copy of the pattern, as it runs later, inside
        // ScanDrives. For byte 6 the inversion is cut to the low four bits, so ~0x05 becomes 0x0A
        // and not 0xFA, and the loading mechanism code in bits 7-5 stays 0.
        return [pattern, inverted](TDriveProfile& p) {
            for (auto [offset, value] : pattern)
                p.Page2ABytes.push_back(
                    {offset, std::uint8_t(inverted ? ~value & (offset == 6 ? 0x0F : 0xFF) : value)});
        };
    };
    Show({{"standard", page(false)}, {"standard", page(true)}});
    const std::map<int, std::uint8_t> bytes(pattern.begin(), pattern.end());
    for (int drive : {0, 1}) {
        Choose(drive);
        for (const TBit& b : bits) {
            // Comparing with != flips the expected bit for the second drive: bit 6 of 0x55 is 1,
            // so drive 0 must show Yes and drive 1 No.
            const bool set = ((bytes.at(b.Byte) >> b.Bit) & 1) != (drive == 1);
            EXPECT_EQ(Capability(b.Row), set ? "Yes" : "No") << "drive " << drive << " row " << b.Row;
        }
    }
}

TEST_F(DeviceInformation, NamesEveryLoadingMechanismAndBckLengthAndKeepsTheCellForUnknownCodes) {
    // Loading mechanism codes 0-7 (page byte 6, bits 7-5) with BCK length codes 0-3 (byte 17,
    // bits 5-4), in list order; an unknown code shows what the drive before it showed.
    const QString mechanisms[] = {"Caddy",
                                  "Tray",
                                  "Pop-up",
                                  "Pop-up",
                                  "Changer/Invidual Discs",
                                  "Changer/Cartridge",
                                  "Changer/Cartridge",
                                  "Changer/Cartridge"};
    const QString bckLengths[] = {"32", "16", "24", "24 (I2S)"};
    std::vector<TDrive> drives;
    for (int code = 0; code < 8; ++code)
        drives.push_back(
            {"standard", [code](TDriveProfile& p) {
                 // Code 5 gives 0xA0 in byte 6 and, since 5 % 4 is 1, 0x10 in byte 17, for which
                 // the row must show 16.
                 p.Page2ABytes = {{6, std::uint8_t(code << 5)}, {17, std::uint8_t((code % 4) << 4)}};
             }});
    Show(drives);
    // The drives must be chosen in ascending order. Code 3 shows Pop-up only because code 2 came
    // just before it, and codes 6 and 7 keep the text of code 5.
    for (int code = 0; code < 8; ++code) {
        Choose(code);
        EXPECT_EQ(Capability(LoadingRow), mechanisms[code]) << code;
        EXPECT_EQ(Capability(BckLengthRow), bckLengths[code % 4]) << code;
    }
}

TEST_F(DeviceInformation, ADriveWhosePageCannotBeReadShowsNoCapabilities) {
    // The scan's first MODE SENSE asks for the capabilities page; the drive refuses it.
    TFault refused = TFault::Error(0x5A, {0x05, 0x24, 0x00});
    // Only the first drive has the fault. Its write methods are still expected, so that row does
    // not depend on the page.
    Show({{"standard", {}, {refused}}, {"standard"}});
    EXPECT_EQ(Inquiry(4), "Not Available");
    EXPECT_EQ(Inquiry(3), "SAO DAO TAO ");
    EXPECT_FALSE(Form->CDCapabilitiesGroupBox->isVisible());
    EXPECT_EQ(Form->height(), 254);
    // Going to the second drive and back checks that the group and the height follow the choice in
    // both directions.
    Choose(1);
    EXPECT_EQ(Inquiry(4), "Available; See below");
    EXPECT_TRUE(Form->CDCapabilitiesGroupBox->isVisible());
    EXPECT_EQ(Form->height(), 474);
    Choose(0);
    EXPECT_FALSE(Form->CDCapabilitiesGroupBox->isVisible());
    EXPECT_EQ(Form->height(), 254);
}

TEST_F(DeviceInformation, ShowsTheVersionOfWhatCarriesTheRequests) {
    Unit = ScanDrives({{"standard"}});
    // A form of the test's own, because the label is read before the form is shown: the version is
    // filled in by show, not by the constructor.
    TDeviceInformationForm form;
    EXPECT_EQ(form.ASPIVersionLabel->text(), "0.00 (0000)");
    EXPECT_EQ(Get<QLabel>(&form, "ASPIFileLabel")->text(), "WNASPI32.DLL");
    form.show();
    EXPECT_EQ(form.ASPIVersionLabel->text(), "1.00 (1)");
}

TEST_F(DeviceInformation, WithoutDrivesShowsEmptyRowsAndNoVersion) {
    TScriptedDialogs dialogs;
    // The answer is queued before the unit is made, as the box comes up inside its constructor.
    dialogs.Answer(mrOk); // no bus: the unit says so once
    Unit = std::make_unique<TMMCUnit>(std::vector<std::unique_ptr<TScsiBus>>{});
    // DriveList is shared by the whole program, so a unit without buses must leave it empty
    // whatever earlier tests had found.
    ASSERT_TRUE(DriveList.empty());
    TDeviceInformationForm form;
    form.show();
    EXPECT_EQ(form.ASPIVersionLabel->text(), "Not available");
    EXPECT_EQ(form.DeviceComboBox->count(), 0);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Value(form.InquiryListView, row), "") << row;
    EXPECT_FALSE(form.CDCapabilitiesGroupBox->isVisible());
    // Called directly, since an empty combo box has no index to change to. It must cope with no
    // drive being chosen.
    form.DeviceComboBoxChange();
    EXPECT_EQ(form.height(), 254);
}

} // namespace
