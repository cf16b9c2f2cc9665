// The disc engine's start without any SCSI bus: the user is told, the lists stay empty
// and the program goes on.

#include "engine/scsi/MMCUnit.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/SCSIRequest.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(MMCUnit, WithoutABusTellsTheUserAndRunsWithoutDrives) {
    TScriptedDialogs dialogs;
    dialogs.Answer(mrOk);
    {
        TMMCUnit unit{std::vector<std::unique_ptr<TScsiBus>>{}};
        EXPECT_FALSE(unit.ASPIPresent());
        EXPECT_EQ(dialogs.Texts(),
                  QStringList{"ASPI Manager (wnaspi32.dll) not found.  ASPI Interface disabled."});
        EXPECT_TRUE(DriveList.empty());
        EXPECT_TRUE(RecorderList.empty());
        EXPECT_EQ(GetSupportInfo(), 0);
        TSCSIStatus status;
        TASPIRequest request;
        request.CDBLength = 6;
        EXPECT_EQ(SendSCSIRequest(request, status), 1);
        EXPECT_EQ(status.ASPIStatus, SS_INVALID_HA);
    }
}

} // namespace
