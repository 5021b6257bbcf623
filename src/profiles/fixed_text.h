// Texts in fixed-size fields, as the plain records of profiles and jobs hold
// them: zero-terminated and cut to their field.
#pragma once

#include <cstddef>

// Copies text into a fixed field, cut to its size and always terminated.
template <size_t N>
void set_text(char (&field)[N], const char *text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i)
        field[i] = text[i];
    field[i] = '\0';
}
