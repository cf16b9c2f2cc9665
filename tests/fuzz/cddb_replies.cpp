// CDDB server replies on arbitrary bytes: framed as they would arrive in segments, then
// read by every parser of the client. The first byte sets the segment size; whatever the
// bytes, framing the same reply whole and in segments gives the same text, and the
// parsers never touch memory outside what they were given.

#include "ripper/CDDBReply.h"
#include "ripper/MMCDDB.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const qsizetype segment = 1 + data[0] % 16;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TCDDBReply whole, parts;
    whole.Append(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += segment)
        parts.Append(bytes.mid(at, segment));
    if (whole.Text() != parts.Text() || whole.Complete() != parts.Complete())
        std::abort();

    static TMMCDDB cddb;
    cddb.OnError = [](QObject*, const QString&, bool& handled) { handled = true; };
    const QString reply = whole.Text().isEmpty() ? QString::fromLatin1(bytes) : whole.Text();
    TMMCDDB::ParseQueryMatch(reply);
    cddb.ParseMatches(reply);
    cddb.ParseSites(reply);
    cddb.ClearResults();
    QString result;
    cddb.ParseEntry(reply, result);
    QString text = reply;
    TMMCDDB::ExtractKeyValues(text, "DTITLE=");
    return 0;
}
