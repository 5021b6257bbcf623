/*
 * Turns quorvane-convert's argv into a ParsedOptions using getopt_long. Each recognised option
 * fills a field of ConvertOptions, and -h and --version end parsing at once. The first bad --jobs
 * value, missing argument or unknown option ends parsing with a one-line error. The words left
 * after the options become the file list, and the action decides whether an empty list is an
 * error. convert_usage returns the --help text that describes these options.
 */
#include "cli/convert_options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

namespace {

// Long options without a short letter get values from 1000 up, above any character getopt returns,
// so the switch can tell them apart from 'c', 'f', ':' and '?'.
enum LongOnlyOption : int {
    option_print_command = 1000,
    option_list_formats,
    option_list_presets,
    option_version,
    option_keep_date,
    option_no_keep_date,
    option_beside_source,
    option_skip_existing,
};

// getopt_long needs the all-null entry to find the end of the table. Each entry's last field is
// what getopt_long returns when it matches.
const option long_options[] = {
    {"category", required_argument, nullptr, 'c'},
    {"format", required_argument, nullptr, 'f'},
    {"preset", required_argument, nullptr, 'p'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"keep-date", no_argument, nullptr, option_keep_date},
    {"no-keep-date", no_argument, nullptr, option_no_keep_date},
    {"beside-source", no_argument, nullptr, option_beside_source},
    {"skip-existing", no_argument, nullptr, option_skip_existing},
    {"print-command", no_argument, nullptr, option_print_command},
    {"list-formats", no_argument, nullptr, option_list_formats},
    {"list-presets", required_argument, nullptr, option_list_presets},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, option_version},
    {nullptr, 0, nullptr, 0},
};

// Leading ':' makes getopt report a missing argument apart from an unknown
// option, and keeps it from printing messages of its own.
const char short_options[] = ":c:f:p:o:j:h";

// "auto" gives automatic_jobs, which is 0. Otherwise the whole text must be a number from 1 to
// most_jobs. "4" passes; "4x" fails because rest stops at x; "0" and "65" fail the range; an empty
// string fails to parse.
bool parse_job_count(const char *text, int &jobs)
{
    if (std::string_view(text) == "auto") {
        jobs = automatic_jobs;
        return true;
    }
    const char *end = text + std::char_traits<char>::length(text);
    auto [rest, error] = std::from_chars(text, end, jobs);
    return error == std::errc() && rest == end && jobs >= 1 && jobs <= most_jobs;
}

// The option getopt just stumbled on, as the user wrote it.
std::string offending_option(char **argv, int short_option)
{
    // Takes the word before optind. A long option is shown without its =value, so "--jobs=x"
    // becomes "--jobs", while a short one is rebuilt from its letter.
    const std::string word = argv[optind - 1];
    if (word.starts_with("--"))
        return word.substr(0, word.find('='));
    return std::string("-") + static_cast<char>(short_option);
}

}  // namespace

