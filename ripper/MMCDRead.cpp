/*
 * Feeds a range of CD frames into the audio chain through one handle of the cdda_ library, and
 * queries the drive and disc through the same handle. Open makes the block buffer and reopens the
 * device for reading, Start locks the door and prepares the copy mode, BufferLoad then pulls the
 * data, and Stop and Close undo those steps. FNextFrame is the next frame to fetch, while FBlock
 * keeps bytes already fetched but not yet asked for. A failed library start does not throw in the
 * constructor but from the methods that call CheckInit.
 */
#include "ripper/MMCDRead.h"

#include "audio/wave/MMPCMSup.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

const char* const PropertyWhileOpen = "Change to property while device was open";
constexpr int BlockBufferBytes = 2368; // per frame: room for the frame and its sub-channel
constexpr int DefaultSpeed = 0xFFFF;

std::atomic<int> ProgramFlag{-1}; // -1 until the arguments were looked at

// The hourglass while the drive is probed.
class TBusyCursor {
public:
    // Without a QGuiApplication there is no cursor to set. FShown keeps the answer so that the
    // destructor undoes just what was done here, also after an early return.
    TBusyCursor() : FShown(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (FShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusyCursor() {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool FShown;
};

} // namespace

bool TMMCDReader::IsGFlag(const QString& argument) {
    return argument.compare("/G", Qt::CaseInsensitive) == 0 ||
           argument.compare("-G", Qt::CaseInsensitive) == 0;
}

// The first call looks at the arguments and its answer stays, so it must come after the
// application object exists. Two threads arriving together compute the same value, so no lock is
// needed.
bool TMMCDReader::GFlag() {
    if (ProgramFlag.load() < 0) {
        const QStringList arguments = QCoreApplication::arguments();
        ProgramFlag = std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()),
                                  arguments.end(), IsGFlag);
    }
    return ProgramFlag.load() > 0;
}

TMMCDReader::TMMCDReader(QObject* owner) : TMMDSPComponent(owner) {
    FProvidesOutput = true;
    TWaveFormatEx format{};
    BuildPCMWaveFormat(&format, 16, 2, 44100);
    FFormat = CopyWaveFormat(&format);
    TMMDSPComponent::SetPWaveFormat(FFormat.get());
    FFlag = GFlag();
    FInitResult = CddaInterface;
    FHandle = cdda_Init(FInitResult, FFlag);
    FSpeeds = {{"Default", DefaultSpeed}};
    const int count = cdda_GetNumDevices(FHandle);
    for (int i = 0; i < count; ++i) {
        TMMCDDeviceInfo info;
        if (cdda_GetDeviceName(FHandle, i, info.Name) == 0 &&
            cdda_GetDriveLetter(FHandle, i, info.DriveLetter) == 0)
            FDevices.push_back(info);
    }
}

TMMCDReader::~TMMCDReader() {
    CloseReading();
    ReleaseCDText();
    cdda_Done(FHandle);
}

QString TMMCDReader::LibraryErrorText(int result) const {
    QString text;
    return cdda_GetErrorText(result, text) == 0 ? text : QString();
}

void TMMCDReader::Check(int result) const {
    if (result != 0)
        throw EMMCDDAError(LibraryErrorText(result).toStdString());
}

void TMMCDReader::CheckInit() const {
    Check(int(FInitResult));
}

void TMMCDReader::CheckNotReading() const {
    if (FReading)
        throw EMMCDDAError(PropertyWhileOpen);
}

void TMMCDReader::SetBlockCount(int value) {
    // No fewer than one frame per read (none would never advance), no more than the
    // options allow.
    FBlockCount = std::clamp(value, MinBlockCount, MaxBlockCount);
}

void TMMCDReader::SetCopyMode(TMMCDCopyMode value) {
    CheckNotReading();
    FCopyMode = value;
}

void TMMCDReader::SetIgnoreSpeed(bool value) {
    CheckNotReading();
    FIgnoreSpeed = value;
}

