// The bitmap button: which picture each state shows, the size it takes,
// and a caption that stays readable on its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include "qt_test_application.h"
#include "ui/skin_button.h"
#include "widget_pixels.h"

namespace {

const QColor normal_colour(200, 40, 40);
const QColor pressed_colour(40, 160, 40);
const QColor hover_colour(40, 40, 200);

QPixmap solid(const QColor &colour, QSize size = QSize(40, 20))
{
    QPixmap picture(size);
    picture.fill(colour);
    return picture;
}

// The colour at the button's top-left corner, clear of the caption.
QColor shown(SkinButton &button)
{
    return QColor(painted(button).pixel(2, 2));
}

void move_mouse_over(QWidget &widget)
{
    const QPointF at(5, 5);
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

void enter(QWidget &widget)
{
    const QPointF at(5, 5);
    QEnterEvent event(at, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

class SkinButtonTest : public testing::Test, protected WithApplication {
protected:
    void SetUp() override
    {
        button.set_pictures(solid(normal_colour), solid(pressed_colour), solid(hover_colour));
        // Away from where the offscreen pointer rests, so that nothing
        // hovers until a test says so.
        button.move(300, 300);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    }

    SkinButton button;
};

TEST_F(SkinButtonTest, ShowsTheNormalPictureAtRestAndTheHoverPictureUnderTheMouse)
{
    EXPECT_EQ(shown(button), normal_colour);
    enter(button);
    EXPECT_EQ(shown(button), hover_colour);
    leave(button);
    EXPECT_EQ(shown(button), normal_colour);
    move_mouse_over(button);
    EXPECT_EQ(shown(button), hover_colour);
}

// Pressing while the mouse is over it shows the pressed picture alone; the
// hover picture comes back only with the next mouse move.
TEST_F(SkinButtonTest, APressShowsThePressedPictureAndEndsTheHover)
{
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    enter(button);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(shown(button), pressed_colour);
    EXPECT_FALSE(button.hovered());

    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shown(button), normal_colour);
    move_mouse_over(button);
    EXPECT_EQ(shown(button), hover_colour);
}

TEST_F(SkinButtonTest, ADisabledButtonShowsItsNormalPictureFaded)
{
    button.setEnabled(false);
    enter(button);
    const QColor faded = shown(button);
    EXPECT_NE(faded, normal_colour);
    EXPECT_GT(faded.red(), faded.green()) << "still the normal picture, not the hover one";
    EXPECT_GT(faded.red(), faded.blue());
}

// The template gives the button one size; the hover picture another, which
// wins, for good, with the top-left corner kept.
TEST_F(SkinButtonTest, TakesTheHoverPicturesSizeAndKeepsItsCorner)
{
    QWidget dialog;
    SkinButton placed(&dialog);
    placed.setGeometry(15, 25, 200, 100);
    placed.set_pictures(solid(normal_colour), solid(pressed_colour), solid(hover_colour, QSize(44, 24)));
    EXPECT_EQ(placed.geometry(), QRect(15, 25, 44, 24));
    placed.setGeometry(15, 25, 200, 100);
    EXPECT_EQ(placed.size(), QSize(44, 24));

    // The skin's own pictures, by number: Add File's.
    placed.set_pictures(169, 166, 166);
    EXPECT_EQ(placed.size(), QSize(90, 27));
    EXPECT_EQ(placed.pos(), QPoint(15, 25));
}

TEST_F(SkinButtonTest, TheCaptionReadsOnDarkAndLightPictures)
{
    const struct {
        QColor picture;
        bool light_caption;
    } cases[] = {{QColor(40, 90, 220), true}, {QColor(30, 35, 45), true}, {QColor(245, 247, 250), false}};
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.picture.name().toStdString());
        SkinButton captioned(QStringLiteral("MMMM"));
        const QPixmap picture = solid(expected.picture, QSize(90, 27));
        captioned.set_pictures(picture, picture, picture);
        const QImage image = painted(captioned);
        if (expected.light_caption)
            EXPECT_TRUE(any_pixel(image, [](QRgb pixel) { return qGray(pixel) > 220; }));
        else
            EXPECT_TRUE(any_pixel(image, [](QRgb pixel) { return qGray(pixel) < 60; }));
    }
}

}  // namespace
