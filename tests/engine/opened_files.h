// Opens the files of an argument vector as run_engine does, but keeps the
// records the opening made (input and output files and streams, filter
// graphs) for the test to inspect, and releases them when destroyed. The
// process-wide settings that arguments may change start from their
// process-start values and are put back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg.h"
#include "temporary_folder.h"

// One -map entry for the first output file: an input stream, or (with a
// label) a complex filter graph output.
struct TestMapping {
    int file_index = 0;
    int stream_index = 0;
    std::string link_label{};
    bool disabled = false;
};

// What the option handlers and the complex graph set-up would have made,
// given to the output files: -map and -map_channel entries for the first
// output file, and a step that runs once the inputs are open (to add filter
// graph records, say).
struct OutputExtras {
    std::vector<TestMapping> maps{};
    std::vector<ChannelMapping> channel_maps{};
    std::function<void()> before_outputs{};
};

// The words joined into one vector, for building argument lists from parts.
std::vector<std::string> words_of(std::initializer_list<std::vector<std::string>> parts);

// Only one may exist at a time: the engine's lists are process-wide.
class OpenedFiles {
public:
    // channel_layout plays the host's audio_channel_layout.
    explicit OpenedFiles(std::vector<std::string> words, uint64_t channel_layout = 0,
                         OutputExtras extras = {});
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    int result = 0;       // of the parse steps that return: 0 or a negative error
    bool exited = false;  // a fatal error ended the run (exit_status holds its status)
    int exit_status = 0;

    bool opened() const { return !exited && result == 0; }
    // The arguments as one line, for failure messages.
    const std::string &description() const { return description_; }
    OutputStream *output_stream(int file, int index) const;
    InputStream *input_stream(int file, int index) const;

private:
    struct SavedSettings;
    std::unique_ptr<SavedSettings> saved_;
    std::string description_;
};

// Writes text into a new file at path.
void write_text_file(const std::string &path, const std::string &text);
std::string read_whole_file(const std::string &path);
