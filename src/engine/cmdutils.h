// The option framework: option definitions and their flags, per-stream value
// lists, splitting an argument vector into global, input-file and output-file
// groups, routing
// unknown options to the FFmpeg libraries, applying groups, the pre-scan for
// log level and report file, number and time reading, stream specifiers,
// table growth and the engine's fatal exit.
#pragma once

#include <cstddef>
#include <cstdio>

#include "engine/ffmpeg_libs.h"

enum OptionFlag : int {
    HAS_ARGUMENT = 0x1,
    IS_BOOLEAN = 0x2,
    IS_EXPERT = 0x4,
    IS_STRING = 0x8,
    FOR_VIDEO = 0x10,
    FOR_AUDIO = 0x20,
    IS_INT = 0x80,
    IS_FLOAT = 0x100,
    FOR_SUBTITLE = 0x200,
    IS_INT64 = 0x400,
    EXITS_AFTER = 0x800,
    FOR_DATA = 0x1000,
    PER_FILE = 0x2000,
    IN_FILE_OPTIONS = 0x4000,
    PER_STREAM = 0x8000,
    IS_TIME = 0x10000,
    IS_DOUBLE = 0x20000,
    FOR_INPUT = 0x40000,
    FOR_OUTPUT = 0x80000,
};

// Any of these makes an option belong to the file group it stands in.
constexpr int PER_FILE_FLAGS = PER_FILE | IN_FILE_OPTIONS | PER_STREAM;

// One value of a per-stream option, with the stream specifier typed after the
// option's first ':' ("" when none).
struct SpecifierOption {
    char *specifier;
    union {
        char *text;
        int int_value;
        int64_t int64_value;
        float float_value;
        double double_value;
    } value;
};

// A per-stream option's values in command-line order.
struct SpecifierList {
    SpecifierOption *items;
    int count;
};

// A handler gets the FileOptions being filled (nothing for global options),
// the key as typed without the dash and the argument. Returns 0 or a negative
// AVERROR code.
using OptionHandler = int (*)(void *context, const char *key, const char *argument);

// One entry of an option table. Exactly one target is set: a process-wide
// variable, a handler, or (with IN_FILE_OPTIONS or PER_STREAM) the offset of
// a FileOptions field. A table ends with an entry whose name is null.
struct OptionDefinition {
    const char *name;
    int flags;
    void *variable;
    OptionHandler handler;
    size_t offset;
    const char *help;
    const char *argument_name;
};

struct OptionGroupKind {
    const char *name;
    const char *separator;  // the option that opens a group of this kind, or null
    int flags;
};

// The two file kinds, in the order their index is used everywhere.
enum { OUTPUT_GROUP = 0, INPUT_GROUP = 1 };
extern const OptionGroupKind file_group_kinds[2];
extern const OptionGroupKind global_group_kind;

struct OptionEntry {
    const OptionDefinition *definition;
    const char *key;       // as typed, without the dash; points into the vector
    const char *argument;  // into the vector, or the constant "1" / "0"
};

struct OptionGroup {
    const OptionGroupKind *kind;
    const char *argument;  // the file name; "" for the global group
    OptionEntry *entries;
    int entry_count;
    // Library options written before this file's name, taken over at closing.
    AVDictionary *codec_options;
    AVDictionary *format_options;
    AVDictionary *resample_options;
    AVDictionary *scaler_options;
    AVDictionary *resampler_options;
};

struct OptionGroupList {
    const OptionGroupKind *kind;
    OptionGroup *groups;
    int group_count;
};

struct ArgumentSplit {
    OptionGroup global_group;
    OptionGroupList lists[2];  // indexed by OUTPUT_GROUP / INPUT_GROUP
    OptionGroup current;       // the group being filled
};

// Library option sets: options routed to the FFmpeg libraries, collected until
// the next file group is closed.
extern AVDictionary *codec_options;
extern AVDictionary *format_options;
extern AVDictionary *resample_options;
extern AVDictionary *scaler_options;
extern AVDictionary *resampler_options;

// The report file, kept for the life of the process once opened.
extern FILE *report_file;
extern int report_level;

// Set by -hide_banner, which the pre-scan finds; no banner is printed.
extern int hide_banner;

// Thrown by exit_engine and caught by run_engine. It never crosses a frame of
// the FFmpeg libraries: nothing that FFmpeg calls back into may end the run.
struct EngineExit {
    int status;
};

// Ends the current engine run with status: run_engine releases what the run
// holds and returns the status. Listings end with 0, fatal errors with 1.
[[noreturn]] void exit_engine(int status);

// Logs at fatal level, then exit_engine(1).
[[noreturn]] void fatal_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A broken internal consistency check: logs "Assertion <condition> failed at
// <source>:<line>" at panic level and ends the run with AVERROR_BUG, through
// exit_engine, so the host process lives on.
[[noreturn]] void consistency_failure(const char *condition, const char *source, int line);

double parse_number_or_exit(const char *context, const char *text, int kind, double min, double max);
int64_t parse_time_or_exit(const char *context, const char *text, int is_duration);

const OptionDefinition *find_option_definition(const OptionDefinition *table, const char *key);
int store_option_value(void *context, const OptionDefinition *definition, const char *key,
                       const char *argument);
// Returns a negative error, or 1 when the option took the argument, 0 when not.
int set_option_by_name(void *context, const char *key, const char *argument,
                       const OptionDefinition *table);
int find_option_in_arguments(int argc, char **argv, const OptionDefinition *table, const char *name);

// Checks table, then applies the log level, opens the report file and notes
// -hide_banner before anything else of the vector is read.
void prescan_arguments(int argc, char **argv, const OptionDefinition *table);

int split_arguments(int argc, char **argv, const OptionDefinition *table,
                    const OptionGroupKind *kinds, int kind_count, ArgumentSplit *split);
void release_split(ArgumentSplit *split);
// Returns 0 when consumed, AVERROR_OPTION_NOT_FOUND when nothing knows the key.
int route_library_option(const char *key, const char *value);
int apply_option_group(void *context, OptionGroup *group);

int match_stream_spec(AVFormatContext *format, AVStream *stream, const char *specifier);
AVDictionary *codec_options_for_stream(AVDictionary *options, enum AVCodecID codec_id,
                                       AVFormatContext *format, AVStream *stream,
                                       const AVCodec *codec);
AVDictionary **stream_info_options(AVFormatContext *format, AVDictionary *codec_options);

// Grows array to new_count zero-filled elements; never shrinks. Returns the
// (possibly moved) array and updates *count.
void *grow_table(void *array, int element_size, int *count, int new_count);

// Typed form: GROW(list, count, new_count).
template <typename T>
T *grow_array(T *array, int *count, int new_count)
{
    return static_cast<T *>(grow_table(array, static_cast<int>(sizeof(T)), count, new_count));
}

double display_rotation(AVStream *stream);

void print_option_help(const OptionDefinition *table, const char *title, int required,
                       int rejected, int alternative);
void print_class_options(const AVClass *av_class, int flags);

// Global option handlers of the framework.
int set_log_level(void *context, const char *key, const char *argument);
int open_report_option(void *context, const char *key, const char *argument);
int set_max_alloc(void *context, const char *key, const char *argument);
int set_cpu_flags(void *context, const char *key, const char *argument);
int set_time_limit(void *context, const char *key, const char *argument);

// Opens the report file from an FFREPORT-style text (null: defaults).
int open_report(const char *text);
// The argument as the report writes it: bare, or quoted and escaped.
std::string report_quoted(const char *argument);
// Closes the report and restores FFmpeg's own log callback (for tests).
void close_report();
