/*
 * Plays one file at a time by attaching the MPEG or the wave source to a fixed chain of converters
 * and pulling PCM through it. SetFileName picks the source and resets the range; Start notes the
 * position and builds the fade points. BufferLoad then pulls data, counts it in FPlayed, applies
 * the envelope and decides when to end or loop. While running, the position is FStartPos plus the
 * time of FPlayed, and the fades and the early end depend on it. A recursive lock guards this
 * playing state.
 */
#include "audio/chain/MMAudio.h"

#include "audio/chain/MMVolume.h"
#include "audio/wave/MMWaveIO.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

using TLock = std::lock_guard<std::recursive_mutex>;

TMMCustomAudioFile::TMMCustomAudioFile(QObject* owner)
    : TMMBaseAudioFile(owner), FMpegFile(std::make_unique<TMMMPEGFile>()),
      FWaveFile(std::make_unique<TMMWaveFile>()), FADPCMConverter(std::make_unique<TMMADPCMConverter>()),
      FPCMConverter(std::make_unique<TMMPCMConverter>()) {
    FAcceptsInput = true;
    // The wave then counts in milliseconds, so its DataSize and positions serve as FLength and ms
    // values without conversion.
    FWaveFile->Wave()->SetTimeFormat(tfMillisecond);
    // The source end of the chain stays open until SetFileName attaches a file.
    FPCMConverter->SetInput(FADPCMConverter.get());
    SetInput(FPCMConverter.get());
}

TMMCustomAudioFile::~TMMCustomAudioFile() {
    // The base part of this object outlives the converters it owns, so the link is cut while they
    // still exist.
    SetInput(nullptr);
    FADPCMConverter->SetInput(nullptr);
}

std::vector<TMMDSPComponent*> TMMCustomAudioFile::ChainMembers() {
    std::vector<TMMDSPComponent*> members;
    if (FADPCMConverter->Input())
        members.push_back(FADPCMConverter->Input());
    members.insert(members.end(), {FADPCMConverter.get(), FPCMConverter.get(), this});
    return members;
}

// Decided by the MPEG file's name alone, so an empty source also reports ftWave. This is why Clear
// empties both names.
TMMAudioFileType TMMCustomAudioFile::FileType() const {
    return FMpegFile->FileName().isEmpty() ? ftWave : ftMpeg;
}

QString TMMCustomAudioFile::FileName() const {
    return FileType() == ftMpeg ? FMpegFile->FileName() : FWaveFile->Wave()->FileName();
}

void TMMCustomAudioFile::SetFileName(const QString& value) {
    if (value == FileName())
        return;
    // While open (its output stays open, not running), the source opens its new file
    // itself: the inner chain closes for the change and opens again for the new format.
    const int size = BufferSize();
    if (FOpened)
        for (TMMDSPComponent* c : ChainMembers())
            if (c != this && c->Opened())
                c->Close();
    // Cleared before the new name is tested, so an empty, missing or invalid name leaves no trace
    // of the former file. Those exits do not call OnChange.
    Clear();
    if (value.isEmpty())
        return;
    // The names of the Windows resource and memory forms are plain names here: being no
    // file, they fail as any other non-audio name does.
    const QString upper = value.toUpper();
    if (!QFileInfo::exists(value) && !upper.contains("RESOURCE://") && !upper.contains("POINTER://"))
        return;
    if (IsMpegFile(value)) {
        FMpegFile->SetFileName(value);
        FLength = FMpegFile->Time();
        FADPCMConverter->SetInput(FMpegFile.get());
        // Disabled, the converter passes the MPEG file's data and format through as they are.
        FADPCMConverter->SetEnabled(false);
        FMpegFile->GetFileInfo(FMpegInfo);
    } else if (!IsWaveFile(value)) {
        FADPCMConverter->SetInput(nullptr);
        throw EMMAudioError("This is not a valid Audiofile");
    } else {
        FWaveFile->Wave()->SetFileName(value);
        FLength = FWaveFile->Wave()->DataSize();
        // It must be enabled before the file is attached: a disabled converter finds no conversion
        // needed, and CanPlay would then be true for any format. If it cannot decode the format,
        // it is switched off below and passes the raw data on to the PCM converter.
        FADPCMConverter->SetEnabled(true);
        FADPCMConverter->SetInput(FWaveFile.get());
        FADPCMConverter->SetEnabled(FADPCMConverter->CanPlay());
    }
    ResetRange();
    if (FOpened)
        for (TMMDSPComponent* c : ChainMembers())
            if (c != this) {
                c->SetBufferSize(size);
                c->Open();
            }
    if (OnChange)
        OnChange(this);
}

