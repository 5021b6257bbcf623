// The desktop's notification service and launcher entries as the program
// speaks to them, received by fakes on a session bus of the test's own; and
// silence, without waiting, where there is no bus or no service.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <memory>

#include "platform/desktop_notifier.h"
#include "platform/launcher_progress.h"
#include "qt_test_application.h"
#include "session_bus_fakes.h"

using namespace std::chrono_literals;

namespace {

DesktopNotice sample_notice()
{
    return {"Quorvane", "org.quorvane.Quorvane", "org.quorvane.Quorvane", "Conversion finished",
            "2 files converted", "Open Output Folder"};
}

// A connection to a bus that does not exist.
QDBusConnection no_bus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvane-test-bus"),
                                         QStringLiteral("nowhere"));
}

TEST_F(OnAPrivateBus, NotifiesWithTheProgramsNameIconTextsAndAction)
{
    FakeNotificationService service(service_side);
    ASSERT_TRUE(service.registered());
    DesktopNotifier notifier(program_side);
    notifier.notify(sample_notice(), [] {});
    ASSERT_TRUE(process_events_until([&] { return !service.calls.empty(); }, 5s));
    const NotifyCall &call = service.calls.front();
    EXPECT_EQ(call.app_name, "Quorvane");
    EXPECT_EQ(call.icon, "org.quorvane.Quorvane");
    EXPECT_EQ(call.summary, "Conversion finished");
    EXPECT_EQ(call.body, "2 files converted");
    EXPECT_EQ(call.actions, QStringList({DesktopNotifier::action_key, "Open Output Folder"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.quorvane.Quorvane");
    EXPECT_TRUE(process_events_until([&] { return notifier.open_notices() == 1; }, 5s));
}

// The service's signals reach every program: only our notification's id with
// our action's key counts, and only until the notification is closed.
TEST_F(OnAPrivateBus, RunsTheActionOfItsOwnNotificationUntilItCloses)
{
    FakeNotificationService service(service_side);
    DesktopNotifier notifier(program_side);
    int first_picked = 0;
    int second_picked = 0;
    notifier.notify(sample_notice(), [&] { ++first_picked; });
    notifier.notify(sample_notice(), [&] { ++second_picked; });
    ASSERT_TRUE(process_events_until([&] { return notifier.open_notices() == 2; }, 5s));
    const uint first = service.calls[0].id;
    const uint second = service.calls[1].id;

    service.invoke_action(second + 100, DesktopNotifier::action_key);  // another program's
    service.invoke_action(first, "default");                           // a key we did not offer
    service.invoke_action(second, DesktopNotifier::action_key);
    ASSERT_TRUE(process_events_until([&] { return second_picked == 1; }, 5s));
    EXPECT_EQ(first_picked, 0);

    service.close(second);
    ASSERT_TRUE(process_events_until([&] { return notifier.open_notices() == 1; }, 5s));
    service.invoke_action(second, DesktopNotifier::action_key);
    service.invoke_action(first, DesktopNotifier::action_key);
    ASSERT_TRUE(process_events_until([&] { return first_picked == 1; }, 5s));
    EXPECT_EQ(second_picked, 1);
}

// No owner of the service's name: the call fails at once and is forgotten;
// a service that comes later gets the next notification.
TEST_F(OnAPrivateBus, GoesOnSilentlyWithoutANotificationService)
{
    DesktopNotifier notifier(program_side);
    QElapsedTimer clock;
    clock.start();
    notifier.notify(sample_notice(), [] { ADD_FAILURE() << "an action without a notification"; });
    EXPECT_LT(clock.elapsed(), 200);
    process_events_until([] { return false; }, 300ms);
    EXPECT_EQ(notifier.open_notices(), 0);

    FakeNotificationService service(service_side);
    notifier.notify(sample_notice(), [] {});
    EXPECT_TRUE(process_events_until([&] { return service.calls.size() == 1; }, 5s));
}

TEST_F(OnAPrivateBus, ShowsTheLaunchersProgressAndHidesItAtTheEnd)
{
    LauncherEntryListener listener(service_side);
    LauncherProgress launcher("application://org.quorvane.Quorvane.desktop", "/org/quorvane/Quorvane/LauncherEntry",
                              program_side);
    launcher.show(0.0);
    launcher.show(0.25);
    launcher.show(0.2549);  // within a hundredth of what is shown: not sent
    launcher.show(7.0);     // clamped
    launcher.hide();
    launcher.hide();  // already hidden: not sent
    ASSERT_TRUE(process_events_until([&] { return listener.updates.size() >= 4; }, 5s));
    process_events_until([] { return false; }, 100ms);

    struct Expected {
        double progress;
        bool visible;
    };
    const std::vector<Expected> expected{{0.0, true}, {0.25, true}, {1.0, true}, {0.0, false}};
    ASSERT_EQ(listener.updates.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const LauncherUpdate &update = listener.updates[i];
        SCOPED_TRACE(testing::Message() << "update " << i);
        EXPECT_EQ(update.app_uri, "application://org.quorvane.Quorvane.desktop");
        EXPECT_EQ(update.path, "/org/quorvane/Quorvane/LauncherEntry");
        EXPECT_DOUBLE_EQ(update.properties.value("progress").toDouble(), expected[i].progress);
        EXPECT_EQ(update.properties.value("progress-visible").toBool(), expected[i].visible);
    }
}

TEST(WithoutASessionBus, NotifierAndLauncherDoNothingAndDoNotWait)
{
    ensure_application();
    const QDBusConnection bus = no_bus();
    ASSERT_FALSE(bus.isConnected());
    QElapsedTimer clock;
    clock.start();
    DesktopNotifier notifier(bus);
    notifier.notify(sample_notice(), [] { ADD_FAILURE() << "an action without a bus"; });
    LauncherProgress launcher("application://org.quorvane.Quorvane.desktop", "/org/quorvane/Quorvane/LauncherEntry",
                              bus);
    launcher.show(0.5);
    launcher.hide();
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(notifier.open_notices(), 0);
    QDBusConnection::disconnectFromBus("nowhere");
}

}  // namespace
