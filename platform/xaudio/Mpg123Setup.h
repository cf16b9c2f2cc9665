#pragma once
// The one configuration of libmpg123 that every MP3 decoder of the programs shares, so
// that the burner, the audio chain and the frame scanners agree on a file's length:
// the library is initialised once; gapless decoding is off, so every frame decodes
// whole (what frame-count arithmetic assumes); the LAME/Xing header frame is read as
// a header, never decoded as audio nor counted; nothing is printed on the console.

#include <QString>
#include <cstdint>
#include <memory>
#include <mpg123.h>
#include <vector>

struct TMpg123Closer {
    void operator()(mpg123_handle* h) const;
};
using TMpg123Handle = std::unique_ptr<mpg123_handle, TMpg123Closer>;

enum class TMpg123Output {
    // The stream's own rate and channels, 16-bit signed samples.
    Native16,
    // The feed for CD audio: always stereo (mono doubled). Streams at 44,100 Hz decode
    // straight to 16-bit; other rates decode to 32-bit float for the resampler of
    // TCdAudioStream.
    CdAudio
};

constexpr long CdAudioRate = 44100;
constexpr int CdAudioBytesPerSample = 4; // 16-bit stereo

// A new handle with the shared flags and the output formats; null when the library
// cannot make one.
TMpg123Handle NewMpg123Handle(TMpg123Output output);

// A file as libmpg123 reads it, through a block cache (the library asks for a few bytes at a
// time: a header, then a frame; a scan would otherwise cost two system calls a frame): from
// Start up to Limit, the trailing bytes the caller leaves out. A file whose ID3v2 tag claims
// more bytes than the file holds (a tagger's fault, which makes the library skip every frame
// it has) starts behind the tag's header: the search for the first frame finds the audio
// there, as far into the file as it lies.
class TMpg123Source {
public:
    // Null when the file cannot be opened.
    static std::unique_ptr<TMpg123Source> Open(const QString& path);
    ~TMpg123Source();
    TMpg123Source(const TMpg123Source&) = delete;
    TMpg123Source& operator=(const TMpg123Source&) = delete;

    std::int64_t FileSize() const { return FFileSize; }
    // The end of what is read (at most the file's size).
    void SetLimit(std::int64_t limit) { FLimit = limit; }
    // Makes the source the handle's stream (the handle's own flags stay).
    bool OpenOn(mpg123_handle* h);

private:
    explicit TMpg123Source(int fd);
    static ssize_t Read(void* handle, void* buffer, size_t bytes);
    static off_t Seek(void* handle, off_t offset, int whence);

    int FFd;
    std::int64_t FFileSize = 0, FStart = 0, FLimit = 0;
    std::int64_t FPos = 0; // from Start
    std::vector<unsigned char> FBlock = std::vector<unsigned char>(65536);
    std::int64_t FBlockStart = 0, FBlockBytes = 0;
};

// True for a file that begins with an ID3v2 tag claiming more bytes than the file holds.
bool Id3v2RunsPastEnd(const QString& path);

// The number of MPEG audio frames of the open stream, found by scanning the whole file
// (the header frame is not counted); -1 when the scan fails.
std::int64_t ScanFrameCount(mpg123_handle* h);

// How many bytes of CD audio `samples` PCM frames at `rate` Hz become: the samples
// themselves at 44,100 Hz, the resampler's exact output count otherwise. -1 for an
// impossible rate.
std::int64_t CdAudioBytes(long rate, std::int64_t samples);
