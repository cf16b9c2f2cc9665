/*
 * Answers SCSI/MMC commands in software as a CD drive would, with FProfile deciding which pages,
 * write types and quirks it shows. Execute logs a command, looks for an injected fault, then runs
 * the handler chosen by Dispatch under FLock. A handler either fills its answer, or gives up with
 * an ECheckCondition that Execute turns into sense bytes. Handlers that need a disc go through
 * RequireMedium, which also steps the loading states kept between commands. MODE SELECT leaves the
 * write parameters in FPage05, and the write commands pass them to FWriter with the disc, so the
 * page has to be set before writing starts.
 */
#include "platform/emudrive/EmulatedDrive.h"

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstring>

using namespace Ecma130;

namespace {

// Operation codes, matched against the first CDB byte. Dispatch answers a code without a case
// there with 5/20/00 (invalid operation code).
enum : std::uint8_t {
    OpTestUnitReady = 0x00,
    OpInquiry = 0x12,
    OpStartStop = 0x1B,
    OpPreventAllow = 0x1E,
    OpReadToc = 0x43,
    OpReadDiscInfo = 0x51,
    OpReadTrackInfo = 0x52,
    OpSendOpc = 0x54,
    OpModeSelect = 0x55,
    OpModeSense = 0x5A,
    OpSendCueSheet = 0x5D,
    OpWrite10 = 0x2A,
    OpWrite12 = 0xAA,
    OpSetCdSpeed = 0xBB,
    OpReadCd = 0xBE,
    OpSynchronizeCache = 0x35,
    OpCloseTrackSession = 0x5B,
};

// CDB and parameter list fields are big-endian whatever the host's byte order.
std::uint32_t Be16(const std::uint8_t* p) {
    return p[0] << 8 | p[1];
}
// The top byte is widened to unsigned before its shift, so a set high bit does not run into the
// sign of an int. The result is signed because addresses may be negative: FF FF FF 6A reads as
// -150.
std::int32_t Be32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
// The value goes through unsigned so that a negative address keeps its bit pattern when shifted.
// Put16 stores only the low 16 bits of what it gets.
void Put32(std::uint8_t* p, std::int32_t v) {
    Put16(p, static_cast<std::uint32_t>(v) >> 16);
    Put16(p + 2, static_cast<std::uint32_t>(v));
}
// M, S, F in binary, the form MMC answers use.
void PutMsf(std::uint8_t* p, std::int32_t lba) {
    // LBA 0 becomes 0, 2, 0, and lead-in addresses come out with minutes of 90 and up: -151
    // becomes 99, 59, 74.
    const TMsf msf = LbaToMsf(lba);
    p[0] = static_cast<std::uint8_t>(msf.M);
    p[1] = static_cast<std::uint8_t>(msf.S);
    p[2] = static_cast<std::uint8_t>(msf.F);
}
// A TOC address: LBA, or 0, M, S, F.
void PutAddress(std::uint8_t* p, std::int32_t lba, bool msf) {
    if (msf) {
        p[0] = 0;
        PutMsf(p + 1, lba);
    } else {
        Put32(p, lba);
    }
}

// The blocks a command touches, for faults addressed by LBA.
void BlockRange(const TScsiCommand& c, std::int32_t& first, std::int32_t& last) {
    // Commands other than READ CD and the two writes keep this widest range, as they have no
    // blocks to compare with.
    first = INT32_MIN;
    last = INT32_MAX;
    std::int64_t count = -1;
    switch (c.Cdb[0]) {
    case OpReadCd:
        count = c.Cdb[6] << 16 | c.Cdb[7] << 8 | c.Cdb[8];
        break;
    case OpWrite10:
        count = Be16(c.Cdb + 7);
        break;
    case OpWrite12:
        // The 32-bit count passes through unsigned, so one above 0x7FFFFFFF stays positive in the
        // 64-bit variable.
        count = static_cast<std::uint32_t>(Be32(c.Cdb + 6));
        break;
    default:
        return;
    }
    first = Be32(c.Cdb + 2);
    // The last block is inclusive: 5 blocks from 100 end at 104. A count of 0 would end at 99,
    // before its start, so the range is held to the first block.
    last = static_cast<std::int32_t>(std::max<std::int64_t>(first, first + count - 1));
}

} // namespace

// Members are initialised in the order the class declares them, and Page05Default reads FProfile,
// so FProfile must be declared before FPage05. A drive that cannot write CD-R starts with write
// speed 0, and SetCdSpeed leaves it there.
TEmulatedDrive::TEmulatedDrive(const TDriveProfile& profile)
    : FProfile(profile), FPage05(Page05Default()), FReadSpeed(profile.MaxReadSpeed),
      FWriteSpeed(profile.CdrWrite ? profile.MaxWriteSpeed : 0), FWriter(FProfile) {}

TEmulatedDrive::~TEmulatedDrive() = default;

// Takes ownership of the disc and closes the tray. The writer is reset because its progress
// belongs to the disc before. A null disc is allowed and leaves the drive closed and empty, with
// no loading states pending.
void TEmulatedDrive::InsertDisc(std::unique_ptr<TDisc> disc) {
    std::lock_guard lock(FLock);
    FDisc = std::move(disc);
    FWriter.Reset();
    FTrayOpen = false;
    FBecomingReady = FDisc ? FLoadDelay : 0;
    FAttentionPending = FDisc && FLoadAttention;
}

// Moving from FDisc leaves it null, so later commands find no medium. Returns null when the drive
// was already empty.
std::unique_ptr<TDisc> TEmulatedDrive::RemoveDisc() {
    std::lock_guard lock(FLock);
    FWriter.Reset();
    return std::move(FDisc);
}

void TEmulatedDrive::SetTrayOpen(bool open) {
    std::lock_guard lock(FLock);
    // Only a change from open to closed with a disc inside counts as loading; closing a closed
    // tray must not restart the countdown. Unlike StartStopUnit, this ignores FPrevented.
    if (FTrayOpen && !open && FDisc) {
        FBecomingReady = FLoadDelay;
        FAttentionPending = FLoadAttention;
    }
    FTrayOpen = open;
}

