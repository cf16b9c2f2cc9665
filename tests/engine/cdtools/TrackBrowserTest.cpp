// The drive's track browser against an emulated reader: raw sectors as the drive holds
// them, the formatted Q added by "Subchannel", and a failed read's box over the old dump.

#include "engine/cdtools/TrackBrowser.h"
#include "engine/scsi/ASPIError.h"
#include "engine/scsi/DriveScan.h"
#include "support/BurnRig.h"
#include "support/FakeSleeper.h"
#include "support/Gui.h"
#include "support/RecordedDisc.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace Ecma130;

namespace {

// The sector at lba as the drive holds it, with its Q when asked, in 2,448 bytes.
QByteArray HeldSector(TEmulatedDrive& drive, std::int32_t lba, bool q) {
    std::uint8_t main[SectorSize], sub[16];
    EXPECT_TRUE(drive.Disc()->ReadSector(lba, main, sub));
    QByteArray bytes(reinterpret_cast<char*>(main), SectorSize);
    bytes += q ? QByteArray(reinterpret_cast<char*>(sub), 16) : QByteArray(16, '\0');
    return bytes + QByteArray(2448 - bytes.size(), '\0');
}

QString DumpBytes(const QByteArray& bytes) {
    return TSectorViewer::DumpText(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   int(bytes.size()));
}

} // namespace

TEST(TrackBrowser, ShowsRawSectorsAndTheirQ) {
    TFakeSleeper sleeper;
    TScriptedDialogs dialogs;
    TBurnRig rig(QStringList{"reader"});
    rig.InsertDisc(MakeRecordedDisc({{{RecordedAudio(300), RecordedData(300)}}}, false));
    TEmulatedDrive& drive = rig.Drive();
    const std::int32_t data = 450; // the data track after its pregap

    TTrackBrowserForm browser;
    EXPECT_EQ(browser.windowTitle(), "MP3 Tarnwick Burn-Track Browser");
    browser.FDrive = *DriveList.at(0).Drive;
    browser.SetCurrentSector(data);
    browser.show();
    EXPECT_EQ(browser.CurrentSectorEdit->text(), QString::number(data));
    EXPECT_EQ(browser.SectorViewer->toPlainText(), DumpBytes(HeldSector(drive, data, false)));

    // With "Subchannel" only bytes 2,352-2,367 change: the drive's Q of that sector.
    browser.Subchannel->setChecked(true);
    Click(&browser, "RefreshButton");
    EXPECT_EQ(browser.SectorViewer->toPlainText(), DumpBytes(HeldSector(drive, data, true)));
    Click(&browser, "DecButton");
    EXPECT_EQ(browser.CurrentSectorEdit->text(), QString::number(data - 1));
    EXPECT_EQ(browser.SectorViewer->toPlainText(), DumpBytes(HeldSector(drive, data - 1, true)));

    // A failed read: its box, and the dump stays.
    const QString before = browser.SectorViewer->toPlainText();
    drive.Faults().Add(TFault::Error(0xBE, {3, 0x11, 0}).At(data, data));
    dialogs.Answer(mrOk);
    Click(&browser, "IncButton");
    TSCSIStatus status;
    status.ASPIStatus = 0x04;
    status.TargetStatus = 0x02;
    status.SenseKey = 3;
    status.ASC = 0x11;
    EXPECT_EQ(dialogs.Texts(),
              QStringList{"Read Error @ LBA " + QString::number(data) + " " + StatusText(status)});
    EXPECT_EQ(browser.SectorViewer->toPlainText(), before);
    browser.close();
}
