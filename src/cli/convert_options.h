// quorvane-convert's command line: what the user asked for, or why the
// words do not make sense.
#pragma once

#include <string>
#include <vector>

#include "jobs/output_choices.h"

enum class ConvertAction {
    convert,        // convert every file
    print_command,  // print each file's engine command line instead
    list_formats,
    list_presets,
    help,
    version,
};

// --jobs auto: as many files at once as the batch's settings and the
// machine's cores call for (automatic_conversions_at_once).
inline constexpr int automatic_jobs = 0;

struct ConvertOptions {
    ConvertAction action = ConvertAction::convert;
    std::string category = "Video";
    std::string format;              // empty: the category's first format
    std::string preset;              // empty: the format's first preset
    std::string output_folder = ".";
    bool output_folder_given = false;  // -o was on the command line
    OutputChoices choices;           // --beside-source, --skip-existing
    int jobs = automatic_jobs;       // files converted at once
    bool keep_date = true;           // outputs take their sources' modification times
    std::string listed_format;       // with ConvertAction::list_presets
    std::vector<std::string> files;  // files, and folders whose files are all converted
};

// The exit statuses of quorvane-convert.
inline constexpr int exit_all_done = 0;
inline constexpr int exit_some_failed = 1;
inline constexpr int exit_bad_usage = 2;

// The most files converted at once that --jobs accepts.
inline constexpr int most_jobs = 64;

struct ParsedOptions {
    ConvertOptions options;
    std::string error;  // one line without the program name; empty when the words make sense
};

ParsedOptions parse_convert_options(int argc, char **argv);

// The text of --help.
std::string convert_usage();
