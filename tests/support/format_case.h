// Every format of the five tables as a test parameter, with its catalogue,
// for the suites that link the jobs.
#pragma once

#include "jobs/format_tables.h"
#include "profiles/profile_catalogue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct FormatCase {
    const char *category;
    const FormatEntry *entry;
};

// Names the format in test failures: "Device iphone".
inline void PrintTo(const FormatCase &format, std::ostream *out)
{
    *out << format.category << " " << format.entry->format_key;
}

inline std::vector<FormatCase> all_format_cases()
{
    std::vector<FormatCase> cases;
    for (int position = 0; position < category_count; ++position) {
        for (const FormatEntry &entry : formats_of_category(position))
            cases.push_back({category_names[position], &entry});
    }
    return cases;
}

// "Online_Video_youtube": a test name of letters, digits and '_'.
inline std::string format_case_name(const ::testing::TestParamInfo<FormatCase> &info)
{
    std::string name = std::string(info.param.category) + "_" + info.param.entry->format_key;
    for (char &c : name) {
        bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit)
            c = '_';
    }
    return name;
}

// The catalogue as shipped in data/profiles/.
inline ProfileCatalogue shipped_catalogue(const FormatCase &format)
{
    ProfileCatalogue catalogue;
    catalogue.load_from(QUORVANE_SOURCE_DIR "/data/profiles", format.category, format.entry->format_key,
                        format.entry->container_name);
    return catalogue;
}

inline bool is_audio_format(const FormatCase &format)
{
    return std::string(format.category) == "Audio";
}
