/*
 * Parses trimmed decimal text, throwing on empty, malformed or out-of-range 64-bit input.
 */
#include "platform/runtime/Convert.h"

std::int64_t StrToInt(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}
