// The engine hosted by the desktop program: the progress of a real run
// reaches a window through the window message queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/engine_host.h"
#include "engine/engine.h"
#include "platform/window_messages.h"
#include "qt_test_application.h"
#include "test_media.h"

namespace {

TEST(EngineHost, ProgressOfARunOnAWorkerReachesTheWindowInOrder)
{
    ensure_application();
    set_up_engine_host();
    PlatformWindow window;
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    window.on_message(WM_CONVERSION_PROGRESS, [&](WPARAM row, LPARAM percent) -> LRESULT {
        progress.emplace_back(row, percent);
        return 0;
    });

    // A real run on a worker thread, as the batch makes it: a WAV copied
    // to WAV, with a packet total small enough for several percents.
    const std::string output =
        (std::filesystem::temp_directory_path() / ("quorvane-progress-" + std::to_string(getpid()) + ".wav"))
            .string();
    std::vector<std::string> words = {"start", "-y", "-i", clip_wav_pcm(), output};
    std::vector<char *> vector;
    for (std::string &word : words)
        vector.push_back(word.data());
    vector.push_back(nullptr);
    std::atomic<bool> finished = false;
    int result = -1;
    std::thread engine([&] {
        result = run_engine(static_cast<int>(words.size()), vector.data(), 4, 0,
                            static_cast<HostWindow>(static_cast<HWND>(&window)), 3);
        finished = true;
    });
    const bool ended = process_events_until([&] { return finished.load(); });
    engine.join();
    std::filesystem::remove(output);
    ASSERT_TRUE(ended);
    EXPECT_EQ(result, 0);

    // Posted messages may still wait in the queue when the run returns.
    process_events_until([&] { return !progress.empty() && progress.back().second >= 100; });
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); i++) {
        EXPECT_EQ(progress[i].first, 3u);
        if (i > 0) {
            EXPECT_GT(progress[i].second, progress[i - 1].second);
        }
    }
    EXPECT_GE(progress.back().second, 100);
}

}  // namespace
