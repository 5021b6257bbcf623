// Compares texts that carry dates or counters with a pattern.
#pragma once

#include <string>

// Whether text has the shape of pattern, where '#' stands for any digit.
inline bool has_shape(const std::string &text, const std::string &pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '#' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}
