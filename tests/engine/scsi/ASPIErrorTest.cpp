// The texts the engine logs for a request's outcome.

#include "engine/scsi/ASPIError.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that turn status bytes and sense codes into log text, each through a table
// of inputs and exact strings. The first two tests cover the separate lookups and their fallback
// texts. The last covers StatusText, which picks between the sense text and a listing of the three
// statuses.
TEST(ASPIError, NamesCodesAndUnknownCodes) {
    // Holding the function in the row lets one table and one loop cover all three lookups.
    struct TCase {
        QString (*Name)(std::uint8_t);
        std::uint8_t Code;
        const char* Text;
    };
    // The unknown codes lie both in gaps between known ones, such as 0x03 and 0x0A, and past the
    // last code tested, such as 0xEA. The fallback prints two hexadecimal digits in capitals.
    const TCase cases[] = {
        {ASPIStatusText, 0x00, "SS_PENDING"},
        {ASPIStatusText, 0x04, "SS_ERR"},
        {ASPIStatusText, 0x82, "SS_NO_DEVICE"},
        {ASPIStatusText, 0xE6, "SS_BUFFER_TO_BIG"},
        {ASPIStatusText, 0xE9, "SS_INSUFFICIENT_RESOURCES"},
        {ASPIStatusText, 0x03, "Unknown 03"},
        {ASPIStatusText, 0xEA, "Unknown EA"},
        {HostAdapterStatusText, 0x00, "HASTAT_OK"},
        {HostAdapterStatusText, 0x0B, "HASTAT_COMMAND_TIMEOUT"},
        {HostAdapterStatusText, 0x11, "HASTAT_SEL_TO"},
        {HostAdapterStatusText, 0x14, "HASTAT_PHASE_ERR"},
        {HostAdapterStatusText, 0x0A, "Unknown 0A"},
        {TargetStatusText, 0x02, "STATUS_CHKCOND"},
        {TargetStatusText, 0x18, "STATUS_RESCONF"},
        {TargetStatusText, 0x7F, "Unknown 7F"},
    };
    // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
    // character.
    for (const TCase& c : cases)
        EXPECT_EQ(c.Name(c.Code), c.Text) << int(c.Code);
}

// The sense key takes part in the match: 0x06 as ASC gives one text under key 2 and a shorter one
// under key 3.
TEST(ASPIError, SenseTextMatchesExactAndWildcardQualifiers) {
    struct TCase {
        std::uint8_t Key, ASC, ASCQ;
        const char* Text;
    };
    // Some entries need an exact ASCQ and others take any. 05/24 gives the same text for 00 and
    // 33, whereas 05/53 is known with 02 and unknown with 00.
    const TCase cases[] = {
        {0x02, 0x04, 0x01, "LOGICAL DRIVE NOT READY - IN PROGRESS OR BECOMING READY"},
        {0x02, 0x04, 0x08, "LOGICAL DRIVE NOT READY - LONG WRITE IN PROGRESS"},
        {0x02, 0x04, 0x05, "Unknown Error"},
        {0x02, 0x06, 0x00, "NO REFERENCE POSITION FOUND (media may be upside down)"},
        {0x02, 0x06, 0x01, "Unknown Error"},
        {0x02, 0x3A, 0x02, "MEDIUM NOT PRESENT"},
        {0x03, 0x06, 0x05, "NO REFERENCE POSITION FOUND"},
        {0x03, 0x39, 0x7F, "UNABLE TO RECOVER TABLE OF CONTENTS"},
        {0x03, 0x11, 0x10, "ERROR READING ISRC NUMBER"},
        {0x03, 0x73, 0x03, "POWER CALIBRATION AREA ERROR"},
        {0x04, 0x09, 0x04, "HEAD SELECT FAULT"},
        {0x05, 0x00, 0x11, "PLAY OPERATION IN PROGRESS"},
        {0x05, 0x00, 0x00, "Unknown Error"},
        {0x05, 0x24, 0x00, "INVALID FIELD IN COMMAND PACKET"},
        {0x05, 0x24, 0x33, "INVALID FIELD IN COMMAND PACKET"},
        {0x05, 0x53, 0x02, "MEDIUM REMOVAL PREVENTED"},
        {0x05, 0x53, 0x00, "Unknown Error"},
        {0x05, 0x30, 0x05, "Unknown Error"}, // medium texts are listed under key 2 only
        {0x06, 0x29, 0x02, "POWER ON, RESET OR BUS DEVICE RESET OCURRED"},
        {0x06, 0x2E, 0x00, "MITSUMI INSUFFICIENT TIME FOR OPERATION"},
        {0x0B, 0xBF, 0x00, "LOSS OF STREAMING"},
        {0x01, 0x00, 0x00, "Unknown Error"},
        {0x0E, 0x3A, 0x00, "Unknown Error"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SenseText(c.Key, c.ASC, c.ASCQ), c.Text)
            << int(c.Key) << "/" << int(c.ASC) << "/" << int(c.ASCQ);
}

// The sense text appears only when the request ended in SS_ERR, the host adapter reports HASTAT_OK
// and the target reports STATUS_CHKCOND together. In other cases the three statuses are listed
// instead.
TEST(ASPIError, StatusTextNamesTheSenseOnlyForACheckConditionError) {
    struct TCase {
        TSCSIStatus Status;
        const char* Text;
    };
    // The bytes stand in the order ASPI status, host adapter status, target status, key, ASC,
    // ASCQ. Each of the last three rows breaks one of the three conditions, and the last two carry
    // a sense that must then stay out of the text. An unknown sense still shows its numbers, so
    // the log keeps them.
    const TCase cases[] = {
        {{}, "ASPI Status: SS_PENDING\r\nHost Adapter Status: HASTAT_OK\r\nTarget Status: STATUS_GOOD"},
        {{0x04, 0x00, 0x02, 0x05, 0x24, 0x00}, "INVALID FIELD IN COMMAND PACKET ($05/$24/$00)"},
        {{0x04, 0x00, 0x02, 0x05, 0x30, 0x00}, "Unknown Error ($05/$30/$00)"},
        {{0x04, 0x00, 0x02, 0x0B, 0xBF, 0x0A}, "LOSS OF STREAMING ($0B/$BF/$0A)"},
        {{0x04, 0x00, 0x08, 0x00, 0x00, 0x00},
         "ASPI Status: SS_ERR\r\nHost Adapter Status: HASTAT_OK\r\nTarget Status: STATUS_BUSY"},
        {{0x04, 0x11, 0x02, 0x02, 0x3A, 0x00},
         "ASPI Status: SS_ERR\r\nHost Adapter Status: HASTAT_SEL_TO\r\nTarget Status: STATUS_CHKCOND"},
        {{0x82, 0x00, 0x02, 0x02, 0x3A, 0x00},
         "ASPI Status: SS_NO_DEVICE\r\nHost Adapter Status: HASTAT_OK\r\nTarget Status: STATUS_CHKCOND"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StatusText(c.Status), c.Text);
}

} // namespace