void TMMCDReader::SetCopyVolume(int value) {
    FCopyVolume = std::clamp(value, 0, 32768);
}

// FDeviceID and the cached disc data change only after the library took both the drive and its
// stored type, so a call that throws leaves the old ID, track list and speeds in place.
void TMMCDReader::SetDeviceID(int value) {
    CheckNotReading();
    if (value == FDeviceID)
        return;
    CheckInit();
    Check(cdda_SetDeviceID(FHandle, value));
    Check(cdda_SetDeviceType(
        FHandle, value >= 0 && value < int(FDevices.size()) ? FDevices[value].DriveType : dtAUTO, 0));
    ReleaseCDText();
    FTrackList.Count = 0;
    FTOCValid = false;
    FSpeeds = {{"Default", DefaultSpeed}};
    FDeviceID = value;
}

QString TMMCDReader::DeviceName() const {
    if (FDeviceID < 0 || FDeviceID >= int(FDevices.size()))
        return "Invalid DeviceID";
    return FDevices[FDeviceID].Name;
}

QString TMMCDReader::DriveLetter() const {
    if (FDeviceID < 0 || FDeviceID >= int(FDevices.size()))
        return "Invalid DeviceID";
    return QString(QChar(FDevices[FDeviceID].DriveLetter));
}

TCDDeviceType TMMCDReader::DeviceType() const {
    if (FDeviceID < 0 || FDeviceID >= int(FDevices.size()))
        return dtAUTO;
    return FDevices[FDeviceID].DriveType;
}

void TMMCDReader::SetDeviceType(TCDDeviceType value) {
    CheckInit();
    Check(cdda_SetDeviceType(FHandle, value, 0));
    if (FDeviceID >= 0 && FDeviceID < int(FDevices.size()))
        FDevices[FDeviceID].DriveType = value;
}

void TMMCDReader::SetDeviceTypeOf(int index, TCDDeviceType value) {
    if (index == FDeviceID)
        SetDeviceType(value);
    else if (index >= 0 && index < int(FDevices.size()))
        FDevices[index].DriveType = value;
}

TCddaTrackEntry TMMCDReader::GetTrackEntry(int i) const {
    return FTrackList.Entries.at(std::size_t(i));
}

// Counting stops at the first empty slot, so GetTextBlock can dereference every index below the
// result.
int TMMCDReader::GetTextBlockCount() const {
    int count = 0;
    while (count < int(FTextInfo.Blocks.size()) && FTextInfo.Blocks[count])
        ++count;
    return count;
}

const TCddaTextBlock& TMMCDReader::GetTextBlock(int i) const {
    if (i < 0 || i >= GetTextBlockCount())
        throw EMMCDDAError("Invalid CD-Text block");
    return *FTextInfo.Blocks[i];
}

void TMMCDReader::ReleaseCDText() {
    cdda_FreeCDText(FHandle, FTextInfo);
}

void TMMCDReader::OpenDevice() {
    CheckInit();
    Check(cdda_OpenDevice(FHandle, 0));
    FDeviceOpened = true;
}

void TMMCDReader::CloseDevice() {
    CheckInit();
    Check(cdda_CloseDevice(FHandle));
    FDeviceOpened = false;
}

bool TMMCDReader::IsReady() {
    CheckInit();
    return cdda_GetDeviceReady(FHandle) == 0;
}

int TMMCDReader::GetStatus() {
    CheckInit();
    switch (cdda_GetDeviceStatus(FHandle)) {
    case 525:
        return 1;
    case 526:
        return 2;
    case 528:
        return 3;
    case 529:
        return 4;
    case 530:
        return 5;
    default:
        return 0;
    }
}

bool TMMCDReader::SupportsISRC() {
    CheckInit();
    TCddaDeviceCaps caps;
    return cdda_GetDeviceCaps(FHandle, caps) == 0 && (caps.Flags & CDDA_CAP_READ_ISRC);
}

