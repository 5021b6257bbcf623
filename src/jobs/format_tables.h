// The output formats a user can choose, fixed in the program.
#pragma once

#include <cstdint>
#include <span>

// One selectable output format. Constant; tables end with a record whose
// index is -1 and whose texts are empty.
struct FormatEntry {
    int32_t index;             // position in its table from 0; -1 ends the table
    char format_key[50];       // names the format's profile files
    char display_name[100];    // the text of the Format list
    char container_name[50];   // output extension without the dot; names the video profile file
};

// The categories in the order of the main window's category list.
inline constexpr int category_count = 5;
extern const char *const category_names[category_count];

extern const FormatEntry video_formats[];
extern const FormatEntry audio_formats[];
extern const FormatEntry device_formats[];
extern const FormatEntry online_video_formats[];
extern const FormatEntry html5_formats[];

// The entry at position in the table of the category text, compared
// exactly. Returns nullptr for an unknown category or a position outside
// the table; callers then go on with an empty format key and container name.
const FormatEntry *find_format(const char *category, int position);

// The entries of the category at list position 0 to 4, from index 0 up to,
// not including, the end record. Empty for any other position.
std::span<const FormatEntry> formats_of_category(int category_position);
