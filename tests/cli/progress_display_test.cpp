// The clock texts of quorvane-convert's progress lines.
#include "cli/progress_display.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Below an hour the text is minutes and two-digit seconds; from 3600 s on, hours lead and minutes
// take two digits too, and hours go past 99 unchanged.
TEST(ClockText, MinutesAndSecondsThenHoursFromTheFirstHour)
{
    // Inputs are microseconds, a million to the second.
    constexpr int64_t second = 1'000'000;
    const struct {
        int64_t microseconds;
        const char *text;
    } cases[] = {
        {0, "0:00"},
        {second - 1, "0:00"},  // cut, not rounded
        {59 * second, "0:59"},
        {61 * second, "1:01"},
        {(59 * 60 + 59) * second, "59:59"},
        {3600 * second, "1:00:00"},
        {(3600 + 62) * second, "1:01:02"},
        {(100 * 3600 + 5) * second, "100:00:05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clock_text(c.microseconds), c.text) << c.microseconds;
}

}  // namespace
