// The skin's pictures: every number the windows load exists at the size
// they take it at, painted for any device-pixel ratio, drawn onto whole
// device pixels, and with black left out where asked.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>


#include "qt_test_application.h"
#include "platform/skin_pictures.h"

namespace {

struct PictureSize {
    int number;
    int width;
    int height;
    const char *role;
};

// Sizes the windows' layouts rely on, from their templates and button tables.
const PictureSize fixed_sizes[] = {
    {157, 632, 506, "main window background"},
    {173, 30, 22, "minimise"}, {171, 30, 22, "minimise pressed"}, {172, 30, 22, "minimise hover"},
    {175, 48, 22, "close"}, {176, 48, 22, "close pressed"}, {174, 48, 22, "close hover"},
    {136, 60, 55, "Help"}, {137, 60, 55, "Help pressed and hover"},
    {132, 60, 55, "About"}, {133, 60, 55, "About pressed and hover"},
    {169, 90, 27, "Add File"}, {166, 90, 27, "Add File pressed and hover"},
    {170, 90, 27, "Remove"}, {168, 90, 27, "Remove pressed and hover"},
    {164, 131, 31, "Advanced"}, {162, 131, 31, "Advanced pressed and hover"},
    {165, 131, 31, "Convert"}, {163, 131, 31, "Convert pressed and hover"},
    {178, 31, 22, "output folder"}, {179, 31, 22, "output folder pressed and hover"},
    {144, 12, 12, "file list row image"},
    {140, 163, 314, "About picture"},
};

// Numbers whose size is ours to choose: they only have to exist.
const int free_sizes[] = {138, 158, 159, 160, 161, 177};

// The ratios desktops run at, whole and fractional.
const qreal desktop_ratios[] = {1.0, 1.25, 1.5, 2.0, 3.0};

bool has_pure_black(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if ((argb.pixel(x, y) & 0x00ffffffu) == 0 && qAlpha(argb.pixel(x, y)) > 0)
                return true;
    return false;
}

class SkinPictures : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
};

TEST_F(SkinPictures, EveryNumberHasItsSizeAtEveryRatio)
{
    for (const PictureSize &expected : fixed_sizes) {
        EXPECT_EQ(skin_picture_size(expected.number), QSize(expected.width, expected.height)) << expected.role;
        for (const qreal ratio : desktop_ratios) {
            SCOPED_TRACE(testing::Message() << expected.number << " (" << expected.role << ") at " << ratio << "x");
            const QPixmap picture = skin_picture(expected.number, ratio);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            EXPECT_EQ(picture.size(), QSize(qRound(expected.width * ratio), qRound(expected.height * ratio)));
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(expected.width, expected.height));
        }
    }
    for (const int number : free_sizes) {
        SCOPED_TRACE(number);
        const QPixmap one = skin_picture(number, 1.0);
        ASSERT_FALSE(one.isNull());
        EXPECT_EQ(skin_picture(number, 2.0).size(), one.size() * 2);
    }
}

TEST_F(SkinPictures, AnUnknownNumberGivesNothingAndDrawsNothing)
{
    EXPECT_TRUE(skin_picture(100, 1.0).isNull());
    EXPECT_TRUE(skin_picture(100, QSize(20, 20), 1.5).isNull());
    EXPECT_TRUE(skin_picture_size(100).isEmpty());
    EXPECT_TRUE(skin_icon(100).isNull());
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    draw_skin_picture(painter, canvas.rect(), 100);
    painter.end();
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(255, 255, 255));
}

// The backgrounds are drawn with black as the transparent colour, and the
// row image goes into a list that keys on black: pure black in any of them
// would punch a hole.
TEST_F(SkinPictures, PicturesDrawnWithBlackKeyedOutHoldNoPureBlack)
{
    for (const int number : {157, 177, 144})
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << number << " at " << ratio << "x");
            EXPECT_FALSE(has_pure_black(skin_picture(number, ratio).toImage()));
        }
}

TEST_F(SkinPictures, WithoutBlackClearsOnlyPureBlack)
{
    QImage fixture(3, 1, QImage::Format_ARGB32);
    fixture.setPixel(0, 0, qRgb(0, 0, 0));
    fixture.setPixel(1, 0, qRgb(1, 0, 0));
    fixture.setPixel(2, 0, qRgb(200, 100, 50));
    QPixmap picture = QPixmap::fromImage(fixture);
    picture.setDevicePixelRatio(2);

    const QPixmap keyed = without_black(picture);
    const QImage result = keyed.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);
    EXPECT_EQ(result.pixel(1, 0), qRgb(1, 0, 0));
    EXPECT_EQ(result.pixel(2, 0), qRgb(200, 100, 50));
    EXPECT_EQ(keyed.devicePixelRatio(), 2.0);
}

TEST_F(SkinPictures, DrawnBlackIsLeftOutOnlyWhenAsked)
{
    QImage black(2, 2, QImage::Format_ARGB32);
    black.fill(qRgb(0, 0, 0));
    const QPixmap picture = QPixmap::fromImage(black);
    for (const auto &[mode, expected] : {std::pair{BlackPixels::Drawn, qRgb(0, 0, 0)},
                                         std::pair{BlackPixels::Transparent, qRgb(255, 255, 255)}}) {
        QImage canvas(8, 8, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        draw_stretched(painter, canvas.rect(), picture, mode);
        painter.end();
        EXPECT_EQ(canvas.pixel(4, 4), expected);
    }
}

// Drawn at its own size, a picture lands pixel for pixel: the picture
// painted for the device's ratio, unscaled.
TEST_F(SkinPictures, DrawingPutsThePictureForTheDeviceOnItsPixels)
{
    for (const qreal ratio : {1.0, 1.5, 2.0})
        for (const QPoint at : {QPoint(0, 0), QPoint(10, 20)}) {
            SCOPED_TRACE(testing::Message() << ratio << "x at " << at.x() << "," << at.y());
            QImage expected = skin_picture(165, ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QImage canvas(QSize(qRound(160 * ratio), qRound(60 * ratio)), QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            draw_skin_picture(painter, QRect(at, QSize(131, 31)), 165);
            painter.end();
            canvas.setDevicePixelRatio(1);
            expected.setDevicePixelRatio(1);
            EXPECT_EQ(canvas.copy(QRect(at * ratio, expected.size())), expected);
        }
}

TEST_F(SkinPictures, TheWindowIconIsPaintedAtEverySizeAsked)
{
    const QIcon icon = skin_icon(138);
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 32, 48, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = icon.pixmap(QSize(32, 32), ratio);
        EXPECT_EQ(pixmap.size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.toImage(), skin_picture(138, QSize(32, 32), ratio).toImage());
    }
    // The program's mark fills the middle of the icon.
    const QImage mark = icon.pixmap(QSize(48, 48), 1.0).toImage();
    EXPECT_EQ(qAlpha(mark.pixel(24, 24)), 255);
    EXPECT_EQ(qAlpha(mark.pixel(2, 2)), 0);
}

}  // namespace
