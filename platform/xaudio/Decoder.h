#pragma once
// The MP3 decoder library the burner was written against, over libmpg123: a decoder
// object with input modules, one input (a file) open at a time, and decoder_decode,
// which decodes one frame per call as CD audio (16-bit stereo little-endian PCM at
// 44,100 Hz, whatever the file's own rate and channels).
//
// Results: XA_SUCCESS (0) while the call did its work; decoder_decode returns
// XA_END_OF_INPUT at the end of the stream and a negative error when the stream
// cannot be decoded.

#include <cstddef>

class TCdAudioStream;

enum {
    XA_SUCCESS = 0,
    XA_END_OF_INPUT = 1,
    XA_ERROR_INVALID_PARAMETERS = -1,
    XA_ERROR_OUT_OF_MEMORY = -2,
    XA_ERROR_NO_INPUT = -3,       // no input made, or not opened
    XA_ERROR_INPUT_BUSY = -4,     // an input exists already
    XA_ERROR_NO_SUCH_MODULE = -5, // no registered input module takes the name
    XA_ERROR_OPEN_FAILED = -6,    // missing, unreadable, or no MPEG audio in it
    XA_ERROR_DECODE = -7          // the stream broke off in a way the decoder cannot pass
};

// decoder_input_new with this module id picks the module that takes the name.
constexpr int XA_DECODER_INPUT_AUTOSELECT = -1;

// The largest number of bytes one decoder_decode writes.
constexpr std::size_t XA_MAX_FRAME_BYTES = 32768;

struct XA_InputModule {
    const char* name = nullptr;
    // True when the module can read the named input.
    bool (*accepts)(const char* name) = nullptr;
};

struct XA_OutputBufferInfo {
    // Where the last decoder_decode put its PCM (null when it was given no buffer).
    void* pcm_samples = nullptr;
    // Bytes of PCM the last decoder_decode produced.
    std::size_t size = 0;
    unsigned int sample_rate = 44100;
    unsigned int channels = 2;
    unsigned int bytes_per_sample = 2;
};

struct XA_DecoderInfo {
    XA_OutputBufferInfo* output_buffer = nullptr;
    // The library's own state.
    struct Private;
    Private* hidden = nullptr;
};

int decoder_new(XA_DecoderInfo** decoder);
int decoder_delete(XA_DecoderInfo* decoder);
// Fills the record of the module that reads local files.
int file_input_module_register(XA_InputModule* module);
int decoder_input_module_register(XA_DecoderInfo* decoder, const XA_InputModule* module);
// Makes the decoder's input for name, read by the given module (or the first that takes it).
int decoder_input_new(XA_DecoderInfo* decoder, const char* name, int module);
int decoder_input_open(XA_DecoderInfo* decoder);
int decoder_input_close(XA_DecoderInfo* decoder);
int decoder_input_delete(XA_DecoderInfo* decoder);
// Decodes one frame into output (at most XA_MAX_FRAME_BYTES; output may be null to
// count only); the byte count is in output_buffer->size.
int decoder_decode(XA_DecoderInfo* decoder, void* output);
