/*
 * Builds the command block for each drive command, sends it through the ASPI layer and unpacks the
 * answer. NoData and WithData prepare a TCommand, the routine adds the bytes particular to its
 * command, and Send makes a fresh request from it for every try. Numbers in commands and answers
 * have their highest byte first, which the Put and Get helpers take care of. setwriteparams edits
 * a copy of the page held in the drive record, so that page must have been read beforehand.
 */
#include "engine/scsi/MMC.h"

#include "engine/sectors/Calculations.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Dialogs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned RepeatPauseMs = 250;

// Keeps only the low 16 bits of value, which Put32 relies on for its second half: 0x12345678 goes
// out as 12 34 and then 56 78.
void Put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    Put16(at, value >> 16);
    Put16(at + 2, value);
}

std::uint16_t Get16(const std::uint8_t* at) {
    return std::uint16_t(at[0] << 8 | at[1]);
}

// The upper half is widened to 32 bits unsigned before the shift, so a set top bit does not
// overflow a signed int.
std::uint32_t Get32(const std::uint8_t* at) {
    return std::uint32_t(Get16(at)) << 16 | Get16(at + 2);
}

// Cdb starts as zeros, so routines set only the bytes that differ from zero. Data is borrowed: the
// buffer belongs to the caller and must stay valid until Send returns.
struct TCommand {
    Byte HostAdapter = 0;
    Byte Target = 0;
    std::uint8_t Cdb[16] = {};
    Byte CdbLength = 0;
    Byte Direction = 0; // 0, SRB_DIR_IN or SRB_DIR_OUT
    std::uint8_t* Data = nullptr;
    std::uint32_t Length = 0;
    bool ZeroFirst = false; // clear the answer buffer before every try
};

// Sends the command up to Tries times, RepeatPauseMs apart, until a try succeeds and
// Accept (when given) takes the answer.
template <typename TAccept>
Byte Send(const TCommand& command, TSCSIStatus& Status, int Tries, TAccept Accept) {
    // Counts from 1, so there is no pause after the last try, and Tries of 1 sends exactly once.
    // Status is handed to every try and so reflects the last one.
    for (int attempt = 1;; ++attempt) {
        // Clearing before every try keeps Accept from judging bytes left by an earlier one.
        if (command.ZeroFirst && command.Data)
            std::memset(command.Data, 0, command.Length);
        TASPIRequest request;
        request.HostAdapter = command.HostAdapter;
        request.Target = command.Target;
        request.Flags = SRB_EVENT_NOTIFY | command.Direction;
        request.CDBLength = command.CdbLength;
        std::memcpy(request.CDB, command.Cdb, sizeof request.CDB);
        request.DataBuffer = command.Data;
        request.DataLength = command.Length;
        // Accept is asked only after the command itself succeeded. If it refuses the last answer
        // the result is 1 even though Status describes a command that went through.
        if (SendSCSIRequest(request, Status) == 0 && Accept())
            return 0;
        if (attempt >= Tries)
            return 1;
        Sleep(RepeatPauseMs);
    }
}

Byte Send(const TCommand& command, TSCSIStatus& Status, int Tries) {
    return Send(command, Status, Tries, [] { return true; });
}

TCommand NoData(Byte HostAdapter, Byte Target, Byte Opcode, Byte CdbLength) {
    TCommand command;
    command.HostAdapter = HostAdapter;
    command.Target = Target;
    command.Cdb[0] = Opcode;
    command.CdbLength = CdbLength;
    return command;
}

TCommand WithData(Byte HostAdapter, Byte Target, Byte Opcode, Byte CdbLength, Byte Direction,
                  std::uint8_t* Data, std::uint32_t Length) {
    TCommand command = NoData(HostAdapter, Target, Opcode, CdbLength);
    command.Direction = Direction;
    command.Data = Data;
    command.Length = Length;
    return command;
}

constexpr std::uint32_t InformationLength = 100;

} // namespace

int FindModePage(const std::uint8_t* Answer, int Size, Byte Page) {
    constexpr int HeaderSize = 8;
    if (Size < HeaderSize)
        return -1;
    // Bytes 6 and 7 of the header give the length of the block descriptors: 0 puts the page at
    // offset 8, one descriptor of 8 bytes puts it at 16.
    int at = HeaderSize + Get16(Answer + 6);
    // Only the page code and its length byte are sure to lie inside the answer, so callers must
    // bound the rest themselves. The mask drops the two flag bits above the page code: 0x85 still
    // matches page 0x05.
    if (at + 2 > Size || (Answer[at] & 0x3F) != Page)
        return -1;
    return at;
}

