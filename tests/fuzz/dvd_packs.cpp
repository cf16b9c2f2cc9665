// The DVD pack splitter on arbitrary blocks, its payloads fed on to the decoders.

#include "platform/dvd/DVDDecoder.h"
#include "platform/dvd/DVDPacks.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Cuts the input into 2048-byte blocks and hands each payload to the decoder for its kind. The
// decoders are static, so they persist across blocks and inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TDVDVideoDecoder video;
    static TDVDSubpictureDecoder spu;
    static std::unique_ptr<TDVDAudioDecoder> audio;
    for (std::size_t at = 0; at < size; at += 2048) {
        // The last block may be short: 5000 bytes give 2048, 2048 and 904.
        for (const TDVDPayload& p : SplitDVDPack(data + at, std::min<std::size_t>(2048, size - at))) {
            // Caught per payload, so the block's later payloads still get decoded.
            try {
                switch (p.Kind) {
                case TDVDStreamKind::Video:
                    video.Decode(p, [](TDVDPicture&& picture) { picture.Image(); });
                    break;
                case TDVDStreamKind::Subpicture:
                    spu.Decode(p, [](TDVDSubpicture&&) {});
                    break;
                default:
                    // The decoder is tied to one kind, so a payload of another kind replaces it.
                    if (!audio || audio->Kind() != p.Kind)
                        audio = std::make_unique<TDVDAudioDecoder>(p.Kind);
                    audio->Decode(p, [](TDVDSound&&) {});
                    break;
                }
            } catch (const EDVDDecodeError&) {
            }
        }
    }
    return 0;
}
