// Window messages and typed calls between worker threads and a window on the
// UI thread: order, results, ownership of what a call carries, and
// harmlessness once the window or the application goes.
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
#include <optional>
#include <string>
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
    // The promise is shared with the thread rather than held in this frame, so a worker still
    // running after the timeout sets a value on a live promise, not on one destroyed when this
    // function returned.
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> future = finished->get_future();
    std::thread([body = std::move(body), finished] {
        body();
        finished->set_value();
    }).detach();
    // wait_for only blocks and handles no Qt events, so a body whose progress needs this thread's
    // event loop times out here.
    return future.wait_for(timeout) == std::future_status::ready;
}

class WindowMessages : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
    // set_message_shutdown names no window, so a shutdown left on by one test would release or
    // refuse the sends and calls of the next test.
    void TearDown() override { set_message_shutdown(false); }
};

TEST_F(WindowMessages, PostedFromWorkersArriveInPostingOrderOnTheWindowThread)
{
    constexpr int per_worker = 500;
    PlatformWindow window;
    QEventLoop loop;
    // One list per worker, because order is checked only within a worker; the two workers'
    // messages may interleave in any order.
    std::vector<WPARAM> received[2];
    bool all_on_window_thread = true;
    for (UINT worker = 0; worker < 2; ++worker) {
        // Worker 0 posts WM_USER and worker 1 posts WM_USER + 1, so the message number picks the
        // list. The lparam is always the negated wparam, for example 7 and -7, which shows that
        // the two arrive together.
        window.on_message(WM_USER + worker, [&, worker](WPARAM wparam, LPARAM lparam) -> LRESULT {
            all_on_window_thread &= QThread::currentThread() == window.thread();
            EXPECT_EQ(lparam, -static_cast<LPARAM>(wparam));
            received[worker].push_back(wparam);
            // Quits once all 2 × 500 = 1000 messages have arrived.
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
    // exit(1) makes exec return 1 on a timeout, while quit from the handler makes it return 0.
    QTimer::singleShot(10s, &loop, [&loop] { loop.exit(1); });
    const int timed_out = loop.exec();
    // The workers are joined only after the loop, so the loop was handling messages while they
    // were still posting.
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
    // The handle keeps the window's address after the delete, and every later call is made with
    // that stale value.
    const HWND handle = window;
    EXPECT_TRUE(post_message(handle, WM_USER, 0, 0));  // still queued when the window goes
    delete window;

    EXPECT_FALSE(post_message(handle, WM_USER, 0, 0));
    EXPECT_EQ(send_message(handle, WM_USER, 0, 0), 0);
    // The results are shared so that a worker left running after a timeout writes into storage it
    // owns. The starting pair (false, -1) would show that the worker never wrote.
    auto from_worker = std::make_shared<std::pair<bool, LRESULT>>(false, -1);
    ASSERT_TRUE(worker_finishes([handle, from_worker] {
        from_worker->first = post_message(handle, WM_USER, 0, 0);
        from_worker->second = send_message(handle, WM_USER, 0, 0);
    }));
    EXPECT_EQ(*from_worker, std::make_pair(false, LRESULT{0}));
    // Delivers whatever is still queued, so handled staying 0 shows that the message posted before
    // the delete was dropped with the window.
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

    // Atomics, because the worker threads count while the main thread reads the counts in its wait
    // condition.
    std::atomic<long> posted{0};
    std::atomic<long> answered{0};
    std::thread poster([&] {
        // The poster stops only when post_message reports false, which is expected once the window
        // is deleted.
        while (post_message(handle, WM_USER, 0, 0)) {
            // Paced, so that the sends are not queued behind a flood.
            if (++posted % 16 == 0)
                std::this_thread::sleep_for(100us);
        }
    });
    std::thread sender([&] {
        // Each handled send returns the running count, which is at least 1, so a 0 marks a send
        // that the window did not handle and ends the loop.
        while (send_message(handle, WM_USER, 0, 0) != 0)
            ++answered;
    });
    // Waits for at least 200 handled messages and 20 answered sends, so that the delete races a
    // poster and a sender that are both active.
    const bool busy = process_events_until([&] { return handled >= 200 && answered >= 20; });
    delete window;
    poster.join();
    sender.join();

    EXPECT_TRUE(busy) << handled << " handled, " << answered << " answered";
    // Every handled message came from a post or a send. Posts still queued when the window went
    // count in posted but never in handled.
    EXPECT_GE(posted + answered, handled);
    const int handled_before = handled;
    // A further round of events must handle nothing, because anything queued before the delete
    // went with the window.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, handled_before);
}

TEST_F(WindowMessages, SendGetsTheHandlersResultFromAnyThread)
{
    // Answers WM_USER + 9 itself and passes every other message to the base. In this test the base
    // answers WM_USER through the on_message handler and answers WM_USER + 1, which has no
    // handler, with 0.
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

    // 20 × 2 + 2 = 42. From the window's own thread, the handler runs on the calling thread.
    EXPECT_EQ(send_message(&window, WM_USER, 20, 2), 42);
    EXPECT_EQ(handler_thread, QThread::currentThreadId());
    EXPECT_EQ(send_message(&window, WM_USER + 9, 0, 0), 9);
    EXPECT_EQ(send_message(&window, WM_USER + 1, 0, 0), 0) << "an unmapped message answers 0";

    handler_thread = nullptr;
    std::atomic<bool> done{false};
    LRESULT results[2] = {-1, -1};
    std::thread worker([&] {
        // 100 × 2 − 58 = 142. This send waits until process_events_until on the main thread runs
        // the handler.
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
    // The 50 ms give the worker time to be waiting. A send that had already returned would have
    // stored a value other than -1.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*stuck, -1) << "the send returned without an answer";
    set_message_shutdown(true);
    worker.join();
    // A released send answers 0 even though its handler never ran.
    EXPECT_EQ(*stuck, 0);

    auto later = std::make_shared<std::atomic<LRESULT>>(-1);
    // A send started after the shutdown began must return 0 at once; the 2 s bound catches one
    // that waits instead.
    EXPECT_TRUE(worker_finishes([&window, later] { *later = send_message(&window, WM_USER, 0, 0); }, 2s))
        << "a send after the shutdown began waited";
    EXPECT_EQ(*later, 0);
    // On the window's own thread the handler runs directly, so this is the first handled send and
    // it answers 1.
    EXPECT_EQ(send_message(&window, WM_USER, 0, 0), 1) << "the window's own thread still sends";

    set_message_shutdown(false);
    QCoreApplication::processEvents();
    // After events run, the count is still 1 from the direct send, which shows that the released
    // send's message was dropped.
    EXPECT_EQ(handled, 1) << "a released send was handled after all";
}

// What a call carries, and whether it is still alive: the queued call owns
// it, so it goes with the call whether the call ran or was dropped.
struct Payload {
    // The shared_ptr is the string's only owner, so watch()'s weak_ptr expires as soon as whatever
    // holds the Payload is destroyed.
    std::shared_ptr<std::string> text = std::make_shared<std::string>("payload");
    std::weak_ptr<std::string> watch() const { return text; }
};

TEST_F(WindowMessages, SendCallGivesTheCallsResultFromAnyThread)
{
    PlatformWindow window;
    Qt::HANDLE call_thread = nullptr;
    const auto note_thread = [&call_thread] { call_thread = QThread::currentThreadId(); };

    EXPECT_EQ(send_call(&window, [&] {
                  note_thread();
                  return std::string("direct");
              }),
              std::optional<std::string>("direct"));
    EXPECT_EQ(call_thread, QThread::currentThreadId()) << "the window's own thread calls directly";
    // A call without a result gives a value that tests as true once the call ran.
    EXPECT_TRUE(send_call(&window, note_thread)) << "a call without a result says that it ran";

    call_thread = nullptr;
    std::atomic<bool> done{false};
    std::optional<std::vector<int>> numbers;
    // A unique_ptr result shows that a move-only value is carried back from the window's thread.
    std::optional<std::unique_ptr<int>> owned;
    bool ran = false;
    std::thread worker([&] {
        numbers = send_call(&window, [&] {
            note_thread();
            return std::vector<int>{1, 2, 3};
        });
        owned = send_call(&window, [] { return std::make_unique<int>(7); });
        ran = send_call(&window, [] {});
        done = true;
    });
    EXPECT_TRUE(process_events_until([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(numbers, std::make_optional(std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(owned && *owned);
    EXPECT_EQ(**owned, 7);
    EXPECT_TRUE(ran);
    EXPECT_EQ(call_thread, QThread::currentThreadId()) << "called on the window's thread";
}

TEST_F(WindowMessages, PostedCallsAndMessagesRunInPostingOrderWithWhatTheyCarry)
{
    PlatformWindow window;
    std::vector<std::string> ran;
    window.on_message(WM_USER, [&](WPARAM wparam, LPARAM) -> LRESULT {
        ran.push_back("message " + std::to_string(wparam));
        return 0;
    });
    std::thread worker([&window, &ran] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(post_message(&window, WM_USER, i, 0));
            // The text is the call's own: the worker's copy is gone by then.
            std::string text = "call " + std::to_string(i);
            EXPECT_TRUE(post_call(&window, [&ran, text] { ran.push_back(text); }));
        }
    });
    // The worker finishes all six posts before any event runs here, so the order seen comes only
    // from how the queued items are delivered: messages and calls interleaved in posting order.
    worker.join();
    EXPECT_TRUE(process_events_until([&] { return ran.size() == 6; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"message 0", "call 0", "message 1", "call 1", "message 2",
                                             "call 2"}));
}

TEST_F(WindowMessages, CallsToAGoneWindowAreDroppedWithWhatTheyCarry)
{
    auto *window = new PlatformWindow;
    const HWND handle = window;
    bool ran = false;
    Payload posted;
    const std::weak_ptr<std::string> posted_payload = posted.watch();
    // posted is moved into the lambda, so the lambda becomes the string's only owner.
    // posted_payload expiring then shows that the dropped call was destroyed.
    EXPECT_TRUE(post_call(handle, [&ran, payload = std::move(posted)] { ran = true; }));

    // A sender waiting while the window goes is released; this thread
    // handles no events meanwhile, so the call cannot run.
    std::weak_ptr<std::string> sent_payload;
    std::atomic<bool> queued{false};
    // Starts at optional(-1), so nullopt shows that the send returned released rather than never
    // returning.
    auto answer = std::make_shared<std::optional<int>>(-1);
    std::thread sender([&, answer] {
        Payload sent;
        sent_payload = sent.watch();
        queued = true;
        *answer = send_call(handle, [&ran, payload = std::move(sent)] {
            ran = true;
            return 1;
        });
    });
    // Spins until the sender is about to call send_call, then waits 50 ms more so that it is
    // likely waiting when the window is deleted.
    while (!queued)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    delete window;
    sender.join();

    // A released send_call gives nullopt, while a call that ran would have given 1.
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_TRUE(posted_payload.expired()) << "a dropped posted call kept what it carried";
    EXPECT_TRUE(sent_payload.expired()) << "a dropped sent call kept what it carried";
    // Once the window is gone, post_call and void send_call report false, and a call with a result
    // gives nullopt.
    EXPECT_FALSE(post_call(handle, [&ran] { ran = true; }));
    EXPECT_FALSE(send_call(handle, [&ran] { ran = true; }));
    EXPECT_EQ(send_call(handle, [] { return 1; }), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(WindowMessages, ShutdownReleasesAWaitingCallAndDropsIt)
{
    PlatformWindow window;
    bool ran = false;
    std::weak_ptr<std::string> payload_watch;
    auto answer = std::make_shared<std::optional<int>>(-1);
    std::thread sender([&window, &ran, &payload_watch, answer] {
        Payload payload;
        payload_watch = payload.watch();
        *answer = send_call(&window, [&ran, payload = std::move(payload)] {
            ran = true;
            return 1;
        });
    });
    std::this_thread::sleep_for(50ms);
    // Still -1, because the sender is blocked while this thread handles no events.
    EXPECT_EQ(*answer, std::make_optional(-1)) << "the call returned without running";
    set_message_shutdown(true);
    sender.join();
    EXPECT_EQ(*answer, std::nullopt);
    // A void call started after the shutdown must report false at once; the 2 s bound catches one
    // that waits instead.
    EXPECT_TRUE(worker_finishes([&window] { EXPECT_FALSE(send_call(&window, [] {})); }, 2s))
        << "a call after the shutdown began waited";

    set_message_shutdown(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "a released call ran after all";
    EXPECT_TRUE(payload_watch.expired()) << "the dropped call kept what it carried";
}

// A call that runs an event loop of its own, as a dialog does, may outlast
// its sender: the window closes meanwhile and the shutdown releases the
// sender. What the call then returns goes into storage the call owns, never
// into the gone sender's frame (the sanitizer build would see that).
TEST_F(WindowMessages, ACallThatOutlastsItsSenderWritesOnlyWhatItOwns)
{
    PlatformWindow window;
    std::atomic<bool> sender_returned{false};
    // "not yet" tells an answer that was never assigned apart from nullopt.
    std::optional<std::string> answer = "not yet";
    bool finished = false;
    std::thread sender([&] {
        answer = send_call(&window, [&] {
            // The shutdown releases the sender while the call is still running. The inner loop
            // then waits until the sender has returned, so the call's result is produced only
            // after the sender's frame is gone.
            set_message_shutdown(true);  // the window closes while the call runs
            EXPECT_TRUE(process_events_until([&] { return sender_returned.load(); }));
            finished = true;
            return std::string(1000, 'x');
        });
        sender_returned = true;
    });
    // finished is written only on this thread, inside the call run by this loop, so it needs no
    // atomic.
    EXPECT_TRUE(process_events_until([&] { return finished; }));
    sender.join();
    EXPECT_EQ(answer, std::nullopt) << "the released sender was given a result";
}

TEST_F(WindowMessages, ApplicationQuitBeginsTheShutdown)
{
    PlatformWindow window;
    EXPECT_FALSE(message_shutdown());
    // The quit is queued with zero delay, so exec starts its loop and then returns. The shutdown
    // it begins is cleared again in TearDown.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(message_shutdown());
}

}  // namespace
