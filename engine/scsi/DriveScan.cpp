/*
 * Builds the drive lists at start-up: ScanBus sends an inquiry to the eight targets of each host
 * adapter and passes the CD devices to AddDrive, which fills one record and enters it in the
 * lists. The capabilities have to be read before the write modes are probed, because the probe
 * sends its parameters through setwriteparams, which takes BufferUnderrunFree and the stored page
 * copy from the record. Both lists point to the same record, so a change made through one shows in
 * the other.
 */
#include "engine/scsi/DriveScan.h"

#include "engine/scsi/MMC.h"
#include "engine/scsi/SCSIRequest.h"

#include <cmath>

TDriveList DriveList;
TDriveList RecorderList;

namespace {

constexpr int InquiryLength = 36;
constexpr std::uint8_t CDDevice = 0x05;
constexpr std::uint8_t DefaultValues = 0x80, CurrentValues = 0x00;
constexpr std::uint8_t CapabilitiesPage = 0x2A, WriteParametersPage = 0x05;
constexpr int KBPerSpeed = 176;

std::uint8_t Bit(std::uint8_t value, int bit) {
    return (value >> bit) & 1;
}

// Walks downwards from bit "from", so the highest bit comes first: Bits(0x60, 7, 3) looks at bits
// 7, 6 and 5 and gives "011".
QString Bits(std::uint8_t value, int from, int count) {
    QString text;
    for (int bit = from; bit > from - count; --bit)
        text += QChar(Bit(value, bit) ? '1' : '0');
    return text;
}

// 7056 kB/s is 40.09 units and becomes 40. A drive that reports 0 gets 0, which is not the same as
// the -1 of a speed never reported.
std::int16_t TimesSpeed(std::uint16_t kbPerSecond) {
    // to nearest, ties to even
    return std::int16_t(std::lrint(double(kbPerSecond) / KBPerSpeed));
}

} // namespace

// The fields are of fixed width without a terminating zero, so Count alone bounds the read. A
// field of blanks ends as an empty string, and the isEmpty test stops the loop before back() is
// called on it.
QString InquiryString(const std::uint8_t* Data, int Offset, int Count) {
    QString text = QString::fromLatin1(reinterpret_cast<const char*>(Data + Offset), Count);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    return text;
}

// The largest value TimesSpeed can return is 372, and 372 * 176 = 65472 still fits the 16-bit
// speed.
void AddSpeedEntry(int Speed, TSpeedList& List) {
    List.push_back({QString::number(Speed) + "x", std::uint16_t(Speed * KBPerSpeed)});
}

void BuildSpeedList(std::int16_t MaxSpeed, TSpeedList& List) {
    // As an unsigned number -1 becomes 65535, so all the fixed speeds pass the test in the loop
    // below; the separate check for -1 keeps "65535x" out of the list. A maximum of 52 gives Max,
    // 52x, 40x and so on down to 1x, while 24 gives Max, 20x, 16x and so on, without a 24x entry.
    const std::uint16_t max = std::uint16_t(MaxSpeed);
    List.clear();
    List.push_back({"Max", 0xFFFF});
    if (max > 40 && MaxSpeed != -1)
        AddSpeedEntry(max, List);
    for (int speed : {40, 30, 20, 16, 12, 10, 8, 6, 4, 2, 1})
        if (speed <= max)
            AddSpeedEntry(speed, List);
}

bool GetDriveCapabilities(TDriveData& Drive) {
    std::uint8_t answer[ModePageSize];
    if (ModeSenseChecked(Drive.HostAdapter, Drive.Target, DefaultValues, sizeof answer, answer,
                         CapabilitiesPage))
        return false;
    // The offsets used below count from the page's first byte, which lies behind the header and
    // any block descriptors.
    int at = FindModePage(answer, sizeof answer, CapabilitiesPage);
    if (at < 0)
        return false;
    // Bytes past the answer buffer read as 0.
    auto byte = [&](int i) { return at + i < ModePageSize ? answer[at + i] : std::uint8_t(0); };
    // Page words arrive with the high byte first.
    auto word = [&](int i) { return std::uint16_t(byte(i) << 8 | byte(i + 1)); };
    TDriveData& d = Drive;
    d.PageLength = byte(1);
    d.Method2 = Bit(byte(2), 2), d.CDRWRead = Bit(byte(2), 1), d.CDRRead = Bit(byte(2), 0);
    d.TestWrite = Bit(byte(3), 2), d.CDRWWrite = Bit(byte(3), 1), d.CDRWrite = Bit(byte(3), 0);
    d.BufferUnderrunFree = Bit(byte(4), 7);
    d.MultiSession = Bit(byte(4), 6), d.Mode2Form2 = Bit(byte(4), 5), d.Mode2Form1 = Bit(byte(4), 4);
    d.DigitalPort2 = Bit(byte(4), 3), d.DigitalPort1 = Bit(byte(4), 2), d.Composite = Bit(byte(4), 1);
    d.AudioPlay = Bit(byte(4), 0);
    d.ReadBarCode = Bit(byte(5), 7), d.UPC = Bit(byte(5), 6), d.ISRC = Bit(byte(5), 5);
    d.C2Pointers = Bit(byte(5), 4), d.RWDeinterleaved = Bit(byte(5), 3), d.RWSupported = Bit(byte(5), 2);
    d.CDDAStreamAccurate = Bit(byte(5), 1), d.CDDACommands = Bit(byte(5), 0);
    d.Eject = Bit(byte(6), 3), d.PreventJumper = Bit(byte(6), 2), d.LockState = Bit(byte(6), 1);
    d.Lock = Bit(byte(6), 0);
    d.SoftwareSlotSelection = Bit(byte(7), 3), d.SupportsDiscPresent = Bit(byte(7), 2);
    d.SeparateChannelMute = Bit(byte(7), 1), d.SeparateVolumeLevels = Bit(byte(7), 0);
    // A drive that claims neither to write nor to read CD-R is entered as able to read it.
    if (!d.CDRWrite && !d.CDRRead)
        d.CDRRead = 1;
    d.MaxReadSpeedKB = word(8);
    d.MaxReadSpeed = TimesSpeed(d.MaxReadSpeedKB);
    d.VolumeLevels = word(10);
    d.BufferSize = word(12);
    d.CurrentReadSpeed = word(14);
    d.LoadingMechanism = Bits(byte(6), 7, 3);
    d.BCKLength = Bits(byte(17), 5, 2);
    d.LSBF = Bit(byte(17), 3), d.RCK = Bit(byte(17), 2), d.BCK = Bit(byte(17), 1);
    // The page length leaves out the first two bytes, so a length of 20 means the page ends at
    // byte 21, the last one word(20) needs. With a shorter page MaxWriteSpeed stays -1 and the
    // write list offers all the fixed speeds.
    if (d.PageLength > 19) {
        d.MaxWriteSpeedKB = word(18);
        d.MaxWriteSpeed = TimesSpeed(d.MaxWriteSpeedKB);
        d.CurrentWriteSpeed = word(20);
    }
    return true;
}

