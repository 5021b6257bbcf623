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
#include "app/program_log.h"
#include "platform/dialog_units.h"
#include "platform/window_messages.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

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
    const TemporaryFolder folder;
    const WorkingFolder working(folder.path());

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
        find_control_as<QPushButton>(window, MainWindow::close_button)->click();
    });
    user->start(20);
    QTimer stuck;  // a run that does not end fails the test instead of hanging it
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, qApp, &QCoreApplication::quit);
    stuck.start(10000);

    run_with_program_log([] { run_main_window(); });

    std::ifstream log("pm.log");
    std::ostringstream contents;
    contents << log.rdbuf();
    EXPECT_EQ(contents.str(), "Start the program...\nExit the program...\n");
    EXPECT_EQ(shown_main_window(), nullptr);
    EXPECT_TRUE(message_shutdown()) << "a worker could still wait on the closed window";

    set_message_shutdown(false);
}

// The desktop's "Open with" hands files over on the command line: they are
// listed as Add File lists them, relative names from the working folder.
TEST(Application, ListsTheFilesItIsStartedWith)
{
    ensure_application();
    const fs::path clip = clip_wav_pcm();

    std::vector<std::pair<std::string, std::string>> listed;
    {
        const WorkingFolder working(clip.parent_path());
        run_main_window({QString::fromStdString(clip.filename().string()), QStringLiteral("missing.mp4")},
                        [&](MainWindow &window) {
                            const SourceListModel &rows = window.source_list();
                            for (int row = 0; row < rows.rowCount(); ++row)
                                listed.emplace_back(rows.path_at(row).toStdString(),
                                                    rows.duration_at(row).toStdString());
                            QTimer::singleShot(0, &window, [&window] { window.close(); });
                        });
    }
    set_message_shutdown(false);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {clip.string(), "00:00:01"}, {(clip.parent_path() / "missing.mp4").string(), ""}};
    EXPECT_EQ(listed, expected);
}

}  // namespace

namespace {

TEST(Application, IgnoresADamagedChoicesFileWithALineInTheLog)
{
    const TemporaryFolder folder;
    const WorkingFolder working(folder.path());
    const std::string damaged = folder.write("quorvane.conf", "\x01\x02 not settings");
    open_program_log();
    const RememberedChoices choices = load_choices_for_start(QString::fromStdString(damaged));
    close_program_log();
    EXPECT_TRUE(choices == RememberedChoices{});
    EXPECT_EQ(folder.read("pm.log"),
              "Ignored the remembered choices in " + damaged + ": the file is damaged or not Quorvane's.\n");
}

}  // namespace