// Tries 1, 2, 3, 4, 6, 8 and so on times 176.4 kB/s, and lists a speed only if the drive then
// reports a higher one than before, so steps that end at the same speed appear once. For n = 4 it
// asks for 706; if the drive reports 706, then 706 / 176 gives " 4.00 X". The last speed accepted
// stays set. While reading is open SetReadSpeed throws each time, and just the default remains.
void TMMCDReader::DetectSpeeds() {
    CheckInit();
    TBusyCursor busy;
    FSpeeds = {{"Default", DefaultSpeed}};
    if (FIgnoreSpeed)
        return;
    TCddaDeviceCaps caps;
    if (cdda_GetDeviceCaps(FHandle, caps) != 0)
        return;
    int highest = 0;
    for (int n = 1;; n += n < 4 ? 1 : 2) {
        const int speed = int(std::lround(n * 176.4));
        if (speed > caps.MaxReadSpeed)
            break;
        try {
            SetReadSpeed(speed);
        } catch (const EMMCDDAError&) {
            continue; // a speed the drive refuses is left out
        }
        TCddaDeviceCaps now;
        if (cdda_GetDeviceCaps(FHandle, now) == 0 && now.CurrentReadSpeed > highest) {
            highest = now.CurrentReadSpeed;
            FSpeeds.push_back({QString::asprintf("%2d.00 X", highest / 176), highest});
        }
    }
}

void TMMCDReader::SetReadSpeed(int kbs) {
    CheckNotReading();
    CheckInit();
    Check(cdda_SetSpeed(FHandle, kbs));
    FCurrentSpeed = kbs;
}

void TMMCDReader::LockDoor(bool Lock) {
    CheckInit();
    Check(cdda_LockMedia(FHandle, Lock));
    FDoorLocked = Lock;
}

void TMMCDReader::LoadDisc(bool Load) {
    CheckInit();
    Check(cdda_LoadMedia(FHandle, Load));
}

int TMMCDReader::GetCurrentTrack() {
    CheckInit();
    const int track = cdda_GetCurrentTrack(FHandle);
    return track < 0 ? 1 : track;
}

void TMMCDReader::PlayRange(std::uint32_t Start, std::uint32_t Length) {
    CheckInit();
    Check(cdda_PlayAudio(FHandle, Start, Length));
}

void TMMCDReader::StopPlay() {
    CheckInit();
    Check(cdda_StopAudio(FHandle));
}

// Clears the old list first, so a drive that is not ready or a failed read cannot leave an earlier
// disc's tracks marked as valid.
bool TMMCDReader::ReadDiscTOC() {
    FTrackList.Count = 0;
    FTOCValid = false;
    if (IsReady())
        FTOCValid = cdda_ReadTOC(FHandle, FTrackList) == 0;
    return FTOCValid;
}

bool TMMCDReader::ReadDiscCDText() {
    if (!IsReady())
        return false;
    return cdda_ReadCDText(FHandle, FTextInfo) == 0 && GetTextBlockCount() > 0;
}

QString TMMCDReader::GetTrackISRC(int Track) {
    if (!FTOCValid || Track < 1 || Track > int(FTrackList.Count))
        return {};
    CheckInit();
    QString isrc;
    return cdda_ReadISRC(FHandle, Track, isrc) == 0 ? isrc : QString();
}

// Adds up the track starts with their three bytes reversed: a start of 0x000200 counts 2 * 256 =
// 512. With fewer than 4 tracks the end of the last one is added too, so two one-track discs that
// start alike but differ in length get different values. Without a track list the result is 0.
std::uint32_t TMMCDReader::GetDiscIdentity() const {
    const int count = int(FTrackList.Count);
    if (count == 0)
        return 0;
    std::uint32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t start = FTrackList.Entries[i].Start;
        sum += (start & 0xFF) * 65536 + ((start >> 8) & 0xFF) * 256 + ((start >> 16) & 0xFF);
    }
    if (count < 4) {
        const TCddaTrackEntry& last = FTrackList.Entries[count - 1];
        sum += MSFToFrames(last.Start) + MSFToFrames(last.Length) + 1;
    }
    return sum;
}

