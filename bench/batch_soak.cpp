// Pushes 200 short files through one batch of the window's batch runner, as
// a user who drops a folder of clips and presses Convert, and reports the
// memory the C allocator holds and the resident size of the window's
// process (the conversions run in the pool's worker) before the batch and
// after the first, the tenth and every fiftieth file. The host is a minimal
// window: it keeps the settings, counts the rows and wakes the main thread
// when the batch is over.
//
//   batch_soak [files]
//
// Exit status 0 when every file converted and the heap in use after the last
// file is within 64 kB of its size after the tenth, 1 otherwise.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "bench_support.h"
#include "jobs/batch.h"
#include "ffmpeg_headers.h"
#include "test_media.h"

namespace {

struct Figures {
    size_t heap_after_tenth = 0;
    size_t heap_at_end = 0;
};

class MinimalWindow : public BatchHost {
public:
    MinimalWindow(const ConversionSettings &settings, int files) : settings_(settings), files_(files) {}

    bool begin_row(int) override { return true; }
    std::optional<ConversionSettings> current_settings() override { return settings_; }
    void show_percent(int, int) override {}
    void end_row(int, const JobState &state) override
    {
        ++ended_;
        failed_ += state.status == JobStatus::failed;
        const size_t heap = heap_in_use();
        if (ended_ == 10)
            figures_.heap_after_tenth = heap;
        figures_.heap_at_end = heap;
        if (ended_ == 1 || ended_ == 10 || ended_ % 50 == 0 || ended_ == files_) {
            printf("%5d  %16zu  %13ld  %7.1f\n", ended_, heap / 1024, resident_kb(), wall_seconds() - start_);
            fflush(stdout);
        }
    }
    void show_message(const std::string &text) override { fprintf(stderr, "message: %s\n", text.c_str()); }
    void show_completion(int converted, const std::string &, const std::vector<FailedFile> &failures) override
    {
        printf("%d converted, %zu failed\n", converted, failures.size());
    }
    void batch_finished() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        finished_changed_.notify_all();
    }

    void wait_until_finished()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_changed_.wait(lock, [this] { return finished_; });
    }
    int failed() const { return failed_; }
    int ended() const { return ended_; }
    const Figures &figures() const { return figures_; }

private:
    const ConversionSettings settings_;
    const int files_;
    const double start_ = wall_seconds();
    int ended_ = 0;  // rows ended, on the worker's thread
    int failed_ = 0;
    Figures figures_;
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
};

}  // namespace

int main(int argc, char **argv)
{
    restart_without_thread_caches(argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 200;
    if (files < 11) {
        fprintf(stderr, "usage: batch_soak [files, at least 11]\n");
        return 2;
    }
    const std::string clip = make_clip({.file_name = "batch-soak.mp4",
                                        .duration = 0.5,
                                        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
    TemporaryFolder sources;
    TemporaryFolder outputs;
    ConvertRequest request;
    request.category = "Video";
    request.format_position = 0;  // MPEG-4 Video, with its first preset
    request.output_folder = outputs.file("");
    for (int i = 0; i < files; ++i) {
        const std::string source = sources.file("clip-" + std::to_string(i) + ".mp4");
        std::filesystem::copy_file(clip, source);
        request.rows.push_back({i, source});
    }

    ConversionSettings window_settings{};
    // The window's settings as Convert leaves them: the format's first preset.
    settle_settings(window_settings, request.category, request.format_position);
    MinimalWindow window(window_settings, files);
    BatchRunner runner(window);
    printf(" file  heap in use (kB)  resident (kB)  seconds\n");
    printf("%5d  %16zu  %13ld  %7.1f\n", 0, heap_in_use() / 1024, resident_kb(), 0.0);
    ConversionSettings settings_for_convert = window_settings;
    if (!runner.start_batch(settings_for_convert, std::move(request)).started) {
        fprintf(stderr, "the batch did not start\n");
        return 1;
    }
    window.wait_until_finished();

    const Figures &figures = window.figures();
    const long growth = static_cast<long>(figures.heap_at_end) - static_cast<long>(figures.heap_after_tenth);
    printf("%d files, %d failed; growth from file 10 to file %d: heap %+ld bytes (%+.1f bytes per file)\n",
           window.ended(), window.failed(), files, growth, static_cast<double>(growth) / (files - 10));
    return window.failed() == 0 && window.ended() == files && growth < 64 * 1024 ? 0 : 1;
}
