// The main window as the user meets it: its shape and title, and every way
// of minimising or closing it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "qt_test_application.h"
#include "ui/main_window.h"

namespace {

class ShownMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QPushButton *button(int number) { return find_control_as<QPushButton>(window.get(), number); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(ShownMainWindow, IsAFramelessRoundedWindowOfTheSkinsSize)
{
    EXPECT_EQ(window->size(), QSize(632, 506));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->mask(), rounded_window_region(QSize(632, 506)));
    EXPECT_EQ(window->windowTitle(), "Quorvane");
}

TEST_F(ShownMainWindow, HasItsTitleButtonsInTheBandAtTheirTemplatePlaces)
{
    ASSERT_NE(button(1047), nullptr);
    ASSERT_NE(button(1046), nullptr);
    EXPECT_EQ(button(1047)->pos(), QPoint(543, 0));
    EXPECT_EQ(button(1046)->pos(), QPoint(575, 0));
    EXPECT_LE(button(1046)->geometry().right(), 631);
    EXPECT_LE(button(1046)->geometry().bottom(), title_band_height - 1);
}

TEST_F(ShownMainWindow, DrawsTheTitleNearWhiteInTheBandTwentyPixelsFromTheLeft)
{
    const QImage image = window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor title_colour(250, 250, 250);
    int leftmost = image.width();
    int title_pixels = 0;
    for (int y = 0; y < title_band_height * ratio; ++y) {
        for (int x = 0; x < 200 * ratio; ++x) {
            if (image.pixelColor(x, y) == title_colour) {
                ++title_pixels;
                leftmost = std::min(leftmost, x);
            }
        }
    }
    EXPECT_GT(title_pixels, 20);
    EXPECT_GE(leftmost / ratio, 20);
    EXPECT_LE(leftmost / ratio, 23);
    EXPECT_NE(image.pixelColor(int(300 * ratio), int(300 * ratio)), title_colour);
}

TEST_F(ShownMainWindow, MinimisesOnItsMinimiseButton)
{
    QTest::mouseClick(button(1047), Qt::LeftButton);
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
}

// Each way of closing ends the window's run: finished is what ends the
// program.
TEST(MainWindowClosing, EndsTheRunOnTheCloseButtonEscapeAltF4AndTheWindowManagersClose)
{
    ensure_application();
    struct Way {
        const char *name;
        std::function<void(MainWindow &)> close;
    };
    const Way ways[] = {
        {"close button",
         [](MainWindow &window) {
             QTest::mouseClick(find_control_as<QPushButton>(&window, 1046), Qt::LeftButton);
         }},
        {"Escape", [](MainWindow &window) { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"Alt+F4", [](MainWindow &window) { QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier); }},
        {"window manager", [](MainWindow &window) { window.windowHandle()->close(); }},
    };
    for (const Way &way : ways) {
        MainWindow window;
        QSignalSpy finished(&window, &QDialog::finished);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << way.name;
        window.activateWindow();
        way.close(window);
        EXPECT_TRUE(process_events_until([&] { return finished.count() == 1; })) << way.name;
        EXPECT_FALSE(window.isVisible()) << way.name;
    }
}

}  // namespace
