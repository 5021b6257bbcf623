#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

namespace {

// The windows not yet destroyed. Held while an event is queued, so that a
// window being destroyed on its thread cannot go in between the look-up and
// the queueing; never held while a call runs.
std::mutex live_mutex;
std::unordered_set<const PlatformWindow *> live_windows;

// What a cross-thread send waits for. Guarded by reply_mutex, which is taken
// after live_mutex when both are needed, never before it.
struct Reply {
    bool done = false;       // the call ran, or never will
    bool ran = false;        // it ran to its end before the sender stopped waiting
    bool abandoned = false;  // the sender stopped waiting: do not run it
};
std::mutex reply_mutex;
std::condition_variable reply_ready;
// Written under reply_mutex, so that no waiter misses the change.
std::atomic<bool> shutting_down{false};

// The application whose aboutToQuit begins the shutdown.
std::atomic<QCoreApplication *> hooked_application{nullptr};

QEvent::Type call_event_type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A queued message or call. It owns the call, and with it whatever the call
// captured, until the window's thread has run it or it is deleted unrun.
class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call, std::shared_ptr<Reply> reply = {})
        : QEvent(call_event_type()), call_(std::move(call)), reply_(std::move(reply))
    {
    }

    // A sent call deleted unrun, because its window went, releases its sender.
    ~CallEvent() override { answer(false); }

    // Runs the call unless its sender has stopped waiting for it.
    void run()
    {
        if (abandoned())
            return;
        call_();
        answer(true);
    }

private:
    bool abandoned() const
    {
        if (!reply_)
            return false;
        std::lock_guard lock(reply_mutex);
        return reply_->abandoned;
    }

    void answer(bool ran)
    {
        if (!reply_)
            return;
        std::lock_guard lock(reply_mutex);
        if (reply_->done)
            return;
        reply_->done = true;
        reply_->ran = ran;
        reply_ready.notify_all();
    }

    std::function<void()> call_;
    std::shared_ptr<Reply> reply_;  // null for a posted call
};

bool is_live(HWND window)
{
    return window && live_windows.contains(window);
}

void hook_application_quit()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || hooked_application.exchange(application) == application)
        return;
    QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                     [] { set_message_shutdown(true); }, Qt::DirectConnection);
}

}  // namespace

PlatformWindow::PlatformWindow(QObject *parent) : QObject(parent)
{
    hook_application_quit();
    std::lock_guard lock(live_mutex);
    live_windows.insert(this);
}

PlatformWindow::~PlatformWindow()
{
    // Calls still queued are deleted with the QObject, which releases the
    // senders waiting on them.
    std::lock_guard lock(live_mutex);
    live_windows.erase(this);
}

void PlatformWindow::on_message(UINT message, Handler handler)
{
    message_map_[message] = std::move(handler);
}

LRESULT PlatformWindow::window_proc(UINT message, WPARAM wparam, LPARAM lparam)
{
    auto found = message_map_.find(message);
    if (found == message_map_.end() || !found->second)
        return 0;
    return found->second(wparam, lparam);
}

bool PlatformWindow::event(QEvent *event)
{
    if (event->type() != call_event_type())
        return QObject::event(event);
    static_cast<CallEvent *>(event)->run();
    return true;
}

// The window is captured as the call's target: a call runs only in that
// window's own event handler, or directly while it is known to be alive.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return post_call(window, [=] { window->window_proc(message, wparam, lparam); });
}

LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return send_call(window, [=] { return window->window_proc(message, wparam, lparam); }).value_or(0);
}

bool post_call(HWND window, std::function<void()> call)
{
    std::lock_guard lock(live_mutex);
    if (!is_live(window))
        return false;
    QCoreApplication::postEvent(window, new CallEvent(std::move(call)));
    return true;
}

bool send_call(HWND window, std::function<void()> call)
{
    auto reply = std::make_shared<Reply>();
    {
        std::unique_lock live(live_mutex);
        if (!is_live(window))
            return false;
        if (window->thread() == QThread::currentThread()) {
            // Only this thread may destroy the window, and it is busy here.
            live.unlock();
            call();
            return true;
        }
        if (shutting_down || !QCoreApplication::instance() || QCoreApplication::closingDown())
            return false;
        QCoreApplication::postEvent(window, new CallEvent(std::move(call), reply));
    }
    std::unique_lock lock(reply_mutex);
    reply_ready.wait(lock, [&] { return reply->done || shutting_down; });
    if (!reply->done)
        reply->abandoned = true;
    return reply->ran;
}

void set_message_shutdown(bool on)
{
    std::lock_guard lock(reply_mutex);
    shutting_down = on;
    reply_ready.notify_all();
}

bool message_shutdown()
{
    return shutting_down;
}
