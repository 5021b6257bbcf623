// The option framework. Every fatal message ends the run through exit_engine;
// split and apply errors are returned to the caller, which logs them with the
// step that failed.
#include "engine/cmdutils.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>


// Index 0, the output kind, has no separator, so split_arguments closes it on any word that is not
// an option; index 1 is closed by -i and its url. The FOR_ flags let apply_option_group reject an
// option placed before a file of the wrong kind.
const OptionGroupKind file_group_kinds[2] = {
    {"output url", nullptr, FOR_OUTPUT},
    {"input url", "i", FOR_INPUT},
};
// A zero flags word makes apply_option_group accept every option in the global group.
const OptionGroupKind global_group_kind = {"global", nullptr, 0};

// Library options gathered since the last file closed a group; close_group hands all five
// dictionaries to that group and starts fresh ones.
AVDictionary *codec_options;
AVDictionary *format_options;
AVDictionary *resample_options;
AVDictionary *scaler_options;
AVDictionary *resampler_options;

// Null while no report is open; open_report sets it and close_report clears it.
FILE *report_file;
// Messages at this level or a more severe one are copied to the report; close_report puts it back
// to AV_LOG_DEBUG.
int report_level = AV_LOG_DEBUG;
int hide_banner;

// Throws rather than ending the process, so every frame between here and the one that catches
// EngineExit is unwound and its destructors run; the status travels in the exception.
void exit_engine(int status)
{
    throw EngineExit{status};
}

// Logs at fatal level with printf-style arguments, then ends the run with status 1; it never
// returns.
void fatal_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    av_vlog(nullptr, AV_LOG_FATAL, format, args);
    va_end(args);
    exit_engine(1);
}

// Logs at panic level, then ends the run with AVERROR_BUG as the status.
void consistency_failure(const char *condition, const char *source, int line)
{
    av_log(nullptr, AV_LOG_PANIC, "Assertion %s failed at %s:%d\n", condition, source, line);
    exit_engine(AVERROR_BUG);
}

// Whether value survives the trip to a 64-bit integer and back; false for
// NaN and for values outside the 64-bit range.
static bool is_int64_value(double value)
{
    // The range test is negated so that NaN, which fails every comparison, is rejected. The upper
    // bound is exclusive because 2^63 is the first double past INT64_MAX.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    return static_cast<double>(static_cast<int64_t>(value)) == value;
}

static bool is_int_value(double value)
{
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return false;
    return static_cast<double>(static_cast<int>(value)) == value;
}

// Checks run in order: leftover text, then range, then whether kind needs a whole number. Example:
// "1.5" for IS_INT with range 0 to 10 passes the first two checks and fails the third. Any failure
// logs and ends the run with status 1, so a returned value is always within min to max.
double parse_number_or_exit(const char *context, const char *text, int kind, double min, double max)
{
    char *tail = nullptr;
    double value = av_strtod(text, &tail);
    const char *message;
    if (*tail)
        message = "Expected number for %s but found: %s\n";
    else if (value < min || value > max)
        message = "The value for %s was %s which is not within %f - %f\n";
    else if (kind == IS_INT64 && !is_int64_value(value))
        message = "Expected int64 for %s but found %s\n";
    else if (kind == IS_INT && !is_int_value(value))
        message = "Expected int for %s but found %s\n";
    else
        return value;
    av_log(nullptr, AV_LOG_FATAL, message, context, text, min, max);
    exit_engine(1);
}

// is_duration chooses whether text is read as a duration or as a date; the result is in
// microseconds, and a failure ends the run.
int64_t parse_time_or_exit(const char *context, const char *text, int is_duration)
{
    int64_t microseconds = 0;
    if (av_parse_time(&microseconds, text, is_duration) < 0)
        fatal_error("Invalid %s specification for %s: %s\n", is_duration ? "duration" : "date",
                    context, text);
    return microseconds;
}

// Compares only the part of key before a colon, so "b:v" finds "b". When nothing matches, it
// returns the terminating entry, whose name is null; callers test name, not the pointer.
const OptionDefinition *find_option_definition(const OptionDefinition *table, const char *key)
{
    const char *colon = strchr(key, ':');
    size_t length = colon ? static_cast<size_t>(colon - key) : strlen(key);
    for (; table->name; ++table)
        if (strlen(table->name) == length && !strncmp(table->name, key, length))
            break;
    return table;
}

static int64_t to_int64(double value)
{
    return is_int64_value(value) ? static_cast<int64_t>(value) : 0;
}

