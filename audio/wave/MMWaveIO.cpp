/*
 * Parses, creates, reads and writes RIFF WAVE files through a control block holding the format,
 * the offsets, the sample range and, while open, the handle. Opening scans the chunks once and
 * closes the handle, so reading starts with WaveReopen and goes on with WaveRead until BytesLeft
 * is used up. Writing runs from WaveCreateInit through WaveFileCreate, which leaves the data chunk
 * open, and WaveWrite to WaveFileFinish, which appends the trailing chunks and settles the sizes.
 * Seeks and writes are measured from DataOffset, and the dirty flag in DataChunk tells
 * WaveFileFinish whether there is a trailer to write.
 */
#include "audio/wave/MMWaveIO.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

constexpr FOURCC FOURCC_WAVE = MakeFourCC('W', 'A', 'V', 'E');
constexpr FOURCC FOURCC_FMT = MakeFourCC('f', 'm', 't', ' ');
constexpr FOURCC FOURCC_DATA = MakeFourCC('d', 'a', 't', 'a');
constexpr FOURCC FOURCC_FACT = MakeFourCC('f', 'a', 'c', 't');

// RIFF sizes are 32-bit: a file may not grow past 4 GiB + 8 bytes.
constexpr std::int64_t kMaxRiffFile = 0xFFFFFFFFLL + 8;

