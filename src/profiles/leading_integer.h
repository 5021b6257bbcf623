// The one rule for numbers written as text in profiles and presets.
#pragma once

#include <cstdint>
#include <string_view>

// The decimal number at the start of text, after optional blanks and one
// sign; 0 when there is none ("128 kbps" gives 128, "kbps" gives 0).
// Values beyond 32 bits are held at the nearest limit.
int32_t leading_integer(std::string_view text);
