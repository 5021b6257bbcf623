/*
 * Runs an argument vector through the engine's own option splitting and file opening, so a test
 * gets the engine's global input and output tables filled as a real run would. The constructor
 * saves the process-wide settings and resets them to their start values. It then splits the words,
 * applies global options, opens inputs, builds complex graphs, calls the optional before_outputs
 * hook, and opens outputs with the test's stream and channel maps added. The destructor runs
 * engine_cleanup and restores the saved settings. Only one instance may exist at a time, because
 * all of this state is global.
 */
#include "opened_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Holds the current instance's extras for open_output_with_maps, which as an open callback
// receives only the options context and the file name.
OutputExtras pending;

// Opens an output file with the test's mappings in its options, as -map
// would have put them there.
int open_output_with_maps(void *context, const char *file_name)
{
    auto *o = static_cast<FileOptions *>(context);
    // Maps are added only while no output file is open yet, so only the first output gets them.
    // Each map grows its array by one. A map with a link label refers to a graph output and gets
    // no file or stream index. Other maps use the same file and stream for sync.
    if (output_file_count == 0) {
        for (const TestMapping &map : pending.maps) {
            o->stream_maps = grow_array(o->stream_maps, &o->stream_map_count, o->stream_map_count + 1);
            StreamMapping &m = o->stream_maps[o->stream_map_count - 1];
            m.disabled = map.disabled;
            if (!map.link_label.empty()) {
                m.link_label = av_strdup(map.link_label.c_str());
                continue;
            }
            m.file_index = m.sync_file_index = map.file_index;
            m.stream_index = m.sync_stream_index = map.stream_index;
        }
        for (const ChannelMapping &map : pending.channel_maps) {
            o->channel_maps = grow_array(o->channel_maps, &o->channel_map_count, o->channel_map_count + 1);
            o->channel_maps[o->channel_map_count - 1] = map;
        }
    }
    return open_output_file(context, file_name);
}

// Set by the constructor and cleared by the destructor; a second constructor call while it is set
// throws.
bool one_alive = false;

}  // namespace

// The process-wide settings an argument vector may change.
struct OpenedFiles::SavedSettings {
    // Each field copies its setting when the object is made, which happens before start_values
    // changes the settings, and restore writes the copies back.
    int overwrite = overwrite_outputs;
    int never = never_overwrite;
    int interaction = stdin_interaction;
    int sync = video_sync_method;
    int unknown_copied = copy_unknown_streams;
    int unknown_ignored = ignore_unknown_streams;
    int intra = intra_only;
    int psnr = do_psnr;
    int probe = find_stream_info;
    int timestamps = copy_timestamps;
    int at_zero = start_at_zero;
    int raw_bits = frame_bits_per_raw_sample;
    int graph_threads = filter_threads;

    // The values at process start, which earlier runs in this process may
    // have changed.
    static void start_values()
    {
        overwrite_outputs = 0;
        never_overwrite = 0;
        stdin_interaction = 1;
        video_sync_method = -1;
        copy_unknown_streams = 0;
        ignore_unknown_streams = 0;
        intra_only = 0;
        do_psnr = 0;
        find_stream_info = 1;
        copy_timestamps = 0;
        start_at_zero = 0;
        frame_bits_per_raw_sample = 0;
        filter_threads = -1;
    }

    void restore() const
    {
        overwrite_outputs = overwrite;
        never_overwrite = never;
        stdin_interaction = interaction;
        video_sync_method = sync;
        copy_unknown_streams = unknown_copied;
        ignore_unknown_streams = unknown_ignored;
        intra_only = intra;
        do_psnr = psnr;
        find_stream_info = probe;
        copy_timestamps = timestamps;
        start_at_zero = at_zero;
        frame_bits_per_raw_sample = raw_bits;
        filter_threads = graph_threads;
    }
};

std::vector<std::string> words_of(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> words;
    for (const auto &part : parts)
        words.insert(words.end(), part.begin(), part.end());
    return words;
}

OpenedFiles::OpenedFiles(std::vector<std::string> words, uint64_t channel_layout, OutputExtras extras)
{
    if (one_alive)
        throw std::logic_error("the engine's files are opened twice at once");
    one_alive = true;
    // Standard input at its end, as in a process without a console: the
    // overwrite question then reads "no" instead of waiting for a terminal.
    static const bool no_terminal = freopen("/dev/null", "r", stdin) != nullptr;
    (void)no_terminal;
    saved_ = std::make_unique<SavedSettings>();
    SavedSettings::start_values();
    audio_channel_layout = channel_layout;
    pending = std::move(extras);

    // "start" fills the program-name slot, so split_arguments reads the words from index 1 on.
    // argv points into texts, which lives until the constructor ends, and argv is null-terminated.
    std::vector<std::string> texts{"start"};
    texts.insert(texts.end(), words.begin(), words.end());
    description_ = "";
    for (const std::string &word : words)
        description_ += (description_.empty() ? "" : " ") + word;
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // Zero-initialised, so release_split can run even when splitting fails early or an EngineExit
    // is thrown partway.
    ArgumentSplit split{};
    try {
        // Each step runs only while every earlier one returned a nonnegative value, so result
        // keeps the first failure code.
        result = split_arguments(static_cast<int>(texts.size()), argv.data(), engine_options,
                                 file_group_kinds, 2, &split);
        if (result >= 0)
            result = apply_option_group(nullptr, &split.global_group);
        if (result >= 0)
            result = open_files_of_kind(&split.lists[INPUT_GROUP], "input", open_input_file);
        if (result >= 0)
            result = create_complex_graphs();
        if (result >= 0 && pending.before_outputs)
            pending.before_outputs();
        if (result >= 0)
            result = open_files_of_kind(&split.lists[OUTPUT_GROUP], "output", open_output_with_maps);
    } catch (const EngineExit &exit) {
        exited = true;
        exit_status = exit.status;
    }
    release_split(&split);
}

OpenedFiles::~OpenedFiles()
{
    engine_cleanup();
    saved_->restore();
    audio_channel_layout = 0;
    one_alive = false;
}

// index counts from the file's stream_base; for example, stream_base 2 and index 1 give
// output_streams[3]. std::out_of_range is thrown when the file does not exist, the position is
// past the table, or the stream there belongs to another file.
OutputStream *OpenedFiles::output_stream(int file, int index) const
{
    if (file >= output_file_count)
        throw std::out_of_range("no output file " + std::to_string(file));
    const int position = output_files[file]->stream_base + index;
    if (index < 0 || position >= output_stream_count || output_streams[position]->file_index != file)
        throw std::out_of_range("no output stream " + std::to_string(file) + ":" + std::to_string(index));
    return output_streams[position];
}

InputStream *OpenedFiles::input_stream(int file, int index) const
{
    if (file >= input_file_count || index < 0 || index >= input_files[file]->stream_count)
        throw std::out_of_range("no input stream " + std::to_string(file) + ":" + std::to_string(index));
    return input_streams[input_files[file]->stream_base + index];
}

void write_text_file(const std::string &path, const std::string &text)
{
    // Throws when the file cannot be opened or written.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string read_whole_file(const std::string &path)
{
    // A file that cannot be opened yields an empty string instead of an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
