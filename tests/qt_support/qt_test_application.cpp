/*
 * Creates the process's QApplication on demand, on the offscreen platform and with test-mode
 * standard paths, and pumps its events until a condition holds or time runs out.
 */
#include "qt_test_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QStandardPaths>

void ensure_application()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test reads or writes the user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    // Static because QApplication keeps a reference to argc and to argv for its whole life.
    static int argc = 1;
    static char name[] = "quorvane_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool process_events_until(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