void TMMCustomAudioFile::Clear() {
    TLock lock(FLock);
    FADPCMConverter->SetInput(nullptr);
    FMpegFile->SetFileName(QString());
    FWaveFile->Wave()->SetFileName(QString());
    FMpegInfo = TMpegFileInfo{};
    FPlayed = FFadeIn = FFadeOut = FFadeOutStart = FLength = 0;
}

void TMMCustomAudioFile::SetEnabled(bool value) {
    FEnabled = value;
    FWaveFile->Enabled = value;
    FMpegFile->Enabled = value;
}

void TMMCustomAudioFile::SetVolume(int value) {
    TLock lock(FLock);
    FVolume = std::clamp(value, 0, 32768);
    // The fade points hold finished volumes with the panning worked in, so a running file needs
    // them rebuilt. A stopped one gets them from Start.
    if (FStarted)
        UpdateFades();
}

void TMMCustomAudioFile::SetPanning(int value) {
    TLock lock(FLock);
    FPanning = std::clamp(value, -32768, 32768);
    if (FStarted)
        UpdateFades();
}

bool TMMCustomAudioFile::IsEmpty() const {
    const TMMWave* wave = FWaveFile->Wave();
    return (!wave->IOCB() || wave->DataSize() <= 0) && FMpegFile->Mpeg()->IsEmpty();
}

int TMMCustomAudioFile::BlockSize() const {
    if (IsEmpty())
        return 0;
    if (FileType() == ftMpeg)
        return FMpegFile->FrameBytes();
    const TWaveFormatEx* f = GetPWaveFormat();
    return f ? f->nBlockAlign : 0;
}

void TMMCustomAudioFile::ResetRange() {
    FStartPos = 0;
    FLength =
        FileType() == ftMpeg ? FMpegFile->Time() : std::max<std::int64_t>(FWaveFile->Wave()->DataSize(), 0);
    // Full length until SetFades says otherwise: the fade-out starts at the end.
    FFadeOutStart = FLength;
}

std::int64_t TMMCustomAudioFile::GetPosition() const {
    TLock lock(FLock);
    const TWaveFormatEx* f = GetPWaveFormat();
    // While running, the position follows the bytes delivered, not the source, which may have read
    // ahead into the converters. Starting at 5000 ms, 176400 bytes of 44.1 kHz 16-bit stereo give
    // 6000 ms. When stopped, the source's own position counts.
    if (FStarted && f)
        return FStartPos + WaveBytesToTime(f, FPlayed);
    if (FileType() == ftMpeg)
        return std::llround(double(FMpegFile->GetPosition()) * FMpegInfo.FrameMs);
    return std::max<std::int64_t>(FWaveFile->Wave()->GetPosition(), 0);
}

void TMMCustomAudioFile::SetPosition(std::int64_t ms) {
    TLock lock(FLock);
    ms = std::clamp<std::int64_t>(ms, 0, FLength);
    if (FileType() == ftMpeg) {
        if (FMpegInfo.FrameMs > 0)
            FMpegFile->SetPosition(std::llround(double(ms) / FMpegInfo.FrameMs));
    } else {
        FWaveFile->Wave()->SetPosition(ms);
    }
    if (!FStarted)
        return;
    // A seek revives a stream that had ended. FStartPos and FPlayed must be set before
    // UpdateFades, which asks for the position; the converter resets drop data decoded from the
    // old place.
    FDone = FFinalSent = false;
    FPlayed = 0;
    FStartPos = ms;
    FADPCMConverter->Reset();
    FPCMConverter->Reset();
    UpdateFades();
}