bool TEmulatedDrive::TrayOpen() const {
    std::lock_guard lock(FLock);
    return FTrayOpen;
}

// The first value counts commands, not time: RequireMedium uses up one per call. Both values take
// effect at the next load, and a load already under way keeps its counters.
void TEmulatedDrive::SetLoadBehaviour(int becomingReady, bool unitAttention) {
    std::lock_guard lock(FLock);
    FLoadDelay = becomingReady;
    FLoadAttention = unitAttention;
}

bool TEmulatedDrive::Prevented() const {
    std::lock_guard lock(FLock);
    return FPrevented;
}

// While the reason is not empty, RequireMedium fails with 2/04/07 (operation in progress); an
// empty string ends that state.
void TEmulatedDrive::SetBusy(const QString& reason) {
    std::lock_guard lock(FLock);
    FBusy = reason;
}

QString TEmulatedDrive::BusyReason() const {
    std::lock_guard lock(FLock);
    return FBusy;
}

// Needs no lock, since Page05Default builds the page from the profile and does not touch FPage05.
QByteArray TEmulatedDrive::DefaultPage05() const {
    const TBytes page = Page05Default();
    return QByteArray(reinterpret_cast<const char*>(page.data()), page.size());
}

// The bytes are copied while the lock is held, so a MODE SELECT on another thread cannot change
// the page halfway through.
QByteArray TEmulatedDrive::CurrentPage05() const {
    std::lock_guard lock(FLock);
    return QByteArray(reinterpret_cast<const char*>(FPage05.data()), FPage05.size());
}

std::uint16_t TEmulatedDrive::ReadSpeed() const {
    std::lock_guard lock(FLock);
    return FReadSpeed;
}

std::uint16_t TEmulatedDrive::WriteSpeed() const {
    std::lock_guard lock(FLock);
    return FWriteSpeed;
}

// Runs one command from start to end and reports the outcome in c itself. The log entry takes its
// inputs before the command runs and its status afterwards, and each way out of here appends it.
void TEmulatedDrive::Execute(TScsiCommand& c) {
    const std::uint8_t op = c.Cdb[0];
    TLoggedCommand entry;
    // The copies and the hash below cost time on large writes, so they are made only when the log
    // keeps its entries.
    if (FLog.Kept()) {
        entry.Thread = std::this_thread::get_id();
        entry.Cdb = QByteArray(reinterpret_cast<const char*>(c.Cdb), c.CdbLength);
        entry.Direction = c.Direction;
        entry.Length = c.Length;
        // The length in the CDB may be larger than the buffer, so the copy is cut to c.Length.
        if ((op == OpModeSelect || op == OpSendCueSheet) && c.Direction == TScsiCommand::Out && c.Buffer) {
            const std::uint32_t listLength =
                op == OpModeSelect ? Be16(c.Cdb + 7) : (c.Cdb[6] << 16 | Be16(c.Cdb + 7));
            entry.Payload =
                QByteArray(reinterpret_cast<const char*>(c.Buffer), std::min(listLength, c.Length));
        }
        // For writes the log holds the address, block count and a SHA-1 of the buffer instead of
        // the data, which keeps long recordings small in memory.
        if ((op == OpWrite10 || op == OpWrite12) && c.Buffer) {
            std::int32_t last;
            BlockRange(c, entry.Lba, last);
            entry.Blocks = static_cast<std::uint32_t>(last - entry.Lba + 1);
            entry.Digest = QCryptographicHash::hash(
                QByteArrayView(reinterpret_cast<const char*>(c.Buffer), c.Length), QCryptographicHash::Sha1);
        }
    }

    // Success is preset and the sense cleared, so a command structure used again carries nothing
    // over from its last run.
    c.RequestStatus = SS_COMP;
    c.HostAdapterStatus = HASTAT_OK;
    c.TargetStatus = STATUS_GOOD;
    c.Transferred = 0;
    std::memset(c.Sense, 0, sizeof c.Sense);
    TSense sense;
    bool failed = false;

    std::int32_t first, last;
    BlockRange(c, first, last);
    std::optional<TFault> fault = FFaults.Take(op, first, last);
    // The wait happens before FLock is taken, so other threads can still use the drive meanwhile.
    // A release within the command's timeout drops the fault and lets the command run normally;
    // otherwise it ends as a host adapter timeout without reaching a handler.
    if (fault && fault->Kind == TFault::Hang) {
        if (!FFaults.WaitForRelease(c.TimeoutMs)) {
            c.RequestStatus = SS_ERR;
            c.HostAdapterStatus = HASTAT_COMMAND_TIMEOUT;
            entry.RequestStatus = c.RequestStatus;
            FLog.Append(entry);
            return;
        }
        fault.reset();
    }
    // A busy target gives a status but no sense data, and the command is not carried out.
    if (fault && fault->Kind == TFault::Busy) {
        c.RequestStatus = SS_ERR;
        c.TargetStatus = STATUS_BUSY;
    } else if (fault && fault->Kind == TFault::CheckCondition) {
        sense = fault->Sense;
        failed = true;
    } else {
        try {
            std::lock_guard lock(FLock);
            // This fault changes only the two information commands, whose length field then reads
            // 0. With any other operation code it has no effect and the command runs as usual.
            if (fault && fault->Kind == TFault::ZeroLength && (op == OpReadDiscInfo || op == OpReadTrackInfo))
                op == OpReadDiscInfo ? ReadDiscInformation(c, true) : ReadTrackInformation(c, true);
            else
                DispatchAndFlush(c);
        } catch (const ECheckCondition& e) {
            sense = e.Sense;
            failed = true;
            // A handler may have set the count before the flush after it failed, and a failed
            // command must report no data.
            c.Transferred = 0;
        }
    }
    if (failed) {
        c.RequestStatus = SS_ERR;
        c.TargetStatus = STATUS_CHKCOND;
        // Fixed-format sense for a current error. Byte 7 counts the bytes after it: 10 makes 18 in
        // all, which covers the ASC and ASCQ at 12 and 13.
        c.Sense[0] = 0x70;
        c.Sense[2] = sense.Key;
        c.Sense[7] = 10;
        c.Sense[12] = sense.Asc;
        c.Sense[13] = sense.Ascq;
    }
    entry.RequestStatus = c.RequestStatus;
    entry.TargetStatus = c.TargetStatus;
    entry.Sense = sense;
    FLog.Append(entry);
}

