/*
 * Decodes MP3 files through the shared MP3Decoder, either to count the bytes they yield or to hand
 * those out in lengths the caller picks. Read splits a request into pieces; ReadPiece decodes
 * whole frames into FStaging and keeps the overshoot for the next piece. The input belongs to the
 * decoder, so one user must close it before another opens its own.
 */
#include "engine/burn/GetMP3DecodedData.h"

#include "engine/burn/XAudio.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {
// The staging area takes one read plus the frame that overshoots it.
constexpr int MaxPiece = 98304 - int(XA_MAX_FRAME_BYTES);
static_assert(MaxPiece >= 65535, "a whole packet fits one piece");
static_assert(XA_MAX_FRAME_BYTES <= 32768, "a surplus is smaller than one frame");

bool OpenInput(const QString& FileName) {
    if (!MP3Decoder)
        return false;
    QByteArray name = QFile::encodeName(FileName);
    if (decoder_input_new(MP3Decoder, name.constData(), XA_DECODER_INPUT_AUTOSELECT) != XA_SUCCESS)
        return false;
    if (decoder_input_open(MP3Decoder) == XA_SUCCESS)
        return true;
    decoder_input_delete(MP3Decoder);
    return false;
}

bool CloseInput() {
    const int closed = decoder_input_close(MP3Decoder);
    const int deleted = decoder_input_delete(MP3Decoder);
    return closed == XA_SUCCESS && deleted == XA_SUCCESS;
}
} // namespace

bool DecodedLength(const QString& FileName, std::int64_t& Bytes) {
    Bytes = 0;
    if (!OpenInput(FileName))
        return false;
    int r;
    while ((r = decoder_decode(MP3Decoder, nullptr)) == XA_SUCCESS)
        Bytes += std::int64_t(MP3Decoder->output_buffer->size);
    CloseInput();
    if (r != XA_END_OF_INPUT)
        Bytes = 0;
    return r == XA_END_OF_INPUT;
}

TGetMP3DecodedData::TGetMP3DecodedData(const QString& FileName) {
    FOpened = OpenInput(FileName);
    FHasInput = FOpened;
}

TGetMP3DecodedData::~TGetMP3DecodedData() {
    Close();
}

bool TGetMP3DecodedData::Close() {
    // A repeated Close leaves the decoder alone, so a late destructor cannot close an input opened
    // since by someone else.
    if (!FHasInput)
        return true;
    FHasInput = false;
    return CloseInput();
}

bool TGetMP3DecodedData::Read(void* Buffer, std::int64_t Length) {
    auto* out = static_cast<unsigned char*>(Buffer);
    while (Length > 0) {
        int piece = int(std::min<std::int64_t>(Length, MaxPiece));
        ReadPiece(out, piece);
        out += piece;
        Length -= piece;
    }
    return FOpened && !FFailed;
}

// Say each frame decodes to 4608 bytes and pieces are 2352. The first piece decodes one frame and
// keeps 2256; the second needs another frame and keeps 4512; the third decodes nothing and keeps
// 2160. Decoding starts only while n is below Length, so the overshoot is less than one frame and
// FStaging cannot overflow.
void TGetMP3DecodedData::ReadPiece(unsigned char* Buffer, int Length) {
    int n = FSurplus;
    if (n > 0) {
        std::memcpy(FStaging, FSurplusBuffer, size_t(n));
        FSurplus = 0;
    }
    while (n < Length && FOpened && !FEnded && !FFailed) {
        int r = decoder_decode(MP3Decoder, FStaging + n);
        if (r == XA_SUCCESS)
            n += int(MP3Decoder->output_buffer->size);
        else if (r == XA_END_OF_INPUT)
            FEnded = true;
        else
            FFailed = true;
    }
    if (n > Length) {
        FSurplus = n - Length;
        std::memcpy(FSurplusBuffer, FStaging + Length, size_t(FSurplus));
        n = Length;
    }
    std::memcpy(Buffer, FStaging, size_t(n));
    // The stream ended early (or broke off): the rest of the packet is silence.
    std::memset(Buffer + n, 0, size_t(Length - n));
}