Byte TestUnitReady(Byte HostAdapter, Byte Target) {
    TSCSIStatus status;
    return Send(NoData(HostAdapter, Target, 0x00, 6), status, 3);
}

// Byte 4 stays 0, so the prevent bit is clear and the drive unlocks the medium.
Byte AllowMediumRemoval(Byte HostAdapter, Byte Target) {
    TSCSIStatus status;
    return Send(NoData(HostAdapter, Target, 0x1E, 6), status, 3);
}

// Length goes into the command as well as the request, so the drive is told the size of the
// buffer. With a single try, an address where nothing answers costs the bus scan no pauses.
Byte Inquiry(Byte HostAdapter, Byte Target, std::uint8_t* Buffer, Byte Length) {
    TCommand command = WithData(HostAdapter, Target, 0x12, 6, SRB_DIR_IN, Buffer, Length);
    command.Cdb[4] = Length;
    command.ZeroFirst = true;
    TSCSIStatus status;
    return Send(command, status, 1);
}

Byte ModeSense(Byte HostAdapter, Byte Target, Byte PageControl, TSCSIStatus& Status, std::uint16_t Length,
               std::uint8_t* Buffer, Byte Page) {
    TCommand command = WithData(HostAdapter, Target, 0x5A, 10, SRB_DIR_IN, Buffer, Length);
    // The page control sits in the top two bits and the page code in the lower six, so adding them
    // cannot carry: 0x80 + 0x2A = 0xAA. Page must not exceed 0x3F.
    command.Cdb[2] = Byte(PageControl + Page);
    Put16(command.Cdb + 7, Length);
    return Send(command, Status, 1);
}

// The warning does not stop the command, which goes out with the Length given. Clearing the buffer
// means that a short answer is followed by zeros and not by old data.
Byte ModeSenseChecked(Byte HostAdapter, Byte Target, Byte PageControl, std::uint16_t Length,
                      std::uint8_t* Buffer, Byte Page) {
    if (Length >= 256)
        MessageDlg("Warning!  Mode Sense input buffer exceeds 255 bytes", mtError, mbOK);
    std::memset(Buffer, 0, Length);
    TSCSIStatus status;
    return ModeSense(HostAdapter, Target, PageControl, status, Length, Buffer, Page);
}

Byte ReadDiscInformation(Byte HostAdapter, Byte Target, TDiscInformation& Info) {
    std::uint8_t answer[InformationLength];
    TCommand command = WithData(HostAdapter, Target, 0x51, 10, SRB_DIR_IN, answer, sizeof answer);
    Put16(command.Cdb + 7, InformationLength);
    command.ZeroFirst = true;
    TSCSIStatus status;
    // An answer whose length field is 0 counts as a failed try and is repeated. When all three
    // fail, Info is left as the caller passed it.
    if (Send(command, status, 3, [&] { return Get16(answer) != 0; }) != 0)
        return 1;
    Info = {};
    std::memcpy(Info.Raw, answer, sizeof Info.Raw);
    Info.DataLength = Get16(answer);
    // A byte 2 of 0x1E, for example, gives Erasable 1, LastSessionState 0x0C and DiscStatus 2.
    Info.Erasable = (answer[2] >> 4) & 1;
    Info.LastSessionState = answer[2] & 0x0C;
    Info.DiscStatus = answer[2] & 0x03;
    Info.DiscIDValid = (answer[7] >> 7) & 1;
    Info.DiscBarCodeValid = (answer[7] >> 6) & 1;
    Info.UnrestrictedUse = (answer[7] >> 5) & 1;
    Info.DiscIdentification = Get32(answer + 12);
    // Each address takes four bytes, of which the first is skipped; minute, second and frame
    // follow.
    Info.LastSessionLeadInStart = MSFToLBA(answer[17], answer[18], answer[19]);
    Info.LastPossibleLeadOutStart = MSFToLBA(answer[21], answer[22], answer[23]);
    return 0;
}