void TEmulatedDrive::DispatchAndFlush(TScsiCommand& c) {
    // The sectors a command stores reach the disc file in one go as it ends; those of a
    // command that fails part-way still do, as they would have one by one.
    try {
        Dispatch(c);
    } catch (const ECheckCondition&) {
        // A second error from this flush is dropped, so that the host gets the sense of the
        // failure that came first; the throw below passes on that outer exception.
        try {
            if (FDisc)
                FDisc->FlushStored();
        } catch (const ECheckCondition&) {
        }
        throw;
    }
    // Here a flush error is not caught, so a command whose data cannot be stored fails even though
    // its handler succeeded.
    if (FDisc)
        FDisc->FlushStored();
}

// Sends the smallest of the answer, the allocation length in the CDB and the buffer; a null buffer
// gets nothing. The length fields inside the data are not adjusted, so a host can ask for 4 bytes,
// read the full length there and ask again.
void TEmulatedDrive::Reply(TScsiCommand& c, const TBytes& data, std::uint32_t allocation) {
    const std::uint32_t n = std::min<std::uint32_t>(
        {static_cast<std::uint32_t>(data.size()), allocation, c.Buffer ? c.Length : 0});
    if (n)
        std::memcpy(c.Buffer, data.data(), n);
    c.Transferred = n;
}

void TEmulatedDrive::Dispatch(TScsiCommand& c) {
    const std::uint8_t op = c.Cdb[0];
    // A device that is not a CD drive still identifies itself and answers the ready test, but
    // refuses the rest as unknown.
    if (FProfile.DeviceType != 0x05 && op != OpInquiry && op != OpTestUnitReady)
        Fail(5, 0x20, 0x00);
    switch (op) {
    case OpInquiry:
        return Inquiry(c);
    case OpTestUnitReady:
        return TestUnitReady();
    case OpStartStop:
        return StartStopUnit(c);
    case OpPreventAllow:
        // The lock state needs no medium. StartStopUnit obeys it when ejecting and Page2A reports
        // it.
        FPrevented = c.Cdb[4] & 0x01;
        return;
    case OpModeSense:
        return ModeSense(c);
    case OpModeSelect:
        return ModeSelect(c);
    case OpSetCdSpeed:
        return SetCdSpeed(c);
    case OpSendOpc:
        return SendOpc();
    case OpReadDiscInfo:
        return ReadDiscInformation(c, false);
    case OpReadTrackInfo:
        return ReadTrackInformation(c, false);
    case OpReadToc:
        return ReadToc(c);
    case OpReadCd:
        return ReadCd(c);
    // These five share the checks for a writing drive and a medium, so they are told apart only
    // after those have passed.
    case OpSendCueSheet:
    case OpWrite10:
    case OpWrite12:
    case OpSynchronizeCache:
    case OpCloseTrackSession:
        return WriteCommand(c);
    default:
        Fail(5, 0x20, 0x00);
    }
}

// Fails with the first reason that applies, in this order: busy, tray open, no disc, becoming
// ready, medium changed. A call can use up a pending state, so a handler should call it once per
// command. With a load delay of 2 and attention on, two commands fail with 2/04/01, the third with
// 6/28/00, and the fourth goes through.
void TEmulatedDrive::RequireMedium() {
    if (!FBusy.isEmpty())
        Fail(2, 0x04, 0x07);
    if (FTrayOpen)
        Fail(2, 0x3A, 0x02);
    if (!FDisc)
        Fail(2, 0x3A, 0x01);
    if (FBecomingReady > 0) {
        --FBecomingReady;
        Fail(2, 0x04, 0x01);
    }
    if (FAttentionPending) {
        // Cleared before failing, because Fail does not return; otherwise each later command would
        // report the same medium change.
        FAttentionPending = false;
        Fail(6, 0x28, 0x00);
    }
}

