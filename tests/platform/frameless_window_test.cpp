// Frameless windows: the title band that drags them, their rounded shape,
// and the minimise and close helpers.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/frameless_window.h"
#include "qt_test_application.h"

namespace {

const QSize window_size(632, 506);

TEST(TitleBand, IsTheTopThirtyPixelsAcrossTheWholeWidth)
{
    struct Case {
        QPoint point;
        bool in_band;
    };
    const Case cases[] = {
        {{0, 0}, true},     {{631, 0}, true},   {{316, 29}, true}, {{0, 29}, true},
        {{316, 30}, false}, {{316, 300}, false}, {{632, 10}, false}, {{-1, 10}, false},
        {{10, -1}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(in_title_band(window_size, c.point), c.in_band)
            << "at " << c.point.x() << "," << c.point.y();
}

TEST(RoundedShape, CutsElevenPixelCornersAndKeepsTheRest)
{
    const QRegion shape = rounded_window_region(window_size);
    const int right = window_size.width() - 1;
    const int bottom = window_size.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(right, 0), QPoint(right - 1, 1),
                                QPoint(0, bottom), QPoint(1, bottom - 1), QPoint(right, bottom),
                                QPoint(right - 1, bottom - 1)})
        EXPECT_FALSE(shape.contains(corner)) << "corner pixel " << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(2, 2), QPoint(6, 0), QPoint(0, 6), QPoint(right - 6, 0),
                                QPoint(right, bottom - 6), QPoint(316, 253), QPoint(316, 0),
                                QPoint(0, 253), QPoint(right, 253), QPoint(316, bottom)})
        EXPECT_TRUE(shape.contains(inside)) << "pixel " << inside.x() << "," << inside.y();
    EXPECT_EQ(shape.boundingRect(), QRect(QPoint(0, 0), window_size));
}

class FramelessWindows : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }

    // Presses at press, moves by distance and releases, through the window
    // system as the user's mouse does; returns how far the window went.
    static QPoint drag(QWidget &window, QPoint press, QPoint distance)
    {
        const QPoint start = window.pos();
        const QPoint end_on_screen = window.mapToGlobal(press + distance);
        QWindow *handle = window.windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(handle, press + distance);
        // The mouse stays where it went; the window may have come along.
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, window.mapFromGlobal(end_on_screen));
        return window.pos() - start;
    }
};

TEST_F(FramelessWindows, HaveNoFrameAndTheRoundedShapeAtEverySize)
{
    QWidget window;
    new FramelessWindow(&window);
    window.resize(300, 200);
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.mask(), rounded_window_region(QSize(300, 200)));
    window.resize(400, 250);
    EXPECT_EQ(window.mask(), rounded_window_region(QSize(400, 250)));
}

// The offscreen platform has no window manager to move windows, so the
// window follows the mouse itself, as it would under one that cannot.
TEST_F(FramelessWindows, MoveWhenDraggedInTheTitleBandOnly)
{
    QWidget window;
    new FramelessWindow(&window);
    window.setGeometry(100, 100, 632, 506);
    window.show();

    EXPECT_EQ(drag(window, QPoint(300, 10), QPoint(40, 25)), QPoint(40, 25));
    EXPECT_EQ(drag(window, QPoint(300, 40), QPoint(40, 25)), QPoint(0, 0)) << "below the band";
    EXPECT_EQ(drag(window, QPoint(300, 10), QPoint(-15, 5)), QPoint(-15, 5));
}

TEST_F(FramelessWindows, LeaveAButtonInTheBandItsOwnPresses)
{
    QWidget window;
    new FramelessWindow(&window);
    window.setGeometry(100, 100, 632, 506);
    auto *button = new QPushButton(&window);
    button->setGeometry(575, 0, 48, 22);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();

    EXPECT_EQ(drag(window, QPoint(590, 10), QPoint(3, 3)), QPoint(0, 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(FramelessWindows, CloseOnlyOnceTheCurrentEventIsHandled)
{
    QWidget window;
    window.show();
    post_close_request(&window);
    EXPECT_TRUE(window.isVisible()) << "closed at once, under the caller's feet";
    EXPECT_TRUE(process_events_until([&] { return !window.isVisible(); }));
}

TEST_F(FramelessWindows, Minimise)
{
    QWidget window;
    new FramelessWindow(&window);
    window.show();
    minimise_window(&window);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

}  // namespace
