// A batch of the real main window as the desktop sees it: its progress on
// the launcher, and the notification at its end while the program is not
// active, received by fakes on a session bus of the test's own; and a batch
// that goes on as ever where no bus or no notification service answers.
//
// Qt connects the session bus once per process, from DBUS_SESSION_BUS_ADDRESS
// at that moment: each test chooses it before its window exists, and ctest
// runs every test in a process of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "qt_test_application.h"
#include "session_bus_fakes.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"

using namespace std::chrono_literals;

namespace {

CompletionDialog *shown_completion_dialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<CompletionDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class BatchOnTheDesktop : public testing::Test {
protected:
    // Makes the window with two clips to convert to MP3; the session bus must
    // be chosen before.
    void show_window()
    {
        set_up_engine_host();
        window = std::make_unique<MainWindow>();
        window->show();
        // Shown windows are activated by a queued event, which would come
        // after a test's own choice.
        window->activateWindow();
        ASSERT_TRUE(process_events_until([&] { return QApplication::activeWindow() == window.get(); }));
        find_control_as<QComboBox>(window.get(), MainWindow::category_list)->setCurrentIndex(1);
        find_control_as<QLineEdit>(window.get(), MainWindow::output_folder_field)
            ->setText(QString::fromStdString(output.path()));
        window->add_files({QString::fromStdString(clip_wav_pcm()), QString::fromStdString(clip_flac())});
    }

    // Clicks Convert, leaves the program inactive as when the user goes to
    // another program's window, and handles events until the batch is over,
    // closing the completion dialog with its Close button. Returns how long
    // the batch took.
    std::chrono::milliseconds convert_while_away()
    {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (CompletionDialog *dialog = shown_completion_dialog()) {
                ++completion_dialogs;
                find_control_as<QPushButton>(dialog, CompletionDialog::close_button)->click();
            }
        });
        user.start(10);
        QElapsedTimer clock;
        clock.start();
        QApplication::setActiveWindow(nullptr);
        find_control_as<QPushButton>(window.get(), MainWindow::convert_button)->click();
        EXPECT_TRUE(process_events_until([&] { return !window->batch_running(); }, 60s));
        return std::chrono::milliseconds(clock.elapsed());
    }

    TemporaryFolder output;
    DesktopRecorder desktop;
    std::unique_ptr<MainWindow> window;
    int completion_dialogs = 0;
};

TEST_F(BatchOnTheDesktop, ShowsItsProgressOnTheLauncherAndNotifiesItsEndWithTheFolderToOpen)
{
    ensure_application();
    PrivateSessionBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is missing";
    bus.make_session_bus();
    const QDBusConnection service_side = bus.connect("service");
    FakeNotificationService service(service_side);
    ASSERT_TRUE(service.registered());
    LauncherEntryListener listener(service_side);
    ASSERT_NO_FATAL_FAILURE(show_window());

    convert_while_away();
    EXPECT_EQ(completion_dialogs, 1);
    ASSERT_TRUE(process_events_until([&] { return !service.calls.empty(); }, 5s));
    ASSERT_EQ(service.calls.size(), 1u);
    const NotifyCall &call = service.calls.front();
    EXPECT_EQ(call.app_name, "Quorvane");
    EXPECT_EQ(call.icon, "org.quorvane.Quorvane");
    EXPECT_EQ(call.summary, "Conversion finished");
    EXPECT_EQ(call.body, "2 files converted");
    EXPECT_EQ(call.actions, QStringList({DesktopNotifier::action_key, "Open Output Folder"}));

    // From nothing done, rising, past the first file's end, and hidden.
    ASSERT_GE(listener.updates.size(), 3u);
    double previous = -1;
    for (size_t i = 0; i + 1 < listener.updates.size(); ++i) {
        const LauncherUpdate &update = listener.updates[i];
        EXPECT_EQ(update.app_uri, "application://org.quorvane.Quorvane.desktop");
        EXPECT_TRUE(update.properties.value("progress-visible").toBool()) << "update " << i;
        const double progress = update.properties.value("progress").toDouble();
        EXPECT_GE(progress, previous) << "update " << i;
        previous = progress;
    }
    EXPECT_EQ(listener.updates.front().properties.value("progress").toDouble(), 0.0);
    EXPECT_GE(previous, 0.5);
    EXPECT_FALSE(listener.updates.back().properties.value("progress-visible").toBool());

    // The completion dialog was closed without opening the folder; the
    // notification's action opens it.
    EXPECT_TRUE(desktop.opened.empty());
    service.invoke_action(call.id, DesktopNotifier::action_key);
    ASSERT_TRUE(process_events_until([&] { return !desktop.opened.empty(); }, 5s));
    EXPECT_EQ(desktop.opened.front(), QUrl::fromLocalFile(QString::fromStdString(output.path())));
    EXPECT_TRUE(desktop.boxes.empty());
    window.reset();
}

// With the window active, the completion dialog is all the user needs.
TEST_F(BatchOnTheDesktop, DoesNotNotifyWhileTheWindowIsActive)
{
    ensure_application();
    PrivateSessionBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is missing";
    bus.make_session_bus();
    const QDBusConnection service_side = bus.connect("service");
    FakeNotificationService service(service_side);
    ASSERT_NO_FATAL_FAILURE(show_window());

    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (CompletionDialog *dialog = shown_completion_dialog())
            find_control_as<QPushButton>(dialog, CompletionDialog::close_button)->click();
    });
    user.start(10);
    find_control_as<QPushButton>(window.get(), MainWindow::convert_button)->click();
    ASSERT_TRUE(process_events_until([&] { return !window->batch_running(); }, 60s));
    process_events_until([] { return false; }, 300ms);
    EXPECT_TRUE(service.calls.empty());
    window.reset();
}

// Without a bus, or with a bus where nothing owns the notification service,
// the batch ends as ever: no box, no wait, the completion dialog once.
TEST_F(BatchOnTheDesktop, GoesOnSilentlyWithoutABus)
{
    ensure_application();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-test-bus");
    ASSERT_NO_FATAL_FAILURE(show_window());
    EXPECT_LT(convert_while_away(), 30s);
    EXPECT_EQ(completion_dialogs, 1);
    EXPECT_TRUE(desktop.boxes.empty());
    window.reset();
}

TEST_F(BatchOnTheDesktop, GoesOnSilentlyWithoutANotificationService)
{
    ensure_application();
    PrivateSessionBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is missing";
    bus.make_session_bus();
    ASSERT_NO_FATAL_FAILURE(show_window());
    EXPECT_LT(convert_while_away(), 30s);
    EXPECT_EQ(completion_dialogs, 1);
    EXPECT_TRUE(desktop.boxes.empty());
    window.reset();
}

}  // namespace
