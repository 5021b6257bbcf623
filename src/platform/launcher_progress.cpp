/*
 * Sends launcher progress as D-Bus signals, skipping updates that would not change the bar. show
 * and hide compare against visible_ and shown_hundredths_, the state last sent. send builds and
 * queues the signal, taking the session bus at its first call unless a bus was given.
 */
#include "platform/launcher_progress.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>

LauncherProgress::LauncherProgress(QString app_uri, QString object_path)
    : app_uri_(std::move(app_uri)), object_path_(std::move(object_path))
{
}

LauncherProgress::LauncherProgress(QString app_uri, QString object_path, const QDBusConnection &bus)
    : app_uri_(std::move(app_uri)), object_path_(std::move(object_path)), bus_(bus)
{
}

void LauncherProgress::show(double fraction)
{
    // NaN and infinities show as 0; 1.7 shows as 1.
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const int hundredths = static_cast<int>(std::lround(fraction * 100));
    // 0.333 and 0.334 both round to 33, so the second sends nothing; 0.336 rounds to 34 and is
    // sent.
    if (visible_ && hundredths == shown_hundredths_)
        return;
    visible_ = true;
    shown_hundredths_ = hundredths;
    // The clamped fraction is sent, not the rounded hundredths.
    send(fraction, true);
}

void LauncherProgress::hide()
{
    if (!visible_)
        return;
    visible_ = false;
    shown_hundredths_ = -1;
    send(0.0, false);
}

void LauncherProgress::send(double fraction, bool visible)
{
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    // Without a bus, the update is dropped rather than waited for.
    if (!bus_->isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(object_path_, QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                   QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    update << app_uri_ << properties;
    // A signal is queued on the connection; it never waits for a reader.
    bus_->send(update);
}
