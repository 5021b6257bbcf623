// Window messages: the desktop code names windows by an HWND and talks to
// them with numbered messages through post_message and send_message, or with
// typed calls through post_call and send_call. An HWND is a PlatformWindow, a
// QObject owned by the widget it speaks for, and messages and calls travel
// through Qt's event queue to the thread that window lives on.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using UINT = unsigned;
using LRESULT = intptr_t;

// The first message number free for the program's own messages.
constexpr UINT WM_USER = 1024;

// A message receiver with a message map. A widget that takes messages owns
// one as its child, so that it lives on the widget's thread and goes with it.
// Messages are handled only on the thread the window lives on.
class PlatformWindow : public QObject {
    Q_OBJECT

public:
    // Given the message's two parameters; returns what send_message returns.
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

    explicit PlatformWindow(QObject *parent = nullptr);
    ~PlatformWindow() override;

    // Maps message to handler, replacing any handler it had.
    void on_message(UINT message, Handler handler);

    // Handles one message: the mapped handler's result, 0 for an unmapped
    // message. Overriding it sees every message before the map does.
    virtual LRESULT window_proc(UINT message, WPARAM wparam, LPARAM lparam);

protected:
    bool event(QEvent *event) override;

private:
    std::unordered_map<UINT, Handler> message_map_;
};

using HWND = PlatformWindow *;

// Queues message for window and returns at once; safe from any thread. The
// messages and calls one thread posts to one window are handled in posting
// order. Returns false, doing nothing, for a null or destroyed window. A
// message still queued when its window is destroyed is dropped.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Has window handle message and returns the handler's result, as send_call
// runs a call; 0 whenever send_call would give false.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Queues call to run on window's thread and returns at once, as post_message
// queues a message: in posting order, false for a null or destroyed window,
// dropped when its window is destroyed first. The queued call owns call and
// everything it captured (by value, so what it captures must be copyable).
bool post_call(HWND window, std::function<void()> call);

// Runs call on window's thread and returns whether it ran. On the window's
// own thread it is called directly; from another thread the caller waits
// until the window's thread has run it. Returns false at once for a null or
// destroyed window, or, from another thread, once the message shutdown has
// begun; a caller still waiting when its window is destroyed or the shutdown
// begins gets false too, and its call is dropped if it has not yet started.
// The queued call owns call and everything it captured, so a caller that
// stops waiting leaves nothing behind it that could dangle.
bool send_call(HWND window, std::function<void()> call);

// The same for a call with a result: the result when the call ran, nothing
// when send_call above would give false. A result that comes after its
// caller stopped waiting is dropped with the call.
template <typename Function,
          typename Result = std::remove_cvref_t<std::invoke_result_t<Function &>>>
    requires(!std::is_void_v<Result>)
std::optional<Result> send_call(HWND window, Function call)
{
    auto result = std::make_shared<std::optional<Result>>();
    if (!send_call(window, std::function<void()>([result, call = std::move(call)]() mutable {
            result->emplace(call());
        })))
        return std::nullopt;
    return std::move(*result);
}

// Begins (true) or ends (false) the message shutdown, which keeps a window's
// thread from ever waiting on a worker stuck in send_message or send_call:
// cross-thread sends then return at once. The application's aboutToQuit
// begins it once any window exists; a program that stops its workers before
// that begins it itself, before waiting for them. Posting is not affected.
void set_message_shutdown(bool shutting_down);
bool message_shutdown();