int store_option_value(void *context, const OptionDefinition *definition, const char *key,
                       const char *argument)
{
    // Per-file and per-stream options live at offset inside context; other options live in the
    // definition's own variable.
    void *destination = definition->flags & (IN_FILE_OPTIONS | PER_STREAM)
                            ? static_cast<char *>(context) + definition->offset
                            : definition->variable;

    // Each per-stream occurrence appends a new item, so "-b:v 1M -b:a 128k" yields two items with
    // specifiers "v" and "a"; a key without a colon gets an empty specifier. The value is then
    // written into the new item, not into the list.
    if (definition->flags & PER_STREAM) {
        auto *list = static_cast<SpecifierList *>(destination);
        const char *colon = strchr(key, ':');
        char *specifier = av_strdup(colon ? colon + 1 : "");
        if (!specifier)
            return AVERROR(ENOMEM);
        list->items = grow_array(list->items, &list->count, list->count + 1);
        list->items[list->count - 1].specifier = specifier;
        destination = &list->items[list->count - 1].value;
    }

    // The first matching type flag decides how argument is parsed. A definition with none of them
    // falls through to its handler, and one with no handler either stores nothing.
    const int flags = definition->flags;
    if (flags & IS_STRING) {
        // The copy is made before the old string is freed, so an allocation failure leaves the
        // previous value in place.
        char *copy = av_strdup(argument);
        if (!copy)
            return AVERROR(ENOMEM);
        av_freep(destination);
        *static_cast<char **>(destination) = copy;
    } else if (flags & (IS_BOOLEAN | IS_INT)) {
        *static_cast<int *>(destination) = static_cast<int>(
            parse_number_or_exit(key, argument, IS_INT64, INT_MIN, INT_MAX));
    } else if (flags & IS_INT64) {
        *static_cast<int64_t *>(destination) = to_int64(parse_number_or_exit(
            key, argument, IS_INT64, static_cast<double>(INT64_MIN), static_cast<double>(INT64_MAX)));
    } else if (flags & IS_TIME) {
        *static_cast<int64_t *>(destination) = parse_time_or_exit(key, argument, 1);
    } else if (flags & IS_FLOAT) {
        *static_cast<float *>(destination) =
            static_cast<float>(parse_number_or_exit(key, argument, IS_FLOAT, -INFINITY, INFINITY));
    } else if (flags & IS_DOUBLE) {
        *static_cast<double *>(destination) =
            parse_number_or_exit(key, argument, IS_DOUBLE, -INFINITY, INFINITY);
    } else if (definition->handler) {
        // A handler error is logged with the key and argument and then returned unchanged.
        int ret = definition->handler(context, key, argument);
        if (ret < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Failed to set value '%s' for option '%s': %s\n", argument,
                   key, error_text(ret).c_str());
            return ret;
        }
    }
    // An option marked EXITS_AFTER ends the run with status 0 once its value is stored or its
    // handler has succeeded.
    if (flags & EXITS_AFTER)
        exit_engine(0);
    return 0;
}

// Only the first two characters are tested, so callers look up the full key first and try the rest
// only if that fails.
static bool starts_with_no(const char *key)
{
    return key[0] == 'n' && key[1] == 'o';
}

