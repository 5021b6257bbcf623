// Frameless windows: the title band that drags them, their rounded shape,
// resizing from their edges and maximising from their band, and the
// minimise and close helpers.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/frameless_window.h"
#include "qt_test_application.h"

namespace {

// The main window's size. Its last column is 631 and its last row is 505, which the edge cases
// below use.
const QSize window_size(632, 506);

TEST(TitleBand, IsTheTopThirtyPixelsAcrossTheWholeWidth)
{
    struct Case {
        QPoint point;
        bool in_band;
    };
    // The band covers rows 0 to 29 for x from 0 to 631. Row 30, x 632 and any negative coordinate
    // lie outside it.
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
    // At each corner the outermost pixel and the one diagonally inside it are cut, for example
    // (0,0) and (1,1) at the top left. Points six pixels along an edge from a corner stay.
    for (const QPoint corner : {QPoint(0, 0), QPoint(1, 1), QPoint(right, 0), QPoint(right - 1, 1),
                                QPoint(0, bottom), QPoint(1, bottom - 1), QPoint(right, bottom),
                                QPoint(right - 1, bottom - 1)})
        EXPECT_FALSE(shape.contains(corner)) << "corner pixel " << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(2, 2), QPoint(6, 0), QPoint(0, 6), QPoint(right - 6, 0),
                                QPoint(right, bottom - 6), QPoint(316, 253), QPoint(316, 0),
                                QPoint(0, 253), QPoint(right, 253), QPoint(316, bottom)})
        EXPECT_TRUE(shape.contains(inside)) << "pixel " << inside.x() << "," << inside.y();
    // The bounding rectangle is the whole window, so the shape still reaches all four sides
    // between the corners.
    EXPECT_EQ(shape.boundingRect(), QRect(QPoint(0, 0), window_size));
}