// Leaves out RequireMedium, so the drive can be identified while empty, busy or loading.
void TEmulatedDrive::Inquiry(TScsiCommand& c) {
    TBytes r(36, 0);
    r[0] = FProfile.DeviceType;
    // The removable medium bit.
    r[1] = 0x80;
    r[2] = 0x00;
    r[3] = 0x02;
    // Additional length, counted from byte 5: 36 - 5 = 31.
    r[4] = 31;
    // The text fields have fixed widths without a terminator: longer text is cut, shorter text
    // padded with spaces. The 14 characters of "EMULATED CD-RW" get two spaces.
    auto put = [&](int offset, int size, const QByteArray& text) {
        for (int i = 0; i < size; ++i)
            r[offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
    };
    put(8, 8, FProfile.Vendor);
    put(16, 16, FProfile.Product);
    put(32, 4, FProfile.Revision);
    Reply(c, r, c.Cdb[4]);
}

void TEmulatedDrive::TestUnitReady() {
    RequireMedium();
}

void TEmulatedDrive::StartStopUnit(const TScsiCommand& c) {
    const bool loadEject = c.Cdb[4] & 0x02, start = c.Cdb[4] & 0x01;
    if (!loadEject)
        return; // the motor: the emulated drive is always spun up
    // The prevent state blocks only ejecting; loading stays possible while it is set.
    if (!start) {
        if (FPrevented)
            Fail(5, 0x53, 0x02);
        FTrayOpen = true;
    } else if (FTrayOpen) {
        // Closing an open tray by command starts the same loading states as SetTrayOpen; a load
        // command on a closed tray does nothing.
        FTrayOpen = false;
        if (FDisc) {
            FBecomingReady = FLoadDelay;
            FAttentionPending = FLoadAttention;
        }
    }
}

// Builds the capabilities page in the layout its length selects. The length does not count the
// code and length bytes, hence the two extra. With current false the speeds are the maximums,
// which serve as the page's default values.
std::vector<std::uint8_t> TEmulatedDrive::Page2A(bool current) const {
    const int length = FProfile.Page2ALength;
    TBytes p(length + 2, 0);
    p[0] = 0x2A;
    p[1] = static_cast<std::uint8_t>(length);
    p[2] = (FProfile.CdrRead ? 0x01 : 0) | (FProfile.CdrwRead ? 0x02 : 0) | 0x04;
    p[3] = (FProfile.CdrWrite ? 0x01 : 0) | (FProfile.CdrwWrite ? 0x02 : 0) | (FProfile.TestWrite ? 0x04 : 0);
    // Audio play, mode 2 form 1 and 2, multi-session, underrun-free recording.
    p[4] = 0x01 | 0x10 | 0x20 | 0x40 | (FProfile.UnderrunFree ? 0x80 : 0);
    p[5] = 0x01 | 0x02 | 0x04 | 0x20 | 0x40;             // CD-DA commands, accurate, R-W, ISRC, UPC
    p[6] = 0x01 | (FPrevented ? 0x02 : 0) | 0x08 | 0x20; // lock, lock state, eject, tray
    p[7] = 0x03;
    Put16(&p[8], FProfile.MaxReadSpeed);
    Put16(&p[10], 256);
    Put16(&p[12], FProfile.BufferKB);
    Put16(&p[14], current ? FReadSpeed : FProfile.MaxReadSpeed);
    const std::uint16_t write = current ? FWriteSpeed : FProfile.MaxWriteSpeed;
    // A page of length 0x12 ends at byte 19, so the write speed at 20-21 would fall outside it.
    if (length > 0x12) {
        Put16(&p[18], FProfile.MaxWriteSpeed);
        Put16(&p[20], write);
    }
    if (length >= 0x1E) {
        // The descriptors begin at byte 32, four bytes each with the speed in the last two. Length
        // 0x26 gives (40 - 32) / 4 = 2 of them, in falling order: for a maximum of 8467, 8467 and
        // then 8467 * 1 / 2 = 4233. Length 0x1E gives none.
        Put16(&p[28], write);
        const int descriptors = (length + 2 - 32) / 4;
        Put16(&p[30], descriptors);
        for (int i = 0; i < descriptors; ++i)
            Put16(&p[34 + 4 * i], FProfile.MaxWriteSpeed * (descriptors - i) / descriptors);
    }
    // Applied last so that they win over the values computed above. Offsets 0 and 1 are skipped to
    // keep the page code and length intact, as are offsets past the end of a shorter page.
    for (const auto& [offset, value] : FProfile.Page2ABytes)
        if (offset >= 2 && offset < static_cast<int>(p.size()))
            p[offset] = value;
    return p;
}

// The page as it stands before any MODE SELECT. Page05Length must be at least 14, because the
// pause length is written at bytes 14 and 15.
std::vector<std::uint8_t> TEmulatedDrive::Page05Default() const {
    TBytes p(FProfile.Page05Length + 2, 0);
    p[0] = 0x05 | (FProfile.Page05PsBit ? 0x80 : 0);
    p[1] = static_cast<std::uint8_t>(FProfile.Page05Length);
    p[2] = 0x01; // track-at-once
    p[3] = 0x04; // data track
    p[4] = 0x08; // mode 1
    // Audio pause length in blocks: 150 are two seconds at 75 per second.
    Put16(&p[14], 150);
    return p;
}

// Answers from the profile and the stored settings alone, so it works without a disc. An unknown
// page, or page 05 on a profile without it, is an invalid CDB field.
void TEmulatedDrive::ModeSense(TScsiCommand& c) {
    // Page control: 0 current, 1 changeable, 2 default, 3 saved values. Saved values have a sense
    // code of their own (5/39/00); the changeable mask is not offered.
    const int page = c.Cdb[2] & 0x3F, control = c.Cdb[2] >> 6;
    const bool noBlockDescriptor = c.Cdb[1] & 0x08;
    if (control == 3)
        Fail(5, 0x39, 0x00);
    if (control == 1 || (control == 2 && !FProfile.DefaultPageControl))
        Fail(5, 0x24, 0x00);
    TBytes body;
    if (page == 0x2A) {
        body = Page2A(control == 0);
    } else if (page == 0x05 && FProfile.Page05Supported) {
        body = control == 0 ? FPage05 : Page05Default();
        // ModeSelect stores the page with the PS bit cleared, so the bit is set anew from the
        // profile.
        body[0] = 0x05 | (FProfile.Page05PsBit ? 0x80 : 0);
    } else {
        Fail(5, 0x24, 0x00);
    }
    // The host can suppress the block descriptor with the DBD bit of CDB byte 1, even on a profile
    // that sends one.
    const bool descriptor = FProfile.BlockDescriptor && !noBlockDescriptor;
    const int descriptorLength = descriptor ? 8 : 0;
    TBytes r(8 + descriptorLength + body.size(), 0);
    r[2] = FProfile.HeaderMediumType;
    r[7] = static_cast<std::uint8_t>(descriptorLength);
    if (descriptor)
        r[8 + 6] = 0x08; // 2,048-byte blocks
    std::copy(body.begin(), body.end(), r.begin() + 8 + descriptorLength);
    // The length field does not count its own two bytes: a 52-byte page 05 after the 8-byte header
    // makes 60 bytes and a field of 58.
    Put16(&r[0], static_cast<std::uint32_t>(r.size() - 2));
    Reply(c, r, Be16(c.Cdb + 7));
}

// Checks the whole parameter list before storing any of it, so a refused page leaves the earlier
// settings in force. Wrong lengths fail with 5/1A/00 and wrong contents with 5/26. A list length
// of 0 is no error and changes nothing.
void TEmulatedDrive::ModeSelect(const TScsiCommand& c) {
    const std::uint32_t length = Be16(c.Cdb + 7);
    if (length == 0)
        return;
    if (c.Direction != TScsiCommand::Out || !c.Buffer || c.Length < length || length < 8)
        Fail(5, 0x1A, 0x00);
    const std::uint8_t* list = c.Buffer;
    const std::uint32_t descriptors = Be16(list + 6);
    // Either no block descriptor or one of 8 bytes is accepted; it is stepped over without being
    // read.
    if (descriptors != 0 && descriptors != 8)
        Fail(5, 0x26, 0x00);
    // Makes sure the page code and length byte are within the list before they are read below.
    if (length < 8 + descriptors + 2)
        Fail(5, 0x1A, 0x00);
    const std::uint8_t* page = list + 8 + descriptors;
    if ((page[0] & 0x3F) != 0x05 || !FProfile.Page05Supported)
        Fail(5, 0x26, 0x00);
    // The page must have exactly the profile's length, so FPage05 keeps its size whatever the host
    // sends.
    if (page[1] != FProfile.Page05Length)
        Fail(5, 0x26, 0x00);
    if (length < 8 + descriptors + 2 + page[1])
        Fail(5, 0x1A, 0x00);

    const int writeType = page[2] & 0x0F, trackMode = page[3] & 0x0F, blockType = page[4] & 0x0F;
    const bool test = page[2] & 0x10;
    const int multiSession = page[3] >> 6, sessionFormat = page[8];
    if (!FProfile.WriteTypes.count(writeType))
        Fail(5, 0x26, 0x00);
    // The block type is checked against the profile for raw writing alone; track-at-once has its
    // own rule below.
    if (writeType == 3 && !FProfile.RawBlockTypes.count(blockType))
        Fail(5, 0x26, 0x00);
    // Track mode bit 2 marks a data track. Audio must go with block type 0 and data with types 8
    // to 13: track mode 4 with block type 8, as in the default page, passes, while 4 with 0 is
    // refused.
    if (writeType == 1) {
        const bool data = trackMode & 0x04;
        if ((!data && blockType != 0) || (data && (blockType < 8 || blockType > 13)))
            Fail(5, 0x26, 0x00);
    }
    if (test && !FProfile.TestWrite)
        Fail(5, 0x26, 0x00);
    // Bit 6 asks for underrun-free recording, which a drive lacking it must refuse rather than
    // ignore.
    if ((page[2] & 0x40) && !FProfile.UnderrunFree)
        Fail(5, 0x26, 0x00);
    // The session formats allowed are 00 (CD-DA or CD-ROM), 10 (CD-I) and 20 (CD-ROM XA).
    if (multiSession == 1 || (sessionFormat != 0x00 && sessionFormat != 0x10 && sessionFormat != 0x20))
        Fail(5, 0x26, 0x02);
    FPage05.assign(page, page + 2 + page[1]);
    // Drops the PS bit, which has a meaning only in MODE SENSE answers.
    FPage05[0] &= 0x3F;
}

// Requests above the maximum are lowered to it without an error, so the customary FFFF for "as
// fast as possible" gives the profile's top speed.
void TEmulatedDrive::SetCdSpeed(const TScsiCommand& c) {
    const std::uint32_t read = Be16(c.Cdb + 2), write = Be16(c.Cdb + 4);
    FReadSpeed = static_cast<std::uint16_t>(std::min<std::uint32_t>(read, FProfile.MaxReadSpeed));
    if (FProfile.CdrWrite)
        FWriteSpeed = static_cast<std::uint16_t>(std::min<std::uint32_t>(write, FProfile.MaxWriteSpeed));
}

void TEmulatedDrive::SendOpc() {
    // Refused before RequireMedium, so that a command the drive does not know uses up none of the
    // loading states.
    if (!FProfile.CdrWrite)
        Fail(5, 0x20, 0x00);
    RequireMedium();
    if (!FDisc->Writable())
        Fail(5, 0x30, 0x05);
}

// Describes the disc as a whole: its status, the last session with its track range, and where the
// next lead-in and the last possible lead-out lie. zeroLength serves the injected fault and
// changes only the length field.
void TEmulatedDrive::ReadDiscInformation(TScsiCommand& c, bool zeroLength) {
    RequireMedium();
    const TDisc& d = *FDisc;
    TBytes r(34, 0);
    Put16(&r[0], zeroLength ? 0 : 0x20);
    const int closed = static_cast<int>(d.Sessions().size());
    const int next = d.NextTrackNumber();
    int sessions = closed, firstInLast = 1, lastInLast = 1;
    std::int32_t leadIn = FProfile.AtipLeadIn.value_or(d.AtipLeadIn());
    std::uint8_t state = 0;
    // A session that has no track yet answers with the number its first track will get.
    auto firstOfSession = [&](int session) {
        for (const TTrack& t : d.Tracks())
            if (t.Session == session)
                return t.Number;
        return next;
    };
    // Sets the status bits (0-1 for the disc, 2-3 for the last session) and the last session's
    // tracks. An unfinished or still empty session counts as one more than the closed ones: with
    // one closed session on an appendable disc, the answer is 2.
    switch (d.Status()) {
    case TDiscStatus::Blank:
        sessions = 1;
        break;
    case TDiscStatus::Open:
    case TDiscStatus::Damaged:
        state = 0x05;
        sessions = closed + 1;
        firstInLast = firstOfSession(sessions);
        lastInLast = d.Status() == TDiscStatus::Open ? next : next - 1;
        // After a closed session the next lead-in begins where that session's lead-out ends, so it
        // replaces the one from the ATIP.
        if (closed)
            leadIn = d.Sessions().back().LeadOutStart + d.Sessions().back().LeadOutLength;
        break;
    case TDiscStatus::Appendable:
        state = 0x01;
        sessions = closed + 1;
        firstInLast = lastInLast = next;
        if (closed)
            leadIn = d.Sessions().back().LeadOutStart + d.Sessions().back().LeadOutLength;
        break;
    case TDiscStatus::Complete:
        state = 0x0E;
        firstInLast = firstOfSession(closed);
        lastInLast = next - 1;
        break;
    }
    r[2] = state | (d.Erasable() ? 0x10 : 0);
    r[3] = 1;
    // The session count is split: low byte here, high byte at 9.
    r[4] = static_cast<std::uint8_t>(sessions);
    r[5] = static_cast<std::uint8_t>(firstInLast);
    r[6] = static_cast<std::uint8_t>(lastInLast);
    r[7] = 0x20;
    r[8] = d.Sessions().empty() ? 0 : d.Sessions().front().DiscType;
    r[9] = static_cast<std::uint8_t>(sessions >> 8);
    // On a complete disc nothing can follow, and FF in both address fields says that there is no
    // such address.
    if (d.Status() == TDiscStatus::Complete) {
        std::memset(&r[16], 0xFF, 8);
    } else {
        PutMsf(&r[17], leadIn);
        PutMsf(&r[21], d.LastLeadOut());
    }
    Reply(c, r, Be16(c.Cdb + 7));
}

// Finds the track by number or address and describes a recorded track, the invisible one that
// comes next, or one left damaged. Other address types match nothing and end in 5/24/00.
void TEmulatedDrive::ReadTrackInformation(TScsiCommand& c, bool zeroLength) {
    RequireMedium();
    const TDisc& d = *FDisc;
    const int addressType = c.Cdb[1] & 0x03;
    const std::int32_t value = Be32(c.Cdb + 2);
    const TTrack* track = nullptr;
    bool invisible = false;
    if (addressType == 1) {
        track = d.FindTrack(value);
        // The invisible track can be asked for as FF or by the number it will get.
        invisible = !track && (value == 0xFF || value == d.NextTrackNumber());
    } else if (addressType == 0) {
        track = d.TrackAt(value);
        // An address from the next writable one on belongs to the invisible track.
        invisible = !track && value >= d.NextWritable();
    }
    // The track an interrupted write left unfinished: damaged, not blank, no address to go on.
    const bool damaged = invisible && d.Status() == TDiscStatus::Damaged;
    // Must come after damaged is worked out, which needs the value before the test for a writable
    // disc.
    invisible = invisible && d.Writable();
    if (!track && !invisible && !damaged)
        Fail(5, 0x24, 0x00);

    // The profile's length must be at least 28, since the track size fills bytes 24-27.
    TBytes r(FProfile.TrackInfoLength, 0);
    Put16(&r[0], zeroLength ? 0 : static_cast<std::uint32_t>(r.size() - 2));
    if (damaged) {
        r[2] = static_cast<std::uint8_t>(d.NextTrackNumber());
        r[3] = static_cast<std::uint8_t>(d.Sessions().size() + 1);
        // Bit 5 marks damage. The track mode comes from page 05, as there is no recorded track to
        // take it from.
        r[5] = 0x20 | (FPage05[3] & 0x0F);
        r[6] = 0x0F;
        Put32(&r[8], d.NextWritable());
    } else if (invisible) {
        const std::int32_t nwa = d.NextWritable();
        // The room left up to the last possible lead-out, reported both as free blocks and as
        // track size: from 1000 to 336000 that is 335000 blocks.
        const std::int32_t free = d.LastLeadOut() - nwa;
        r[2] = static_cast<std::uint8_t>(d.NextTrackNumber());
        r[3] = static_cast<std::uint8_t>(d.Sessions().size() + 1);
        r[5] = FPage05[3] & 0x0F;
        r[6] = 0x4F; // blank, data mode unknown
        r[7] = 0x01; // next writable address valid
        Put32(&r[8], nwa);
        Put32(&r[12], nwa);
        Put32(&r[16], free);
        Put32(&r[24], free);
    } else {
        r[2] = static_cast<std::uint8_t>(track->Number);
        r[3] = static_cast<std::uint8_t>(track->Session);
        r[5] = track->Control & 0x0F;
        r[6] = !track->Data() ? 0x0F : track->Kind == TSectorKind::Mode1 ? 0x01 : 0x02;
        Put32(&r[8], track->Start);
        // End is the block after the track: start 0 and end 300 give a size of 300 and a last
        // recorded address of 299. That address is sent only when the profile's answer has room
        // for it.
        Put32(&r[24], track->End - track->Start);
        if (r.size() >= 32)
            Put32(&r[28], track->End - 1);
    }
    Reply(c, r, Be16(c.Cdb + 7));
}

void TEmulatedDrive::ReadToc(TScsiCommand& c) {
    RequireMedium();
    const TDisc& d = *FDisc;
    int format = c.Cdb[2] & 0x0F;
    // Older hosts put the format in the top two bits of byte 9. It is taken from there only when
    // byte 2 holds none: 0x80 there selects format 2, the full TOC.
    if (format == 0 && (c.Cdb[9] & 0xC0))
        format = c.Cdb[9] >> 6;
    const bool msf = c.Cdb[1] & 0x02;
    const int number = c.Cdb[6];

    // The ATIP belongs to the blank medium, so it is answered before the session checks below and
    // needs no closed session.
    if (format == 4) {
        if (!d.Recordable())
            Fail(5, 0x24, 0x00);
        TBytes r(24, 0);
        r[4] = 0x80;
        r[6] = 0x80 | (d.Erasable() ? 0x40 : 0);
        PutMsf(&r[8], FProfile.AtipLeadIn.value_or(d.AtipLeadIn()));
        PutMsf(&r[12], d.LastLeadOut());
        Put16(&r[0], static_cast<std::uint32_t>(r.size() - 2));
        return Reply(c, r, Be16(c.Cdb + 7));
    }
    if (format > 2)
        Fail(5, 0x24, 0x00);
    TBytes r(4, 0);
    if (d.Status() == TDiscStatus::Damaged)
        Fail(3, 0x57, 0x00);
    const auto& sessions = d.Sessions();
    if (sessions.empty())
        Fail(5, 0x24, 0x00);
    // An unfinished session has no TOC yet, so its tracks, numbered to a session past the closed
    // ones, are left out.
    std::vector<TTrack> tracks;
    for (const TTrack& t : d.Tracks())
        if (t.Session <= static_cast<int>(sessions.size()))
            tracks.push_back(t);
    if (tracks.empty())
        Fail(5, 0x24, 0x00);
    const TTrack& lastTrack = tracks.back();

    if (format == 0) {
        // The number is the first track wanted. With tracks 1 to 3, asking for 2 returns 2, 3 and
        // the lead-out; AA returns the lead-out alone, and 0 everything.
        if (number > lastTrack.Number && number != 0xAA)
            Fail(5, 0x24, 0x00);
        r[2] = static_cast<std::uint8_t>(tracks.front().Number);
        r[3] = static_cast<std::uint8_t>(lastTrack.Number);
        auto add = [&](std::uint8_t control, int track, std::int32_t lba) {
            std::uint8_t e[8] = {0, static_cast<std::uint8_t>(0x10 | control),
                                 static_cast<std::uint8_t>(track)};
            PutAddress(e + 4, lba, msf);
            r.insert(r.end(), e, e + 8);
        };
        for (const TTrack& t : tracks)
            if (number != 0xAA && t.Number >= number)
                add(t.Control, t.Number, t.Start);
        add(lastTrack.Control, 0xAA, sessions.back().LeadOutStart);
    } else if (format == 1) {
        r.resize(12, 0);
        r[2] = 1;
        r[3] = static_cast<std::uint8_t>(sessions.back().Number);
        // Session information consists of one entry, the first track of the last closed session,
        // hence the break.
        for (const TTrack& t : tracks)
            if (t.Session == sessions.back().Number) {
                r[5] = 0x10 | t.Control;
                r[6] = static_cast<std::uint8_t>(t.Number);
                PutAddress(&r[8], t.Start, msf);
                break;
            }
    } else {
        r[2] = 1;
        r[3] = static_cast<std::uint8_t>(sessions.back().Number);
        // On an appendable disc the last session must also point to where the next one can start.
        const bool moreSessions = d.Status() == TDiscStatus::Appendable;
        for (const TSession& s : sessions) {
            std::vector<const TTrack*> own;
            for (const TTrack& t : tracks)
                if (t.Session == s.Number)
                    own.push_back(&t);
            // The entries below use the first and last track, so a session without tracks is
            // passed over.
            if (own.empty())
                continue;
            // The session's entries by kind, sent in the order of the profile.
            using TEntry = std::array<std::uint8_t, 11>;
            std::vector<TEntry> points, trackEntries, areaEntries, others;
            // Makes one 11-byte entry: session, ADR and control, track number 0, POINT, running
            // time, zero byte, then PMIN, PSEC and PFRAME. INT32_MIN stands for no time and leaves
            // those three bytes 0, since any real address could occur.
            auto add = [&](std::vector<TEntry>& to, std::uint8_t adrControl, std::uint8_t point,
                           std::int32_t time, int pm, int ps, int pf, std::uint8_t zero = 0) {
                TEntry e = {static_cast<std::uint8_t>(s.Number),
                            adrControl,
                            0,
                            point,
                            0,
                            0,
                            0,
                            zero,
                            static_cast<std::uint8_t>(pm),
                            static_cast<std::uint8_t>(ps),
                            static_cast<std::uint8_t>(pf)};
                if (time != INT32_MIN)
                    PutMsf(e.data() + 4, time);
                to.push_back(e);
            };
            auto addAt = [&](std::vector<TEntry>& to, std::uint8_t adrControl, std::uint8_t point,
                             std::int32_t lba) {
                const TMsf m = LbaToMsf(lba);
                add(to, adrControl, point, INT32_MIN, m.M, m.S, m.F);
            };
            // A0 carries the first track number and the disc type, A1 the last track number, and
            // A2 the start of the lead-out.
            add(points, 0x10 | own.front()->Control, 0xA0, INT32_MIN, own.front()->Number, s.DiscType, 0);
            add(points, 0x10 | own.back()->Control, 0xA1, INT32_MIN, own.back()->Number, 0, 0);
            addAt(points, 0x10 | own.back()->Control, 0xA2, s.LeadOutStart);
            for (const TTrack* t : own)
                addAt(trackEntries, 0x10 | t->Control, static_cast<std::uint8_t>(t->Number), t->Start);
            const bool last = s.Number == sessions.back().Number;
            const TTrack* following = d.FindTrack(own.back()->Number + 1);
            // B0 gives the start of the next program area as its time and the last possible
            // lead-out as its pointer. The last session of a complete disc gets none, which tells
            // the host that nothing can be added.
            if ((!last && following) || (last && moreSessions)) {
                const std::int32_t nextArea = last ? d.NextWritable() : following->Start;
                const TMsf limit = LbaToMsf(d.LastLeadOut());
                const bool withC0 = s.Number == 1 && d.Recordable();
                // The byte before PMIN counts the mode 5 pointers here: two when C0 follows B0,
                // otherwise one.
                add(areaEntries, 0x50, 0xB0, nextArea, limit.M, limit.S, limit.F, withC0 ? 2 : 1);
                if (withC0) {
                    const TMsf leadIn = LbaToMsf(FProfile.AtipLeadIn.value_or(d.AtipLeadIn()));
                    add(areaEntries, 0x50, 0xC0, INT32_MIN, leadIn.M, leadIn.S, leadIn.F);
                }
            }
            std::vector<const std::vector<TEntry>*> order = {&points, &trackEntries, &areaEntries};
            if (FProfile.FullTOCReordered) {
                // One skipped interval (its pointer is POINT 01 of ADR 5) and no skipped tracks.
                add(others, 0x50, 0xB1, INT32_MIN, 1, 0, 0);
                for (std::uint8_t point : {0xB2, 0xB3, 0xB4})
                    add(others, 0x50, point, INT32_MIN, 0, 0, 0);
                addAt(others, 0x50, 0x01, s.LeadOutStart);
                order = {&areaEntries, &trackEntries, &points, &others};
            }
            for (const std::vector<TEntry>* entries : order)
                for (const TEntry& e : *entries)
                    r.insert(r.end(), e.begin(), e.end());
        }
    }
    // The length leaves out its own two bytes: a complete disc with one track in one session has 4
    // + 4 * 11 = 48 bytes and a field of 46.
    Put16(&r[0], static_cast<std::uint32_t>(r.size() - 2));
    Reply(c, r, Be16(c.Cdb + 7));
}

// Readability of the whole range is checked before any data is copied. A sector of the wrong type
// is found only during the copy, so the buffer may then be partly filled, but Execute reports
// nothing transferred.
void TEmulatedDrive::ReadCd(TScsiCommand& c) {
    RequireMedium();
    const TDisc& d = *FDisc;
    // The sector type the host insists on: 0 accepts any, and 1 to 5 index byExpected below.
    const int expected = (c.Cdb[1] >> 2) & 0x07;
    const std::int32_t lba = Be32(c.Cdb + 2);
    const std::int64_t count = c.Cdb[6] << 16 | c.Cdb[7] << 8 | c.Cdb[8];
    const std::uint8_t flags = c.Cdb[9];
    const int subChannel = c.Cdb[10] & 0x07;
    if (subChannel > 2 || expected > 5)
        Fail(5, 0x24, 0x00);
    // The sum is made in 64 bits, so a range running past the largest address is refused instead
    // of wrapping.
    if (lba + count > INT32_MAX)
        Fail(5, 0x21, 0x00);
    for (std::int64_t i = 0; i < count; ++i)
        if (!d.Readable(static_cast<std::int32_t>(lba + i)))
            Fail(5, 0x21, 0x00);

    std::uint32_t offset = 0;
    std::uint8_t sector[SectorSize], q[16];
    for (std::int64_t i = 0; i < count; ++i) {
        d.ReadSector(static_cast<std::int32_t>(lba + i), sector, q);
        // The control bits in the Q data decide between audio and data, so audio that happens to
        // contain a sync pattern is still treated as audio.
        const bool data = (q[0] >> 4) & 0x04;
        const TSectorKind kind = data ? KindOf(sector) : TSectorKind::Audio;
        static const TSectorKind byExpected[] = {TSectorKind::Audio,      TSectorKind::Audio,
                                                 TSectorKind::Mode1,      TSectorKind::Mode2Formless,
                                                 TSectorKind::Mode2Form1, TSectorKind::Mode2Form2};
        if (expected && byExpected[expected] != kind)
            Fail(5, 0x64, 0x00);

        // The parts asked for are joined in the order they have on the disc, then C2 data, then
        // sub-channel. For Mode 1, flags F8 give 12 + 4 + 2048 + 288 = 2352 bytes; the sub-header
        // flag adds nothing there.
        TBytes out;
        auto take = [&](int from, int to) { out.insert(out.end(), sector + from, sector + to); };
        if (kind == TSectorKind::Audio) {
            if (flags & 0x10)
                take(0, SectorSize);
        } else {
            const bool form = kind == TSectorKind::Mode2Form1 || kind == TSectorKind::Mode2Form2;
            if (flags & 0x80)
                take(0, 12);
            if (flags & 0x20)
                take(12, 16);
            if ((flags & 0x40) && form)
                take(16, 24);
            const int user = UserDataOffset(kind), end = user + UserDataSize(kind);
            if (flags & 0x10)
                take(user, end);
            // What follows the user data is 288 bytes in Mode 1 and 280 in Mode 2 form 1. Formless
            // Mode 2 data runs to the end of the sector and has no such part.
            if ((flags & 0x08) && end < SectorSize)
                take(end, SectorSize);
        }
        const int c2 = (flags >> 1) & 0x03;
        // One C2 bit per sector byte makes 2352 / 8 = 294 bytes, and the other form adds two. They
        // are zero, meaning no errors.
        if (c2)
            out.resize(out.size() + (c2 == 1 ? 294 : 296), 0);
        if (subChannel == 2) {
            out.insert(out.end(), q, q + 16);
        } else if (subChannel == 1) {
            std::uint8_t pw[96];
            PackSubChannel(q, pw);
            out.insert(out.end(), pw, pw + 96);
        }
        // A short buffer cuts the data but does not end the loop, so the remaining sectors still
        // have their type checked. The offset cannot pass c.Length, which keeps the subtraction
        // from wrapping.
        const std::uint32_t n =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(out.size()), c.Buffer ? c.Length - offset : 0);
        if (n)
            std::memcpy(c.Buffer + offset, out.data(), n);
        offset += n;
    }
    c.Transferred = offset;
}

