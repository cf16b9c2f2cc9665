#pragma once
// The MPEG audio decoder library the audio chain was written against, over libmpg123: one
// decoder per handle, a file named to it (whose information it then reports), positioning
// by frame, and decoding to 16-bit PCM. It shares the burner's libmpg123 configuration:
// every frame decodes whole, and the LAME/Xing header frame is neither decoded nor counted,
// so a file decodes to exactly frames x samples per frame x 2 x channels bytes.
//
// Results: 0 (MPEG_OK) for success; any other code is turned into text by
// mpeg_GetErrorText. Every call is safe from any thread: a handle serialises its calls, so
// the GUI may ask for the position while a chain thread decodes.

#include <QString>
#include <cstdint>
#include <functional>

// The handle of one decoder.
struct TMpegDecoder;
using TMpegHandle = TMpegDecoder*;

enum : int {
    MPEG_OK = 0,
    MPEG_ERR_PARAM = 1,    // no handle, or a value out of range
    MPEG_ERR_INIT = 2,     // a wrong initialisation value, or the decoder cannot be made
    MPEG_ERR_NO_FILE = 3,  // no file named
    MPEG_ERR_OPEN = 4,     // the file is missing or unreadable
    MPEG_ERR_FORMAT = 5,   // the file holds no MPEG audio
    MPEG_ERR_NOT_OPEN = 6, // the file is not open for decoding
    MPEG_ERR_POSITION = 7, // the position cannot be reached
    MPEG_ERR_DECODE = 8,   // the stream broke off in a way the decoder cannot pass
};

// mpeg_Init's initialisation values: one for programs running, one for probes made while
// a form is being designed (IsMpegFile uses it).
constexpr std::int32_t MPEG_INIT_RUNTIME = 0x4D504731;
constexpr std::int32_t MPEG_INIT_DESIGN = 0x4D504744;

enum TMpegVersion : std::uint8_t { v2LSF, v1 };
enum TSampleMode : std::uint8_t { smStereo, smJointStereo, smDualChannel, smSingleChannel };
// Which channels decode: left only, right only, both, or both mixed into one.
enum TChannelMode : std::uint8_t { cmLeft, cmRight, cmBoth, cmDownMix };

#pragma pack(push, 1)
struct TMpegFileInfo {
    std::uint8_t Version;       // TMpegVersion: MPEG-1, or MPEG-2 and 2.5
    std::int32_t Layer;         // 1..3
    std::int32_t SampleRate;    // Hz of the stream
    std::int32_t PlayBackRate;  // Hz of the decoded PCM
    std::int32_t BitRate;       // kbit/s; the average for a variable bit rate
    std::uint8_t Mode;          // TSampleMode
    std::int32_t Frames;        // an estimate until the file is scanned, then exact
    std::int32_t Time;          // ms
    double FrameMs;             // one frame's duration
    std::int32_t FrameSize;     // bytes of the first frame
    std::uint8_t Reserved[126]; // further decoder information (zero)
    std::uint16_t Kept;         // the caller's word beside the record (the decoder leaves it)
};
#pragma pack(pop)
static_assert(sizeof(TMpegFileInfo) == 166);

// Called with the instance given to mpeg_Init when the file's information changed.
using TMpegNotify = void (*)(int reason, void* instance);
// Called with each decoded buffer (nothing in the programs sets one).
using TMpegDecodeCallback = void (*)(void* data, void* buffer, std::int64_t bytes);
// The scan's progress in percent; 100 when it has finished.
using TMpegScanProgress = std::function<void(int percent)>;

// Above 16 for every decoder the programs accept.
int mpeg_Version();
// Whether the decoding library can be used at all (the library's "load").
bool mpeg_Available();

// code goes in holding an initialisation value and comes back as the result code.
TMpegHandle mpeg_Init(std::int32_t& code, TMpegNotify notify, void* instance);
void mpeg_Done(TMpegHandle& handle);
int mpeg_SetDecodeCallback(TMpegHandle h, TMpegDecodeCallback callback, void* data);
int mpeg_SetDecodeMode(TMpegHandle h, std::uint8_t mode);
// Forgets the file.
void mpeg_Clear(TMpegHandle h);
// Bytes at the end of the file that are not audio and are never read.
int mpeg_SetTrailingHeader(TMpegHandle h, std::int32_t bytes);
// Exact seeks walk the frames; others may estimate the offset from the "Xing" table.
int mpeg_SetExactPosition(TMpegHandle h, std::int32_t exact);
// Closes the file named before and opens this one (an empty name leaves the decoder empty);
// the notification follows.
int mpeg_SetFileName(TMpegHandle h, const QString& name);
int mpeg_GetFileName(TMpegHandle h, QString& name);
bool mpeg_GetEmpty(TMpegHandle h);
int mpeg_GetFileInfo(TMpegHandle h, TMpegFileInfo& info);
int mpeg_SetChannelMode(TMpegHandle h, TChannelMode mode);
void mpeg_GetChannelMode(TMpegHandle h, std::int32_t& mode);
// The frame the next decoded bytes come from.
int mpeg_SetPosition(TMpegHandle h, std::int64_t frame);
std::int64_t mpeg_GetPosition(TMpegHandle h);
// Decoding starts where the position stands.
int mpeg_OpenFile(TMpegHandle h);
// Ends decoding and returns to the file's start.
int mpeg_CloseFile(TMpegHandle h);
// Restarts decoding at the file's start.
int mpeg_ResetFile(TMpegHandle h);
// Fills the buffer with PCM (fewer bytes only at the end); 0 at the end; a negative value is
// the negated result code of a failure.
std::int64_t mpeg_ReadDataBytes(TMpegHandle h, void* buffer, std::int64_t bytes);
bool mpeg_GetDone(TMpegHandle h);
// Walks every frame so that the information holds exact totals; a and b are reserved (0).
int mpeg_ScanFile(TMpegHandle h, std::int32_t a, std::int32_t b, const TMpegScanProgress& progress);
// 0 when text holds the code's text (h may be null: no library reason is added).
int mpeg_GetErrorText(TMpegHandle h, int code, QString& text);
