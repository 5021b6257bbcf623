// The Qt application of a test program, and waiting for its events.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <ostream>

// Makes the process's one QApplication on first use and keeps it to the end,
// since Qt allows only one per process. Widgets go to the offscreen platform
// unless QT_QPA_PLATFORM names another.
void ensure_application();

// A base of test fixtures that hold widgets as members: bases are made
// before members, so the application exists before the widgets.
struct WithApplication {
    WithApplication() { ensure_application(); }
};

// Handles events on this thread until done() or the timeout; returns done().
bool process_events_until(const std::function<bool()> &done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Failed assertions print Qt values as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QPoint &point, std::ostream *out)
{
    *out << '(' << point.x() << ", " << point.y() << ')';
}
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}
