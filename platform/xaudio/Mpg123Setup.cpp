/*
 * Prepares libmpg123 handles with shared flags and output formats, feeds them a file through a
 * block cache, and works out frame counts and CD byte counts. A source is opened from a path, may
 * be given a lower limit, and is then tied to a handle by OpenOn; from there the library drives
 * Read and Seek, which share the position and the cached block. The handle keeps only a bare
 * pointer to the source, so the source must stay alive as long as the handle reads from it.
 */
#include "platform/xaudio/Mpg123Setup.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <syn123.h>
#include <unistd.h>

namespace {
constexpr int Id3v2HeaderSize = 10;

// The bytes an ID3v2 tag says it takes (its header and footer included) from its header's
// first ten bytes; 0 when they are no such header.
std::int64_t Id3v2Extent(const unsigned char* h) {
    // Each of the four size bytes carries seven bits, so a set top bit in one of them rules the
    // header out, as does 0xFF in either version byte.
    if (std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80))
        return 0;
    // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257; the extent is then 267 with the header, or 277
    // when the footer bit is set.
    const std::int64_t size = std::int64_t(h[6]) << 21 | h[7] << 14 | h[8] << 7 | h[9];
    return Id3v2HeaderSize + size + ((h[5] & 0x10) ? Id3v2HeaderSize : 0);
}

// Where the audio search starts in the open file: behind the header of a tag that runs past
// the file's end, else at 0.
std::int64_t AudioStart(int fd, std::int64_t fileSize) {
    unsigned char header[Id3v2HeaderSize];
    if (::pread(fd, header, sizeof header, 0) != Id3v2HeaderSize)
        return 0;
    const std::int64_t extent = Id3v2Extent(header);
    // In a file of 5,000 bytes a tag claiming 9,000 makes the start 10. A tag that ends exactly at
    // the file's end still counts as fitting and gives 0.
    return extent > fileSize ? Id3v2HeaderSize : 0;
}
} // namespace

TMpg123Source::TMpg123Source(int fd) : FFd(fd) {
    // A failed lseek gives -1, which becomes size 0, so such a source reads as empty. The moved
    // file offset does not matter, because the reads go through pread with offsets of their own.
    FFileSize = FLimit = std::max<std::int64_t>(::lseek(fd, 0, SEEK_END), 0);
    FStart = AudioStart(fd, FFileSize);
}

TMpg123Source::~TMpg123Source() {
    ::close(FFd);
}

std::unique_ptr<TMpg123Source> TMpg123Source::Open(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The constructor is private, so make_unique cannot reach it. From here the source owns the
    // descriptor and closes it.
    return std::unique_ptr<TMpg123Source>(new TMpg123Source(fd));
}

bool TMpg123Source::OpenOn(mpg123_handle* h) {
    // Behind a tag that runs past the end, its frames and pictures stand before the audio.
    if (FStart > 0 && mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0) != MPG123_OK)
        return false;
    // The callbacks must be in place before the handle is opened on them. No cleanup function is
    // passed, so closing the handle leaves the source to its owner.
    return mpg123_replace_reader_handle(h, Read, Seek, nullptr) == MPG123_OK &&
           mpg123_open_handle(h, this) == MPG123_OK;
}

ssize_t TMpg123Source::Read(void* handle, void* buffer, size_t bytes) {
    auto* s = static_cast<TMpg123Source*>(handle);
    auto* out = static_cast<unsigned char*>(buffer);
    // A limit below the start, such as 5 with a start of 10, gives length 0 instead of a negative
    // one.
    const std::int64_t length = std::max<std::int64_t>(s->FLimit - s->FStart, 0);
    std::int64_t wanted =
        std::min<std::int64_t>(std::int64_t(bytes), std::max<std::int64_t>(length - s->FPos, 0));
    ssize_t done = 0;
    while (wanted > 0) {
        // The block covers FBlockBytes bytes from FBlockStart; it begins with 0 bytes, so the
        // first read fills it.
        if (s->FPos < s->FBlockStart || s->FPos >= s->FBlockStart + s->FBlockBytes) {
            const ssize_t got =
                ::pread(s->FFd, s->FBlock.data(), s->FBlock.size(), off_t(s->FStart + s->FPos));
            // Bytes already copied are handed over before an error is reported; only a call that
            // got nothing returns -1.
            if (got < 0)
                return done > 0 ? done : -1;
            s->FBlockStart = s->FPos;
            s->FBlockBytes = got;
            if (got == 0)
                break;
        }
        // With a block of 65,536 bytes from 0, a position of 65,530 and 10 bytes wanted, the first
        // round copies 6 and the next refills the block and copies 4.
        const std::int64_t n = std::min(wanted, s->FBlockStart + s->FBlockBytes - s->FPos);
        std::memcpy(out + done, s->FBlock.data() + (s->FPos - s->FBlockStart), std::size_t(n));
        s->FPos += n;
        done += ssize_t(n);
        wanted -= n;
    }
    return done;
}

