// The ID3v2 tag reader on arbitrary bytes: only a stream shorter than a header raises,
// and what is read stays inside the reader's bounds.

#include "audio/tags/BUId3v2.h"
#include "platform/runtime/StreamErrors.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Picture decoders warn about the broken pictures they are given.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;

    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    TBUId3v2 tag;
    try {
        tag.LoadFromStream(buffer);
    } catch (const EReadError&) {
        if (size >= 10)
            __builtin_trap();
        return 0;
    }
    if (!tag.TagPresent() && (tag.TagSize() != 0 || tag.UserDefinedText().ItemCount() != 0))
        __builtin_trap(); // without a tag, nothing was read
    if (tag.MusicCDIdentifier().size() > TBUId3v2::MaxMusicCDIdentifier)
        __builtin_trap();
    for (int kind = 0; kind < TBUIdPictures::Count; ++kind) {
        const TBUIdPicture& p = tag.Images().Pictures.Item(kind);
        if (p.IsEmpty() != p.Data.isEmpty() || qsizetype(p.Data.size()) > qsizetype(size))
            __builtin_trap(); // a picture is kept with its bytes, which the tag held
    }
    int fired = 0;
    tag.OnEventTiming = [&](QObject*, int, TBUId3EventType type) {
        if (type > etAudioFileEnds)
            __builtin_trap();
        ++fired;
    };
    tag.CheckEvent(INT32_MIN);
    tag.CheckEvent(INT32_MAX);
    if (fired > 2 * TBUId3v2::MaxEvents)
        __builtin_trap();
    return 0;
}
