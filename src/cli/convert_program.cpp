/*
 * Runs the command-line converter: run_convert_program parses the arguments, prints help, the
 * version or one of the two listings directly, and hands everything else to convert. Conversion
 * first resolves a category and format, loads that format's profile catalogue, picks a preset and
 * checks the output folder, returning early with a usage or failure status when any of these fail.
 * The preset then fills a ConversionSettings, interrupts are caught, and the sources become
 * waiting BatchFiles, with folder arguments replaced by their media files and unreadable sources
 * already marked failed. The batch is then either printed as engine command lines or run under a
 * progress display, and the exit status says whether every file ended done or skipped.
 */
#include "cli/convert_program.h"

#include "cli/batch_run.h"
#include "cli/convert_options.h"
#include "cli/format_choice.h"
#include "cli/progress_display.h"
#include "cli/shell_words.h"
#include "jobs/conversion_pool.h"
#include "jobs/conversion_settings.h"
#include "jobs/conversions_at_once.h"
#include "jobs/engine_command_line.h"
#include "jobs/folder_scan.h"
#include "jobs/output_claim.h"
#include "jobs/program_version.h"
#include "profiles/profile_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The prefix of every complaint on standard error, and the name version_text prints.
constexpr const char *program_name = "quorvane-convert";
// What the printed command lines start with: the engine's own front end.
constexpr const char *engine_program_name = "quorvane-engine";

// A line on standard error naming the program, as shell tools do.
void complain(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", program_name, message.c_str());
}

// Returns exit_bad_usage so that a caller can report and exit in a single return statement.
int bad_usage(const std::string &message)
{
    complain(message);
    return exit_bad_usage;
}

// The format the options name, with the catalogue of its profile files.
struct ChosenFormat {
    // Both pointers stay null and the catalogue stays unloaded whenever error is set, so callers
    // test error before using anything else.
    const char *category = nullptr;
    const FormatEntry *format = nullptr;
    ProfileCatalogue catalogue;
    std::string error;
};

// format_name is a parameter because listing passes options.listed_format while converting passes
// options.format. The category is resolved first because the format lookup needs its position, and
// the first error ends the lookup.
ChosenFormat choose_format_of(const ConvertOptions &options, const std::string &format_name)
{
    ChosenFormat chosen;
    const CategoryChoice category = choose_category(options.category);
    if (!category.error.empty()) {
        chosen.error = category.error;
        return chosen;
    }
    const FormatChoice format = choose_format(category.position, format_name);
    if (!format.error.empty()) {
        chosen.error = format.error;
        return chosen;
    }
    chosen.category = category_names[category.position];
    chosen.format = format.format;
    // A catalogue that loads no presets is not an error here; each caller treats an empty preset
    // list as missing profile files.
    chosen.catalogue.load(chosen.category, chosen.format->format_key, chosen.format->container_name);
    return chosen;
}

std::string no_presets_error(const ChosenFormat &chosen)
{
    std::string folders;
    // Joins the searched folders with ", ", so folders "a" and "b" read "a, b".
    for (const std::string &folder : profile_folders())
        folders += (folders.empty() ? "" : ", ") + folder;
    return std::string("no presets for \"") + chosen.format->display_name +
           "\": its profile files are missing (looked for in " + folders + ")";
}

int list_formats()
{
    // One row per format under a header, with the columns padded to fixed widths. This listing
    // needs no options and always ends with exit_all_done.
    printf("%-18s %-12s %-10s %s\n", "CATEGORY", "FORMAT", "EXTENSION", "NAME");
    for (int position = 0; position < category_count; ++position) {
        for (const FormatEntry &format : formats_of_category(position))
            printf("%-18s %-12s %-10s %s\n", category_names[position], format.format_key,
                   format.container_name, format.display_name);
    }
    return exit_all_done;
}

