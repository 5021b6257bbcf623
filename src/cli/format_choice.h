// Finding the category, format and preset a user names on the command line,
// and the closest names when there is none by that name.
#pragma once

#include <string>
#include <vector>

#include "jobs/format_tables.h"
#include "profiles/profile_catalogue.h"

// Each lookup gives what it found, or a one-line error saying what is
// known by a similar name.
struct CategoryChoice {
    int position = -1;  // in category_names
    std::string error;
};

struct FormatChoice {
    const FormatEntry *format = nullptr;
    std::string error;
};

struct PresetChoice {
    const ProfilePreset *preset = nullptr;
    std::string error;
};

// A category by its name, letter case aside.
CategoryChoice choose_category(const std::string &name);

// A format of the category by its key, its container or its display name,
// letter case aside; the category's first format when name is empty. A
// container shared by several formats of the category names none of them.
FormatChoice choose_format(int category_position, const std::string &name);

// A preset of the catalogue by its name (exactly, else letter case aside) or
// by its number from 1 in the catalogue's order; the first when name is empty.
PresetChoice choose_preset(const ProfileCatalogue &catalogue, const std::string &name);

// Up to count of the candidates that look most like typed, the most alike
// first, letter case aside: those with a part that typed matches with a slip
// in every third letter at most, the nearest whole names first.
std::vector<std::string> closest_names(const std::string &typed, const std::vector<std::string> &candidates,
                                       size_t count);
