/*
 * Ties the shared decoder's life to one static object; the input module is registered only once
 * decoder_new has succeeded, and deletion nulls the pointer.
 */
#include "engine/burn/XAudio.h"

XA_DecoderInfo* MP3Decoder = nullptr;
XA_InputModule FileInputModule;

namespace {
struct TXAudioUnit {
    TXAudioUnit() {
        if (decoder_new(&MP3Decoder) != XA_SUCCESS)
            return;
        file_input_module_register(&FileInputModule);
        decoder_input_module_register(MP3Decoder, &FileInputModule);
    }
    ~TXAudioUnit() {
        if (MP3Decoder)
            decoder_delete(MP3Decoder);
        MP3Decoder = nullptr;
    }
} Unit;
} // namespace