void TMMCustomAudioFile::SetFades(std::int64_t fadeIn, std::int64_t fadeOut, std::int64_t) {
    TLock lock(FLock);
    FFadeIn = fadeIn;
    FFadeOut = fadeOut;
    // The third argument is ignored. With length 10000 and a fade-out of 2000 the start is 8000;
    // if the fade-in is 9000, it moves to 9000, so the two do not overlap. The points change only
    // at the next UpdateFades.
    FFadeOutStart = std::max(FLength - fadeOut, fadeIn);
}

void TMMCustomAudioFile::Panned(std::int32_t volume, std::int32_t& left, std::int32_t& right) const {
    int l = 0, r = 0;
    PanVolume(volume, FPanning, l, r);
    left = l;
    right = r;
}

void TMMCustomAudioFile::AddPoint(std::int64_t ms, std::int32_t volume) {
    TMMFadePoint p;
    // Points are kept as byte offsets in the output format, the unit in which BufferLoad counts
    // its data.
    p.Position = WaveTimeToBytes(GetPWaveFormat(), ms);
    p.Volume = volume;
    Panned(volume, p.LeftVolume, p.RightVolume);
    FFades.Add(p);
}

void TMMCustomAudioFile::UpdateFades() {
    TLock lock(FLock);
    const TWaveFormatEx* f = GetPWaveFormat();
    if (IsEmpty() || !f)
        return;
    FFades.Clear();
    // Here a is the fade-out start, held to 1..FLength - 1, and b the fade-in, held below a. With
    // length 10000, fade-in 1000, fade-out 2000 and start 0, the volume is 0 at 0, full from 1001
    // to 8000, and 0 again at 10000. Without fades a is 9999, and FEndsEarly is false.
    const std::int64_t a = std::max<std::int64_t>(std::min(FFadeOutStart, FLength - 1), 1);
    const std::int64_t b = std::max<std::int64_t>(std::min(FFadeIn, a - 1), 0);
    FEndsEarly = a < FLength - 1;
    AddPoint(0, 0);
    if (FStartPos > 0)
        AddPoint(FStartPos, 0);
    AddPoint(FStartPos + b + 1, FVolume);
    AddPoint(a, FVolume);
    AddPoint(a + FFadeOut, 0);
    AddPoint(FLength + 10000, 0);
    // Needed because a start position late in the file can put the fade-in points after the
    // fade-out ones. VolumeAt is asked only once the points are in order.
    FFades.Sort();
    FFades.CurrentIndex = 1;
    FFades.CurrentPosition = WaveTimeToBytes(f, GetPosition());
    Panned(FFades.VolumeAt(FFades.CurrentPosition), FFades.CurrentLeft, FFades.CurrentRight);
}

void TMMCustomAudioFile::FadeOut(std::int64_t ms) {
    TLock lock(FLock);
    if (!FStarted)
        return;
    // Saved only on the first call. A second FadeOut during the fade would otherwise save the
    // temporary values, and RestoreFadeOut could not bring back the real ones.
    if (!FFadingOut) {
        FSavedFadeOutStart = FFadeOutStart;
        FSavedFadeOut = FFadeOut;
    }
    FFadingOut = true;
    const std::int64_t position = GetPosition();
    FFadeOutStart = position;
    // Cut to what is left: at 9000 of 10000 ms, a fade of 3000 lasts 1000.
    FFadeOut = std::min(ms, FLength - position);
    UpdateFades();
}

void TMMCustomAudioFile::RestoreFadeOut() {
    if (FFadingOut) {
        FFadeOutStart = FSavedFadeOutStart;
        FFadeOut = FSavedFadeOut;
    }
    FFadingOut = FEndsEarly = false;
}

void TMMCustomAudioFile::OpenChain(int bufferSize) {
    for (TMMDSPComponent* c : ChainMembers())
        if (!c->Opened() && !Output()) {
            c->SetBufferSize(bufferSize);
            c->Open();
        }
}

void TMMCustomAudioFile::StartChain() {
    for (TMMDSPComponent* c : ChainMembers())
        if (!c->Started())
            c->Start();
}

void TMMCustomAudioFile::StopChain() {
    for (TMMDSPComponent* c : ChainMembers())
        if (c->Started())
            c->Stop();
}

void TMMCustomAudioFile::ResetChain() {
    for (TMMDSPComponent* c : ChainMembers())
        if (c->Opened() && c->Started())
            c->Reset();
}

