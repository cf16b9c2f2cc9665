/*
 * Moves samples between wave files and a chain of audio components. TMMWave holds one file block,
 * a sample range and a play list built from it; seeking turns a position into a segment and a file
 * sample, and reads continue from there until the promised bytes are used up. TMMCustomWaveFile
 * drives a TMMWave from the chain: Open picks source or sink by whether an Input is set, Start
 * lets data flow, the buffer calls read or write, and Close completes the file. A change of the
 * wave reaches the component through an observer, which takes over the new format.
 */
#include "audio/wave/MMWave.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/statvfs.h>

namespace {

QString FullPath(const QString& name) {
    return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
}

// Guards gFreeSpace, which is shared by all components in the process.
std::mutex gFreeSpaceMutex;
std::function<std::int64_t(const QString&)> gFreeSpace;

std::int64_t FreeSpace(const QString& path) {
    std::function<std::int64_t(const QString&)> source;
    {
        std::lock_guard lock(gFreeSpaceMutex);
        // The function is copied under the lock and called outside it, so a slow source blocks
        // nobody and may itself replace the source without a deadlock.
        source = gFreeSpace;
    }
    if (source)
        return source(path);
    // Asked before every buffer a sink writes: one statvfs of the folder, not a walk of the
    // mount table.
    struct statvfs fs;
    // The folder is asked rather than the file, which need not exist yet.
    if (statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; widening before the
    // product keeps large volumes from overflowing.
    return std::int64_t(fs.f_bavail) * std::int64_t(fs.f_frsize);
}

} // namespace

// --- TMMWave ----------------------------------------------------------------------------

TMMWave::TMMWave() = default;

TMMWave::~TMMWave() {
    CloseFile();
}

void TMMWave::SetTimeFormat(TMMTimeFormats value) {
    if (value == FTimeFormat)
        return;
    // Range and position are stored in samples, so a new unit changes just what callers pass in
    // and get back.
    FTimeFormat = value;
    RebuildPlayList();
}

const TWaveFormatEx* TMMWave::GetPWaveFormat() const {
    return FIOCB ? FIOCB->WaveFormat.get() : nullptr;
}

int TMMWave::BitLength() const {
    return GetPWaveFormat() ? GetPWaveFormat()->wBitsPerSample : 0;
}
TMMMode TMMWave::Mode() const {
    return GetPWaveFormat() && GetPWaveFormat()->nChannels == 2 ? mStereo : mMono;
}
int TMMWave::FormatTag() const {
    return GetPWaveFormat() ? GetPWaveFormat()->wFormatTag : 0;
}
QString TMMWave::FormatString() const {
    return GetWaveFormatName(GetPWaveFormat());
}
int TMMWave::SampleRate() const {
    return GetPWaveFormat() ? int(GetPWaveFormat()->nSamplesPerSec) : 11025;
}
std::int64_t TMMWave::FileSize() const {
    return FIOCB ? FIOCB->FileSize : 0;
}
std::int64_t TMMWave::DataSize() const {
    return FIOCB ? SamplesToTime(FIOCB->Samples) : 0;
}

void TMMWave::SetIOBufferSize(int value) {
    // The size is kept even while nothing is open; OpenFile and CreateFile apply it later.
    FIOBufferSize = std::max(value, 8192);
    if (FOpened && FIOCB && WaveSetIOBuffer(FIOCB.get(), FIOBufferSize) != WIOERR_NOERROR)
        throw EMMWaveError("Unable to setup file IO buffer");
}

std::int64_t TMMWave::SamplesToBytes(std::int64_t samples) const {
    return WaveSamplesToBytes(GetPWaveFormat(), samples);
}
std::int64_t TMMWave::BytesToSamples(std::int64_t bytes) const {
    return WaveBytesToSamples(GetPWaveFormat(), bytes);
}

// Converts to the unit chosen by TimeFormat, and TimeToSamples goes the other way. With 16-bit
// stereo PCM, 100 samples are 400 in tfByte and stay 100 in tfSample.
std::int64_t TMMWave::SamplesToTime(std::int64_t samples) const {
    switch (FTimeFormat) {
    case tfMillisecond:
        return WaveSamplesToTime(GetPWaveFormat(), samples);
    case tfByte:
        return WaveSamplesToBytes(GetPWaveFormat(), samples);
    case tfSample:
        break;
    }
    return samples;
}

std::int64_t TMMWave::TimeToSamples(std::int64_t value) const {
    switch (FTimeFormat) {
    case tfMillisecond:
        return WaveTimeToSamples(GetPWaveFormat(), value);
    case tfByte:
        return WaveBytesToSamples(GetPWaveFormat(), value);
    case tfSample:
        break;
    }
    return value;
}

void TMMWave::AttachBlock(TWaveIOCBPtr block, const QString& name) {
    // The old file must be completed while its block still exists. CloseFile also zeroes the
    // position and the bytes left, so both are set from the new block afterwards.
    CloseFile();
    FIOCB = std::move(block);
    FRangeStart = FIOCB->FirstSample;
    FRangeEnd = FIOCB->LastSample;
    FPosition = FIOCB->Position;
    FBytesLeft = FIOCB->BytesLeft;
    FFileName = name;
    RebuildPlayList();
    Changed();
}

void TMMWave::SetFileName(const QString& value) {
    const QString name = FullPath(value);
    // Naming the same file again does nothing while its size on disk equals the recorded one; a
    // file that has grown or shrunk is opened anew.
    if (!name.isEmpty() && name == FFileName && QFileInfo(name).size() == FileSize())
        return;
    if (name.isEmpty()) {
        FreeWave();
        Changed();
        return;
    }
    // Opening into a local block leaves the current file in place if the new one cannot be read.
    TWaveIOCBPtr block;
    if (WaveFileExists(name) && WaveFileOpen(block, name) == WIOERR_NOERROR) {
        AttachBlock(std::move(block), name);
        return;
    }
    const bool exists = QFileInfo::exists(name);
    if (exists || FileMustExist) {
        // Which text depends on whether the current file is itself a valid WAVE file.
        if (!exists || IsWaveFile(FFileName))
            throw EMMWaveError("Error reading wave file");
        throw EMMWaveError("Invalid wave file...");
    }
    // Reached just for a missing file with FileMustExist off. The name is remembered without a
    // block, which is how a sink's Open knows that the file has yet to be created.
    CloseFile();
    FIOCB.reset();
    FPlayList.Clear();
    FRangeStart = FRangeEnd = 0;
    FFileName = name;
    Changed();
}

void TMMWave::FreeWave() {
    // Closing comes first because it completes the file through the block that is freed below.
    // Observers are not told here; SetFileName does that after the call.
    CloseFile();
    FFileName.clear();
    WaveFileFree(FIOCB);
    FPlayList.Clear();
    FRangeStart = FRangeEnd = 0;
}

// Replaces the play list with one segment covering the range. It has to run after each change of
// the range, because reads and seeks take their limits from the list. Without a format no byte
// lengths can be worked out and the list stays empty.
void TMMWave::RebuildPlayList() {
    FPlayList.Clear();
    if (!GetPWaveFormat())
        return;
    TMMCutSegment s;
    s.StartSample = FRangeStart;
    s.StartByte = SamplesToBytes(FRangeStart);
    s.LengthSamples = FRangeEnd - FRangeStart;
    s.LengthBytes = SamplesToBytes(s.LengthSamples);
    FPlayList.Add(s);
}

std::int64_t TMMWave::PlayLength() const {
    if (FPlayList.Count() == 0)
        return FRangeEnd - FRangeStart;
    std::int64_t total = 0;
    for (int i = 0; i < FPlayList.Count(); ++i)
        total += FPlayList[i].LengthSamples;
    return total;
}

std::int64_t TMMWave::GetPosition() const {
    return FIOCB ? SamplesToTime(FPosition) : -1;
}

void TMMWave::SetPosition(std::int64_t value) {
    if (!FIOCB)
        return;
    FPosition = TimeToSamples(value);
    // Before the file is opened the position is just stored; OpenFile calls this method again to
    // carry out the seek.
    if (!FOpened)
        return;
    const std::int64_t length = PlayLength();
    const std::int64_t p = std::clamp<std::int64_t>(FPosition, 0, length);
    FPlayBytes = SamplesToBytes(length);
    FBytesLeft = FPlayBytes - SamplesToBytes(p);
    int i = -1;
    std::int64_t sum = 0;
    // Finds the segment that holds p. With segments of 100 and 50 samples and p = 120, the sum
    // reaches 150 in the second one, so the file sample is its start + 50 + 120 - 150 = start +
    // 20, with 30 samples left. At p = 0 the loop still enters the first segment, and an empty
    // list throws.
    do {
        if (++i >= FPlayList.Count())
            throw EMMWaveError("Error seeking file position");
        sum += FPlayList[i].LengthSamples;
    } while (sum < p);
    const std::int64_t sample = FPlayList[i].StartSample + FPlayList[i].LengthSamples + p - sum;
    // A failed seek is tried once more before it counts as an error.
    if (WaveSeek(FIOCB.get(), sample) != WIOERR_NOERROR && WaveSeek(FIOCB.get(), sample) != WIOERR_NOERROR)
        throw EMMWaveError("Error seeking file position");
    FSegmentBytesLeft = SamplesToBytes(sum - p);
    FSegment = i;
}

std::int64_t TMMWave::ReadBytes(void* buffer, std::int64_t count) {
    return WaveRead(FIOCB.get(), buffer, count);
}

std::uint8_t TMMWave::SilenceByte() const {
    const TWaveFormatEx* f = GetPWaveFormat();
    // 8-bit PCM is unsigned with its midpoint at 0x80; wider PCM is signed, so its silence is
    // zero.
    return f && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 8 ? 0x80 : 0;
}

// Fills the buffer across segment borders and keeps the remaining counts in step. SetPosition must
// have set those counts on an open file; otherwise there are no bytes left and the result is -1.
std::int64_t TMMWave::ReadData(void* buffer, std::int64_t count) {
    if (!FIOCB || FBytesLeft <= 0 || count <= 0)
        return -1;
    const std::int64_t want = std::min<std::int64_t>(count, FBytesLeft);
    auto* out = static_cast<char*>(buffer);
    std::int64_t read = 0;
    while (read < want) {
        // This also covers a seek that ended exactly on a segment border, where the current
        // segment has nothing left.
        if (FSegmentBytesLeft <= 0) {
            if (FSegment + 1 >= FPlayList.Count()) {
                FBytesLeft = 0;
                break;
            }
            ++FSegment;
            FSegmentBytesLeft = FPlayList[FSegment].LengthBytes;
            WaveSeek(FIOCB.get(), FPlayList[FSegment].StartSample);
            continue;
        }
        const std::int64_t n = ReadBytes(out + read, std::min(want - read, FSegmentBytesLeft));
        // A short file ends the loop but keeps what was read; silence is given just when a call
        // got nothing at all.
        if (n < 1)
            break;
        read += n;
        FSegmentBytesLeft -= n;
    }
    if (read == 0) {
        // The file gave less than it promised: one closing buffer of silence.
        const std::int64_t closing = std::min<std::int64_t>(4, count);
        std::memset(buffer, SilenceByte(), closing);
        FBytesLeft = 0;
        FSegmentBytesLeft = 0;
        FPosition = PlayLength();
        return closing;
    }
    FBytesLeft = std::max<std::int64_t>(0, FBytesLeft - read);
    // The position comes from the total consumed, not from adding up reads, so rounding cannot
    // build up. With 4000 play bytes, 3000 left and 4-byte samples it is 1000 / 4 = 250.
    FPosition = BytesToSamples(FPlayBytes - FBytesLeft);
    return read;
}

std::int64_t TMMWave::WriteData(const void* buffer, std::int64_t count) {
    if (!FIOCB)
        return -1;
    const std::int64_t written = WaveWrite(FIOCB.get(), buffer, count);
    // The range grows with the file, so the play list and PlayLength cover the samples just
    // written.
    FRangeEnd = FIOCB->LastSample;
    RebuildPlayList();
    return written;
}

// Makes a new file and attaches its block, deleting a wave file of that name first. An empty name
// or a null format does nothing. FOpened stays false, since OpenFile alone sets it, so SetPosition
// on a created file just stores the value.
void TMMWave::CreateFile(const QString& value, const TWaveFormatEx* format) {
    if (value.isEmpty() || !format)
        return;
    const QString name = FullPath(value);
    TWaveIOCBPtr block;
    if (WaveNameValid(name)) {
        if (WaveFileExists(name))
            WaveDeleteFile(name);
        if (WaveCreateInit(block, format) == WIOERR_NOERROR &&
            WaveFileCreate(block.get(), name) == WIOERR_NOERROR) {
            AttachBlock(std::move(block), name);
            if (WaveSetIOBuffer(FIOCB.get(), FIOBufferSize) != WIOERR_NOERROR)
                throw EMMWaveError("Unable to setup file IO buffer");
            return;
        }
    }
    // A block whose creation failed partway is finished before it is freed.
    if (block)
        WaveFileFinish(block.get());
    WaveFileFree(block);
    throw EMMWaveError("Unable to create wave file");
}

void TMMWave::OpenFile() {
    if (!FIOCB)
        return;
    if (WaveReopen(FIOCB.get()) != WIOERR_NOERROR)
        throw EMMWaveError("Unable to open wave file");
    if (WaveSetIOBuffer(FIOCB.get(), FIOBufferSize) != WIOERR_NOERROR)
        throw EMMWaveError("Unable to setup file IO buffer");
    RebuildPlayList();
    // Set before the seek, because SetPosition returns early on a file that is not open.
    FOpened = true;
    SetPosition(GetPosition());
}

int TMMWave::CloseFile() {
    // The block is finished whether or not FOpened is set, as a created file never sets it. The
    // block itself is kept, so its format stays readable and the file can be opened again.
    const int result = FIOCB ? WaveFileFinish(FIOCB.get()) : WIOERR_NOERROR;
    FOpened = false;
    FPosition = 0;
    FBytesLeft = 0;
    return result;
}

void TMMWave::Assign(const TMMWave* other) {
    FreeWave();
    if (!other)
        return;
    FileMustExist = other->FileMustExist;
    // Holds notifications back so that observers hear of one change, after range and position have
    // been copied too.
    BeginUpdate();
    try {
        if (!other->FileName().isEmpty()) {
            SetFileName(other->FileName());
        } else if (other->GetPWaveFormat()) {
            // A wave with a format but no name passes on just the format, in a fresh block without
            // a file.
            TWaveIOCBPtr block;
            if (WaveCreateInit(block, other->GetPWaveFormat()) == WIOERR_NOERROR)
                AttachBlock(std::move(block), QString());
        } else {
            Changed();
        }
        FTimeFormat = other->FTimeFormat;
        // Copied after the file is attached, because AttachBlock sets the range and position from
        // the block.
        FRangeStart = other->FRangeStart;
        FRangeEnd = other->FRangeEnd;
        FPosition = other->FPosition.load();
        FIOBufferSize = other->FIOBufferSize;
        RebuildPlayList();
    } catch (...) {
        // The hold must be released on failure too, or later changes would never be reported.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TMMWave::AddObserver(const void* key, std::function<void()> observer) {
    // There is one observer per key; adding again under the same key replaces it.
    FObservers[key] = std::move(observer);
}

void TMMWave::RemoveObserver(const void* key) {
    FObservers.erase(key);
}

void TMMWave::EndUpdate() {
    // Changes made during the hold are merged into one call when the outermost hold ends; an
    // unmatched EndUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedWhileLocked) {
        FChangedWhileLocked = false;
        Changed();
    }
}

void TMMWave::Changed() {
    if (FUpdateCount > 0) {
        FChangedWhileLocked = true;
        return;
    }
    // Runs over a copy, so an observer may add or remove observers without breaking the loop.
    const auto observers = FObservers;
    for (const auto& entry : observers)
        entry.second();
}

// --- TMMCustomWaveFile ------------------------------------------------------------------

TMMCustomWaveFile::TMMCustomWaveFile(QObject* owner)
    : TMMDSPComponent(owner), FWave(std::make_unique<TMMWave>()) {
    FWave->AddObserver(this, [this] { WaveChanged(); });
}

TMMCustomWaveFile::~TMMCustomWaveFile() {
    // Removed first, so that nothing the wave reports during teardown reaches a half-destroyed
    // component.
    FWave->RemoveObserver(this);
    OnClose = nullptr; // no handler runs for a component being freed
    Close();
}

void TMMCustomWaveFile::SetFreeSpaceSource(std::function<std::int64_t(const QString&)> source) {
    std::lock_guard lock(gFreeSpaceMutex);
    gFreeSpace = std::move(source);
}

void TMMCustomWaveFile::SetPWaveFormat(const TWaveFormatEx* value) {
    TMMDSPComponent::SetPWaveFormat(value);
    const TWaveFormatEx* f = GetPWaveFormat();
    FSilence = f && f->wFormatTag == WAVE_FORMAT_PCM && f->wBitsPerSample == 8 ? 0x80 : 0;
}

void TMMCustomWaveFile::WaveChanged() {
    if (OnChange)
        OnChange(this);
    try {
        // A wave that merely names a file still to be made has no format; the component then keeps
        // its current one instead of being set to null.
        if (FWave->FileMustExist || FWave->GetPWaveFormat())
            SetPWaveFormat(FWave->GetPWaveFormat());
    } catch (...) {
        // OnChanged follows OnChange even when the format is refused, so handlers that pair the
        // two stay balanced.
        if (OnChanged)
            OnChanged(this);
        throw;
    }
    if (OnChanged)
        OnChanged(this);
}

void TMMCustomWaveFile::DoOpen() {
    if (OnOpen)
        OnOpen(this);
}

void TMMCustomWaveFile::DoClose() {
    if (OnClose)
        OnClose(this);
}

void TMMCustomWaveFile::Open() {
    TMMDSPComponent::Open();
    if (FWaveOpened)
        return;
    FStopReason = wsrNone;
    if (IsSink()) {
        SetPWaveFormat(Input()->GetPWaveFormat());
        const TWaveFormatEx* format = GetPWaveFormat();
        // A sink without a file name stays unopened, and its buffers pass through unwritten.
        if (format && !FWave->FileName().isEmpty()) {
            TWaveIOCB* existing = FWave->IOCB();
            if (OverwriteExisting || !existing) {
                FWave->CreateFile(FWave->FileName(), format);
            } else {
                // Appending: only to a file of the same format, after its last whole sample.
                if (!SameWaveFormat(existing->WaveFormat.get(), format))
                    throw EMMWaveError("Unable to open wave file");
                FWave->OpenFile();
                // OpenFile has sought to the stored position, so both the block's count and the
                // handle are moved to the end of the data before the first write.
                existing->Position = existing->Samples;
                if (!existing->Handle->Writable() ||
                    existing->Handle->Seek(existing->DataOffset + existing->DataSize, SEEK_SET) < 0) {
                    FWave->CloseFile();
                    throw EMMWaveError("Unable to open wave file");
                }
            }
            FWaveOpened = true;
        }
    } else if (FWave->IOCB()) {
        FWave->OpenFile();
        // Remembered so that each Start after a Stop begins here again.
        FStartPosition = FWave->GetPosition();
        FWaveOpened = true;
    }
    if (FWaveOpened && OnOpen)
        TMMDSPThread::SynchronizeCall([this] { DoOpen(); });
}

void TMMCustomWaveFile::Start() {
    TMMDSPComponent::Start();
    if (FWaveOpened && !FWaveStarted) {
        FWaveStarted = true;
        // A sink is not moved: after a Stop it goes on writing where it left off.
        if (!IsSink())
            FWave->SetPosition(FStartPosition);
    }
}

void TMMCustomWaveFile::Stop() {
    if (FWaveOpened && FWaveStarted)
        FWaveStarted = false;
    TMMDSPComponent::Stop();
}

void TMMCustomWaveFile::Reset() {
    TMMDSPComponent::Reset();
}

void TMMCustomWaveFile::Close() {
    if (FWaveOpened) {
        Stop();
        TWaveIOCB* block = FWave->IOCB();
        const TWaveFormatEx* format = GetPWaveFormat();
        if (IsSink() && block && format && block->DataSize == 0 && !FWave->FileName().isEmpty()) {
            // No file is left without samples: one block of silence (at least 4 bytes).
            const int align = std::max<int>(1, format->nBlockAlign);
            // Rounds 4 up to whole blocks: an alignment of 1 or 4 gives 4 bytes, an alignment of 6
            // gives (4 + 5) / 6 * 6 = 6.
            const QByteArray silence((4 + align - 1) / align * align, char(FSilence));
            FWave->WriteData(silence.constData(), silence.size());
        }
        FFinishResult = FWave->CloseFile();
        FWaveOpened = false;
        if (OnClose)
            TMMDSPThread::SynchronizeCall([this] { DoClose(); });
    }
    TMMDSPComponent::Close();
}

void TMMCustomWaveFile::WriteBuffer(PMMWaveHdr lpWaveHdr) {
    if (!lpWaveHdr || lpWaveHdr->dwBytesRecorded == 0 || FWave->FileName().isEmpty())
        return;
    const std::int64_t bytes = lpWaveHdr->dwBytesRecorded;
    const std::int64_t free = FreeSpace(FWave->FileName());
    // Room is asked for the IO buffer, this buffer and a margin: with 32768 and 8192 bytes that is
    // 51200. An unknown amount, -1, falls below it as well and stops the sink.
    if (free < FWave->IOBufferSize() + bytes + 10240) {
        // Set before Close, so that an OnClose handler can already ask for the reason.
        FStopReason = wsrDiskFull;
        Close();
        return;
    }
    // Zero bytes written counts as a failure, just like a negative result.
    if (FWave->WriteData(lpWaveHdr->lpData, bytes) <= 0) {
        FStopReason = wsrWriteFailed;
        Close();
    }
}

void TMMCustomWaveFile::BufferReady(PMMWaveHdr lpWaveHdr) {
    // The file gets the buffer before it is passed on, so it records the data as it arrived here.
    // A stopped or disabled sink still passes it on.
    if (FWaveStarted && Enabled && IsSink())
        WriteBuffer(lpWaveHdr);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMCustomWaveFile::BufferLoad(PMMWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (IsSink()) {
        // In a pulled chain the input has to fill the buffer before there is anything to write.
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        if (FWaveStarted && Enabled)
            WriteBuffer(lpWaveHdr);
        return;
    }
    if (!FWave->IOCB()) {
        lpWaveHdr->dwBytesRecorded = 0;
        return;
    }
    // An idle source hands out full buffers of silence and asks for more, which keeps the chain
    // running without moving the file position.
    if (!FWaveStarted || !Enabled) {
        std::memset(lpWaveHdr->lpData, FSilence, lpWaveHdr->dwBufferLength);
        lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
        MoreBuffers = true;
        return;
    }
    const std::int64_t read = FWave->ReadData(lpWaveHdr->lpData, lpWaveHdr->dwBufferLength);
    // The -1 of an exhausted file becomes zero bytes, and MoreBuffers keeps the value the caller
    // gave it.
    lpWaveHdr->dwBytesRecorded = std::uint32_t(std::max<std::int64_t>(read, 0));
    if (lpWaveHdr->dwBytesRecorded == 0)
        return;
    if (FWave->BytesLeft() > 0) {
        MoreBuffers = true;
        return;
    }
    if (TakeLoop(lpWaveHdr->LoopRec)) {
        // A loop restarts at the beginning of the play list, not at FStartPosition. Without a loop
        // this last buffer is delivered and MoreBuffers is left as it was.
        FWave->SetPosition(0);
        if (OnLooping)
            OnLooping(this);
        MoreBuffers = true;
    }
}