// The id of a chunk that a writer could have made: four printable characters.
bool PlausibleId(FOURCC id) {
    for (int i = 0; i < 4; ++i) {
        const int c = (id >> (8 * i)) & 0xFF;
        // A space (0x20) has to pass, since "fmt " ends in one; the zero bytes of 16-bit silence
        // do not.
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Whether the bytes after a "data" chunk that declares no size are really a chunk (a
// recording that was never finished has samples there instead): 1 or 0, or -1 when they
// cannot be read.
int ChunkFollows(TMMIOFile& file, std::int64_t at, std::int64_t fileSize) {
    if (file.Seek(at, SEEK_SET) < 0)
        return -1;
    TMMCKInfo ck;
    const int r = file.Descend(ck);
    // Descend moved the position; the caller still has to ascend from the data chunk or go on from
    // its start.
    file.Seek(at, SEEK_SET);
    if (r == MMIO_ERR_CANNOTREAD)
        return -1;
    // Samples can look like a header by chance, so the id must be printable and the chunk must
    // also fit in the file. Any other failure to descend counts as "no chunk", not as a read
    // error.
    return r == MMIO_OK && PlausibleId(ck.ckid) && ck.End() <= fileSize;
}

// Fills the block from one pass over the chunks. The caller has already descended into the RIFF
// chunk; the position is set here, just past the 4-byte form type. The scan stops at the first
// repeated "fmt ", "data" or "fact", so the first one found is kept.
int ParseChunks(TMMIOFile& h, TMMCKInfo& riff, TWaveIOCB& b) {
    const std::int64_t fileSize = h.Seek(0, SEEK_END);
    if (fileSize < 0 || h.Seek(riff.dwDataOffset + 4, SEEK_SET) < 0)
        return WIOERR_FILEERROR;
    // A RIFF size larger than the file, as in a cut-off copy, is reduced to the bytes present, so
    // that the comparison with riff.End() below means something.
    if (riff.End() > fileSize)
        riff.cksize = fileSize - riff.dwDataOffset;
    RiffInitInfo(b.InfoList);
    RiffInitDisp(b.DispList);

    std::int64_t dataEnd = fileSize;
    bool haveFmt = false, haveData = false, haveFact = false, previousWasData = false;
    for (;;) {
        const std::int64_t start = h.Tell();
        TMMCKInfo ck;
        // A read error is no end of the chunks: it would make the trailing chunks samples.
        const int found = h.Descend(ck);
        if (found == MMIO_ERR_CANNOTREAD)
            return WIOERR_FILEERROR;
        if (found != MMIO_OK)
            break;
        // Once format and data are known, a chunk running past the RIFF end is treated as foreign
        // and ends the scan. Before that it is still accepted, cut to the end of the file, so a
        // wrong RIFF size does not hide the format or the samples.
        if (ck.End() > riff.End()) {
            if (haveFmt && haveData)
                break;
            if (ck.End() > fileSize)
                ck.cksize = std::max<std::int64_t>(0, fileSize - ck.dwDataOffset);
        }
        if (previousWasData) {
            previousWasData = false;
            dataEnd = start;
            // A data chunk of odd size is followed by a pad byte that is no sample.
            const std::int64_t declared = b.DataChunk.cksize;
            // With data at 46 and a declared size of 5, the next chunk starts at 46 + 5 + 1 = 52,
            // so the samples end at 51, not at 52. When the declared size does not lead to the
            // next chunk, the place where that chunk starts is believed instead.
            if (declared > 0 && b.DataChunk.dwDataOffset + declared + (declared & 1) == start)
                dataEnd = b.DataChunk.dwDataOffset + declared;
        }
        if (ck.ckid == FOURCC_LIST && ck.fccType == FOURCC_INFO) {
            if (int r = RiffReadInfo(&h, ck, b.InfoList.get()))
                return r;
        } else if (ck.ckid == FOURCC_DISP) {
            if (int r = RiffReadDisp(&h, ck, b.DispList.get()))
                return r;
        } else if (ck.ckid == FOURCC_FMT) {
            if (haveFmt)
                break;
            haveFmt = true;
            // 16 bytes is the record without cbSize; the upper bound is the 18-byte record plus
            // the largest cbSize, 65553 in all. The check comes before the allocation, so a false
            // size cannot ask for a huge buffer.
            if (ck.cksize < 16 || ck.cksize > std::int64_t(sizeof(TWaveFormatEx)) + 0xFFFF)
                return WIOERR_GENERAL;
            QByteArray bytes;
            if (!h.Allocate(bytes, ck.cksize))
                return WIOERR_NOMEM;
            if (h.Read(bytes.data(), ck.cksize) != ck.cksize)
                return WIOERR_FILEERROR;
            // Sizes under 16 were turned away above, so a null result here can only mean that the
            // allocation failed.
            b.WaveFormat = WaveFormatFromBytes(bytes.constData(), bytes.size());
            if (!b.WaveFormat)
                return WIOERR_NOMEM;
        } else if (ck.ckid == FOURCC_DATA) {
            if (haveData)
                break;
            haveData = true;
            b.DataChunk = ck;
            b.DataOffset = ck.dwDataOffset;
            // Only a declared size of 0 with bytes after it is in doubt; a nonzero size, or a data
            // chunk at the very end of the file, is taken as finished.
            const int follows =
                ck.cksize == 0 && ck.dwDataOffset < fileSize ? ChunkFollows(h, ck.dwDataOffset, fileSize) : 1;
            if (follows < 0)
                return WIOERR_FILEERROR;
            if (follows == 0) {
                // Never finished: the samples run to the end of the file, and nothing
                // after them can be told from samples.
                dataEnd = fileSize;
                break;
            }
            // The end of the samples is settled on the next turn, when the start of the following
            // chunk is known. If none follows, dataEnd keeps the file size.
            previousWasData = true;
        } else if (ck.ckid == FOURCC_FACT) {
            if (haveFact)
                break;
            haveFact = true;
            char count[4]; // the count is recomputed from the data below
            h.Read(count, 4);
        }
        // After the samples have been found, a failed ascend only costs the trailing chunks;
        // before that, the file is of no use.
        if (h.Ascend(ck) != MMIO_OK) {
            if (haveData)
                break;
            return WIOERR_FILEERROR;
        }
    }
    if (!haveFmt || !haveData)
        return WIOERR_GENERAL;

    TWaveFormatEx* f = b.WaveFormat.get();
    if (f->wFormatTag == WAVE_FORMAT_PCM) {
        // A header's channels and bits may give a frame or a byte rate its fields cannot hold.
        const std::uint64_t align = std::uint64_t(f->nChannels) * f->wBitsPerSample / 8;
        const std::uint64_t rate = align * f->nSamplesPerSec;
        if (align > 0xFFFF || rate > 0xFFFFFFFF)
            return WIOERR_GENERAL;
        f->nBlockAlign = std::uint16_t(align);
        f->nAvgBytesPerSec = std::uint32_t(rate);
    }
    // nBlockAlign divides just below, and the other three feed the conversions. This also catches
    // PCM with fewer than 8 bits per frame, whose computed frame size is 0.
    if (f->nChannels == 0 || f->nSamplesPerSec == 0 || f->nAvgBytesPerSec == 0 || f->nBlockAlign == 0)
        return WIOERR_GENERAL;
    const std::int64_t align = f->nBlockAlign;
    b.FileSize = fileSize;
    // A partial frame at the end is dropped: 1003 bytes at 4 per frame become 1000.
    b.DataSize = std::max<std::int64_t>(0, dataEnd - b.DataOffset) / align * align;
    b.Samples = WaveBytesToSamples(f, b.DataSize);
    b.FirstSample = 0;
    b.LastSample = b.Samples;
    b.BytesLeft = 0;
    b.Position = 0;
    b.Size = int(sizeof(TWaveIOCB)) + std::max(18, SizeOfWaveFormat(f)) + 1;
    return WIOERR_NOERROR;
}

// The caller's block is emptied first and set only after a full parse, so a failure leaves it
// null, never half filled. Flags, name and memory pointer are kept because WaveReopen opens the
// source again from them.
int OpenParsed(TWaveIOCBPtr& block, std::uint32_t flags, const QString& name, const void* memory,
               std::int64_t memorySize) {
    block.reset();
    auto b = std::make_unique<TWaveIOCB>();
    TMMCKInfo riff;
    if (int r = WaveOpenRiff(b->Handle, riff, flags, name, memory, memorySize))
        return r;
    if (int r = ParseChunks(*b->Handle, riff, *b))
        return r;
    b->Flags = flags;
    b->RiffChunk = riff;
    b->FileName = name;
    b->MemoryData = memory;
    b->MemorySize = memorySize;
    b->Handle.reset();
    block = std::move(b);
    return WIOERR_NOERROR;
}

// A writer must leave room for the trailing chunks within RIFF's 32-bit size.
std::int64_t TrailerBytes(const TWaveIOCB* block) {
    // 1 is the pad byte after data of odd size, 12 the "fact" chunk: 8 bytes of header and a
    // 4-byte count.
    return 1 + 12 + RiffDispBytes(block->DispList.get()) + RiffInfoBytes(block->InfoList.get());
}

} // namespace

int WaveOpenRiff(std::unique_ptr<TMMIOFile>& handle, TMMCKInfo& riff, std::uint32_t flags,
                 const QString& name, const void* memory, std::int64_t memorySize) {
    handle.reset();
    if (flags & WIOF_RESOURCE)
        return WIOERR_FILEERROR; // programs carry no sound resources here
    if (flags & WIOF_MEMORY) {
        handle = TMMIOFile::OpenMemory(memory, memorySize);
    } else {
        if (name.isEmpty())
            return WIOERR_FILEERROR;
        // Read-write is tried first so that an existing file can be reopened and written to; if
        // that open fails, the file is still opened for reading.
        if (QFileInfo(name).isWritable())
            handle = TMMIOFile::Open(name, TMMIOMode::ReadWrite);
        if (!handle)
            handle = TMMIOFile::Open(name, TMMIOMode::Read);
    }
    if (!handle)
        return WIOERR_FILEERROR;
    // A file that is not RIFF/WAVE gives the same code as one that cannot be opened, and the
    // handle is dropped, so callers never hold an open handle after an error.
    if (handle->Descend(riff) != MMIO_OK || riff.ckid != FOURCC_RIFF || riff.fccType != FOURCC_WAVE) {
        handle.reset();
        return WIOERR_FILEERROR;
    }
    return WIOERR_NOERROR;
}

int WaveFileOpen(TWaveIOCBPtr& block, const QString& name, std::uint32_t flags) {
    // The memory flag is masked out because no memory is passed here; left in, it would send
    // WaveOpenRiff to a null buffer.
    return OpenParsed(block, flags & ~WIOF_MEMORY, name, nullptr, 0);
}

int WaveMemoryOpen(TWaveIOCBPtr& block, const void* data, std::int64_t size) {
    return OpenParsed(block, WIOF_MEMORY, QString(), data, size);
}

int WaveCreateInit(TWaveIOCBPtr& block, const TWaveFormatEx* format) {
    block.reset();
    if (!format)
        return WIOERR_BADPARAM;
    auto b = std::make_unique<TWaveIOCB>();
    b->WaveFormat = CopyWaveFormat(format);
    if (!b->WaveFormat)
        return WIOERR_NOMEM;
    const int extra = format->wFormatTag == WAVE_FORMAT_PCM ? 0 : format->cbSize;
    b->Size = 127 + extra;
    RiffInitInfo(b->InfoList);
    RiffInitDisp(b->DispList);
    block = std::move(b);
    return WIOERR_NOERROR;
}

// Writes the headers in file order and hands the open handle to the block only when all of them
// succeeded. For PCM the samples begin at 12 + 8 + 18 + 8 = 46. A handle the block still held is
// released first, without WaveFileFinish.
int WaveFileCreate(TWaveIOCB* block, const QString& name) {
    if (!block || name.isEmpty() || !block->WaveFormat)
        return WIOERR_BADPARAM;
    block->Handle.reset();
    std::unique_ptr<TMMIOFile> h = TMMIOFile::Open(name, TMMIOMode::Create);
    auto fail = [&] {
        // The handle is closed before the file is deleted by name.
        if (h)
            h->Close();
        h.reset();
        WaveDeleteFile(name);
        return WIOERR_FILEERROR;
    };
    if (!h)
        return fail();
    TMMCKInfo riff;
    riff.ckid = FOURCC_RIFF;
    riff.fccType = FOURCC_WAVE;
    if (h->CreateChunk(riff) != MMIO_OK)
        return fail();
    TMMCKInfo fmt;
    fmt.ckid = FOURCC_FMT;
    fmt.cksize = SizeOfWaveFormat(block->WaveFormat.get());
    if (h->CreateChunk(fmt) != MMIO_OK || h->Write(block->WaveFormat.get(), fmt.cksize) != fmt.cksize ||
        h->Ascend(fmt) != MMIO_OK)
        return fail();
    TMMCKInfo data;
    data.ckid = FOURCC_DATA;
    // There is no Ascend here: the data chunk stays open so that WaveWrite can append to it, and
    // WaveFileFinish closes it.
    if (h->CreateChunk(data) != MMIO_OK)
        return fail();
    block->Handle = std::move(h);
    block->Flags = WIOF_FILE;
    block->Created = true;
    block->RiffChunk = riff;
    block->DataChunk = data;
    block->DataOffset = data.dwDataOffset;
    block->FileName = name;
    block->Samples = WaveBytesToSamples(block->WaveFormat.get(), block->DataSize);
    block->FirstSample = 0;
    block->LastSample = block->Samples;
    return WIOERR_NOERROR;
}

std::int64_t WaveWrite(TWaveIOCB* block, const void* data, std::int64_t count) {
    if (!block || !block->Handle || count <= 0 || !data)
        return -1;
    TMMIOFile& h = *block->Handle;
    // A write that would not fit is refused whole, before a byte goes out, so there is still room
    // for the trailer and the file can be finished. The RIFF size does not count its own 8-byte
    // header, hence the + 8 in the limit.
    if (h.Tell() + count + TrailerBytes(block) > kMaxRiffFile)
        return 0;
    const std::int64_t written = h.Write(data, count);
    if (written <= 0)
        return written;
    // Without this flag WaveFileFinish would just close the file and leave out the trailer.
    block->DataChunk.dwFlags |= MMIO_DIRTY;
    const TWaveFormatEx* f = block->WaveFormat.get();
    // The end is taken from the file position, not added up, so rewriting after a seek back works:
    // with 1000 bytes of data, 200 bytes written at offset 400 give b = 600, and DataSize stays
    // 1000.
    const std::int64_t b = h.Tell() - block->DataOffset;
    block->Position = WaveBytesToSamples(f, b);
    block->DataSize = std::max(block->DataSize, b);
    if (block->Samples < block->Position)
        block->Samples = block->Position;
    if (block->LastSample < block->Position)
        block->LastSample = block->Position;
    block->BytesLeft = WaveSamplesToBytes(f, block->LastSample - block->Position);
    return written;
}

namespace {
// A new file whose writes failed (a full disk, a failing medium) still becomes a whole
// WAVE file of the samples that reached it: opened again, it ends after its last whole
// sample on the medium, with a "fact" chunk when the medium takes its 12 bytes, and its
// sizes are patched in place (which takes no space).
bool FinishWhatWasWritten(const TWaveIOCB& block) {
    auto open = [&] { return TMMIOFile::Open(block.FileName, TMMIOMode::ReadWrite); };
    std::unique_ptr<TMMIOFile> h = open();
    if (!h)
        return false;
    const std::int64_t size = h->Seek(0, SEEK_END);
    // Not even the headers reached the medium, so there is nothing to patch.
    if (size < block.DataOffset)
        return false;
    const std::int64_t align = std::max<std::int64_t>(2, block.WaveFormat->nBlockAlign);
    // The file may hold less than was written (lost in the failure) or more (parts of the
    // trailer); the smaller figure counts. With 4-byte frames, 1003 bytes become 1000.
    std::int64_t data = std::min(size - block.DataOffset, block.DataSize);
    data -= data % align;
    data -= data % 2; // no pad byte to write
    const std::int64_t end = block.DataOffset + data;
    if (h->Seek(end, SEEK_SET) < 0 || h->Truncate() != MMIO_OK)
        return false;
    char fact[12] = {'f', 'a', 'c', 't', 4, 0, 0, 0};
    PutLE32(fact + 8,
            std::uint32_t(std::min<std::int64_t>(data / block.WaveFormat->nBlockAlign, 0xFFFFFFFFLL)));
    // With data at 46 and 1000 bytes of it, the end is 1046; "fact" moves it to 1058, for a RIFF
    // size of 1050. Without "fact" the RIFF size is 1038.
    std::int64_t riffEnd = end + 12;
    if (h->Write(fact, 12) != 12 || h->Flush() != MMIO_OK) {
        h = open(); // a failed write leaves the handle unusable
        if (!h || h->Seek(end, SEEK_SET) < 0 || h->Truncate() != MMIO_OK)
            return false;
        riffEnd = end;
    }
    char size32[4];
    PutLE32(size32, std::uint32_t(data));
    // The data size field is the 4 bytes just before the samples; the RIFF size field is at offset
    // 4.
    bool ok = h->Seek(block.DataOffset - 4, SEEK_SET) >= 0 && h->Write(size32, 4) == 4;
    PutLE32(size32, std::uint32_t(riffEnd - 8));
    ok = ok && h->Seek(4, SEEK_SET) >= 0 && h->Write(size32, 4) == 4;
    return h->Close() == MMIO_OK && ok;
}
} // namespace

// Closes the handle on every path that has one; calling it again, with no handle left, does
// nothing and reports success. A failed step skips the later ones through the chain of ok.
int WaveFileFinish(TWaveIOCB* block) {
    if (!block || !block->Handle)
        return WIOERR_NOERROR;
    // Taking the handle out of the block first means that the block is closed whichever way the
    // function returns.
    std::unique_ptr<TMMIOFile> h = std::move(block->Handle);
    block->BytesLeft = 0;
    block->Position = 0;
    if (!(block->DataChunk.dwFlags & MMIO_DIRTY))
        return h->Close() == MMIO_OK ? WIOERR_NOERROR : WIOERR_FILEERROR;

    if (!block->Created) {
        // Reopened and written: both sizes are taken again from where the data ends.
        block->DataChunk.cksize = 0;
        block->DataChunk.dwFlags |= MMIO_DIRTY;
        block->RiffChunk.cksize = 0;
        block->RiffChunk.dwFlags |= MMIO_DIRTY;
    }
    // The data ends at its furthest byte, also when the writer sought back to rewrite some.
    bool ok = h->Seek(block->DataOffset + block->DataSize, SEEK_SET) >= 0;
    // The data chunk has to be closed before "fact" is created, or the trailer would land inside
    // the samples. The RIFF chunk is closed last because its size covers all that precedes.
    ok = ok && h->Ascend(block->DataChunk) == MMIO_OK;
    TMMCKInfo fact;
    fact.ckid = FOURCC_FACT;
    fact.cksize = 4;
    char count[4];
    PutLE32(count, std::uint32_t(std::clamp<std::int64_t>(block->Samples, 0, 0xFFFFFFFFLL)));
    ok = ok && h->CreateChunk(fact) == MMIO_OK && h->Write(count, 4) == 4 && h->Ascend(fact) == MMIO_OK;
    ok = ok && RiffWriteDisp(h.get(), block->DispList.get()) == RIFF_OK;
    ok = ok && RiffWriteInfo(h.get(), block->InfoList.get()) == RIFF_OK;
    ok = ok && h->Ascend(block->RiffChunk) == MMIO_OK;
    // A rewritten file may have been longer: nothing of the old end may stay behind.
    ok = ok && (block->Created || h->Truncate() == MMIO_OK);
    ok = ok && h->Flush() == MMIO_OK;
    if (ok) {
        block->FileSize = h->Seek(0, SEEK_END);
        block->LastSample = block->Samples;
    }
    // Close stands on the left so that it also runs after an earlier failure.
    ok = h->Close() == MMIO_OK && ok;
    h.reset();
    // Only a file made by WaveFileCreate is rescued, and only after its handle is gone, since the
    // rescue opens it again by name. Even a successful rescue reports WIOERR_FILEERROR, because
    // not all of the writing succeeded.
    if (!ok && block->Created && !block->FileName.isEmpty() && block->WaveFormat &&
        block->WaveFormat->nBlockAlign > 0 && FinishWhatWasWritten(*block))
        block->FileSize = QFileInfo(block->FileName).size();
    block->Created = false;
    return ok ? WIOERR_NOERROR : WIOERR_FILEERROR;
}

int WaveReopen(TWaveIOCB* block) {
    if (!block)
        return WIOERR_BADPARAM;
    // A block that is already open keeps its handle and is only moved to Position.
    if (!block->Handle) {
        TMMCKInfo riff;
        if (WaveOpenRiff(block->Handle, riff, block->Flags, block->FileName, block->MemoryData,
                         block->MemorySize) != WIOERR_NOERROR)
            return WIOERR_FILEERROR;
        block->RiffChunk.dwDataOffset = riff.dwDataOffset;
    }
    return WaveSeek(block, block->Position) == WIOERR_NOERROR ? WIOERR_NOERROR : WIOERR_FILEERROR;
}

int WaveSetIOBuffer(TWaveIOCB* block, std::int64_t size) {
    if (!block)
        return WIOERR_BADPARAM;
    // Memory blocks succeed at once, with or without an open handle, as there is nothing to
    // buffer.
    if (block->Flags & (WIOF_RESOURCE | WIOF_MEMORY))
        return WIOERR_NOERROR;
    if (!block->Handle || size < 0)
        return WIOERR_GENERAL;
    const int r = block->Handle->SetBuffer(size);
    if (r == MMIO_OK)
        return WIOERR_NOERROR;
    return r == MMIO_ERR_OUTOFMEMORY ? WIOERR_NOMEM : WIOERR_FILEERROR;
}

// Moves to a sample counted from FirstSample. Without a handle only Position changes, which
// WaveReopen later uses. Example with 4-byte frames, range 100 to 300 and ample data: sample 250
// becomes 199, absolute 299, byte 1196; BytesLeft is 1200 - 1196 = 4 and Position 199.
int WaveSeek(TWaveIOCB* block, std::int64_t sample) {
    if (!block || sample < 0)
        return WIOERR_FILEERROR;
    const TWaveFormatEx* f = block->WaveFormat.get();
    const std::int64_t range = block->LastSample - block->FirstSample;
    if (range <= 0) {
        // Nothing to play: the start of the (empty) data.
        if (block->Handle && block->Handle->Seek(block->DataOffset, SEEK_SET) < 0)
            return WIOERR_FILEERROR;
        block->Position = 0;
        block->BytesLeft = 0;
        return WIOERR_NOERROR;
    }
    sample = std::min(sample, range - 1);
    std::int64_t b = WaveSamplesToBytes(f, block->FirstSample + sample);
    if (block->Handle) {
        TMMIOFile& h = *block->Handle;
        // Descend fills DataChunk anew from the file, so the dirty bit is saved and put back;
        // otherwise a seek after a write would make WaveFileFinish skip the trailer.
        const std::uint32_t dirty = block->DataChunk.dwFlags & MMIO_DIRTY;
        // The chunk header, id and size, takes the 8 bytes before the samples.
        if (h.Seek(block->DataOffset - 8, SEEK_SET) < 0 || h.Descend(block->DataChunk) != MMIO_OK ||
            block->DataChunk.ckid != FOURCC_DATA)
            return WIOERR_FILEERROR;
        block->DataChunk.dwFlags |= dirty;
        const std::int64_t align = std::max<std::int64_t>(1, f ? f->nBlockAlign : 1);
        // Kept within the data and on a frame boundary, so a read never begins in the middle of a
        // frame.
        b = std::min(b, block->DataSize) / align * align;
        if (h.Seek(block->DataOffset + b, SEEK_SET) < 0)
            return WIOERR_FILEERROR;
        // Reading stops at whichever comes first, the end of the range or the end of the data.
        block->BytesLeft = std::max<std::int64_t>(
            0, std::min(WaveSamplesToBytes(f, block->LastSample) - b, block->DataSize - b));
    }
    block->Position = WaveBytesToSamples(f, b) - block->FirstSample;
    return WIOERR_NOERROR;
}

std::int64_t WaveRead(TWaveIOCB* block, void* buffer, std::int64_t count) {
    if (!block || !block->Handle || !buffer || count < 0)
        return -1;
    if (block->BytesLeft <= 0)
        return -1;
    // Capped at BytesLeft so that the chunks after the samples are not returned as sound.
    const std::int64_t read = block->Handle->Read(buffer, std::min(count, block->BytesLeft));
    if (read < 0)
        return -1;
    // Fewer bytes than asked for ends the stream, whether the range ran out or the file did: with
    // 100 bytes left and 4096 asked for, 100 are returned and the next call gives -1.
    if (read < count) {
        block->BytesLeft = 0;
        if (read == 0)
            return 0;
    }
    block->BytesLeft = std::max<std::int64_t>(block->BytesLeft - read, 0);
    // Position is counted back from the end of the range: 200 samples with 4 bytes left at 4 per
    // frame give 199.
    block->Position = (block->LastSample - block->FirstSample) -
                      WaveBytesToSamples(block->WaveFormat.get(), block->BytesLeft);
    return read;
}

int WaveFileFree(TWaveIOCBPtr& block) {
    // The file is closed without a trailer, so a written block must go through WaveFileFinish
    // first.
    if (block && block->Handle)
        block->Handle->Close();
    block.reset();
    return WIOERR_NOERROR;
}

bool IsWaveFile(const QString& name, std::uint32_t flags) {
    if (name.isEmpty())
        return false;
    TWaveIOCBPtr block;
    // This is a full parse, so a RIFF/WAVE file with no data chunk or an unusable format also
    // gives false. The block is thrown away.
    return WaveFileOpen(block, name, flags) == WIOERR_NOERROR;
}

bool WaveNameValid(const QString& name) {
    return MMIONameValid(name);
}
bool WaveFileExists(const QString& name) {
    return MMIOFileExists(name);
}
bool WaveDeleteFile(const QString& name) {
    return MMIODeleteFile(name);
}
