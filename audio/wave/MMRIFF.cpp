/*
 * Reads the INFO texts and DISP entries of a RIFF file into lists, lets a caller replace texts,
 * and writes the result back as chunks. An INFO read keeps the raw bytes once and gives each known
 * id an offset and length into them, so a text is cut out on demand. NodeText and DispPayload
 * decide what an entry yields; the writers and the byte counters both go through them, so a size
 * estimate follows the same choices as the write. RiffInitInfo has to run before a read, because
 * reading fills existing nodes and adds none.
 */
#include "audio/wave/MMRIFF.h"

#include <cstdlib>
#include <cstring>

// The position of an id here is the Index of its node, so the reader, the writer and the lookups
// depend on this order.
const char* const RiffInfoIds[RIFF_INFO_COUNT] = {
    "IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD", "ICRP", "IDIM", "IDPI", "IENG", "IGNR", "IKEY",
    "ILGT", "IMED", "INAM", "IPLT", "IPRD", "ISBJ", "ISFT", "ISHP", "ISRC", "ISRF", "ITCH"};

namespace {

int IndexOfId(FOURCC id) {
    for (int i = 0; i < RIFF_INFO_COUNT; ++i)
        if (StringToFourCC(RiffInfoIds[i]) == id)
            return i;
    return -1;
}

// Bytes up to the first zero.
QByteArray UpToZero(const QByteArray& bytes) {
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// What a node writes: its own text, else the text read for it.
QByteArray NodeText(const TRiffInfoList& list, const TRiffInfoNode& node) {
    if (!node.Text.isEmpty())
        return UpToZero(node.Text);
    // Zero can mean "no text" because a read text starts at offset 8 at the earliest, behind its
    // sub-chunk header.
    if (node.Offset == 0)
        return {};
    return UpToZero(list.Raw.mid(node.Offset, node.Length));
}

// What a DISP entry writes after its type; empty when nothing.
QByteArray DispPayload(const TRiffDispEntry& e) {
    // A replacement text wins even when Flags is 1; the flag holds back just the data that was
    // read.
    const QByteArray data = !e.Text.isEmpty() ? e.Text : (e.Flags == 1 ? QByteArray() : e.Data);
    if (data.isEmpty())
        return {};
    // The text ends in exactly one zero. Data that starts with a zero still yields that single
    // byte, so it is not treated as empty.
    if (e.Type == DISP_TEXT)
        return UpToZero(data) + '\0';
    if (e.Type != DISP_DIB)
        return {};
    // A device-independent bitmap: header, colour table and bits as its header sizes them,
    // but never more than the bytes held.
    if (data.size() < 40)
        return data;
    // The bytes go through uint8_t first, since a signed char of 0x80 or more would spread its
    // sign over the high byte.
    auto le16 = [&](int at) {
        return std::uint16_t(std::uint8_t(data[at]) | std::uint8_t(data[at + 1]) << 8);
    };
    const std::int64_t headerSize = GetLE32(data.constData());
    // Width and height are signed: a bitmap stored top-down has a negative height, hence the
    // absolute values below.
    const std::int64_t width = std::int32_t(GetLE32(data.constData() + 4));
    const std::int64_t height = std::int32_t(GetLE32(data.constData() + 8));
    const int bitCount = le16(14);
    const std::int64_t sizeImage = GetLE32(data.constData() + 20);
    const std::int64_t clrUsed = GetLE32(data.constData() + 32);
    // A zero colour count means the full table for up to 8 bits per pixel, so 8 bits give 256
    // entries; deeper bitmaps then have none.
    const std::int64_t colours = clrUsed ? clrUsed : (bitCount <= 8 ? (std::int64_t(1) << bitCount) : 0);
    // Read from the chunk: a header may claim dimensions whose product passes 64 bits.
    const __int128 image = sizeImage
                               ? __int128(sizeImage)
                               : (__int128(std::abs(width)) * bitCount + 31) / 32 * 4 * std::abs(height);
    // For a 40-byte header, 10 by 5 pixels, 8 bits and both size fields zero, a row is (80 + 31) /
    // 32 * 4 = 12 bytes, so the total is 40 + 1024 + 60 = 1124.
    const __int128 total = headerSize + colours * 4 + image;
    return data.left(qsizetype(std::min<__int128>(total, data.size())));
}

} // namespace

int RiffInitInfo(TRiffInfoListPtr& list) {
    list = std::make_unique<TRiffInfoList>();
    list->Nodes.resize(RIFF_INFO_COUNT);
    for (int i = 0; i < RIFF_INFO_COUNT; ++i)
        list->Nodes[i].Index = i;
    return RIFF_OK;
}

int RiffReadInfo(TMMIOFile* file, const TMMCKInfo& ck, TRiffInfoList* list) {
    if (!file || !list)
        return RIFF_ERR_PARAM;
    if (ck.cksize <= 4)
        return RIFF_OK;
    // The chunk size includes the four bytes of the form type, which the file has already passed.
    const std::int64_t size = ck.cksize - 4;
    QByteArray raw;
    if (!file->Allocate(raw, size))
        return RIFF_ERR_NOMEM;
    if (file->Read(raw.data(), size) != size)
        return RIFF_ERR_IO;
    list->Raw = raw;
    // Sub-chunks: id, size, text; the next starts after the size rounded up to even. One
    // that runs past the list ends the walk.
    std::int64_t at = 0;
    while (at + 8 <= size) {
        const FOURCC id = GetLE32(raw.constData() + at);
        const std::int64_t length = GetLE32(raw.constData() + at + 4);
        if (at + 8 + length > size)
            break;
        const int index = IndexOfId(id);
        if (index >= 0 && index < int(list->Nodes.size())) {
            // When an id occurs twice, the later sub-chunk replaces the earlier one.
            list->Nodes[index].Offset = at + 8;
            list->Nodes[index].Length = length;
        }
        // A text of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    return RIFF_OK;
}

int RiffWriteInfo(TMMIOFile* file, const TRiffInfoList* list) {
    if (!file || !list)
        return RIFF_ERR_PARAM;
    TMMCKInfo listChunk;
    bool created = false;
    for (const TRiffInfoNode& node : list->Nodes) {
        const QByteArray text = NodeText(*list, node);
        if (text.isEmpty() || node.Index < 0 || node.Index >= RIFF_INFO_COUNT)
            continue;
        // The LIST chunk is made at the first text found, so a list without texts leaves the file
        // untouched.
        if (!created) {
            listChunk.ckid = FOURCC_LIST;
            listChunk.fccType = FOURCC_INFO;
            listChunk.cksize = 0;
            if (file->CreateChunk(listChunk) != MMIO_OK)
                return RIFF_ERR_IO;
            created = true;
        }
        TMMCKInfo sub;
        sub.ckid = StringToFourCC(RiffInfoIds[node.Index]);
        sub.cksize = text.size() + 1;
        // QByteArray keeps a zero behind its last byte, so writing size() + 1 bytes includes the
        // terminator counted in cksize.
        if (file->CreateChunk(sub) != MMIO_OK ||
            file->Write(text.constData(), text.size() + 1) != text.size() + 1 || file->Ascend(sub) != MMIO_OK)
            return RIFF_ERR_IO;
    }
    if (created && file->Ascend(listChunk) != MMIO_OK)
        return RIFF_ERR_IO;
    return RIFF_OK;
}

int RiffFreeInfo(TRiffInfoListPtr& list) {
    list.reset();
    return RIFF_OK;
}

QByteArray RiffGetInfo(const TRiffInfoList* list, const char* id) {
    if (!list)
        return {};
    const int index = IndexOfId(StringToFourCC(id));
    for (const TRiffInfoNode& node : list->Nodes)
        if (node.Index == index)
            return NodeText(*list, node);
    return {};
}

bool RiffSetInfo(TRiffInfoList* list, const char* id, const QByteArray& text) {
    if (!list)
        return false;
    const int index = IndexOfId(StringToFourCC(id));
    for (TRiffInfoNode& node : list->Nodes)
        if (index >= 0 && node.Index == index) {
            // An empty text does not erase anything: NodeText then falls back to the text read
            // from the file.
            node.Text = text;
            return true;
        }
    return false;
}

std::int64_t RiffInfoBytes(const TRiffInfoList* list) {
    if (!list)
        return 0;
    std::int64_t bytes = 0;
    for (const TRiffInfoNode& node : list->Nodes) {
        const std::int64_t n = NodeText(*list, node).size();
        // A text of 4 characters takes 8 + 4 + 1 + 1 = 14 bytes: header, text, terminator and pad.
        // The 12 added at the end are the LIST id, its size and the form type.
        if (n > 0)
            bytes += 8 + n + 1 + ((n + 1) & 1);
    }
    return bytes > 0 ? bytes + 12 : 0;
}

int RiffInitDisp(TRiffDispListPtr& list) {
    list = std::make_unique<TRiffDispList>();
    return RIFF_OK;
}

int RiffReadDisp(TMMIOFile* file, const TMMCKInfo& ck, TRiffDispList* list) {
    if (!file || !list)
        return RIFF_ERR_PARAM;
    if (ck.cksize < 4)
        return RIFF_OK;
    char type[4];
    if (file->Read(type, 4) != 4)
        return RIFF_ERR_IO;
    TRiffDispEntry entry;
    entry.Type = GetLE32(type);
    const std::int64_t rest = ck.cksize - 4;
    if (!file->Allocate(entry.Data, rest))
        return RIFF_ERR_NOMEM;
    if (rest > 0 && file->Read(entry.Data.data(), rest) != rest)
        return RIFF_ERR_IO;
    // Entries are appended, so one call per DISP chunk collects them in file order; a failed read
    // adds nothing.
    list->Entries.push_back(std::move(entry));
    return RIFF_OK;
}

int RiffWriteDisp(TMMIOFile* file, const TRiffDispList* list) {
    if (!file || !list)
        return RIFF_ERR_PARAM;
    for (const TRiffDispEntry& e : list->Entries) {
        const QByteArray payload = DispPayload(e);
        if (payload.isEmpty())
            continue;
        TMMCKInfo ck;
        ck.ckid = FOURCC_DISP;
        ck.cksize = 4 + payload.size();
        char type[4];
        PutLE32(type, e.Type);
        if (file->CreateChunk(ck) != MMIO_OK || file->Write(type, 4) != 4 ||
            file->Write(payload.constData(), payload.size()) != payload.size() || file->Ascend(ck) != MMIO_OK)
            return RIFF_ERR_IO;
    }
    return RIFF_OK;
}

int RiffFreeDisp(TRiffDispListPtr& list) {
    list.reset();
    return RIFF_OK;
}

std::int64_t RiffDispBytes(const TRiffDispList* list) {
    if (!list)
        return 0;
    std::int64_t bytes = 0;
    for (const TRiffDispEntry& e : list->Entries) {
        const std::int64_t n = DispPayload(e).size();
        // The four type bytes do not change whether the size is odd, so the payload alone decides
        // the pad: "Hi" with its zero takes 8 + 4 + 3 + 1 = 16.
        if (n > 0)
            bytes += 8 + 4 + n + (n & 1);
    }
    return bytes;
}