void TEmulatedDrive::WriteCommand(TScsiCommand& c) {
    if (!FProfile.CdrWrite)
        Fail(5, 0x20, 0x00);
    RequireMedium();
    // Parsed anew for each command, so a MODE SELECT takes effect from the next write command on.
    const TDiscWriter::TParameters p = TDiscWriter::TParameters::FromPage05(FPage05.data());
    // A buffer not meant for sending counts as absent with length 0, so a cue sheet without
    // outgoing data fails the length check below.
    const std::uint8_t* out = c.Direction == TScsiCommand::Out ? c.Buffer : nullptr;
    const std::uint32_t length = out ? c.Length : 0;
    switch (c.Cdb[0]) {
    case OpSendCueSheet: {
        const std::uint32_t listLength = c.Cdb[6] << 16 | Be16(c.Cdb + 7);
        if (length < listLength)
            Fail(5, 0x1A, 0x00);
        return FWriter.SendCueSheet(*FDisc, p, out, listLength);
    }
    case OpWrite10:
        // The address is signed, as blocks before LBA 0 have negative ones. WRITE(10) has a 16-bit
        // block count and WRITE(12) a 32-bit one.
        return FWriter.Write(*FDisc, p, Be32(c.Cdb + 2), Be16(c.Cdb + 7), out, length, FWriteSpeed);
    case OpWrite12:
        return FWriter.Write(*FDisc, p, Be32(c.Cdb + 2), static_cast<std::uint32_t>(Be32(c.Cdb + 6)), out,
                             length, FWriteSpeed);
    case OpSynchronizeCache:
        return FWriter.SynchronizeCache(*FDisc, p);
    default:
        return FWriter.Close(*FDisc, p, c.Cdb[2] & 0x07);
    }
}