ParsedOptions parse_convert_options(int argc, char **argv)
{
    ParsedOptions parsed;
    ConvertOptions &options = parsed.options;
    // Resetting optind lets parsing run again within one process, and opterr 0 keeps getopt silent
    // alongside the leading ':'.
    optind = 1;
    opterr = 0;
    for (;;) {
        const int option = getopt_long(argc, argv, short_options, long_options, nullptr);
        if (option == -1)
            break;
        switch (option) {
        case 'c': options.category = optarg; break;
        case 'f': options.format = optarg; break;
        case 'p': options.preset = optarg; break;
        case 'o':
            options.output_folder = optarg;
            // Records -o even when it names ".", the default, so the clash with --beside-source
            // below is still found.
            options.output_folder_given = true;
            break;
        case option_beside_source: options.choices.beside_source = true; break;
        case option_skip_existing: options.choices.taken_name = TakenName::skip; break;
        case 'j':
            // A bad count ends parsing at once. For example, -j 0 gives: --jobs takes auto or a
            // whole number from 1 to 64, not "0".
            if (!parse_job_count(optarg, options.jobs)) {
                parsed.error = "--jobs takes auto or a whole number from 1 to " + std::to_string(most_jobs) +
                               ", not \"" + optarg + "\"";
                return parsed;
            }
            break;
        case option_keep_date: options.keep_date = true; break;
        case option_no_keep_date: options.keep_date = false; break;
        case option_print_command: options.action = ConvertAction::print_command; break;
        case option_list_formats: options.action = ConvertAction::list_formats; break;
        case option_list_presets:
            options.action = ConvertAction::list_presets;
            // --list-presets carries the format it lists as its own value.
            options.listed_format = optarg;
            break;
        // -h and --version return at once, so later options and the file list are neither read nor
        // checked.
        case 'h': options.action = ConvertAction::help; return parsed;
        case option_version: options.action = ConvertAction::version; return parsed;
        // getopt returns ':' only because short_options begins with ':', for example for -j or
        // --jobs with nothing after it.
        case ':':
            parsed.error = "option " + offending_option(argv, optopt) + " needs a value";
            return parsed;
        // Everything else getopt returns, '?' for an unknown option, lands here.
        default:
            parsed.error = "unknown option " + offending_option(argv, optopt) + " (see --help)";
            return parsed;
        }
    }
    // By default GNU getopt_long moves non-option words behind the options, so every word from
    // optind on is a file or folder.
    options.files.assign(argv + optind, argv + argc);
    // Only converting and printing commands need files; --list-formats or --list-presets alone is
    // a complete command.
    const bool needs_files = options.action == ConvertAction::convert ||
                             options.action == ConvertAction::print_command;
    // The missing-files error is checked first, so a command with both problems reports only that
    // one.
    if (needs_files && options.files.empty())
        parsed.error = "no files to convert (see --help)";
    else if (options.output_folder_given && options.choices.beside_source)
        parsed.error = "--output-dir and --beside-source exclude each other";
    return parsed;
}

std::string convert_usage()
{
    // Describes each entry of long_options. The exit statuses 0, 1 and 2 listed here are
    // exit_all_done, exit_some_failed and exit_bad_usage.
    return "usage: quorvane-convert [options] FILE|FOLDER...\n"
           "Converts each FILE with a preset of an output format into the output folder.\n"
           "A FOLDER adds every media file below it, hidden ones left out, and its tree is\n"
           "mirrored under the output folder: Album/CD1/01.flac gives DIR/Album/CD1/01.mp3.\n"
           "An output never replaces a file: when its name is taken, _0, _1, ... is added.\n"
           "\n"
           "  -c, --category NAME    Video (the default), Audio, Device, \"Online Video\"\n"
           "                         or \"HTML5 Embed Video\"\n"
           "  -f, --format NAME      a format of the category: its key (mp4, iphone), its\n"
           "                         file extension or its full name; default: the first\n"
           "  -p, --preset NAME      a preset of the format, by name or by its number in\n"
           "                         --list-presets; default: the first\n"
           "  -o, --output-dir DIR   where the outputs go; default: the current folder\n"
           "      --beside-source    put each output in its source's own folder\n"
           "      --skip-existing    skip a file whose output name is taken instead of\n"
           "                         adding a number; converting again then converts\n"
           "                         only what is missing\n"
           "  -j, --jobs N           convert N files at once; auto (the default): one per\n"
           "                         core, at most two for H.264 video, one for VP8\n"
           "      --keep-date        give each output its source's modification time (the\n"
           "                         default)\n"
           "      --no-keep-date     leave each output dated when it was converted\n"
           "      --print-command    print each file's quorvane-engine command line and\n"
           "                         convert nothing\n"
           "      --list-formats     list the formats of every category\n"
           "      --list-presets FORMAT\n"
           "                         list the presets of FORMAT in the category\n"
           "  -h, --help             show this text\n"
           "      --version          show the version\n"
           "\n"
           "Exit status: 0 when every file was converted or skipped, 1 when any failed,\n"
           "2 for bad usage, 130 when interrupted. A file that fails or is stopped leaves\n"
           "no output, and no output ever replaces its own source.\n";
}