int list_presets(const ConvertOptions &options)
{
    const ChosenFormat chosen = choose_format_of(options, options.listed_format);
    if (!chosen.error.empty())
        return bad_usage(chosen.error);
    if (chosen.catalogue.presets.empty()) {
        complain(no_presets_error(chosen));
        return exit_some_failed;
    }
    // Numbers start at 1 to match the numbers choose_preset accepts, and the first preset is
    // marked default because an empty preset name picks it.
    int number = 1;
    for (const ProfilePreset &preset : chosen.catalogue.presets) {
        printf("%3d  %s%s\n", number, preset.name, number == 1 ? "  (default)" : "");
        number++;
    }
    return exit_all_done;
}

// Why the output folder cannot take the outputs; empty when it can.
std::string output_folder_problem(const std::string &folder)
{
    struct stat status;
    // When stat fails, the message carries strerror(errno), for example for a folder that does not
    // exist.
    if (stat(folder.c_str(), &status) != 0)
        return "output folder \"" + folder + "\": " + strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return "output folder \"" + folder + "\" is not a folder";
    // Creating the output files needs both write and search permission on the folder, hence W_OK
    // together with X_OK.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "output folder \"" + folder + "\" is not writable: " + strerror(errno);
    return {};
}

// Why source cannot be converted at all; empty when it may be tried.
std::string source_problem(const std::string &source)
{
    struct stat status;
    if (stat(source.c_str(), &status) != 0)
        return strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "is a folder, not a file";
    // The source is read twice, to count its packets and to convert it,
    // which a pipe or a device cannot offer.
    if (!S_ISREG(status.st_mode))
        return "is not a regular file";
    return {};
}

BatchFile waiting_file(const std::string &source, const std::string &sub_folder = {})
{
    BatchFile file;
    file.source = source;
    file.sub_folder = sub_folder;
    const std::string problem = source_problem(source);
    // A source with a problem starts out failed, so the batch never starts it and its reason is
    // reported with the other ended files.
    if (!problem.empty())
        file.state = JobState::failed(problem);
    return file;
}

