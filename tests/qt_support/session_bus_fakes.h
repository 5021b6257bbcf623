// A session bus of a test's own and the desktop services on it, faked: the
// notification service, which records what it is asked to show and plays the
// user picking an action, and a listener of the launcher entries' updates.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <vector>

#include <gtest/gtest.h>

#include "qt_test_application.h"

// A dbus-daemon of the test's own, with no services to start on demand,
// stopped when this goes. Needs the Qt application.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Whether the daemon runs; false when dbus-daemon is missing or failed.
    bool running() const { return !address_.isEmpty(); }
    const QString &address() const { return address_; }

    // A new connection to the bus, named name in this process.
    QDBusConnection connect(const QString &name) const;

    // Makes the bus the process's session bus. Only before anything in the
    // process has used the session bus, which Qt connects once.
    void make_session_bus() const;

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
};

// What one Notify call carried.
struct NotifyCall {
    QString app_name;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    uint id;  // the id the service answered
};

// org.freedesktop.Notifications, answering every Notify with a new id.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Owns the service's name on bus; registered() tells whether it could.
    explicit FakeNotificationService(const QDBusConnection &bus);
    ~FakeNotificationService() override;

    bool registered() const { return registered_; }

    // Emits ActionInvoked, as when the user picks the action key of the
    // notification id.
    void invoke_action(uint id, const QString &key);
    // Emits NotificationClosed, as when the notification id goes.
    void close(uint id);

    std::vector<NotifyCall> calls;

public slots:
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expire_timeout);
    QStringList GetCapabilities();

private:
    void emit_signal(const QString &name, const QList<QVariant> &arguments);

    QDBusConnection bus_;
    bool registered_ = false;
    uint next_id_ = 41;  // not 1, so that an id taken from elsewhere shows
};

// One com.canonical.Unity.LauncherEntry.Update as received.
struct LauncherUpdate {
    QString path;  // the object path it came from
    QString app_uri;
    QVariantMap properties;
};

// Records every launcher-entry update on bus.
class LauncherEntryListener : public QObject {
    Q_OBJECT

public:
    explicit LauncherEntryListener(const QDBusConnection &bus);

    std::vector<LauncherUpdate> updates;

private slots:
    void update(const QString &app_uri, const QVariantMap &properties, const QDBusMessage &message);
};

// A fixture with a private bus and two connections to it: the services'
// side, where the fakes live, and the program's side. Skips the test where
// dbus-daemon is missing.
class OnAPrivateBus : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        if (!bus.running())
            GTEST_SKIP() << "dbus-daemon is missing";
        service_side = bus.connect("service");
        program_side = bus.connect("program");
        ASSERT_TRUE(program_side.isConnected());
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("service");
        QDBusConnection::disconnectFromBus("program");
    }

    PrivateSessionBus bus;
    QDBusConnection service_side{QString()};
    QDBusConnection program_side{QString()};
};
