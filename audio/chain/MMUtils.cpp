/*
 * Splits milliseconds into clock fields by division and remainder, then picks the layout by size.
 */
#include "audio/chain/MMUtils.h"

QString TimeText(std::int64_t ms) {
    const std::int64_t milli = ms % 1000, s = ms / 1000 % 60, m = ms / 60000 % 60, h = ms / 3600000 % 24,
                       d = ms / 86400000;
    // 3,599,999 still gives "59:59.999"; 3,600,000 is the first to show hours, as "1:00:00.000".
    if (ms < 3600000)
        return QString::asprintf("%d:%2.2d.%3.3d", int(ms / 60000), int(s), int(milli));
    if (ms < 86400000)
        return QString::asprintf("%d:%2.2d:%2.2d.%3.3d", int(ms / 3600000), int(m), int(s), int(milli));
    return QString::asprintf("%lld:%2.2d:%2.2d:%2.2d.%3.3d", static_cast<long long>(d), int(h), int(m),
                             int(s), int(milli));
}
