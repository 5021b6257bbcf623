// Window messages: the desktop code names windows by an HWND and talks to
// them with numbered messages through post_message and send_message. An
// HWND is a PlatformWindow, a QObject owned by the widget it speaks for, and
// messages travel through Qt's event queue to the thread that window lives
// on.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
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
// messages one thread posts to one window are handled in posting order.
// Returns false, doing nothing, for a null or destroyed window. A message
// still queued when its window is destroyed is dropped.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Has window handle message and returns the handler's result. On the
// window's own thread the handler is called directly; from another thread the
// caller waits until the window's thread has handled it. Returns 0 at once
// for a null or destroyed window, or, from another thread, once the message
// shutdown has begun; a caller still waiting when its window is destroyed or
// the shutdown begins gets 0 too, and its message is dropped if not yet
// handled.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Begins (true) or ends (false) the message shutdown, which keeps a window's
// thread from ever waiting on a worker stuck in send_message: cross-thread
// sends then return 0 at once. The application's aboutToQuit begins it once
// any window exists; a program that stops its workers before that begins it
// itself, before waiting for them. Posting is not affected.
void set_message_shutdown(bool shutting_down);
bool message_shutdown();