TEST(ResizeEdges, AreTheBorderAndTheCornersNearIt)
{
    struct Case {
        QPoint point;
        Qt::Edges edges;
    };
    // A default-constructed Qt::Edges has no flag set and stands for a point that resizes nothing.
    const Qt::Edges none;
    // From the cases, the border zone is five pixels deep (x 0 to 4 and 627 to 631). A corner zone
    // reaches 16 pixels along each side, so (2,15) and (15,2) take both edges while (2,16) takes
    // only the left one.
    const Case cases[] = {
        {{316, 253}, none},
        {{0, 253}, Qt::LeftEdge},
        {{4, 253}, Qt::LeftEdge},
        {{5, 253}, none},
        {{631, 253}, Qt::RightEdge},
        {{627, 253}, Qt::RightEdge},
        {{316, 0}, Qt::TopEdge},
        {{316, 505}, Qt::BottomEdge},
        {{0, 0}, Qt::TopEdge | Qt::LeftEdge},
        {{2, 15}, Qt::TopEdge | Qt::LeftEdge},
        {{15, 2}, Qt::TopEdge | Qt::LeftEdge},
        {{2, 16}, Qt::LeftEdge},
        {{631, 505}, Qt::BottomEdge | Qt::RightEdge},
        {{620, 503}, Qt::BottomEdge | Qt::RightEdge},
        {{631, 0}, Qt::TopEdge | Qt::RightEdge},
        {{0, 505}, Qt::BottomEdge | Qt::LeftEdge},
        {{-1, 253}, none},
        {{632, 253}, none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resize_edges(window_size, c.point), c.edges) << "at " << c.point.x() << "," << c.point.y();
}

TEST(ResizeEdges, ShowTheirDirectionAsTheCursor)
{
    EXPECT_EQ(resize_cursor({}), Qt::ArrowCursor);
    EXPECT_EQ(resize_cursor(Qt::LeftEdge), Qt::SizeHorCursor);
    EXPECT_EQ(resize_cursor(Qt::RightEdge), Qt::SizeHorCursor);
    EXPECT_EQ(resize_cursor(Qt::TopEdge), Qt::SizeVerCursor);
    EXPECT_EQ(resize_cursor(Qt::BottomEdge), Qt::SizeVerCursor);
    // The forward diagonal pairs top-left with bottom-right, and the backward diagonal pairs
    // top-right with bottom-left.
    EXPECT_EQ(resize_cursor(Qt::TopEdge | Qt::LeftEdge), Qt::SizeFDiagCursor);
    EXPECT_EQ(resize_cursor(Qt::BottomEdge | Qt::RightEdge), Qt::SizeFDiagCursor);
    EXPECT_EQ(resize_cursor(Qt::TopEdge | Qt::RightEdge), Qt::SizeBDiagCursor);
    EXPECT_EQ(resize_cursor(Qt::BottomEdge | Qt::LeftEdge), Qt::SizeBDiagCursor);
}

// Dragging moves the dragged edges only, and never below the smallest size:
// the edge opposite a dragged one stays where it is.
TEST(ResizedGeometry, MovesTheDraggedEdgesDownToTheSmallestSize)
{
    // The start size equals the minimum, so every shrinking case has to leave the rectangle
    // unchanged.
    const QRect start(100, 50, 632, 506);
    const QSize minimum(632, 506);
    struct Case {
        const char *name;
        Qt::Edges edges;
        QPoint distance;
        QRect expected;
    };
    // Tracing "left wider": x goes from 100 to 60 and the width from 632 to 672, while the right
    // side stays at 731. The y part of a horizontal-only drag, such as the 30 in "right wider", is
    // ignored.
    const Case cases[] = {
        {"right wider", Qt::RightEdge, {100, 30}, QRect(100, 50, 732, 506)},
        {"bottom taller", Qt::BottomEdge, {30, 80}, QRect(100, 50, 632, 586)},
        {"left wider", Qt::LeftEdge, {-40, 0}, QRect(60, 50, 672, 506)},
        {"top-left corner", Qt::TopEdge | Qt::LeftEdge, {-20, -30}, QRect(80, 20, 652, 536)},
        {"right narrower than allowed", Qt::RightEdge, {-100, 0}, start},
        {"left narrower than allowed", Qt::LeftEdge, {100, 0}, start},
        {"top shorter than allowed", Qt::TopEdge, {0, 60}, start},
        {"bottom-right corner", Qt::BottomEdge | Qt::RightEdge, {50, 70}, QRect(100, 50, 682, 576)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resized_geometry(start, c.edges, c.distance, minimum), c.expected) << c.name;
}

class FramelessWindows : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }

    // Presses at press, moves by distance and releases, through the window
    // system as the user's mouse does; returns how far the window went.
    static QPoint drag(QWidget &window, QPoint press, QPoint distance)
    {
        const QPoint start = window.pos();
        // The release point is fixed on screen before the press, while the window still sits at
        // its start position.
        const QPoint end_on_screen = window.mapToGlobal(press + distance);
        QWindow *handle = window.windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(handle, press + distance);
        // The mouse stays where it went; the window may have come along.
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, window.mapFromGlobal(end_on_screen));
        // The result is a difference of positions, so a drag that moves nothing returns (0,0).
        return window.pos() - start;
    }
};

TEST_F(FramelessWindows, HaveNoFrameAndTheRoundedShapeAtEverySize)
{
    QWidget window;
    // Constructing the helper on the window is enough to make it frameless and shaped, as the
    // checks below show.
    new FramelessWindow(&window);
    window.resize(300, 200);
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.mask(), rounded_window_region(QSize(300, 200)));
    // The mask follows a resize, matching the region for the new size.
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

    // y 10 lies in the band, so the window moves by exactly the mouse's distance, negative
    // distances included. y 40 lies below the band, so the window stays.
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
    // The button spans x 575 to 622 and y 0 to 21, entirely inside the title band.
    button->setGeometry(575, 0, 48, 22);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();

    // A press on the child button goes to the button instead of starting a window drag. Releasing
    // three pixels away, still over the button, counts as one click.
    EXPECT_EQ(drag(window, QPoint(590, 10), QPoint(3, 3)), QPoint(0, 0));
    EXPECT_EQ(clicks, 1);
}

