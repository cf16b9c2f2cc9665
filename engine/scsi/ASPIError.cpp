/*
 * Turns the status bytes of a SCSI request into text for the user. StatusText is the entry that
 * chooses: when the drive itself reported a check condition it looks up the sense data, otherwise
 * it names the three status codes side by side. The lookups are linear scans over constant tables
 * and have a fallback text, so an unlisted code still gives a readable result. No state is kept
 * between calls.
 */
#include "engine/scsi/ASPIError.h"

#include <span>

namespace {

// One row of a status table. The tables are kept apart because the same number means different
// things at each level: 0x02 is SS_ABORTED as a request status but STATUS_CHKCOND as a target
// status.
struct TCodeName {
    std::uint8_t Code;
    const char* Name;
};

// Outcome of the request as the ASPI layer reports it. Rows are found by code, not by position, so
// gaps in the numbering need no filler rows.
constexpr TCodeName RequestStatusNames[] = {{0x00, "SS_PENDING"},
                                            {0x01, "SS_COMP"},
                                            {0x02, "SS_ABORTED"},
                                            {0x04, "SS_ERR"},
                                            {0x80, "SS_INVALID_CMD"},
                                            {0x81, "SS_INVALID_HA"},
                                            {0x82, "SS_NO_DEVICE"},
                                            {0xE0, "SS_INVALID_SRB"},
                                            {0xE1, "SS_BUFFER_ALIGN"},
                                            {0xE2, "SS_ILLEGAL_MODE"},
                                            {0xE3, "SS_NO_ASPI"},
                                            {0xE4, "SS_FAILED_INIT"},
                                            {0xE5, "SS_ASPI_IS_BUSY"},
                                            {0xE6, "SS_BUFFER_TO_BIG"},
                                            {0xE7, "SS_MISMATCHED_COMPONENTS"},
                                            {0xE8, "SS_NO_ADAPTERS"},
                                            {0xE9, "SS_INSUFFICIENT_RESOURCES"}};

// Outcome at the host adapter, covering timeouts, resets and bus faults between the adapter and
// the drive.
constexpr TCodeName HostAdapterStatusNames[] = {{0x00, "HASTAT_OK"},
                                                {0x09, "HASTAT_TIMEOUT"},
                                                {0x0B, "HASTAT_COMMAND_TIMEOUT"},
                                                {0x0D, "HASTAT_MESSAGE_REJECT"},
                                                {0x0E, "HASTAT_BUS_RESET"},
                                                {0x0F, "HASTAT_PARITY_ERROR"},
                                                {0x10, "HASTAT_REQUEST_SENSE_FAILED"},
                                                {0x11, "HASTAT_SEL_TO"},
                                                {0x12, "HASTAT_DO_DU"},
                                                {0x13, "HASTAT_BUS_FREE"},
                                                {0x14, "HASTAT_PHASE_ERR"}};

// Status byte returned by the drive. STATUS_CHKCOND is the one that leads StatusText to the sense
// data.
constexpr TCodeName TargetStatusNames[] = {
    {0x00, "STATUS_GOOD"}, {0x02, "STATUS_CHKCOND"}, {0x08, "STATUS_BUSY"}, {0x18, "STATUS_RESCONF"}};

// Lies outside the 0 to 255 range of a real qualifier, so it cannot be mistaken for one. This is
// why the ASCQ field below is an int and not a byte like its neighbours.
constexpr int AnyASCQ = -1;

// One sense condition, identified by sense key, additional sense code (ASC) and its qualifier
// (ASCQ) together. The key is needed too: ASC 0x06 has one text under key 0x02 and another under
// key 0x03.
struct TCondition {
    std::uint8_t Key;
    std::uint8_t ASC;
    int ASCQ; // AnyASCQ matches every qualifier
    const char* Text;
};

// The first matching row wins. At present a key and ASC pair with an AnyASCQ row has no other row,
// so order has no effect; a specific qualifier added for such a pair must stand before the AnyASCQ
// row or it would never be reached.
constexpr TCondition Conditions[] = {
    {0x02, 0x04, 0x00, "LOGICAL DRIVE NOT READY - CAUSE NOT REPORTABLE"},
    {0x02, 0x04, 0x01, "LOGICAL DRIVE NOT READY - IN PROGRESS OR BECOMING READY"},
    {0x02, 0x04, 0x02, "LOGICAL DRIVE NOT READY - INITIALIZING COMMAND REQUIRED"},
    {0x02, 0x04, 0x03, "LOGICAL DRIVE NOT READY - MANUAL INTERVENTION REQUIRED"},
    {0x02, 0x04, 0x07, "LOGICAL DRIVE NOT READY - OPERATION IN PROGRESS"},
    {0x02, 0x04, 0x08, "LOGICAL DRIVE NOT READY - LONG WRITE IN PROGRESS"},
    {0x02, 0x06, 0x00, "NO REFERENCE POSITION FOUND (media may be upside down)"},
    {0x02, 0x30, 0x00, "INCOMPATIBLE MEDIUM INSTALLED"},
    {0x02, 0x30, 0x01, "CANNOT READ MEDIUM - UNKNOWN FORMAT"},
    {0x02, 0x30, 0x02, "CANNOT READ MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x03, "CLEANING CARTRIDGE INSTALLED"},
    {0x02, 0x30, 0x04, "CANNOT WRITE MEDIUM - UNKNOWN FORMAT"},
    {0x02, 0x30, 0x05, "CANNOT WRITE MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x06, "CANNOT FORMAT MEDIUM - INCOMPATIBLE FORMAT"},
    {0x02, 0x30, 0x07, "CLEANING FAILURE"},
    {0x02, 0x3A, AnyASCQ, "MEDIUM NOT PRESENT"},
    {0x03, 0x02, AnyASCQ, "NO SEEK COMPLETE"},
    {0x03, 0x06, AnyASCQ, "NO REFERENCE POSITION FOUND"},
    {0x03, 0x0C, 0x00, "WRITE ERROR"},
    {0x03, 0x0C, 0x07, "WRITE ERROR - RECOVERY NEEDED"},
    {0x03, 0x0C, 0x08, "WRITE ERROR - RECOVERY FAILED"},
    {0x03, 0x0C, 0x09, "WRITE ERROR - LOSS OF STREAMING"},
    {0x03, 0x0C, 0x0A, "WRITE ERROR - PADDING BLOCKS ADDED"},
    {0x03, 0x11, 0x00, "UNRECOVERED READ ERROR"},
    {0x03, 0x11, 0x01, "READ RETRIES EXHAUSTED"},
    {0x03, 0x11, 0x02, "ERROR TOO LONG TO CORRECT"},
    {0x03, 0x11, 0x05, "L-EC UNCORRECTABLE ERROR"},
    {0x03, 0x11, 0x06, "CIRC UNRECOVERED ERROR"},
    {0x03, 0x11, 0x0F, "ERROR READING UPC/EAN NUMBER"},
    {0x03, 0x11, 0x10, "ERROR READING ISRC NUMBER"},
    {0x03, 0x39, AnyASCQ, "UNABLE TO RECOVER TABLE OF CONTENTS"},
    {0x03, 0x73, 0x00, "CD CONTROL ERROR"},
    {0x03, 0x73, 0x01, "POWER CALIBRATION AREA ALMOST FULL"},
    {0x03, 0x73, 0x02, "POWER CALIBRATION AREA IS FULL"},
    {0x03, 0x73, 0x03, "POWER CALIBRATION AREA ERROR"},
    {0x03, 0x73, 0x04, "PROGRAM MEMORY AREA UPDATE FAILURE"},
    {0x03, 0x73, 0x05, "PROGRAM MEMORY AREA IS FULL"},
    {0x04, 0x09, 0x00, "TRACK FOLLOWING ERROR"},
    {0x04, 0x09, 0x01, "TRACKING SERVO FAILURE"},
    {0x04, 0x09, 0x02, "FOCUS SERVO FAILURE"},
    {0x04, 0x09, 0x03, "SPINDLE SERVO FAILURE"},
    {0x04, 0x09, 0x04, "HEAD SELECT FAULT"},
    {0x05, 0x00, 0x11, "PLAY OPERATION IN PROGRESS"},
    {0x05, 0x1A, AnyASCQ, "PARAMETER LIST LENGTH ERROR"},
    {0x05, 0x20, AnyASCQ, "INVALID COMMAND OPERATION CODE"},
    {0x05, 0x21, AnyASCQ, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
    {0x05, 0x24, AnyASCQ, "INVALID FIELD IN COMMAND PACKET"},
    {0x05, 0x26, 0x00, "INVALID FIELD IN PARAMETER LIST"},
    {0x05, 0x26, 0x01, "PARAMETER NOT SUPPORTED"},
    {0x05, 0x26, 0x02, "PARAMETER VALUE INVALID"},
    {0x05, 0x26, 0x03, "THRESHOLD PARAMETERS NOT SUPPORTED"},
    {0x05, 0x26, 0x04, "INVALID RELEASE OF ACTIVE PERSISTENT RESERVATION"},
    {0x05, 0x27, 0x00, "WRITE PROTECTED"},
    {0x05, 0x27, 0x01, "HARDWARE WRITE PROTECTED"},
    {0x05, 0x27, 0x02, "LOGICAL UNIT SOFTWARE WRITE PROTECTED"},
    {0x05, 0x27, 0x03, "ASSOCIATED WRITE PROTECT"},
    {0x05, 0x27, 0x04, "PERSISTENT WRITE PROTECT"},
    {0x05, 0x27, 0x05, "PERMANENT WRITE PROTECT"},
    {0x05, 0x2C, 0x00, "COMMAND SEQUENCE ERROR"},
    {0x05, 0x2C, 0x03, "CURRENT PROGRAM AREA IS NOT EMPTY"},
    {0x05, 0x2C, 0x04, "CURRENT PROGRAM AREA IS EMPTY"},
    {0x05, 0x53, 0x02, "MEDIUM REMOVAL PREVENTED"},
    {0x05, 0x63, 0x00, "END OF USER AREA ENCOUNTERED ON THIS TRACK"},
    {0x05, 0x63, 0x01, "PACKET DOES NOT FIT IN AVAILABLE SPACE"},
    {0x05, 0x64, AnyASCQ, "ILLEGAL MODE FOR THIS TRACK OR INCOMPATIBLE MEDIUM"},
    {0x06, 0x28, AnyASCQ, "NOT READY TO TRANSITION"},
    {0x06, 0x29, AnyASCQ, "POWER ON, RESET OR BUS DEVICE RESET OCURRED"},
    {0x06, 0x2E, AnyASCQ, "MITSUMI INSUFFICIENT TIME FOR OPERATION"},
    {0x0B, 0xBF, AnyASCQ, "LOSS OF STREAMING"},
};

// Two upper-case digits with a leading zero and no prefix: 10 gives "0A". Callers add the "$"
// where they want one.
QString Hex2(std::uint8_t code) {
    return QString::asprintf("%02X", code);
}

// The span lets one function serve tables of different lengths. A code without a row keeps its
// number in the text, so 0x03 as a request status reads "Unknown 03".
QString NameOf(std::span<const TCodeName> names, std::uint8_t code) {
    for (const TCodeName& entry : names)
        if (entry.Code == code)
            return QString::fromLatin1(entry.Name);
    return "Unknown " + Hex2(code);
}

} // namespace

QString ASPIStatusText(std::uint8_t Code) {
    return NameOf(RequestStatusNames, Code);
}

QString HostAdapterStatusText(std::uint8_t Code) {
    return NameOf(HostAdapterStatusNames, Code);
}

QString TargetStatusText(std::uint8_t Code) {
    return NameOf(TargetStatusNames, Code);
}

// The key is compared as a whole byte, so callers must pass it bare: 0x22 would not match the rows
// for key 0x02. For example 02/3A/01 finds "MEDIUM NOT PRESENT" through AnyASCQ, while 02/04/05
// has no row and gives "Unknown Error".
QString SenseText(std::uint8_t SenseKey, std::uint8_t ASC, std::uint8_t ASCQ) {
    for (const TCondition& c : Conditions)
        if (c.Key == SenseKey && c.ASC == ASC && (c.ASCQ == AnyASCQ || c.ASCQ == ASCQ))
            return QString::fromLatin1(c.Text);
    return "Unknown Error";
}

// Sense data is used only when all three levels agree that the drive answered with a check
// condition. In any other combination the sense bytes are left out of the text.
QString StatusText(const TSCSIStatus& Status) {
    // The raw codes follow the text so that a condition missing from the table can still be
    // identified: 02/3A/01 gives "MEDIUM NOT PRESENT ($02/$3A/$01)", and 02/04/05 gives "Unknown
    // Error ($02/$04/$05)".
    if (Status.ASPIStatus == SS_ERR && Status.HostAdapterStatus == HASTAT_OK &&
        Status.TargetStatus == STATUS_CHKCOND)
        return SenseText(Status.SenseKey, Status.ASC, Status.ASCQ) + " ($" + Hex2(Status.SenseKey) + "/$" +
               Hex2(Status.ASC) + "/$" + Hex2(Status.ASCQ) + ")";
    // All three levels are listed because the failure may lie at any of them. A request status of
    // 0xE8 with the other two at 0 reads SS_NO_ADAPTERS, HASTAT_OK and STATUS_GOOD, on lines
    // separated by CR LF.
    return "ASPI Status: " + ASPIStatusText(Status.ASPIStatus) +
           "\r\nHost Adapter Status: " + HostAdapterStatusText(Status.HostAdapterStatus) +
           "\r\nTarget Status: " + TargetStatusText(Status.TargetStatus);
}
