// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): a bubble with a
// summary, a body and one action, whose choice calls back into the program.
// Without a session bus or a service, nothing shows and nothing waits.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QDBusPendingCallWatcher;

// What one notification says; the caller makes every text.
struct DesktopNotice {
    QString app_name;       // the program's name, which the service may show
    QString icon;           // an icon theme name
    QString desktop_entry;  // the desktop file's name without ".desktop", a hint for the service
    QString summary;
    QString body;
    QString action_label;   // the label of the one action; empty for none
};

// Sends notifications and routes their action back to the caller. Lives on
// the window's thread; every call returns at once.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // The key of the one action in the service's messages.
    static constexpr char action_key[] = "open";
    // How long a Notify call may take before it counts as failed.
    static constexpr int call_timeout_ms = 5000;

    // On the session bus, connected at the first notification.
    explicit DesktopNotifier(QObject *parent = nullptr);
    // On bus (tests give a private one).
    explicit DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // Asks the service to show notice. on_action runs on this object's thread
    // each time the user picks the notice's action, until the service closes
    // the notice. Without a bus or a service, or when the call fails or
    // times out, nothing happens and nothing is reported.
    void notify(const DesktopNotice &notice, std::function<void()> on_action);

    // The notifications shown and not yet closed, whose action is awaited.
    int open_notices() const { return static_cast<int>(actions_.size()); }

private slots:
    void action_invoked(uint id, const QString &key);
    void notification_closed(uint id, uint reason);

private:
    QDBusConnection &bus();
    void notify_answered(QDBusPendingCallWatcher *watcher, std::function<void()> on_action);

    std::optional<QDBusConnection> bus_;
    bool listening_ = false;  // whether the service's two signals are connected
    std::map<uint, std::function<void()>> actions_;  // by the service's notification id
};