// Returns 1 when the option consumed argument, 0 when it took none, and a negative code on error.
// A known boolean gets "1" whatever argument was given, and "-nofoo" gets "0" when foo itself is
// an unknown key and nofoo is a boolean.
int set_option_by_name(void *context, const char *key, const char *argument,
                       const OptionDefinition *table)
{
    const OptionDefinition *definition = find_option_definition(table, key);
    if (!definition->name && starts_with_no(key)) {
        definition = find_option_definition(table, key + 2);
        if (definition->name && (definition->flags & IS_BOOLEAN))
            argument = "0";
    } else if (definition->flags & IS_BOOLEAN) {
        argument = "1";
    }

    if (!definition->name) {
        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    if ((definition->flags & HAS_ARGUMENT) && !argument) {
        av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'\n", key);
        return AVERROR(EINVAL);
    }
    int ret = store_option_value(context, definition, key, argument);
    if (ret < 0)
        return ret;
    return (definition->flags & HAS_ARGUMENT) ? 1 : 0;
}

// Returns the argv index of the first occurrence of name, or 0, which is never an option's index
// since argv[0] is skipped. Unknown options are assumed to take an argument: in "-x foo -v 9" with
// -x unknown, foo is skipped and -v is found at 3.
int find_option_in_arguments(int argc, char **argv, const OptionDefinition *table, const char *name)
{
    for (int i = 1; i < argc; i++) {
        const char *key = argv[i];
        // Skips words that do not start with '-' and moves key past the dash.
        if (*key++ != '-')
            continue;
        const OptionDefinition *definition = find_option_definition(table, key);
        if (!definition->name && starts_with_no(key))
            definition = find_option_definition(table, key + 2);
        // An unknown option is matched by its literal text and a known one by its table name, so
        // "v:0" or the "no" form of a boolean counts as well.
        if ((!definition->name && !strcmp(key, name)) ||
            (definition->name && !strcmp(definition->name, name)))
            return i;
        if (!definition->name || (definition->flags & HAS_ARGUMENT))
            i++;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Pre-scan and report file

// Characters that a shell reads as themselves: these need no quotes.
static bool is_plain_report_byte(unsigned char c)
{
    return (c >= 43 && c <= 58) || (c >= 64 && c <= 90) || c == 95 || (c >= 97 && c <= 122);
}

// The quoted form uses double quotes. Backslash, double quote, dollar and backquote get a
// backslash, and bytes outside printable ASCII become \x escapes, so a newline is written as \x0a.
// An empty argument comes back as empty text with no quotes.
std::string report_quoted(const char *argument)
{
    bool plain = true;
    for (const char *p = argument; *p; ++p)
        plain = plain && is_plain_report_byte(static_cast<unsigned char>(*p));
    if (plain)
        return argument;

    std::string quoted = "\"";
    for (const char *p = argument; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\' || c == '"' || c == '$' || c == '`') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// Acts on three options without parsing the rest: the log level, the report and the banner. It
// first ends the run through consistency_failure if the table holds a per-file option marked
// neither for input nor for output.
void prescan_arguments(int argc, char **argv, const OptionDefinition *table)
{
    for (const OptionDefinition *definition = table; definition->name; ++definition) {
        if ((definition->flags & PER_FILE_FLAGS) && !(definition->flags & (FOR_INPUT | FOR_OUTPUT)))
            consistency_failure("po->flags & (0x40000 | 0x80000)", "cmdutils", 501);
    }

    // loglevel is looked up before v, so it wins when both are given. The word after the option is
    // its value, and nothing is set if the option is the last word.
    int index = find_option_in_arguments(argc, argv, table, "loglevel");
    if (!index)
        index = find_option_in_arguments(argc, argv, table, "v");
    if (index && index + 1 < argc && argv[index + 1])
        set_log_level(nullptr, "loglevel", argv[index + 1]);

    index = find_option_in_arguments(argc, argv, table, "report");
    // The report opens when -report is given or FFREPORT is set at all; the environment text
    // carries the report's settings.
    const char *environment = getenv("FFREPORT");
    if (index || environment) {
        open_report(environment);
        if (report_file) {
            fputs("Command line:\n", report_file);
            // Each word is quoted so that the logged line can be pasted back, with blanks between
            // words and a newline after the last.
            for (int i = 0; i < argc; i++) {
                fputs(report_quoted(argv[i]).c_str(), report_file);
                fputc(i < argc - 1 ? ' ' : '\n', report_file);
            }
            fflush(report_file);
        }
    }

    if (find_option_in_arguments(argc, argv, table, "hide_banner"))
        hide_banner = 1;
}

// Guards the report file and the shared line-prefix state of report_log_callback against threads
// logging at the same time.
static std::mutex report_mutex;

// Mirrors every log line into the report as well as to standard error.
static void report_log_callback(void *context, int level, const char *format, va_list args)
{
    // The default callback consumes args, so a copy is taken first to format the report line.
    va_list copy;
    va_copy(copy, args);
    av_log_default_callback(context, level, format, args);

    std::lock_guard<std::mutex> lock(report_mutex);
    // Remembers across calls whether the next text starts a new line, so a message logged in
    // pieces gets only one prefix.
    static int print_prefix = 1;
    char line[1024];
    av_log_format_line(context, level, format, copy, line, sizeof line, &print_prefix);
    va_end(copy);
    // Lines above report_level are formatted but not written. The check is made under the lock
    // because close_report clears report_file under it.
    if (report_file && level <= report_level) {
        fputs(line, report_file);
        fflush(report_file);
    }
}

// Expands %p, %t and %% of a report name template.
static int expand_report_name(const char *name_template, const tm &now, AVBPrint *name)
{
    // Example: "%p-%t.log" becomes the fixed program name, a dash, a local time as YYYYMMDD-HHMMSS
    // and ".log". Any other %x is dropped, and so is a % at the end of the template.
    for (const char *p = name_template; *p; ++p) {
        if (*p != '%') {
            av_bprint_chars(name, *p, 1);
            continue;
        }
        ++p;
        if (!*p)
            break;
        if (*p == 'p')
            av_bprintf(name, "%s", "ffmpeg");
        else if (*p == 't')
            av_bprintf(name, "%04d%02d%02d-%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                       now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
        else if (*p == '%')
            av_bprint_chars(name, '%', 1);
    }
    // The buffer truncates silently when memory runs out; this check turns that case into ENOMEM.
    if (!av_bprint_is_complete(name)) {
        av_log(nullptr, AV_LOG_ERROR, "Out of memory building report file name\n");
        return AVERROR(ENOMEM);
    }
    return 0;
}

// Does nothing and returns 0 when a report is already open. text is a colon-separated list of
// key=value pairs: file gives a name template and level a number, and other keys are logged and
// ignored.
int open_report(const char *text)
{
    if (report_file)
        return 0;
    time_t seconds = time(nullptr);
    tm now{};
    localtime_r(&seconds, &now);

    char *name_template = nullptr;
    bool level_given = false;
    int pairs_read = 0;
    while (text && *text) {
        char *key = nullptr;
        char *value = nullptr;
        int ret = av_opt_get_key_value(&text, "=", ":", 0, &key, &value);
        // A parse failure stops reading; it is logged only when at least one pair was read before
        // it.
        if (ret < 0) {
            if (pairs_read)
                av_log(nullptr, AV_LOG_ERROR, "Failed to parse FFREPORT environment variable: %s\n",
                       error_text(ret).c_str());
            break;
        }
        if (*text)
            ++text;
        ++pairs_read;
        // The last file key wins. The value's ownership moves to name_template, so value is nulled
        // before the shared frees below.
        if (!strcmp(key, "file")) {
            av_free(name_template);
            name_template = value;
            value = nullptr;
        } else if (!strcmp(key, "level")) {
            char *tail = nullptr;
            report_level = static_cast<int>(strtol(value, &tail, 10));
            // Everything parsed so far is freed before fatal_error, which does not return.
            if (*tail) {
                av_free(key);
                av_free(value);
                av_free(name_template);
                fatal_error("Invalid report file level\n");
            }
            level_given = true;
        } else {
            av_log(nullptr, AV_LOG_ERROR, "Unknown key '%s' in FFREPORT\n", key);
        }
        av_free(value);
        av_free(key);
    }

    AVBPrint name;
    av_bprint_init(&name, 0, AV_BPRINT_SIZE_AUTOMATIC);
    int ret = expand_report_name(name_template ? name_template : "%p-%t.log", now, &name);
    av_free(name_template);
    if (ret < 0) {
        av_bprint_finalize(&name, nullptr);
        return ret;
    }

    // Without an explicit level, the report gets at least the console's current level of detail.
    if (!level_given)
        report_level = FFMAX(report_level, av_log_get_level());

    report_file = fopen(name.str, "w");
    if (!report_file) {
        int error = errno;
        av_log(nullptr, AV_LOG_ERROR, "Failed to open report \"%s\": %s\n", name.str, strerror(error));
        av_bprint_finalize(&name, nullptr);
        return AVERROR(error);
    }
    // The mirroring callback is installed only after the file opened, so a failed open leaves
    // logging as it was.
    av_log_set_callback(report_log_callback);
    // This header already goes through the new callback, so it lands in the report as well as on
    // standard error.
    av_log(nullptr, AV_LOG_INFO,
           "%s started on %04d-%02d-%02d at %02d:%02d:%02d\n"
           "Report written to \"%s\"\n"
           "Log level: %d\n",
           "ffmpeg", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
           now.tm_sec, name.str, report_level);
    av_bprint_finalize(&name, nullptr);
    return 0;
}

// Restores the default callback first so that no new line reaches the report while it closes, then
// resets report_level for a later open_report.
void close_report()
{
    av_log_set_callback(av_log_default_callback);
    std::lock_guard<std::mutex> lock(report_mutex);
    if (report_file)
        fclose(report_file);
    report_file = nullptr;
    report_level = AV_LOG_DEBUG;
}

// ---------------------------------------------------------------------------
// Splitting the vector into groups

static void add_entry(OptionGroup *group, const OptionDefinition *definition, const char *key,
                      const char *argument)
{
    // key and argument are stored as pointers, so the strings they point to must outlive the
    // group.
    group->entries = grow_array(group->entries, &group->entry_count, group->entry_count + 1);
    group->entries[group->entry_count - 1] = {definition, key, argument};
}

// Frees dictionaries left from an earlier split and seeds scaler_options with bicubic flags, which
// is the starting state of every group.
static void reset_library_options()
{
    av_dict_free(&codec_options);
    av_dict_free(&format_options);
    av_dict_free(&resample_options);
    av_dict_free(&scaler_options);
    av_dict_free(&resampler_options);
    av_dict_set(&scaler_options, "flags", "bicubic", 0);
}

// Closes the group being filled as a group of list index, taking over the
// library options written so far.
static void close_group(ArgumentSplit *split, int index, const char *argument)
{
    // The new group takes ownership of the five global dictionaries and of the entries gathered in
    // current.
    OptionGroupList *list = &split->lists[index];
    list->groups = grow_array(list->groups, &list->group_count, list->group_count + 1);
    OptionGroup *group = &list->groups[list->group_count - 1];
    *group = split->current;
    group->kind = list->kind;
    group->argument = argument;
    group->codec_options = codec_options;
    group->format_options = format_options;
    group->resample_options = resample_options;
    group->scaler_options = scaler_options;
    group->resampler_options = resampler_options;
    // The globals are nulled before reseeding, so later options neither extend nor free
    // dictionaries the group now owns.
    codec_options = format_options = resample_options = scaler_options = resampler_options = nullptr;
    av_dict_set(&scaler_options, "flags", "bicubic", 0);
    // current starts empty for the next file.
    split->current = OptionGroup{};
}

// Frees the entries array and the dictionaries; the strings the entries point to are left alone.
static void release_group(OptionGroup *group)
{
    av_freep(&group->entries);
    group->entry_count = 0;
    av_dict_free(&group->codec_options);
    av_dict_free(&group->format_options);
    av_dict_free(&group->resample_options);
    av_dict_free(&group->scaler_options);
    av_dict_free(&group->resampler_options);
}

// Frees every closed group, the global group, the unfinished current group and the global
// dictionaries not yet handed to a group.
void release_split(ArgumentSplit *split)
{
    for (OptionGroupList &list : split->lists) {
        for (int i = 0; i < list.group_count; i++)
            release_group(&list.groups[i]);
        av_freep(&list.groups);
        list.group_count = 0;
    }
    release_group(&split->global_group);
    release_group(&split->current);
    av_dict_free(&codec_options);
    av_dict_free(&format_options);
    av_dict_free(&resample_options);
    av_dict_free(&scaler_options);
    av_dict_free(&resampler_options);
}

// Returns the index of the kind whose separator equals key, for example 1 for "i", or -1 when none
// does. Kinds without a separator never match.
static int kind_with_separator(const OptionGroupKind *kinds, int kind_count, const char *key)
{
    for (int i = 0; i < kind_count; i++)
        if (kinds[i].separator && !strcmp(kinds[i].separator, key))
            return i;
    return -1;
}

// Example, with -y global and -ss and -b per-file options in the table: "-y -ss 5 -i in.mp4 -b:v
// 1M out.mkv". -y goes to the global group, -ss 5 waits in current, -i closes an input group with
// argument in.mp4, -b:v 1M waits again, and out.mkv closes an output group. Per-file options must
// therefore come before their file.
int split_arguments(int argc, char **argv, const OptionDefinition *table,
                    const OptionGroupKind *kinds, int kind_count, ArgumentSplit *split)
{
    *split = ArgumentSplit{};
    split->global_group.kind = &global_group_kind;
    split->global_group.argument = "";
    // Only the first two kinds get a list.
    for (int i = 0; i < kind_count && i < 2; i++)
        split->lists[i].kind = &kinds[i];
    reset_library_options();
    av_log(nullptr, AV_LOG_DEBUG, "Splitting the commandline.\n");

    // Holds the index just after "--"; that one word is taken as an output url even if it starts
    // with '-'.
    int after_dashes = 0;
    for (int i = 1; i < argc; i++) {
        const char *argument = argv[i];
        av_log(nullptr, AV_LOG_DEBUG, "Reading option '%s' ...", argument);

        if (!strcmp(argument, "--")) {
            after_dashes = i + 1;
            continue;
        }
        // A word that does not start with '-', or a bare "-", is an output url.
        if (argument[0] != '-' || !argument[1] || (after_dashes && i == after_dashes)) {
            close_group(split, OUTPUT_GROUP, argument);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s.\n", kinds[OUTPUT_GROUP].name);
            continue;
        }
        const char *key = argument + 1;
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;

        // Separators are checked before the option table, so a separator key never reaches the
        // table lookup.
        int kind = kind_with_separator(kinds, kind_count, key);
        if (kind >= 0) {
            if (!next) {
                av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", key);
                return AVERROR(EINVAL);
            }
            close_group(split, kind, next);
            av_log(nullptr, AV_LOG_DEBUG, " matched as %s with argument '%s'.\n", kinds[kind].name,
                   next);
            i++;
            continue;
        }

        const OptionDefinition *definition = find_option_definition(table, key);
        if (definition->name) {
            const char *value = "1";
            // An EXITS_AFTER option takes the next word when there is one, and a null argument at
            // the end of the line.
            if (definition->flags & EXITS_AFTER) {
                value = next;
                if (next)
                    i++;
            } else if (definition->flags & HAS_ARGUMENT) {
                if (!next) {
                    av_log(nullptr, AV_LOG_ERROR, "Missing argument for option '%s'.\n", key);
                    return AVERROR(EINVAL);
                }
                value = next;
                i++;
            }
            // Per-file options wait in current until their file closes the group; all others go
            // straight to the global group.
            OptionGroup *group = (definition->flags & PER_FILE_FLAGS) ? &split->current
                                                                      : &split->global_group;
            add_entry(group, definition, key, value);
            av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument '%s'.\n",
                   definition->name, definition->help, value ? value : "");
            continue;
        }

        // An unknown key is tried as a library option, which always takes the next word. Only
        // AVERROR_OPTION_NOT_FOUND lets the search continue.
        if (next) {
            int ret = route_library_option(key, next);
            if (ret >= 0) {
                av_log(nullptr, AV_LOG_DEBUG, " matched as AVOption '%s' with argument '%s'.\n",
                       key, next);
                i++;
                continue;
            }
            if (ret != AVERROR_OPTION_NOT_FOUND) {
                av_log(nullptr, AV_LOG_ERROR, "Error parsing option '%s' with argument '%s'.\n", key,
                       next);
                return ret;
            }
        }

        // Last, "-nofoo" for a boolean foo stores "0"; this is reached only when the library did
        // not claim the key.
        if (starts_with_no(key)) {
            definition = find_option_definition(table, key + 2);
            if (definition->name && (definition->flags & IS_BOOLEAN)) {
                OptionGroup *group = (definition->flags & PER_FILE_FLAGS) ? &split->current
                                                                          : &split->global_group;
                add_entry(group, definition, key, "0");
                av_log(nullptr, AV_LOG_DEBUG, " matched as option '%s' (%s) with argument 0.\n",
                       definition->name, definition->help);
                continue;
            }
        }

        av_log(nullptr, AV_LOG_ERROR, "Unrecognized option '%s'.\n", key);
        return AVERROR_OPTION_NOT_FOUND;
    }

    // Options after the last file stay in current or in the library dictionaries and belong to no
    // group. scaler_options is not tested because it always holds the bicubic seed.
    if (split->current.entry_count || codec_options || format_options || resample_options)
        av_log(nullptr, AV_LOG_WARNING, "Trailing option(s) found in the command: may be ignored.\n");
    av_log(nullptr, AV_LOG_DEBUG, "Finished splitting the commandline.\n");
    return 0;
}

// ---------------------------------------------------------------------------
// Routing options the table does not know to the FFmpeg libraries

// Only options with a non-zero flags word count.
static const AVOption *find_library_option(const AVClass *av_class, const char *name, int search)
{
    // AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search a class without an instance.
    const AVOption *option = av_opt_find(&av_class, name, nullptr, 0, search | AV_OPT_SEARCH_FAKE_OBJ);
    return option && option->flags ? option : nullptr;
}

// Flags options whose value begins with a sign add up instead of replacing.
static int dictionary_mode(const AVOption *option, const char *value)
{
    // Example: "+global_header" for a flags option is appended to what the dictionary already
    // holds, while "global_header" replaces it.
    return option->type == AV_OPT_TYPE_FLAGS && (value[0] == '-' || value[0] == '+') ? AV_DICT_APPEND
                                                                                     : 0;
}

int route_library_option(const char *key, const char *value)
{
    // -debug and -fdebug also raise the log level to debug before routing.
    if (!strcmp(key, "debug") || !strcmp(key, "fdebug"))
        av_log_set_level(AV_LOG_DEBUG);

    char short_key[128];
    const char *colon = strchr(key, ':');
    size_t length = colon ? static_cast<size_t>(colon - key) : strlen(key);
    // Copies the key up to its colon, cut at 127 characters, for the codec lookup.
    av_strlcpy(short_key, key, FFMIN(sizeof short_key, length + 1));

    bool consumed = false;
    const AVOption *option = find_library_option(avcodec_get_class(), short_key, AV_OPT_SEARCH_CHILDREN);
    // A leading v, a or s is tried as a stream-type prefix, so "vb" is looked up as "b"; the
    // dictionary still stores the full key.
    if (!option && (key[0] == 'v' || key[0] == 'a' || key[0] == 's'))
        option = find_library_option(avcodec_get_class(), key + 1, 0);
    if (option) {
        av_dict_set(&codec_options, key, value, dictionary_mode(option, value));
        consumed = true;
    }

    // An option known to both the codec and format classes goes into both dictionaries.
    option = find_library_option(avformat_get_class(), key, AV_OPT_SEARCH_CHILDREN);
    if (option) {
        av_dict_set(&format_options, key, value, dictionary_mode(option, value));
        if (consumed)
            av_log(nullptr, AV_LOG_VERBOSE, "Routing option %s to both codec and muxer layer\n", key);
        consumed = true;
    }

    // sws_flags is accepted with a warning so that it does not count as unrecognized.
    if (!consumed && !strcmp(key, "sws_flags")) {
        av_log(nullptr, AV_LOG_WARNING, "Ignoring %s %s, due to disabled swscale\n", key, value);
        consumed = true;
    }
    return consumed ? 0 : AVERROR_OPTION_NOT_FOUND;
}

// ---------------------------------------------------------------------------
// Applying groups

int apply_option_group(void *context, OptionGroup *group)
{
    // Stores the entries in order into context, so a later occurrence of an option replaces an
    // earlier one, except per-stream options, which append. A kind with flags set rejects any
    // entry lacking all of those flags, such as an output-only option placed before -i.
    av_log(nullptr, AV_LOG_DEBUG, "Parsing a group of options: %s %s.\n", group->kind->name,
           group->argument);
    for (int i = 0; i < group->entry_count; i++) {
        const OptionEntry &entry = group->entries[i];
        if (group->kind->flags && !(group->kind->flags & entry.definition->flags)) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Option %s (%s) cannot be applied to %s %s -- you are trying to apply an input "
                   "option to an output file or vice versa. Move this option before the file it "
                   "belongs to.\n",
                   entry.key, entry.definition->help, group->kind->name, group->argument);
            return AVERROR(EINVAL);
        }
        av_log(nullptr, AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", entry.key,
               entry.definition->help, entry.argument ? entry.argument : "");
        int ret = store_option_value(context, entry.definition, entry.key, entry.argument);
        if (ret < 0)
            return ret;
    }
    av_log(nullptr, AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
    return 0;
}

// ---------------------------------------------------------------------------
// Log level, allocation limit, CPU flags, time limit

int set_log_level(void *, const char *, const char *argument)
{
    static const struct {
        const char *name;
        int level;
    } levels[] = {
        {"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC}, {"fatal", AV_LOG_FATAL},
        {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING}, {"info", AV_LOG_INFO},
        {"verbose", AV_LOG_VERBOSE}, {"debug", AV_LOG_DEBUG}, {"trace", AV_LOG_TRACE},
    };
    // argument is an optional run of flag words, each "repeat" or "level" with an optional sign,
    // followed by an optional level name or number. A first word without a sign starts from no
    // flags, and signed words edit the current flags.
    int flags = av_log_get_flags();
    int level = av_log_get_level();
    const char *text = argument;
    int words = 0;
    while (*text) {
        const char *word = text;
        char sign = 0;
        if (*word == '+' || *word == '-')
            sign = *word++;
        if (!words && !sign)
            flags = 0;
        if (!strncmp(word, "repeat", 6)) {
            // "-repeat" turns on skipping of repeated lines, while "repeat" or "+repeat" turns it
            // off.
            flags = sign == '-' ? flags | AV_LOG_SKIP_REPEATED : flags & ~AV_LOG_SKIP_REPEATED;
            text = word + 6;
        } else if (!strncmp(word, "level", 5)) {
            flags = sign == '-' ? flags & ~AV_LOG_PRINT_LEVEL : flags | AV_LOG_PRINT_LEVEL;
            text = word + 5;
        } else {
            break;
        }
        words++;
    }

    // Example "+level+verbose": the loop sets the print-level flag and stops at "+verbose", the
    // '+' is dropped here, and the level becomes verbose. With no flag words, the flags cleared at
    // the top are restored, so "quiet" changes only the level.
    if (*text) {
        if (*text == '+')
            text++;
        else if (!words)
            flags = av_log_get_flags();
        bool known = false;
        for (const auto &entry : levels) {
            if (!strcmp(entry.name, text)) {
                level = entry.level;
                known = true;
                break;
            }
        }
        if (!known) {
            char *tail = nullptr;
            // A name not in the table must be a whole decimal number such as "24"; anything else
            // lists the names and ends the run.
            long number = strtol(text, &tail, 10);
            if (*tail || !*text) {
                av_log(nullptr, AV_LOG_FATAL,
                       "Invalid loglevel \"%s\". Possible levels are numbers or:\n", argument);
                for (const auto &entry : levels)
                    av_log(nullptr, AV_LOG_FATAL, "\"%s\"\n", entry.name);
                exit_engine(1);
            }
            level = static_cast<int>(number);
        }
    }
    av_log_set_flags(flags);
    av_log_set_level(level);
    return 0;
}

int open_report_option(void *, const char *, const char *)
{
    return open_report(nullptr);
}

int set_max_alloc(void *, const char *, const char *argument)
{
    char *tail = nullptr;
    long long limit = strtoll(argument, &tail, 10);
    // Any text after the number ends the run.
    if (*tail)
        fatal_error("Invalid max_alloc \"%s\".\n", argument);
    av_max_alloc(static_cast<size_t>(limit));
    return 0;
}

int set_cpu_flags(void *, const char *, const char *argument)
{
    // Starts from the current CPU flags, so the argument edits them instead of replacing them.
    unsigned flags = static_cast<unsigned>(av_get_cpu_flags());
    int ret = av_parse_cpu_caps(&flags, argument);
    if (ret < 0)
        return ret;
    av_force_cpu_flags(static_cast<int>(flags));
    return 0;
}

int set_time_limit(void *, const char *key, const char *)
{
    // Accepts the option and only warns; no limit is set.
    av_log(nullptr, AV_LOG_WARNING, "-%s not implemented on this OS\n", key);
    return 0;
}

// ---------------------------------------------------------------------------
// Stream specifiers and per-stream codec options

int match_stream_spec(AVFormatContext *format, AVStream *stream, const char *specifier)
{
    // Positive when the stream matches, 0 when it does not, negative when specifier is invalid;
    // only the last case is logged.
    int ret = avformat_match_stream_specifier(format, stream, specifier);
    if (ret < 0)
        av_log(format, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", specifier);
    return ret;
}

AVDictionary *codec_options_for_stream(AVDictionary *options, enum AVCodecID codec_id,
                                       AVFormatContext *format, AVStream *stream,
                                       const AVCodec *codec)
{
    // An output context has oformat set, so encoding options are searched; otherwise decoding
    // options are.
    const bool output = format->oformat != nullptr;
    int flags = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    if (!codec)
        codec = output ? avcodec_find_encoder(codec_id) : avcodec_find_decoder(codec_id);

    // The media type adds its option flag and a one-letter prefix used for the prefixed keys
    // below.
    char prefix = 0;
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        prefix = 'v';
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        break;
    case AVMEDIA_TYPE_AUDIO:
        prefix = 'a';
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        prefix = 's';
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        break;
    default:
        break;
    }

    const AVClass *codec_class = avcodec_get_class();
    AVDictionary *result = nullptr;
    const AVDictionaryEntry *entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX walks every entry.
    while ((entry = av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = entry->key;
        size_t colon = key.find(':');
        // Example on an audio stream: "b:a" matches and is kept as "b", while "b:v" is skipped. A
        // specifier that cannot be parsed ends the run.
        if (colon != std::string::npos) {
            int match = match_stream_spec(format, stream, key.c_str() + colon + 1);
            if (match < 0)
                exit_engine(1);
            if (match == 0)
                continue;
            key.resize(colon);
        }
        const AVClass *private_class = codec ? codec->priv_class : nullptr;
        // A key is kept under its own name if the generic codec class or the codec's private class
        // knows it with these flags, or when no codec was found. Otherwise a key like "ab" on an
        // audio stream is kept as "b".
        if (av_opt_find(&codec_class, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) || !codec ||
            (private_class &&
             av_opt_find(&private_class, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)))
            av_dict_set(&result, key.c_str(), entry->value, 0);
        else if (prefix && key[0] == prefix &&
                 av_opt_find(&codec_class, key.c_str() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))
            av_dict_set(&result, key.c_str() + 1, entry->value, 0);
    }
    return result;
}

AVDictionary **stream_info_options(AVFormatContext *format, AVDictionary *options)
{
    // Returns one dictionary per stream, in stream order, in a single calloc'd array; it returns
    // null when there are no streams or allocation fails.
    if (!format->nb_streams)
        return nullptr;
    auto **result = static_cast<AVDictionary **>(av_calloc(format->nb_streams, sizeof(AVDictionary *)));
    if (!result) {
        av_log(nullptr, AV_LOG_ERROR, "Could not alloc memory for stream options.\n");
        return nullptr;
    }
    for (unsigned i = 0; i < format->nb_streams; i++)
        result[i] = codec_options_for_stream(options, format->streams[i]->codecpar->codec_id, format,
                                             format->streams[i], nullptr);
    return result;
}

void *grow_table(void *array, int element_size, int *count, int new_count)
{
    // The bound keeps new_count times element_size under INT_MAX. Overflow or allocation failure
    // ends the run.
    if (new_count >= INT_MAX / element_size) {
        av_log(nullptr, AV_LOG_ERROR, "Array too big.\n");
        exit_engine(1);
    }
    // Only growth reallocates, and the new slots are zeroed; an equal or smaller new_count returns
    // array unchanged.
    if (*count < new_count) {
        auto *grown = static_cast<uint8_t *>(av_realloc_array(array, new_count, element_size));
        if (!grown) {
            av_log(nullptr, AV_LOG_ERROR, "Could not alloc buffer.\n");
            exit_engine(1);
        }
        memset(grown + static_cast<size_t>(*count) * element_size, 0,
               static_cast<size_t>(new_count - *count) * element_size);
        *count = new_count;
        return grown;
    }
    return array;
}

double display_rotation(AVStream *stream)
{
    // Streams without a display matrix count as unrotated.
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    double angle = 0;
    if (matrix)
        angle = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    // Folds the angle into about -0.9 to 360. Example: -90 gives floor(-0.2475) = -1 and so 270,
    // while 359.5 gives floor(1.0011) = 1 and so -0.5; an angle just short of a full turn comes
    // out as a small negative.
    angle -= 360 * floor(angle / 360 + 0.0025);
    // Warns when the angle is more than 2 degrees from a multiple of 90.
    if (fabs(angle - 90 * round(angle / 90)) > 2)
        av_log(nullptr, AV_LOG_WARNING,
               "Odd rotation angle.\n"
               "If you want to help, upload a sample of this file to the Quorvane issue tracker "
               "and write to the developers' mailing list, quorvane-devel.\n");
    return angle;
}

// ---------------------------------------------------------------------------
// Help

void print_option_help(const OptionDefinition *table, const char *title, int required, int rejected,
                       int alternative)
{
    // An option is listed only if it has every bit of required, none of rejected, and, when
    // alternative is non-zero, at least one of its bits. The title is printed before the first
    // listed option only, but the blank line is always printed.
    bool first = true;
    for (const OptionDefinition *definition = table; definition->name; ++definition) {
        if ((definition->flags & required) != required || (definition->flags & rejected) ||
            (alternative && !(definition->flags & alternative)))
            continue;
        if (first) {
            printf("%s\n", title);
            first = false;
        }
        char name[128];
        av_strlcpy(name, definition->name, sizeof name);
        if (definition->argument_name) {
            av_strlcat(name, " ", sizeof name);
            av_strlcat(name, definition->argument_name, sizeof name);
        }
        // The name and argument name are padded to 17 columns after the dash; a combination longer
        // than 127 characters is cut.
        printf("-%-17s  %s\n", name, definition->help);
    }
    printf("\n");
}

void print_class_options(const AVClass *av_class, int flags)
{
    // Prints the class's own options first, then recurses into each child class, depth first.
    if (av_class->option) {
        av_opt_show2(&av_class, nullptr, flags, 0);
        printf("\n");
    }
    void *iterator = nullptr;
    while (const AVClass *child = av_opt_child_class_iterate(av_class, &iterator))
        print_class_options(child, flags);
}
