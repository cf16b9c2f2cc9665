/*
 * Puts a set of plain functions returning status codes over TCdAudioStream. A caller creates the
 * decoder, registers modules, makes an input by name, opens it and then decodes frame by frame.
 * Modules only decide whether a name is accepted; the reading itself is done by the stream. Making
 * an input and opening it are separate states, so an input can be closed and opened again until it
 * is deleted.
 */
#include "platform/xaudio/Decoder.h"

#include "platform/xaudio/CdAudioStream.h"

#include <QFileInfo>
#include <new>
#include <string>
#include <vector>

// The caller sees output through output_buffer, so that pointer is valid only as long as the
// decoder.
struct XA_DecoderInfo::Private {
    XA_OutputBufferInfo output;
    std::vector<XA_InputModule> modules;
    bool hasInput = false;
    std::string inputName;
    TCdAudioStream stream;
};

// Callers size buffers by the public constant while the stream limits its writes by its own, so
// the two must stay equal.
static_assert(XA_MAX_FRAME_BYTES == TCdAudioStream::MaxFrameBytes);

namespace {
bool IsLocalFile(const char* name) {
    return name && *name && QFileInfo(QString::fromLocal8Bit(name)).isFile();
}
} // namespace

int decoder_new(XA_DecoderInfo** decoder) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    auto* d = new (std::nothrow) XA_DecoderInfo;
    if (!d)
        return XA_ERROR_OUT_OF_MEMORY;
    d->hidden = new (std::nothrow) XA_DecoderInfo::Private;
    if (!d->hidden) {
        delete d;
        return XA_ERROR_OUT_OF_MEMORY;
    }
    // The caller's pointer is set only after both allocations succeed; on failure it keeps its old
    // value.
    d->output_buffer = &d->hidden->output;
    *decoder = d;
    return XA_SUCCESS;
}

int decoder_delete(XA_DecoderInfo* decoder) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    // Destroying the private state also closes a stream still open.
    delete decoder->hidden;
    delete decoder;
    return XA_SUCCESS;
}

int file_input_module_register(XA_InputModule* module) {
    if (!module)
        return XA_ERROR_INVALID_PARAMETERS;
    module->name = "file";
    module->accepts = IsLocalFile;
    return XA_SUCCESS;
}

int decoder_input_module_register(XA_DecoderInfo* decoder, const XA_InputModule* module) {
    if (!decoder || !module || !module->accepts)
        return XA_ERROR_INVALID_PARAMETERS;
    // The record is copied, and its position in the list is the id decoder_input_new takes,
    // starting at 0.
    decoder->hidden->modules.push_back(*module);
    return XA_SUCCESS;
}

int decoder_input_new(XA_DecoderInfo* decoder, const char* name, int module) {
    if (!decoder || !name)
        return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderInfo::Private& d = *decoder->hidden;
    if (d.hasInput)
        return XA_ERROR_INPUT_BUSY;
    // Autoselect takes the first accepting module in order of registration. A module given by id
    // must accept the name too, or the result is the same error as for an unknown id.
    int chosen = -1;
    if (module == XA_DECODER_INPUT_AUTOSELECT) {
        for (size_t i = 0; i < d.modules.size() && chosen < 0; ++i)
            if (d.modules[i].accepts(name))
                chosen = int(i);
    } else if (module >= 0 && size_t(module) < d.modules.size() && d.modules[size_t(module)].accepts(name)) {
        chosen = module;
    }
    if (chosen < 0)
        return XA_ERROR_NO_SUCH_MODULE;
    d.hasInput = true;
    d.inputName = name;
    return XA_SUCCESS;
}

int decoder_input_open(XA_DecoderInfo* decoder) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderInfo::Private& d = *decoder->hidden;
    if (!d.hasInput)
        return XA_ERROR_NO_INPUT;
    d.output.size = 0;
    // Opening again closes the previous stream first, so decoding restarts at the beginning of the
    // file.
    return d.stream.Open(d.inputName.c_str()) ? XA_SUCCESS : XA_ERROR_OPEN_FAILED;
}

int decoder_input_close(XA_DecoderInfo* decoder) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    if (!decoder->hidden->hasInput)
        return XA_ERROR_NO_INPUT;
    // The name and hasInput stay, so decoder_input_open works again without a new input.
    decoder->hidden->stream.Close();
    return XA_SUCCESS;
}

int decoder_input_delete(XA_DecoderInfo* decoder) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderInfo::Private& d = *decoder->hidden;
    if (!d.hasInput)
        return XA_ERROR_NO_INPUT;
    d.stream.Close();
    d.hasInput = false;
    d.inputName.clear();
    return XA_SUCCESS;
}

int decoder_decode(XA_DecoderInfo* decoder, void* output) {
    if (!decoder)
        return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderInfo::Private& d = *decoder->hidden;
    // Reset before the check below, so a call without an open stream does not leave the previous
    // frame's size behind.
    d.output.size = 0;
    d.output.pcm_samples = output;
    if (!d.stream.IsOpen())
        return XA_ERROR_NO_INPUT;
    std::size_t bytes = 0;
    TCdAudioStream::TResult r = d.stream.DecodeFrame(static_cast<unsigned char*>(output), bytes);
    d.output.size = bytes;
    if (r == TCdAudioStream::Ended)
        return XA_END_OF_INPUT;
    return r == TCdAudioStream::Decoded ? XA_SUCCESS : XA_ERROR_DECODE;
}