void TMMCDReader::SetCopyRange(std::uint32_t Start, std::uint32_t Length) {
    CheckNotReading();
    // The 150 frames are the 2 seconds, at 75 frames each, that packed starts include: 00:02:00
    // becomes frame 0. Converting to signed first lets an earlier start go negative instead of
    // wrapping. FEndFrame is the first frame not copied.
    FFirstFrame = std::int32_t(MSFToFrames(Start)) - 150;
    FEndFrame = FFirstFrame + std::int32_t(MSFToFrames(Length));
    FNextFrame = FFirstFrame;
}

void TMMCDReader::SetPWaveFormat(const TWaveFormatEx* value) {
    if (value && !SameWaveFormat(value, FFormat.get()))
        throw EMMCDDAError("It's not allowed to change the WaveFormat");
    TMMDSPComponent::SetPWaveFormat(FFormat.get());
}

void TMMCDReader::OpenReading() {
    if (FReading)
        return;
    StopPlay();
    // A copy of the setting, because SetBlockCount stays allowed while reading; FBlock and the
    // copy modes must keep the size they were set up with.
    FReadBlockCount = FBlockCount;
    FBlock.assign(std::size_t(FReadBlockCount) * BlockBufferBytes, 0);
    FBlockFill = FBlockPos = 0;
    FNextFrame = FFirstFrame;
    Check(cdda_CloseDevice(FHandle));
    Check(cdda_OpenDevice(FHandle, 1));
    // A drive whose speed was never set reads at its own default.
    SetReadSpeed(FIgnoreSpeed || FCurrentSpeed < 0 ? DefaultSpeed : FCurrentSpeed);
    // Set last, because SetReadSpeed refuses while FReading is true, and so that a step that
    // throws leaves the reader not reading.
    FReading = true;
}

// Library results are ignored, because the destructor also comes through here and must not throw.
// A device the caller had opened with OpenDevice is opened again in that way, since OpenReading
// had closed it.
void TMMCDReader::CloseReading() {
    if (!FReading)
        return;
    FReading = false;
    FBlock.clear();
    FBlock.shrink_to_fit();
    cdda_CloseDevice(FHandle);
    if (FDeviceOpened)
        cdda_OpenDevice(FHandle, 0);
}

void TMMCDReader::StartReading() {
    if (!FReading || FCopyStarted)
        return;
    FBlockFill = FBlockPos = 0;
    FNextFrame = FFirstFrame;
    FDelivered = 0;
    FWasLocked = FDoorLocked;
    if (!FDoorLocked)
        LockDoor(true);
    // Burst and sync copies learn the range here, which is why ReadDiscBlock passes them no frame
    // number; the normal mode names its frames at each read.
    if (FCopyMode == cmBurst)
        Check(cdda_InitBurstCopy(FHandle, FReadBlockCount, FFirstFrame, FEndFrame - FFirstFrame));
    else if (FCopyMode == cmSync)
        Check(cdda_InitSyncCopy(FHandle, FReadBlockCount, FFirstFrame, FEndFrame - FFirstFrame));
    FCopyStarted = true;
}

void TMMCDReader::StopReading() {
    if (!FCopyStarted)
        return;
    // Cleared before the library calls, so that ReadAudioData stops fetching and ReadDiscBlock no
    // longer raises read errors.
    FCopyStarted = false;
    if (!FWasLocked && FDoorLocked)
        LockDoor(false);
    if (FCopyMode == cmBurst)
        cdda_DoneBurstCopy(FHandle);
    else if (FCopyMode == cmSync)
        cdda_DoneSyncCopy(FHandle);
}

void TMMCDReader::Open() {
    TMMDSPComponent::Open();
    OpenReading();
}

void TMMCDReader::Close() {
    CloseReading();
    TMMDSPComponent::Close();
}

