#include "audio/mpeg/MMMPEG.h"

#include "audio/wave/MMPCMSup.h"
#include "audio/wave/MMWaveIO.h"
#include "platform/runtime/Dialogs.h"

#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr std::uint16_t WAVE_FORMAT_MPEG = 80, WAVE_FORMAT_MPEGLAYER3 = 85;
} // namespace

bool LoadMpegDLL() {
    static std::atomic<bool> bound{false};
    if (bound)
        return true;
    if (!mpeg_Available()) {
        MessageDlg(QStringLiteral("Unable to load MMMPEG32.DLL"), mtError, mbOK);
        return false;
    }
    if (mpeg_Version() <= 16) {
        MessageDlg(QStringLiteral("Invalid Mpeg Decoder DLL version"), mtError, mbOK);
        return false;
    }
    bound = true;
    return true;
}

int SamplesPerFrame(TMpegVersion version, int layer) {
    if (layer == 1)
        return 384;
    return layer == 3 && version != v1 ? 576 : 1152;
}

std::int64_t DecodedBytes(int channels, std::int64_t frames, TMpegVersion version, int layer) {
    return std::int64_t(channels) * frames * SamplesPerFrame(version, layer) * 2;
}

bool IsMpegFile(const QString& name, TMpegDecodeCallback callback, void* data, std::uint8_t mode) {
    if (!LoadMpegDLL() || name.isEmpty())
        return false;
    const QString upper = name.toUpper();
    if (!QFileInfo::exists(name) && !upper.contains(QLatin1String("RESOURCE://")) &&
        !upper.contains(QLatin1String("POINTER://")))
        return false;
    TWaveIOCBPtr block;
    if (WaveFileOpen(block, name) == WIOERR_NOERROR) {
        const std::uint16_t tag = block->WaveFormat ? block->WaveFormat->wFormatTag : 0;
        return tag == WAVE_FORMAT_MPEG || tag == WAVE_FORMAT_MPEGLAYER3;
    }
    std::int32_t code = MPEG_INIT_DESIGN;
    TMpegHandle probe = mpeg_Init(code, nullptr, nullptr);
    if (!probe)
        return false;
    if (callback) {
        mpeg_SetDecodeCallback(probe, callback, data);
        mpeg_SetDecodeMode(probe, mode);
    }
    const bool accepted = mpeg_SetFileName(probe, name) == MPEG_OK && !mpeg_GetEmpty(probe);
    mpeg_Done(probe);
    return accepted;
}

// --- TMMMpeg ----------------------------------------------------------------------------

TMMMpeg::TMMMpeg(bool designing) {
    if (!LoadMpegDLL())
        throw EMMMpegError("Unable to load MMMPEG32.DLL");
    std::int32_t code = designing ? MPEG_INIT_DESIGN : MPEG_INIT_RUNTIME;
    FHandle = mpeg_Init(code, Notify, this);
    Check(code);
}

TMMMpeg::~TMMMpeg() {
    try {
        CloseFile();
    } catch (const EMMMpegError&) {
        // the decoder is released all the same
    }
    mpeg_Done(FHandle);
}

void TMMMpeg::Notify(int, void* instance) {
    static_cast<TMMMpeg*>(instance)->InfoChanged();
}

void TMMMpeg::Check(int code, const QString& suffix) const {
    if (code == MPEG_OK)
        return;
    QString text;
    mpeg_GetErrorText(FHandle, code, text);
    throw EMMMpegError((text + suffix).toStdString());
}

void TMMMpeg::InfoChanged() {
    if (!IsEmpty())
        Check(mpeg_GetFileInfo(FHandle, FInfo));
    UpdateWaveFormat();
    if (OnChange)
        OnChange(this);
}

void TMMMpeg::UpdateWaveFormat() {
    if (IsEmpty())
        return;
    const int channels = Mode() == smSingleChannel || ChannelMode() != cmBoth ? 1 : 2;
    BuildPCMWaveFormat(&FWaveFormat, 16, channels, PlayBackRate());
}

QString TMMMpeg::FileName() const {
    QString name;
    mpeg_GetFileName(FHandle, name);
    return name;
}

void TMMMpeg::SetFileName(const QString& value) {
    CloseFile();
    Check(mpeg_SetFileName(FHandle, value));
}

void TMMMpeg::SetTrailingHeader(int value) {
    if (value == FTrailingHeader)
        return;
    FTrailingHeader = value;
    Check(mpeg_SetTrailingHeader(FHandle, value));
}

void TMMMpeg::SetExactposition(bool value) {
    FExactposition = value;
    Check(mpeg_SetExactPosition(FHandle, value));
}

TChannelMode TMMMpeg::ChannelMode() const {
    std::int32_t mode = cmBoth;
    mpeg_GetChannelMode(FHandle, mode);
    return TChannelMode(mode & 0xFF);
}

void TMMMpeg::SetChannelMode(TChannelMode value) {
    if (FOpen)
        throw EMMMpegError("Change to property while device was open");
    Check(mpeg_SetChannelMode(FHandle, value));
    UpdateWaveFormat();
}