Byte ReadTrackInformation(Byte HostAdapter, Byte Target, std::int32_t Track, TTrackInformation& Info) {
    std::uint8_t answer[InformationLength];
    TCommand command = WithData(HostAdapter, Target, 0x52, 10, SRB_DIR_IN, answer, sizeof answer);
    // Makes the drive take bytes 2 to 5 as a track number and not as a block address.
    command.Cdb[1] = 1;
    Put32(command.Cdb + 2, std::uint32_t(Track));
    Put16(command.Cdb + 7, InformationLength);
    command.ZeroFirst = true;
    TSCSIStatus status;
    if (Send(command, status, 3, [&] { return Get16(answer) != 0; }) != 0)
        return 1;
    Info = {};
    Info.DataLength = Get16(answer);
    Info.TrackNumber = answer[2];
    Info.SessionNumber = answer[3];
    Info.Damage = (answer[5] >> 5) & 1;
    Info.Copy = (answer[5] >> 4) & 1;
    Info.TrackMode = answer[5] & 0x0F;
    Info.RT = (answer[6] >> 7) & 1;
    Info.Blank = (answer[6] >> 6) & 1;
    Info.Packet = (answer[6] >> 5) & 1;
    Info.FixedPacket = (answer[6] >> 4) & 1;
    Info.DataMode = answer[6] & 0x0F;
    // Block addresses can be negative before the start of the program area, hence the signed
    // conversion: 0xFFFFFF6A becomes -150.
    Info.TrackStartAddress = std::int32_t(Get32(answer + 8));
    Info.NextWritableAddress = std::int32_t(Get32(answer + 12));
    Info.FreeBlocks = std::int32_t(Get32(answer + 16));
    Info.FixedPacketSize = std::int32_t(Get32(answer + 20));
    Info.TrackSize = std::int32_t(Get32(answer + 24));
    return 0;
}

Byte ReadCD(Byte HostAdapter, Byte Target, const QString& Mode, TSCSIStatus& Status, std::uint32_t Length,
            std::uint8_t* Buffer, std::uint16_t Count, std::int32_t LBA, Byte SubChannel, bool Raw) {
    TCommand command = WithData(HostAdapter, Target, 0xBE, 12, SRB_DIR_IN, Buffer, Length);
    Put32(command.Cdb + 2, std::uint32_t(LBA));
    // The sector count field spans bytes 6 to 8; Count fills the lower two and byte 6 stays 0.
    Put16(command.Cdb + 7, Count);
    // Selects which parts of a sector are returned, and the order of the tests matters: audio
    // ignores Raw, and Raw overrides the data modes. 0x10 is user data alone, 0xF8 adds sync,
    // headers and error correction, and 0x58 is sub-header, user data and error correction. Length
    // has to match Count sectors of the resulting size.
    command.Cdb[9] = Mode == "Audio" ? 0x10 : Raw ? 0xF8 : Mode == "Mode2" ? 0x58 : 0x10;
    command.Cdb[10] = SubChannel;
    command.ZeroFirst = true;
    return Send(command, Status, 1);
}

Byte ReadTOC(Byte HostAdapter, Byte Target, const QString& Format, Byte Number, TSCSIStatus& Status,
             std::uint8_t* Buffer, bool Legacy, bool MSF, std::uint16_t Length) {
    static const QStringList Formats = {"TOC", "SESSIONINFO", "TOCFULL", "PMA", "ATIP"};
    // indexOf gives -1 for a name not in the list, and max turns that into 0, so an unknown format
    // is read as "TOC".
    int format = std::max<qsizetype>(Formats.indexOf(Format.toUpper()), 0);
    TCommand command = WithData(HostAdapter, Target, 0x43, 10, SRB_DIR_IN, Buffer, Length);
    command.Cdb[1] = MSF ? 0x02 : 0x00;
    if (!Legacy) {
        command.Cdb[2] = Byte(format);
    } else if (format <= 2) {
        // Older drives expect the format in the top two bits of the last byte: "SESSIONINFO"
        // becomes 0x40 and "TOCFULL" 0x80.
        command.Cdb[9] = Byte(format << 6);
    } else {
        MessageDlg("PMA or ATIP Read TOC command not supported on legacy devices", mtError, mbOK);
    }
    command.Cdb[6] = Number;
    Put16(command.Cdb + 7, Length);
    command.ZeroFirst = true;
    return Send(command, Status, 1);
}

