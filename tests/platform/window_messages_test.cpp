// Window messages between worker threads and a window on the UI thread:
// order, results, and harmlessness once the window or the application goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window_messages.h"
#include "qt_test_application.h"

using namespace std::chrono_literals;

namespace {

// Runs body on a worker thread without handling events here. Returns whether
// it finished within the timeout; a worker that did not is left running, so
// body must own what it touches.
bool worker_finishes(std::function<void()> body, std::chrono::milliseconds timeout = 10s)
{
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> future = finished->get_future();
    std::thread([body = std::move(body), finished] {
        body();
        finished->set_value();
    }).detach();
    return future.wait_for(timeout) == std::future_status::ready;
}

class WindowMessages : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
    void TearDown() override { set_message_shutdown(false); }
};

TEST_F(WindowMessages, PostedFromWorkersArriveInPostingOrderOnTheWindowThread)
{
    constexpr int per_worker = 500;
    PlatformWindow window;
    QEventLoop loop;
    std::vector<WPARAM> received[2];
    bool all_on_window_thread = true;
    for (UINT worker = 0; worker < 2; ++worker) {
        window.on_message(WM_USER + worker, [&, worker](WPARAM wparam, LPARAM lparam) -> LRESULT {
            all_on_window_thread &= QThread::currentThread() == window.thread();
            EXPECT_EQ(lparam, -static_cast<LPARAM>(wparam));
            received[worker].push_back(wparam);
            if (received[0].size() + received[1].size() == 2 * per_worker)
                loop.quit();
            return 0;
        });
    }

    std::vector<std::thread> workers;
    for (UINT worker = 0; worker < 2; ++worker)
        workers.emplace_back([&window, worker] {
            for (int i = 0; i < per_worker; ++i)
                EXPECT_TRUE(post_message(&window, WM_USER + worker, i, -i));
        });
    QTimer::singleShot(10s, &loop, [&loop] { loop.exit(1); });
    const int timed_out = loop.exec();
    for (std::thread &worker : workers)
        worker.join();

    ASSERT_EQ(timed_out, 0) << received[0].size() << " and " << received[1].size() << " arrived";
    EXPECT_TRUE(all_on_window_thread);
    std::vector<WPARAM> in_order;
    for (int i = 0; i < per_worker; ++i)
        in_order.push_back(i);
    EXPECT_EQ(received[0], in_order);
    EXPECT_EQ(received[1], in_order);
}

TEST_F(WindowMessages, NullOrDestroyedWindowIsHarmless)
{
    EXPECT_FALSE(post_message(nullptr, WM_USER, 1, 2));
    EXPECT_EQ(send_message(nullptr, WM_USER, 1, 2), 0);

    int handled = 0;
    auto *window = new PlatformWindow;
    window->on_message(WM_USER, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });
    const HWND handle = window;
    EXPECT_TRUE(post_message(handle, WM_USER, 0, 0));  // still queued when the window goes
    delete window;

    EXPECT_FALSE(post_message(handle, WM_USER, 0, 0));
    EXPECT_EQ(send_message(handle, WM_USER, 0, 0), 0);
    auto from_worker = std::make_shared<std::pair<bool, LRESULT>>(false, -1);
    ASSERT_TRUE(worker_finishes([handle, from_worker] {
        from_worker->first = post_message(handle, WM_USER, 0, 0);
        from_worker->second = send_message(handle, WM_USER, 0, 0);
    }));
    EXPECT_EQ(*from_worker, std::make_pair(false, LRESULT{0}));
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
}

// Run under the sanitizers, this shows that neither a poster nor a sender
// racing the destruction touches the destroyed window.
TEST_F(WindowMessages, WorkersRacingTheWindowsDestructionStopCleanly)
{
    auto *window = new PlatformWindow;
    const HWND handle = window;
    int handled = 0;
    window->on_message(WM_USER, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });

    std::atomic<long> posted{0};
    std::atomic<long> answered{0};
    std::thread poster([&] {
        while (post_message(handle, WM_USER, 0, 0)) {
            // Paced, so that the sends are not queued behind a flood.
            if (++posted % 16 == 0)
                std::this_thread::sleep_for(100us);
        }
    });
    std::thread sender([&] {
        while (send_message(handle, WM_USER, 0, 0) != 0)
            ++answered;
    });
    const bool busy = process_events_until([&] { return handled >= 200 && answered >= 20; });
    delete window;
    poster.join();
    sender.join();

    EXPECT_TRUE(busy) << handled << " handled, " << answered << " answered";
    EXPECT_GE(posted + answered, handled);
    const int handled_before = handled;
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, handled_before);
}

TEST_F(WindowMessages, SendGetsTheHandlersResultFromAnyThread)
{
    class CatchAll : public PlatformWindow {
    public:
        LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam) override
        {
            if (message == WM_USER + 9)
                return 9;
            return PlatformWindow::window_proc(message, wparam, lparam);
        }
    };
    CatchAll window;
    Qt::HANDLE handler_thread = nullptr;
    window.on_message(WM_USER, [&](WPARAM wparam, LPARAM lparam) -> LRESULT {
        handler_thread = QThread::currentThreadId();
        return static_cast<LRESULT>(wparam) * 2 + lparam;
    });

    EXPECT_EQ(send_message(&window, WM_USER, 20, 2), 42);
    EXPECT_EQ(handler_thread, QThread::currentThreadId());
    EXPECT_EQ(send_message(&window, WM_USER + 9, 0, 0), 9);
    EXPECT_EQ(send_message(&window, WM_USER + 1, 0, 0), 0) << "an unmapped message answers 0";

    handler_thread = nullptr;
    std::atomic<bool> done{false};
    LRESULT results[2] = {-1, -1};
    std::thread worker([&] {
        results[0] = send_message(&window, WM_USER, 100, -58);
        results[1] = send_message(&window, WM_USER + 9, 0, 0);
        done = true;
    });
    EXPECT_TRUE(process_events_until([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(results[0], 142);
    EXPECT_EQ(results[1], 9);
    EXPECT_EQ(handler_thread, QThread::currentThreadId()) << "handled on the window's thread";
}

TEST_F(WindowMessages, ShutdownReleasesWaitingSendersAndDropsTheirMessages)
{
    PlatformWindow window;
    int handled = 0;
    window.on_message(WM_USER, [&](WPARAM, LPARAM) -> LRESULT { return ++handled; });

    // This thread handles no events, as when the UI thread waits for a
    // worker at the end: the worker's send can only be released.
    auto stuck = std::make_shared<std::atomic<LRESULT>>(-1);
    std::thread worker([&window, stuck] { *stuck = send_message(&window, WM_USER, 0, 0); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*stuck, -1) << "the send returned without an answer";
    set_message_shutdown(true);
    worker.join();
    EXPECT_EQ(*stuck, 0);

    auto later = std::make_shared<std::atomic<LRESULT>>(-1);
    EXPECT_TRUE(worker_finishes([&window, later] { *later = send_message(&window, WM_USER, 0, 0); }, 2s))
        << "a send after the shutdown began waited";
    EXPECT_EQ(*later, 0);
    EXPECT_EQ(send_message(&window, WM_USER, 0, 0), 1) << "the window's own thread still sends";

    set_message_shutdown(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1) << "a released send was handled after all";
}

TEST_F(WindowMessages, ApplicationQuitBeginsTheShutdown)
{
    PlatformWindow window;
    EXPECT_FALSE(message_shutdown());
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(message_shutdown());
}

}  // namespace
