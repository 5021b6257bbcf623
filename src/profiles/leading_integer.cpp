/*
 * Parses the decimal number at the start of a text by hand: it skips leading blanks, takes one
 * optional sign, and clamps the value to the 32-bit range.
 */
#include "profiles/leading_integer.h"

#include <limits>

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t leading_integer(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    bool negative = false;
    // Only one sign is taken. In "--5" the second '-' ends the digit run at once, so the result is
    // 0.
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';

    // Counted in 64 bits and held at the limit, so long digit runs never overflow.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            value = limit;
    }
    // For a negative number the limit is 2147483648, so "-99999999999" gives -2147483648; a
    // positive number stops at 2147483647.
    return static_cast<int32_t>(negative ? -value : value);
}