void TMMCDReader::Start() {
    StartReading();
    TMMDSPComponent::Start();
}

void TMMCDReader::Stop() {
    StopReading();
    TMMDSPComponent::Stop();
}

void TMMCDReader::Reset() {
    if (FCopyStarted)
        FBlockFill = FBlockPos = 0;
    TMMDSPComponent::Reset();
}

void TMMCDReader::ReadDiscBlock(char* buffer, int frames) {
    int result = 0;
    if (FCopyMode == cmNormal)
        result = cdda_ReadAudio(FHandle, buffer, FNextFrame, frames);
    else if (FCopyMode == cmBurst)
        result = cdda_ReadAudioBurst(FHandle, buffer);
    else
        result = cdda_ReadAudioSync(FHandle, buffer);
    if (result != 0 && FCopyStarted)
        Check(result);
    // 16,384 is unity gain, so scaling is skipped there. It happens once, right after the read, so
    // bytes kept in FBlock are already scaled.
    if (FCopyVolume != 16384)
        PCMVolume(FFormat.get(), buffer, std::int64_t(frames) * FrameBytes, FCopyVolume, FCopyVolume);
}

// Serves waiting bytes first, then reads whole blocks straight into dest, and sends a block that
// does not fit through FBlock. With 10 frames a block (23,520 bytes) and a request of 30,000, one
// block goes to dest and the next to FBlock; 6,480 of its bytes fill the request and 17,040 wait
// for the next call. Returns less than size at the end of the range or once the copy is stopped.
std::int64_t TMMCDReader::ReadAudioData(char* dest, std::int64_t size) {
    if (!FReading || !FCopyStarted)
        return 0;
    if (OnDataRead)
        OnDataRead(this);
    std::int64_t done = std::min(size, FBlockFill - FBlockPos);
    std::memcpy(dest, FBlock.data() + FBlockPos, std::size_t(done));
    FBlockPos += done;
    while (done < size && FCopyStarted && FNextFrame < FEndFrame) {
        // The last block shrinks to the frames left: a range of 25 read by 10 gives 10, 10 and 5.
        const int n = std::min<std::int32_t>(FReadBlockCount, FEndFrame - FNextFrame);
        const std::int64_t bytes = std::int64_t(n) * FrameBytes;
        if (size - done < bytes) {
            // Overwriting FBlock loses nothing: done < size means that the copy above has emptied
            // it.
            ReadDiscBlock(FBlock.data(), n);
            FBlockFill = bytes;
            FBlockPos = size - done;
            std::memcpy(dest + done, FBlock.data(), std::size_t(FBlockPos));
            done = size;
        } else {
            ReadDiscBlock(dest + done, n);
            done += bytes;
        }
        FNextFrame += n;
    }
    if (OnDataReadEnd)
        OnDataReadEnd(this);
    FDelivered += done;
    return done;
}

void TMMCDReader::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (Enabled) {
        lpWaveHdr->dwBytesRecorded =
            std::uint32_t(ReadAudioData(lpWaveHdr->lpData, std::int64_t(lpWaveHdr->dwBufferLength)));
        // The range may be read to its end while bytes still wait in FBlock; both must be used up
        // before the chain is told that nothing follows.
        MoreBuffers = FNextFrame < FEndFrame || FBlockPos < FBlockFill;
        return;
    }
    // Disabled: silence in place of the audio, which still ends where the range ends.
    const std::int64_t total = std::int64_t(FEndFrame - FFirstFrame) * FrameBytes;
    // total - FDelivered is what the range still owes, so the last buffer comes out short and
    // later ones empty.
    const std::int64_t bytes = std::clamp<std::int64_t>(total - FDelivered, 0, lpWaveHdr->dwBufferLength);
    std::memset(lpWaveHdr->lpData, 0, std::size_t(bytes));
    lpWaveHdr->dwBytesRecorded = std::uint32_t(bytes);
    FDelivered += bytes;
    MoreBuffers = FDelivered < total;
}
