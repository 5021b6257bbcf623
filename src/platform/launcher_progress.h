// A progress bar on the program's launcher in the dock or task bar, through
// the launcher-entry interface that KDE, Ubuntu's dock and others read: the
// signal com.canonical.Unity.LauncherEntry.Update on the session bus.
// Without a session bus, nothing is sent and nothing waits.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

class LauncherProgress {
public:
    // app_uri names the launcher: "application://" and the desktop file's
    // name. object_path is a D-Bus object path of the program's own, which
    // the signals come from.
    LauncherProgress(QString app_uri, QString object_path);
    // The same on bus (tests give a private one); the first form uses the
    // session bus, connected at the first update.
    LauncherProgress(QString app_uri, QString object_path, const QDBusConnection &bus);

    // Shows fraction (clamped to 0..1) of the work done on the launcher.
    // Sends only when the shown value changes by a hundredth or more (a
    // dock's bar is a few dozen pixels wide), or the bar was hidden.
    void show(double fraction);

    // Hides the bar; nothing is sent when it is already hidden.
    void hide();

    bool visible() const { return visible_; }

private:
    void send(double fraction, bool visible);

    QString app_uri_;
    QString object_path_;
    std::optional<QDBusConnection> bus_;
    bool visible_ = false;
    int shown_hundredths_ = -1;  // the value last sent, -1 before any
};
