// A whole run of the program's window: it ends when the main window closes,
// with both log lines written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "platform/dialog_units.h"
#include "platform/window_messages.h"
#include "qt_test_application.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

MainWindow *shown_main_window()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

TEST(Application, RunEndsWhenTheMainWindowClosesAndLogsBothLines)
{
    ensure_application();
    std::string pattern = (fs::temp_directory_path() / "quorvane-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(pattern);

    // A second window open at the time must not keep the program alive.
    QWidget other;
    other.show();
    auto *user = new QTimer(qApp);
    QObject::connect(user, &QTimer::timeout, user, [user] {
        MainWindow *window = shown_main_window();
        if (!window)
            return;
        user->deleteLater();
        user->stop();
        find_control_as<QPushButton>(window, 1046)->click();
    });
    user->start(20);
    QTimer stuck;  // a run that does not end fails the test instead of hanging it
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, qApp, &QCoreApplication::quit);
    stuck.start(10000);

    run_with_program_log(run_main_window);

    std::ifstream log("pm.log");
    std::ostringstream contents;
    contents << log.rdbuf();
    EXPECT_EQ(contents.str(), "Start the program...\nExit the program...\n");
    EXPECT_EQ(shown_main_window(), nullptr);
    EXPECT_TRUE(message_shutdown()) << "a worker could still wait on the closed window";

    set_message_shutdown(false);
    fs::current_path(previous);
    fs::remove_all(pattern);
}

}  // namespace