// The current values are asked for only if the default values cannot be read, and the probe gives
// up when both requests fail. setwriteparams works on its own copy of the page, so all three
// trials start from the same answer.
bool ProbeWriteModes(TDriveData& Drive) {
    std::uint8_t* page = Drive.ModePage->data();
    if (ModeSenseChecked(Drive.HostAdapter, Drive.Target, DefaultValues, ModePageSize, page,
                         WriteParametersPage) &&
        ModeSenseChecked(Drive.HostAdapter, Drive.Target, CurrentValues, ModePageSize, page,
                         WriteParametersPage))
        return false;
    auto accepted = [&](int burningMode) {
        return std::uint8_t(setwriteparams(Drive, burningMode, "Audio", "CD-DA or CD-ROM", true, false) == 0);
    };
    Drive.SAOSupported = accepted(2);
    Drive.DAOSupported = accepted(1);
    Drive.TAOSupported = accepted(3);
    return Drive.SAOSupported || Drive.DAOSupported || Drive.TAOSupported;
}

// InquiryData must hold at least 36 bytes, since the revision field ends at byte 35.
void AddDrive(std::uint8_t HostAdapter, std::uint8_t Target, const std::uint8_t* InquiryData) {
    auto drive = std::make_shared<TDriveData>();
    drive->HostAdapter = HostAdapter;
    drive->Target = Target;
    drive->ModePage = std::make_shared<TModePage>();
    drive->VendorID = InquiryString(InquiryData, 8, 8);
    drive->ProductID = InquiryString(InquiryData, 16, 16);
    drive->ProductRevision = InquiryString(InquiryData, 32, 4);
    drive->MaxWriteSpeed = -1;
    drive->MaxReadSpeed = -1;
    // A failure here does not keep the drive out of DriveList; its speeds stay at -1 and its lists
    // then hold all the fixed speeds.
    drive->CapabilitiesRead = GetDriveCapabilities(*drive);
    drive->CanRecord = ProbeWriteModes(*drive);
    auto readSpeeds = std::make_shared<TSpeedList>(), writeSpeeds = std::make_shared<TSpeedList>();
    BuildSpeedList(drive->MaxReadSpeed, *readSpeeds);
    BuildSpeedList(drive->MaxWriteSpeed, *writeSpeeds);
    drive->ReadSpeeds = readSpeeds;
    drive->WriteSpeeds = writeSpeeds;
    QString text = QString::asprintf("%02X:%02X", HostAdapter, Target) + "  " + drive->VendorID + " " +
                   drive->ProductID + " " + drive->ProductRevision;
    DriveList.push_back({text, drive});
    if (drive->CanRecord)
        RecorderList.push_back({text, drive});
}

// Adds to the lists without clearing them, so scanning again without FreeDriveRecords would enter
// the drives twice.
void ScanBus() {
    std::uint8_t inquiry[InquiryLength];
    int adapters = GetSupportInfo();
    for (int adapter = 0; adapter < adapters; ++adapter) {
        HostAdapterInquiry(std::uint8_t(adapter));
        for (std::uint8_t target = 0; target < 8; ++target) {
            // The low five bits of the first inquiry byte are the device type; the upper three are
            // masked off before the comparison.
            if (Inquiry(std::uint8_t(adapter), target, inquiry, InquiryLength) == 0 &&
                (inquiry[0] & 0x1F) == CDDevice)
                AddDrive(std::uint8_t(adapter), target, inquiry);
        }
    }
}

// Drops the lists' shares only; a record that is still held elsewhere lives until that holder lets
// go.
void FreeDriveRecords() {
    DriveList.clear();
    RecorderList.clear();
}
