/*
 * Checks TimeText where its text grows a field: hours appear from 3600000 ms, days from 86400000
 * ms, and the milliseconds keep three digits throughout.
 */
#include "audio/chain/MMUtils.h"

#include <gtest/gtest.h>
#include <utility>

TEST(MMUtils, TimeText) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0:00.000"},
        {59999, "0:59.999"},
        {61001, "1:01.001"},
        {3599999, "59:59.999"},
        {3600000, "1:00:00.000"},
        {4740000, "1:19:00.000"},
        {86399999, "23:59:59.999"},
        {86400000, "1:00:00:00.000"},
        {90061001, "1:01:01:01.001"},
    };
    for (auto [ms, text] : cases)
        EXPECT_EQ(TimeText(ms), text) << ms;
}