int TMMMpeg::FrameBytes() const {
    const TWaveFormatEx* format = PWaveFormat();
    if (!format)
        return 0;
    const double bytes = std::nearbyint(double(format->nAvgBytesPerSec) * FInfo.FrameMs / 1000.0);
    return int(bytes) & ~3;
}

void TMMMpeg::ScanFile(int a, int b, const TMpegScanProgress& progress) {
    if (IsEmpty())
        return;
    Check(mpeg_ScanFile(FHandle, a, b, progress));
    Check(mpeg_GetFileInfo(FHandle, FInfo));
}

void TMMMpeg::OpenFile() {
    if (IsEmpty() || FOpen)
        return;
    Check(mpeg_OpenFile(FHandle));
    FOpen = true;
}

void TMMMpeg::CloseFile() {
    if (!FOpen)
        return;
    FOpen = false;
    Check(mpeg_CloseFile(FHandle));
}

void TMMMpeg::ResetFile() {
    if (FOpen)
        Check(mpeg_ResetFile(FHandle));
}

std::int64_t TMMMpeg::ReadData(void* buffer, std::int64_t bytes) {
    if (!FOpen)
        return 0;
    const std::int64_t read = mpeg_ReadDataBytes(FHandle, buffer, bytes);
    // A negative result is the decoder's failure, never a byte count.
    if (read < 0)
        Check(int(-read));
    return read;
}

bool TMMMpeg::IsEmpty() const {
    return mpeg_GetEmpty(FHandle);
}

bool TMMMpeg::IsDone() const {
    return mpeg_GetDone(FHandle);
}

std::int64_t TMMMpeg::GetPosition() const {
    return mpeg_GetPosition(FHandle);
}

void TMMMpeg::SetPosition(std::int64_t frame) {
    const std::int64_t to = std::max<std::int64_t>(FOpen ? frame - 2 : frame, 0);
    Check(mpeg_SetPosition(FHandle, to), QStringLiteral(": ") + QString::number(frame));
    const int step = FrameBytes();
    // Without a frame size nothing would move the position forward.
    if (!FOpen || step <= 0)
        return;
    std::vector<char> discard(std::size_t(step), 0);
    while (GetPosition() < frame && !IsDone())
        if (ReadData(discard.data(), step) <= 0)
            break;
}

void TMMMpeg::Clear() {
    FOpen = false;
    Check(mpeg_CloseFile(FHandle));
    mpeg_Clear(FHandle);
}

void TMMMpeg::Assign(const TMMMpeg* source) {
    Clear();
    if (!source) {
        InfoChanged();
        return;
    }
    SetTrailingHeader(source->TrailingHeader());
    SetFileName(source->FileName());
    SetChannelMode(source->ChannelMode());
    if (!source->IsEmpty())
        SetPosition(source->GetPosition());
}

// --- TMMMPEGFile ------------------------------------------------------------------------

TMMMPEGFile::TMMMPEGFile(QObject* owner, bool designing)
    : TMMDSPComponent(owner), FMpeg(std::make_unique<TMMMpeg>(designing)) {
    FMpeg->OnChange = [this](TMMMpeg*) { MpegChanged(); };
}

TMMMPEGFile::~TMMMPEGFile() {
    OnChange = nullptr; // no handler runs for a component being freed
    try {
        Close();
    } catch (const EMMMpegError&) {
        // closing a broken stream while being freed
    }
}

void TMMMPEGFile::MpegChanged() {
    SetPWaveFormat(FMpeg->PWaveFormat());
    Changed();
}

void TMMMPEGFile::Changed() {
    if (OnChange)
        OnChange(this);
}

void TMMMPEGFile::Open() {
    TMMDSPComponent::Open();
    if (FMpegOpened)
        return;
    FMpeg->OpenFile();
    FMpegOpened = FMpeg->IsOpen();
    FStartFrame = FMpeg->GetPosition();
}

void TMMMPEGFile::Start() {
    TMMDSPComponent::Start();
    if (!FMpegStarted && FMpegOpened) {
        FMpegStarted = true;
        FMpeg->SetPosition(FStartFrame);
    }
}

void TMMMPEGFile::Stop() {
    if (FMpegOpened && FMpegStarted)
        FMpegStarted = false;
    TMMDSPComponent::Stop();
}

void TMMMPEGFile::Close() {
    if (FMpegOpened) {
        Stop();
        FMpegOpened = false;
        FMpeg->CloseFile();
    }
    TMMDSPComponent::Close();
}

void TMMMPEGFile::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (FMpeg->IsEmpty()) {
        lpWaveHdr->dwBytesRecorded = 0;
        return;
    }
    if (!FMpegStarted || !Enabled) {
        std::memset(lpWaveHdr->lpData, 0, lpWaveHdr->dwBufferLength);
        lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
        MoreBuffers = true;
        return;
    }
    lpWaveHdr->dwBytesRecorded = std::uint32_t(FMpeg->ReadData(lpWaveHdr->lpData, lpWaveHdr->dwBufferLength));
    if (lpWaveHdr->dwBytesRecorded == 0)
        return;
    if (!FMpeg->IsDone()) {
        MoreBuffers = true;
        return;
    }
    if (TakeLoop(lpWaveHdr->LoopRec)) {
        FMpeg->ResetFile();
        MoreBuffers = true;
    }
}