void TMMCustomAudioFile::CloseChain() {
    for (TMMDSPComponent* c : ChainMembers())
        if (c->Opened())
            c->Close();
}

void TMMCustomAudioFile::Open() {
    if (!FOpened) {
        TLock lock(FLock);
        FDone = FFinalSent = false;
        FOpened = true;
    }
    TMMBaseAudioFile::Open();
}

void TMMCustomAudioFile::Close() {
    if (FOpened) {
        TLock lock(FLock);
        FDone = FFinalSent = true;
        FOpened = false;
    }
    TMMBaseAudioFile::Close();
}

void TMMCustomAudioFile::Start() {
    if (!FStarted && !IsEmpty()) {
        TLock lock(FLock);
        FDone = FFinalSent = false;
        FPlayed = 0;
        // FStarted must still be false here and in UpdateFades, so that GetPosition reads the
        // source's position instead of the previous run's count.
        FStartPos = GetPosition();
        const TWaveFormatEx* f = GetPWaveFormat();
        // 8-bit PCM is unsigned with its middle at 128; for 16-bit samples zero bytes are silence.
        FSilenceByte = f && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 8 ? 128 : 0;
        UpdateFades();
        FStarted = true;
    }
    TMMBaseAudioFile::Start();
}

void TMMCustomAudioFile::Stop() {
    if (FStarted) {
        TLock lock(FLock);
        FDone = FFinalSent = true;
        RestoreFadeOut();
        FStarted = false;
    }
    TMMBaseAudioFile::Stop();
}

void TMMCustomAudioFile::Reset() {
    if (FOpened) {
        TLock lock(FLock);
        FDone = FFinalSent = false;
        FPlayed = 0;
        // With FPlayed already zero, a running file keeps its FStartPos here; a stopped one takes
        // the source's position.
        FStartPos = GetPosition();
        RestoreFadeOut();
        UpdateFades();
    }
    TMMBaseAudioFile::Reset();
}

void TMMCustomAudioFile::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (!FOpened || !FStarted)
        return;
    // The lock must be recursive: GetPosition and SetPosition, called below, take it again.
    TLock lock(FLock);
    if (lpWaveHdr->dwBufferLength == 0 || FDone) {
        lpWaveHdr->dwBytesRecorded = 0;
    } else {
        // The inner source must not loop by itself: looping is done here, with the envelope.
        const std::int32_t loop = lpWaveHdr->LoopRec.dwLoop;
        lpWaveHdr->LoopRec.dwLoop = 0;
        TMMBaseAudioFile::BufferLoad(lpWaveHdr, MoreBuffers);
        lpWaveHdr->LoopRec.dwLoop = loop;
        FPlayed += lpWaveHdr->dwBytesRecorded;
        FFades.Apply(GetPWaveFormat(), lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded);
    }
    const bool delivered = lpWaveHdr->dwBytesRecorded > 0;
    // The usual way out. The stream ends when nothing came, when the source has no more, or when
    // an early fade-out is complete: FadeOut(1000) at 3000 ms ends it at 4000.
    if (delivered && MoreBuffers && !(FEndsEarly && GetPosition() >= FFadeOutStart + FFadeOut))
        return;
    MoreBuffers = false;
    FDone = true;
    // A FadeOut in progress ends the sound even if loops remain. Otherwise a taken loop rewinds to
    // 0, and SetPosition rebuilds the envelope for the new round.
    if (!FFadingOut && TakeLoop(lpWaveHdr->LoopRec)) {
        SetPosition(0);
        FStartPos = 0;
        FADPCMConverter->Reset();
        FPCMConverter->Reset();
        MoreBuffers = true;
        FDone = false;
    }
    // If the last data came together with the end, the silence follows on the next call, when
    // FDone makes the buffer empty. FFinalSent limits it to one buffer; calls after that return no
    // bytes.
    if (!delivered && FDone && !FFinalSent) {
        // One short closing buffer of silence, never longer than the buffer.
        const std::uint32_t n = std::min<std::uint32_t>(4, lpWaveHdr->dwBufferLength);
        std::memset(lpWaveHdr->lpData, FSilenceByte, n);
        lpWaveHdr->dwBytesRecorded = n;
        FFinalSent = true;
    }
}