// The offscreen platform cannot resize a window on request either: the
// window follows the mouse, as it would under a manager that cannot.
TEST_F(FramelessWindows, ResizeFromEdgesAndCornersWhenResizableOnly)
{
    QWidget window;
    auto *frameless = new FramelessWindow(&window);
    window.setMinimumSize(300, 200);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    // The window is not yet resizable, so a press on the bottom border (y 198 of 200), which is
    // also outside the band, changes neither position nor size.
    EXPECT_EQ(drag(window, QPoint(150, 198), QPoint(0, 40)), QPoint(0, 0));
    EXPECT_EQ(window.size(), QSize(300, 200)) << "resized without being resizable";

    frameless->set_resizable(true);
    // (298,198) lies in the bottom-right corner zone, so dragging by (60,40) grows 300x200 to
    // 360x240 with the top-left corner fixed at 100,100.
    drag(window, QPoint(298, 198), QPoint(60, 40));
    EXPECT_EQ(window.geometry(), QRect(100, 100, 360, 240)) << "bottom-right corner";
    EXPECT_EQ(window.mask(), rounded_window_region(QSize(360, 240)));
    drag(window, QPoint(1, 120), QPoint(-30, 0));
    EXPECT_EQ(window.geometry(), QRect(70, 100, 390, 240)) << "left edge";
    // Moving the left edge 200 to the right would leave a width of 190, below the 300 minimum. The
    // width stops at 300 and the right side stays at 459, so x becomes 459 - 300 + 1 = 160.
    drag(window, QPoint(1, 120), QPoint(200, 0));
    EXPECT_EQ(window.geometry(), QRect(160, 100, 300, 240)) << "left edge past the smallest size";
    // (150,15) lies in the band and away from every border, so it still moves the window after
    // resizing is enabled.
    EXPECT_EQ(drag(window, QPoint(150, 15), QPoint(10, 10)), QPoint(10, 10)) << "the band still moves it";
}

TEST_F(FramelessWindows, ShowTheResizeCursorOverTheirEdgesOnly)
{
    QWidget window;
    (new FramelessWindow(&window))->set_resizable(true);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    // The window must be exposed before the synthetic moves reach it and set the handle's cursor.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow *handle = window.windowHandle();
    // (299,100) is on the right border, (299,199) is the bottom-right corner pixel and (150,100)
    // is the inside.
    QTest::mouseMove(handle, QPoint(299, 100));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(handle, QPoint(299, 199));
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(handle, QPoint(150, 100));
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FramelessWindows, MaximiseAndRestoreOnADoubleClickInTheBandWhenResizable)
{
    QWidget window;
    auto *frameless = new FramelessWindow(&window);
    window.setGeometry(100, 100, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A double-click in the band of a window that is not resizable leaves it unmaximised.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_FALSE(window.isMaximized()) << "maximised without being resizable";

    frameless->set_resizable(true);
    // y 100 lies below the 30-pixel band, so even a resizable window ignores a double-click there.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    EXPECT_FALSE(window.isMaximized()) << "maximised from below the band";
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    // The state change goes through the window system, so it is polled while events are processed
    // rather than read at once.
    ASSERT_TRUE(process_events_until([&] { return window.isMaximized(); }));
    // A maximised window has no mask, which QWidget reports as an empty region.
    EXPECT_TRUE(process_events_until([&] { return window.mask().isEmpty(); }))
        << "a maximised window keeps its rounded corners";
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    ASSERT_TRUE(process_events_until([&] { return !window.isMaximized(); }));
    // Restoring brings back the geometry from before maximising, and the rounded mask for that
    // size returns with it.
    EXPECT_TRUE(process_events_until([&] { return window.geometry() == QRect(100, 100, 300, 200); }));
    EXPECT_EQ(window.mask(), rounded_window_region(QSize(300, 200)));
}

TEST_F(FramelessWindows, CloseOnlyOnceTheCurrentEventIsHandled)
{
    QWidget window;
    window.show();
    // The close request is queued, so the window is still visible when the call returns and closes
    // only once events are processed.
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
    // windowState can carry other flags alongside the minimised one, so only that bit is tested.
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

}  // namespace
