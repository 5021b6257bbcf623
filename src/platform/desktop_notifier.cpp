#include "platform/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr char service_name[] = "org.freedesktop.Notifications";
constexpr char service_path[] = "/org/freedesktop/Notifications";
constexpr char service_interface[] = "org.freedesktop.Notifications";

}  // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus_(bus) {}

QDBusConnection &DesktopNotifier::bus()
{
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

void DesktopNotifier::notify(const DesktopNotice &notice, std::function<void()> on_action)
{
    QDBusConnection &connection = bus();
    if (!connection.isConnected())
        return;
    if (!listening_) {
        listening_ = true;
        connection.connect(service_name, service_path, service_interface, "ActionInvoked", this,
                           SLOT(action_invoked(uint, QString)));
        connection.connect(service_name, service_path, service_interface, "NotificationClosed", this,
                           SLOT(notification_closed(uint, uint)));
    }
    QStringList actions;
    if (!notice.action_label.isEmpty())
        actions << action_key << notice.action_label;
    QVariantMap hints;
    if (!notice.desktop_entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notice.desktop_entry);
    QDBusMessage call = QDBusMessage::createMethodCall(service_name, service_path, service_interface, "Notify");
    // No replaced notification, and the service's own expiry.
    call << notice.app_name << uint(0) << notice.icon << notice.summary << notice.body << actions << hints
         << int(-1);
    // Asynchronous: a service that is slow to start or answer must not hold
    // the window.
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, on_action = std::move(on_action)](QDBusPendingCallWatcher *answered) {
                notify_answered(answered, on_action);
            });
}

void DesktopNotifier::notify_answered(QDBusPendingCallWatcher *watcher, std::function<void()> on_action)
{
    watcher->deleteLater();
    const QDBusPendingReply<uint> reply = *watcher;
    // No service, a refusal or a timeout: the notice is simply not shown.
    if (reply.isError() || !on_action)
        return;
    actions_[reply.value()] = std::move(on_action);
}

void DesktopNotifier::action_invoked(uint id, const QString &key)
{
    // The signal goes to every program; the id and key tell ours.
    const auto found = actions_.find(id);
    if (found == actions_.end() || key != QLatin1String(action_key))
        return;
    // A copy: the action may lead to a new notification or to this
    // notifier's end.
    const std::function<void()> action = found->second;
    action();
}

void DesktopNotifier::notification_closed(uint id, uint)
{
    actions_.erase(id);
}