Byte setwriteparams(const TDriveData& Drive, int BurningMode, const QString& TrackMode,
                    const QString& DiscType, bool TestWrite, bool MultiSession) {
    if (!Drive.ModePage)
        return 1;
    // This stays the drive's untouched answer; the changes are made in a separate list, so
    // repeated calls do not build on each other.
    const TModePage& answer = *Drive.ModePage;
    int at = FindModePage(answer.data(), ModePageSize, 0x05);
    if (at < 0)
        return 1;
    // A mode parameter header of zeros, then the drive's page, bounded to the list.
    constexpr int ListSize = 155, HeaderSize = 8;
    std::uint8_t list[ListSize] = {};
    std::uint8_t* page = list + HeaderSize;
    // The page's length byte does not count the first two bytes, hence the + 2. The other two
    // limits keep the copy inside the list and inside the stored answer: a length of 50 found at
    // offset 8 gives min(52, 147, 247) = 52.
    int pageBytes = std::min({answer[std::size_t(at) + 1] + 2, ListSize - HeaderSize, ModePageSize - at});
    std::memcpy(page, answer.data() + at, std::size_t(pageBytes));
    // Catalogue number, ISRC and sub-header go out as zeros.
    if (pageBytes > 16)
        std::memset(page + 16, 0, std::size_t(pageBytes - 16));
    // Clears the flag bits the drive may have set beside the page code in its answer.
    page[0] = 0x05;
    // The mode numbers run opposite to the write types in the page: 1 becomes 3, 2 stays 2 and 3
    // becomes 1. Assigning the whole byte drops the flags from the drive's copy, so the ones
    // wanted are set again below: session-at-once as a test with underrun protection ends as 0x52.
    switch (BurningMode) {
    case 1:
        page[2] = 0x03;
        break;
    case 2:
        page[2] = 0x02;
        break;
    case 3:
        page[2] = 0x01;
        break;
    default:
        MessageDlg("Critical error - Illegal burning mode in setwriteparams", mtError, mbOK);
        break;
    }
    if (BurningMode >= 1 && BurningMode <= 3) {
        if (TestWrite)
            page[2] |= 0x10;
        // Replacing the byte would also clear the drive's underrun protection: a host that
        // stalls for a moment would then ruin the disc instead of pausing the write.
        if (Drive.BufferUnderrunFree)
            page[2] |= 0x40;
    }
    // 0x04 marks a data track and 0xC0 lets a further session follow, so a data track on a
    // multisession disc gets 0xC4.
    page[3] = Byte((TrackMode == "Audio" ? 0x00 : 0x04) | (MultiSession ? 0xC0 : 0x00));
    // Raw writing is tested first because there the block type does not depend on the track mode.
    // Otherwise a track mode not named here keeps the block type from the drive's copy.
    if (BurningMode == 1)
        page[4] = 1;
    else if (TrackMode == "Audio")
        page[4] = 0;
    else if (TrackMode == "Mode1")
        page[4] = 8;
    else if (TrackMode == "Mode2")
        page[4] = 13;
    // Another disc type leaves the session format as the drive reported it.
    if (DiscType == "CD-DA or CD-ROM")
        page[8] = 0x00;
    else if (DiscType == "CD-ROM XA")
        page[8] = 0x20;
    std::memset(page + 10, 0, 4);
    // The audio pause length in sectors: 150 is two seconds at 75 sectors per second.
    page[15] = 150;

    // The parameter list as long as the page says, and exactly that much sent.
    std::uint32_t listLength = std::uint32_t(std::min(answer[std::size_t(at) + 1] + 10, ListSize));
    TCommand command = WithData(Drive.HostAdapter, Drive.Target, 0x55, 10, SRB_DIR_OUT, list, listLength);
    // Tells the drive that the list is in page format.
    command.Cdb[1] = 0x10;
    // The same length as in the request: a page length of 50 makes a list of 60 bytes, 8 for the
    // header, 2 for code and length, and 50 of content.
    Put16(command.Cdb + 7, listLength);
    TSCSIStatus status;
    return Send(command, status, 1);
}

