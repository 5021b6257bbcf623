#include "jobs/output_demands.h"

#include <cmath>
#include <cstring>
#include <span>

#include "jobs/format_tables.h"

namespace {

// Devices that take less than High profile: the older iPods and
// BlackBerrys play Baseline only, the PSP and the first Windows Phones
// Main at most.
struct ProfileException {
    const char *format_key;
    const char *profile;
};
const ProfileException profile_exceptions[] = {
    {"ipod", "baseline"},
    {"blackberry", "baseline"},
    {"psp", "main"},
    {"winphone", "main"},
};

bool listed_in(std::span<const FormatEntry> formats, const char *format_key)
{
    for (const FormatEntry &format : formats)
        if (std::strcmp(format.format_key, format_key) == 0)
            return true;
    return false;
}

// Annex A of H.264: the largest frame (macroblocks) and macroblock rate of
// each level, smallest level first.
struct Level {
    int number;
    long frame_macroblocks;
    long macroblocks_per_second;
};
const Level levels[] = {
    {10, 99, 1485},      {11, 396, 3000},     {12, 396, 6000},     {13, 396, 11880},
    {20, 396, 11880},    {21, 792, 19800},    {22, 1620, 20250},   {30, 1620, 40500},
    {31, 3600, 108000},  {32, 5120, 216000},  {40, 8192, 245760},  {42, 8704, 522240},
    {50, 22080, 589824}, {51, 36864, 983040}, {52, 36864, 2073600},
};

}  // namespace

OutputDemands output_demands(const char *format_key)
{
    OutputDemands demands;
    if (!format_key || !format_key[0])
        return demands;
    // Device, Online Video and HTML5 Embed Video.
    for (int category = 2; category < category_count; ++category)
        demands.playable_by_device |= listed_in(formats_of_category(category), format_key);
    if (!demands.playable_by_device)
        return demands;
    demands.h264_profile = "high";
    for (const ProfileException &exception : profile_exceptions)
        if (std::strcmp(exception.format_key, format_key) == 0)
            demands.h264_profile = exception.profile;
    return demands;
}

int h264_level(int width, int height, double frames_per_second)
{
    const long macroblocks = long{(width + 15) / 16} * ((height + 15) / 16);
    const double rate = frames_per_second > 0 ? frames_per_second : 30;
    for (const Level &level : levels) {
        // A side may be at most sqrt(8 x frame size) macroblocks long.
        const long longest_side = std::lround(std::floor(std::sqrt(8.0 * level.frame_macroblocks)));
        if (macroblocks <= level.frame_macroblocks && (width + 15) / 16 <= longest_side &&
            (height + 15) / 16 <= longest_side && macroblocks * rate <= level.macroblocks_per_second)
            return level.number;
    }
    return levels[std::size(levels) - 1].number;
}
