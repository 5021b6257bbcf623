// The engine's progress reaches a window through the host connection.
#include <gtest/gtest.h>

#include <QThread>

#include <thread>
#include <utility>
#include <vector>

#include "app/engine_host.h"
#include "engine/ffmpeg.h"
#include "platform/window_messages.h"
#include "qt_test_application.h"

namespace {

TEST(EngineHost, ProgressPostedOnAWorkerReachesTheWindowOnItsThread)
{
    ensure_application();
    connect_engine_to_windows();
    PlatformWindow window;
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    window.on_message(WM_CONVERSION_PROGRESS, [&](WPARAM row, LPARAM percent) -> LRESULT {
        EXPECT_EQ(QThread::currentThread(), window.thread());
        progress.emplace_back(row, percent);
        return 0;
    });

    host_window = static_cast<HostWindow>(static_cast<HWND>(&window));
    host_row = 3;
    packet_total = 200;
    step_count = 100;
    int posted = -1;
    std::thread engine([&] { posted = post_progress(-1); });
    engine.join();
    host_window = nullptr;
    set_message_poster(nullptr);

    EXPECT_EQ(posted, 50);
    EXPECT_TRUE(process_events_until([&] { return !progress.empty(); }));
    EXPECT_EQ(progress, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 50}}));
}

}  // namespace