Byte SendCueSheet(Byte HostAdapter, Byte Target, std::uint8_t* Buffer, TSCSIStatus& Status,
                  std::uint32_t Length) {
    TCommand command = WithData(HostAdapter, Target, 0x5D, 10, SRB_DIR_OUT, Buffer, Length);
    // Only the low 16 bits of Length reach the command, so a cue sheet must stay below 65536
    // bytes.
    Put16(command.Cdb + 7, Length);
    return Send(command, Status, 1);
}

Byte SendOPC(Byte HostAdapter, Byte Target, TSCSIStatus& Status) {
    TCommand command = NoData(HostAdapter, Target, 0x54, 10);
    // Asks the drive to carry out the power calibration itself; no calibration data is sent along.
    command.Cdb[1] = 1;
    return Send(command, Status, 3);
}

Byte SetCDSpeed(Byte HostAdapter, Byte Target, std::uint16_t ReadSpeed, TSCSIStatus& Status,
                std::uint16_t WriteSpeed) {
    TCommand command = NoData(HostAdapter, Target, 0xBB, 12);
    // The read speed goes in bytes 2 and 3, the write speed in bytes 4 and 5, although Status
    // stands between them in the parameter list.
    Put16(command.Cdb + 2, ReadSpeed);
    Put16(command.Cdb + 4, WriteSpeed);
    return Send(command, Status, 3);
}

// The position in Words is also the command's value: bit 0 starts the disc and bit 1 moves the
// tray, so "Eject" is 2 and "Load" is 3. The comparison is case-sensitive, and an unknown word
// returns 1 with nothing sent.
Byte StartStopUnit(Byte HostAdapter, Byte Target, const QString& Word) {
    static const QStringList Words = {"Stop", "Start", "Eject", "Load"};
    int action = int(Words.indexOf(Word));
    if (action < 0) {
        MessageDlg("Critical error - Illegal operation in StartStopUnit", mtError, mbOK);
        return 1;
    }
    TCommand command = NoData(HostAdapter, Target, 0x1B, 6);
    command.Cdb[4] = Byte(action);
    TSCSIStatus status;
    return Send(command, status, 3);
}

// Nine tries with 250 ms between them, so a drive that keeps refusing adds two seconds of pauses
// before the failure is returned.
Byte SynchronizeCache(Byte HostAdapter, Byte Target, TSCSIStatus& Status) {
    return Send(NoData(HostAdapter, Target, 0x35, 10), Status, 9);
}

Byte CloseSession(Byte HostAdapter, Byte Target, TSCSIStatus& Status) {
    TCommand command = NoData(HostAdapter, Target, 0x5B, 10);
    // Selects closing the session; byte 1 stays 0, so the drive is not asked to answer before the
    // work is done.
    command.Cdb[2] = 2;
    return Send(command, Status, 3);
}

namespace {

// WRITE(10) or WRITE(12) of one packet, straight from the packet's own buffer.
TCommand WriteCommand(Byte HostAdapter, Byte Target, Byte Opcode, Byte CdbLength, const TPacket& Packet) {
    TCommand command = WithData(HostAdapter, Target, Opcode, CdbLength, SRB_DIR_OUT, Packet.Data,
                                std::uint32_t(Packet.Length));
    // The address is sent as its 32-bit pattern, so a negative LBA keeps its sign for the drive.
    // The sector count is left to the callers, because its place and width differ between the two
    // commands.
    Put32(command.Cdb + 2, std::uint32_t(Packet.LBA));
    return command;
}

} // namespace

Byte WritePacket10(Byte HostAdapter, Byte Target, const TPacket& Packet, TSCSIStatus& Status) {
    TCommand command = WriteCommand(HostAdapter, Target, 0x2A, 10, Packet);
    // This form has 16 bits for the sector count, so a packet may hold at most 65535 sectors.
    Put16(command.Cdb + 7, std::uint32_t(Packet.Sectors));
    return Send(command, Status, 1);
}

Byte WritePacket12(Byte HostAdapter, Byte Target, const TPacket& Packet, TSCSIStatus& Status) {
    TCommand command = WriteCommand(HostAdapter, Target, 0xAA, 12, Packet);
    // Here the count is 32 bits wide and starts at byte 6. As with the shorter form, a failed
    // write is not repeated but returned at once with its Status.
    Put32(command.Cdb + 6, std::uint32_t(Packet.Sectors));
    return Send(command, Status, 1);
}