off_t TMpg123Source::Seek(void* handle, off_t offset, int whence) {
    auto* s = static_cast<TMpg123Source*>(handle);
    const std::int64_t length = std::max<std::int64_t>(s->FLimit - s->FStart, 0);
    std::int64_t to = offset;
    if (whence == SEEK_CUR)
        to += s->FPos;
    else if (whence == SEEK_END)
        to += length;
    if (to < 0)
        return -1;
    // A target past the end stops at the end, and the returned position says so; a negative one
    // was refused above with the position unchanged. The cached block stays, so a short seek costs
    // no system call.
    s->FPos = std::min(to, length);
    return off_t(s->FPos);
}

bool Id3v2RunsPastEnd(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(Id3v2HeaderSize);
    // The size test comes first, so that the extent is never worked out from fewer than ten bytes.
    return header.size() == Id3v2HeaderSize &&
           Id3v2Extent(reinterpret_cast<const unsigned char*>(header.constData())) > file.size();
}

void TMpg123Closer::operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
}

TMpg123Handle NewMpg123Handle(TMpg123Output output) {
    static std::once_flag once;
    static bool ready = false;
    // The library is initialised on the first call only; if that fails, each later call returns
    // null without another try.
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    if (!ready)
        return nullptr;
    int error = MPG123_OK;
    TMpg123Handle h(mpg123_new(nullptr, &error));
    if (!h)
        return nullptr;
    long flags = MPG123_QUIET;
    if (output == TMpg123Output::CdAudio)
        flags |= MPG123_FORCE_STEREO;
    // The format table is emptied so that the handle accepts only the formats added below. On any
    // failure the smart pointer deletes the handle.
    if (mpg123_param(h.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
        mpg123_param(h.get(), MPG123_ADD_FLAGS, flags, 0) != MPG123_OK ||
        mpg123_format_none(h.get()) != MPG123_OK)
        return nullptr;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        int channels = MPG123_MONO | MPG123_STEREO;
        int encoding = MPG123_ENC_SIGNED_16;
        if (output == TMpg123Output::CdAudio) {
            // Decoding at the stream's own rate and resampling the float output gives
            // far cleaner audio than the library's drop-sample rate conversion.
            channels = MPG123_STEREO;
            encoding = rates[i] == CdAudioRate ? MPG123_ENC_SIGNED_16 : MPG123_ENC_FLOAT_32;
        }
        if (mpg123_format(h.get(), rates[i], channels, encoding) != MPG123_OK)
            return nullptr;
    }
    return h;
}

std::int64_t ScanFrameCount(mpg123_handle* h) {
    if (mpg123_scan(h) != MPG123_OK)
        return -1;
    off_t frames = mpg123_framelength(h);
    return frames < 0 ? -1 : std::int64_t(frames);
}

std::int64_t CdAudioBytes(long rate, std::int64_t samples) {
    if (rate <= 0 || samples < 0)
        return -1;
    // One second at this rate, 44,100 samples, gives 176,400 bytes with no resampler involved.
    if (rate == CdAudioRate)
        return samples * CdAudioBytesPerSample;
    off_t out = syn123_resample_total(rate, CdAudioRate, off_t(samples));
    return out < 0 ? -1 : std::int64_t(out) * CdAudioBytesPerSample;
}