bool is_folder(const std::string &path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder is expanded like the folder itself.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The media files below folder, waiting, after one line that says how many
// were found and how many other files were left out.
void add_folder(const std::string &folder, std::vector<BatchFile> &files)
{
    const FolderSources sources = media_in_folder(folder);
    std::string notice =
        folder + ": " + added_files_notice(static_cast<int>(sources.media.size()), sources.skipped);
    if (sources.unreadable_folders > 0)
        notice += ", " + std::to_string(sources.unreadable_folders) + " folders could not be read";
    // The notice is printed for every folder argument, even one in which no media files were
    // found.
    complain(notice);
    for (const FoundFile &found : sources.media)
        files.push_back(waiting_file(found.path, found.sub_folder));
}

// The batch's files, waiting, the media files of folder arguments in their
// place; those that cannot be converted already failed.
std::vector<BatchFile> prepare_files(const ConvertOptions &options)
{
    std::vector<BatchFile> files;
    for (const std::string &source : options.files) {
        // Each folder's files are inserted where the folder argument stood, so the batch keeps the
        // command line's order.
        if (is_folder(source))
            add_folder(source, files);
        else
            files.push_back(waiting_file(source));
    }
    return files;
}

// Each file's command line with the output name a batch would give it now:
// the names are claimed in turn, as the files would start, and given back.
// The folders of a mirrored tree are not made: the names are those they
// would have.
int print_commands(const ConversionSettings &settings, const std::vector<BatchFile> &files,
                   const ConvertOptions &options, const FormatEntry &format)
{
    int status = exit_all_done;
    // Every claim is kept until the loop ends, so two sources with the same base name receive
    // different names, as they would in a running batch.
    std::vector<OutputClaim> claims;
    for (const BatchFile &file : files) {
        if (file.state.status == JobStatus::failed) {
            complain(file.source + ": " + file.state.reason);
            status = exit_some_failed;
            continue;
        }
        const std::string folder =
            output_folder_of(file.source, options.output_folder, file.sub_folder, options.choices);
        claims.push_back(claim_output_path(folder, file.source, format.container_name, options.choices.taken_name));
        const OutputClaim &claim = claims.back();
        // A skipped file leaves the status unchanged, just as convert_files counts skipped files
        // as success.
        if (claim.skipped) {
            complain(file.source + ": skipped, " + claim.path + " exists");
            continue;
        }
        // Only this claim error fails the file here; a claim with any other error still has its
        // command line printed.
        if (claim.error == replaces_source_reason) {
            complain(file.source + ": " + claim.error);
            status = exit_some_failed;
            continue;
        }
        std::vector<std::string> words = engine_arguments(settings, file.source.c_str(), claim.path.c_str());
        // The first word is replaced so that the printed line runs the engine's own front end.
        words.front() = engine_program_name;
        printf("%s\n", shell_line(words).c_str());
    }
    for (const OutputClaim &claim : claims)
        release_output_claim(claim);
    return status;
}

int convert_files(const ConvertOptions &options, const ConversionSettings &settings, const FormatEntry &format,
                  std::vector<BatchFile> &files)
{
    // Redrawing of the running lines happens only when standard error is a terminal.
    ProgressDisplay display(isatty(STDERR_FILENO) == 1);
    // Files that failed while being prepared are reported before the batch starts any conversion.
    for (const BatchFile &file : files) {
        if (file.state.status == JobStatus::failed)
            display.show_ended(file);
    }
    const BatchPlace place{
        options.output_folder, format.container_name, options.choices,
        options.jobs == automatic_jobs ? automatic_conversions_at_once(settings, available_cores()) : options.jobs,
        default_worker_program(), options.keep_date};
    const int signal_number = run_batch(settings, files, place, display);
    display.show_summary(files);
    // Follows the shell's convention for death by signal; an interrupt with signal 2 exits with
    // status 130.
    if (signal_number != 0)
        return 128 + signal_number;
    for (const BatchFile &file : files) {
        // Any failed or stopped file makes the whole run exit with exit_some_failed.
        if (file.state.status != JobStatus::done && file.state.status != JobStatus::skipped)
            return exit_some_failed;
    }
    return exit_all_done;
}

int convert(const ConvertOptions &options)
{
    const ChosenFormat chosen = choose_format_of(options, options.format);
    if (!chosen.error.empty())
        return bad_usage(chosen.error);
    if (chosen.catalogue.presets.empty()) {
        complain(no_presets_error(chosen));
        return exit_some_failed;
    }
    const PresetChoice preset = choose_preset(chosen.catalogue, options.preset);
    if (!preset.error.empty())
        return bad_usage(preset.error);
    // Outputs written beside each source do not use the output folder, so the folder is checked
    // only when it is the destination.
    const std::string folder_problem =
        options.choices.beside_source ? "" : output_folder_problem(options.output_folder);
    if (!folder_problem.empty())
        return bad_usage(folder_problem);

    // The settings start zeroed, the preset fills them, and the chosen format's key is written
    // last so that it replaces whatever key the preset set.
    ConversionSettings settings{};
    apply_preset(*preset.preset, settings);
    set_text(settings.format_key, chosen.format->format_key);
    // Before any output name is claimed: an interrupt from here on cleans up.
    catch_interrupts();
    std::vector<BatchFile> files = prepare_files(options);
    // Printing commands shares every preparation step with converting, including the interrupt
    // handling and the source checks.
    if (options.action == ConvertAction::print_command)
        return print_commands(settings, files, options, *chosen.format);
    return convert_files(options, settings, *chosen.format, files);
}

}  // namespace

int run_convert_program(int argc, char **argv)
{
    const ParsedOptions parsed = parse_convert_options(argc, argv);
    if (!parsed.error.empty())
        return bad_usage(parsed.error);
    const ConvertOptions &options = parsed.options;
    // The help, version and listing actions return at once; only convert and print_command fall
    // through to convert.
    switch (options.action) {
    case ConvertAction::help:
        fputs(convert_usage().c_str(), stdout);
        return exit_all_done;
    case ConvertAction::version:
        fputs(version_text(program_name).c_str(), stdout);
        return exit_all_done;
    case ConvertAction::list_formats:
        return list_formats();
    case ConvertAction::list_presets:
        return list_presets(options);
    case ConvertAction::convert:
    case ConvertAction::print_command:
        break;
    }
    return convert(options);
}
