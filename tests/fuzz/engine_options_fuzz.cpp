// The engine's argument vector up to the point where files would be opened:
// the input, cut at its zero bytes, is the vector after the program name. It
// is pre-scanned and split into groups as run_engine does, the global group
// applied, and every input and output group parsed into a FileOptions of its
// own, which is released again: no file is opened. Fatal errors end the parse
// as they end a run.
//
// A vector naming an option that acts on the process or the file system at
// once (a report file, a progress sink, a filter script, a hardware device,
// a CPU time limit, a limit on every allocation of the process) is left
// alone. The engine keeps its option settings for
// the life of the process; they are put back after every input, so that each
// input is judged alone.
#include "fuzz_target.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmdutils.h"
#include "engine/ffmpeg.h"
#include "engine/ffmpeg_opt.h"

namespace {

constexpr size_t most_arguments = 64;

constexpr std::string_view acting_options[] = {
    "report", "progress", "filter_complex_script", "init_hw_device", "timelimit", "max_alloc",
};

bool names_acting_option(const std::string &argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    const std::string_view name = std::string_view(argument).substr(1, argument.find(':', 1) - 1);
    for (std::string_view acting : acting_options)
        if (name == acting)
            return true;
    return false;
}

// Formats every message as the default logger would, so that the formats
// and their arguments are exercised, and drops it.
void format_and_drop(void *context, int level, const char *format, va_list arguments)
{
    char line[1024];
    int print_prefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
}

size_t value_size(int flags)
{
    if (flags & IS_STRING)
        return sizeof(char *);
    if (flags & (IS_BOOLEAN | IS_INT))
        return sizeof(int);
    if (flags & (IS_INT64 | IS_TIME))
        return sizeof(int64_t);
    if (flags & IS_FLOAT)
        return sizeof(float);
    if (flags & IS_DOUBLE)
        return sizeof(double);
    return 0;
}

// The engine's option settings as the process started with them.
class StartingSettings {
public:
    StartingSettings()
    {
        for (const OptionDefinition *definition = engine_options; definition->name; ++definition) {
            const size_t size = value_size(definition->flags);
            if (!definition->variable || !size)
                continue;
            Saved saved{definition, {}};
            std::memcpy(saved.bytes, definition->variable, size);
            variables_.push_back(saved);
        }
        video_sync_ = video_sync_method;
        abort_on_ = abort_on_flags;
        log_flags_ = av_log_get_flags();
        // The pre-scan would open a report file for it.
        unsetenv("FFREPORT");
    }

    void restore() const
    {
        for (const Saved &saved : variables_) {
            if (saved.definition->flags & IS_STRING) {
                char **text = static_cast<char **>(saved.definition->variable);
                char *original;
                std::memcpy(&original, saved.bytes, sizeof original);
                if (*text != original)
                    av_free(*text);
                *text = original;
            } else {
                std::memcpy(saved.definition->variable, saved.bytes, value_size(saved.definition->flags));
            }
        }
        video_sync_method = video_sync_;
        abort_on_flags = abort_on_;
        av_freep(&sdp_file_name);
        av_log_set_callback(format_and_drop);
        av_log_set_level(AV_LOG_TRACE);
        av_log_set_flags(log_flags_);
        av_max_alloc(INT_MAX);
        av_force_cpu_flags(-1);
    }

private:
    struct Saved {
        const OptionDefinition *definition;
        unsigned char bytes[sizeof(int64_t)];
    };
    std::vector<Saved> variables_;
    int video_sync_ = 0;
    int abort_on_ = 0;
    int log_flags_ = 0;
};

const StartingSettings &starting_settings()
{
    static const StartingSettings settings;
    return settings;
}

// A file's options, released however the parse ends.
struct ParsedFileOptions {
    FileOptions options;
    explicit ParsedFileOptions(OptionGroup *group)
    {
        init_file_options(&options);
        options.group = group;
    }
    ~ParsedFileOptions() { release_file_options(&options); }
    ParsedFileOptions(const ParsedFileOptions &) = delete;
    ParsedFileOptions &operator=(const ParsedFileOptions &) = delete;
};

int parse_file_groups(OptionGroupList &list)
{
    for (int i = 0; i < list.group_count; ++i) {
        ParsedFileOptions parsed(&list.groups[i]);
        const int ret = apply_option_group(&parsed.options, &list.groups[i]);
        if (ret < 0)
            return ret;
    }
    return 0;
}

void parse_without_opening(std::vector<char *> &vector)
{
    const int argc = static_cast<int>(vector.size()) - 1;
    ArgumentSplit split{};
    try {
        prescan_arguments(argc, vector.data(), engine_options);
        if (split_arguments(argc, vector.data(), engine_options, file_group_kinds, 2, &split) >= 0 &&
            apply_option_group(nullptr, &split.global_group) >= 0 &&
            parse_file_groups(split.lists[INPUT_GROUP]) >= 0)
            parse_file_groups(split.lists[OUTPUT_GROUP]);
    } catch (const EngineExit &) {
    }
    release_split(&split);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const StartingSettings &settings = starting_settings();
    settings.restore();
    std::vector<std::string> arguments = split_input(data, size, most_arguments);
    while (!arguments.empty() && arguments.back().empty())
        arguments.pop_back();
    for (const std::string &argument : arguments)
        if (names_acting_option(argument))
            return 0;

    arguments.insert(arguments.begin(), "quorvane-engine");
    std::vector<char *> vector;
    for (std::string &argument : arguments)
        vector.push_back(argument.data());
    vector.push_back(nullptr);

    parse_without_opening(vector);
    engine_cleanup();
    settings.restore();
    return 0;
}
