/*
 * Runs a private dbus-daemon from a configuration written to a temporary folder, and reads the bus
 * address from the daemon's first line of output. The fakes work on connections to that bus. The
 * notification fake records each Notify call and sends ActionInvoked and NotificationClosed on
 * request. The listener stores every Update signal with the sender's object path. An empty address
 * means the daemon never came up, which running() reports.
 */
#include "session_bus_fakes.h"

#include <QFile>

namespace {

// A session bus in the test's folder: everyone may send, receive and own
// anything, and no service directory, so that nothing starts on demand.
constexpr char bus_config[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr char notifications_path[] = "/org/freedesktop/Notifications";
constexpr char notifications_interface[] = "org.freedesktop.Notifications";

}  // namespace

PrivateSessionBus::PrivateSessionBus()
{
    // Each early return leaves address_ empty, so running() is false.
    if (!folder_.isValid())
        return;
    const QString config_path = folder_.filePath("bus.conf");
    QFile config(config_path);
    if (!config.open(QIODevice::WriteOnly))
        return;
    // %1 becomes the temporary folder, so the daemon's socket is created inside it.
    config.write(QString::fromLatin1(bus_config).arg(folder_.path()).toUtf8());
    config.close();
    daemon_.setProgram("dbus-daemon");
    // --print-address writes the address as one line on standard output, and --nofork keeps the
    // daemon as this QProcess's own child, so the destructor can stop it.
    daemon_.setArguments({"--config-file=" + config_path, "--print-address", "--nofork"});
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start();
    if (!daemon_.waitForStarted(5000))
        return;
    // Waits for a whole line. If nothing arrives within 5 seconds the loop ends, and the address
    // read may be empty.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    // Asks the daemon to terminate first, and kills it only if it is still running after 5
    // seconds.
    if (!daemon_.waitForFinished(5000))
        daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateSessionBus::connect(const QString &name) const
{
    return QDBusConnection::connectToBus(address_, name);
}

void PrivateSessionBus::make_session_bus() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

FakeNotificationService::FakeNotificationService(const QDBusConnection &bus) : bus_(bus)
{
    // The object is registered first. The && skips claiming the name when that fails, and
    // registered_ is true only when both succeed.
    registered_ = bus_.registerObject(notifications_path, this, QDBusConnection::ExportAllSlots) &&
                  bus_.registerService("org.freedesktop.Notifications");
}

FakeNotificationService::~FakeNotificationService()
{
    bus_.unregisterService("org.freedesktop.Notifications");
    bus_.unregisterObject(notifications_path);
}

uint FakeNotificationService::Notify(const QString &app_name, uint, const QString &app_icon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int)
{
    // Ids start at 41 and rise by one per call, so the first two calls are answered 41 and 42.
    // replaces_id and expire_timeout are not recorded.
    calls.push_back({app_name, app_icon, summary, body, actions, hints, next_id_});
    return next_id_++;
}

QStringList FakeNotificationService::GetCapabilities()
{
    return {"actions", "body"};
}

void FakeNotificationService::invoke_action(uint id, const QString &key)
{
    emit_signal("ActionInvoked", {id, key});
}

void FakeNotificationService::close(uint id)
{
    // Reason 2: dismissed by the user.
    emit_signal("NotificationClosed", {id, uint(2)});
}

void FakeNotificationService::emit_signal(const QString &name, const QList<QVariant> &arguments)
{
    // Signals leave from the notifications path and interface on the service's connection.
    QDBusMessage message = QDBusMessage::createSignal(notifications_path, notifications_interface, name);
    message.setArguments(arguments);
    bus_.send(message);
}

LauncherEntryListener::LauncherEntryListener(const QDBusConnection &bus)
{
    QDBusConnection connection(bus);
    // An empty service and an empty path match Update from any sender and any object. The trailing
    // QDBusMessage parameter hands the slot the sender's path.
    connection.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                       SLOT(update(QString, QVariantMap, QDBusMessage)));
    // The match rule goes to the bus without an answer; a call answered
    // after it makes sure that the bus has it before the test sends.
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "GetId"));
}

void LauncherEntryListener::update(const QString &app_uri, const QVariantMap &properties,
                                   const QDBusMessage &message)
{
    updates.push_back({message.path(), app_uri, properties});
}
