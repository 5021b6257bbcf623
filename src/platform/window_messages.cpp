#include "platform/window_messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

// The windows not yet destroyed. Held while an event is queued, so that a
// window being destroyed on its thread cannot go in between the look-up and
// the queueing; never held while a handler runs.
std::mutex live_mutex;
std::unordered_set<const PlatformWindow *> live_windows;

// What a cross-thread send waits for. Guarded by reply_mutex, which is taken
// after live_mutex when both are needed, never before it.
struct Reply {
    bool done = false;
    bool abandoned = false;  // the sender stopped waiting: do not handle it
    LRESULT result = 0;
};
std::mutex reply_mutex;
std::condition_variable reply_ready;
// Written under reply_mutex, so that no waiter misses the change.
std::atomic<bool> shutting_down{false};

// The application whose aboutToQuit begins the shutdown.
std::atomic<QCoreApplication *> hooked_application{nullptr};

QEvent::Type message_event_type()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT message, WPARAM wparam, LPARAM lparam, std::shared_ptr<Reply> reply = {})
        : QEvent(message_event_type()), message(message), wparam(wparam), lparam(lparam),
          reply_(std::move(reply))
    {
    }

    // A sent message deleted unhandled, because its window went, answers 0.
    ~MessageEvent() override { answer(0); }

    bool abandoned() const
    {
        if (!reply_)
            return false;
        std::lock_guard lock(reply_mutex);
        return reply_->abandoned;
    }

    void answer(LRESULT result)
    {
        if (!reply_)
            return;
        std::lock_guard lock(reply_mutex);
        if (reply_->done)
            return;
        reply_->done = true;
        reply_->result = result;
        reply_ready.notify_all();
    }

    const UINT message;
    const WPARAM wparam;
    const LPARAM lparam;

private:
    std::shared_ptr<Reply> reply_;  // null for a posted message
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
    // Messages still queued are deleted with the QObject, which answers the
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
    if (event->type() != message_event_type())
        return QObject::event(event);
    auto *message = static_cast<MessageEvent *>(event);
    if (!message->abandoned())
        message->answer(window_proc(message->message, message->wparam, message->lparam));
    return true;
}

bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::lock_guard lock(live_mutex);
    if (!is_live(window))
        return false;
    QCoreApplication::postEvent(window, new MessageEvent(message, wparam, lparam));
    return true;
}

LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto reply = std::make_shared<Reply>();
    {
        std::unique_lock live(live_mutex);
        if (!is_live(window))
            return 0;
        if (window->thread() == QThread::currentThread()) {
            // Only this thread may destroy the window, and it is busy here.
            live.unlock();
            return window->window_proc(message, wparam, lparam);
        }
        if (shutting_down || !QCoreApplication::instance() || QCoreApplication::closingDown())
            return 0;
        QCoreApplication::postEvent(window, new MessageEvent(message, wparam, lparam, reply));
    }
    std::unique_lock lock(reply_mutex);
    reply_ready.wait(lock, [&] { return reply->done || shutting_down; });
    if (!reply->done)
        reply->abandoned = true;
    return reply->result;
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
