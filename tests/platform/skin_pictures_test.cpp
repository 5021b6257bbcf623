// The skin's pictures: every number the windows load exists at the size
// they take it at, painted for any device-pixel ratio with sharp edges,
// drawn onto whole device pixels, at a larger size with its corners kept,
// and with black left out where asked.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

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

// The window body's colour, which the pictures are seen against.
const QColor backdrop(246, 248, 252);

bool has_pure_black(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if ((argb.pixel(x, y) & 0x00ffffffu) == 0 && qAlpha(argb.pixel(x, y)) > 0)
                return true;
    return false;
}

// A canvas of logical size for a device-pixel ratio, filled with backdrop.
QImage canvas_for(const QSize &size, qreal ratio)
{
    QImage canvas(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)), QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(backdrop);
    return canvas;
}

// A crisp edge goes from one colour to the next between two pixels. A pixel
// that is a mix of the pixels on its two sides, where those two plainly
// differ, is an edge blurred over more than one pixel, as a picture scaled
// by a factor that is not whole shows it. Returns the first such pixel's
// index in line.
std::optional<size_t> first_blurred_pixel(const std::vector<QRgb> &line)
{
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        const QRgb a = line[i - 1], p = line[i], b = line[i + 1];
        const double along[] = {double(qRed(a) - qRed(b)), double(qGreen(a) - qGreen(b)), double(qBlue(a) - qBlue(b))};
        const double from_b[] = {double(qRed(p) - qRed(b)), double(qGreen(p) - qGreen(b)), double(qBlue(p) - qBlue(b))};
        // Soft shadows ramp gently; an edge's two sides differ plainly.
        if (std::abs(along[0]) + std::abs(along[1]) + std::abs(along[2]) < 60)
            continue;
        // p as b + share * (a - b), the share fitted by least squares.
        const double share = (from_b[0] * along[0] + from_b[1] * along[1] + from_b[2] * along[2]) /
                             (along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
        if (share < 0.15 || share > 0.85)
            continue;
        double off_mix = 0;
        for (int c = 0; c < 3; ++c)
            off_mix = std::max(off_mix, std::abs(from_b[c] - share * along[c]));
        if (off_mix <= 8)
            return i;
    }
    return std::nullopt;
}

std::string describe(const std::vector<QRgb> &line)
{
    std::string text;
    for (const QRgb pixel : line)
        text += "(" + std::to_string(qRed(pixel)) + "," + std::to_string(qGreen(pixel)) + "," +
                std::to_string(qBlue(pixel)) + ") ";
    return text;
}

// A line of a picture across one of its straight edges, in the picture's
// logical coordinates: a column at x from y to y_end, or a row at y from x
// to x_end. The buttons' sides and bottoms carry a soft shadow; their top
// edges have none.
struct Edge {
    int number;
    const char *name;
    bool column;
    qreal at;
    qreal from;
    qreal to;
};

const Edge straight_edges[] = {
    {157, "the title band's lower edge", true, 300, 20, 40},
    {157, "the brand strip's lower edge", true, 300, 88, 104},
    {157, "the source card's left edge", false, 220, 20, 34},
    {177, "the settings window's title band", true, 300, 20, 40},
    {165, "Convert's top edge", true, 65, -4, 8},
    {169, "Add File's top edge", true, 45, -4, 6},
    {176, "the pressed close button's left edge", false, 11, -4, 6},
};

// The device pixels of canvas along edge, for a picture drawn at at.
std::vector<QRgb> pixels_across(const QImage &canvas, const Edge &edge, const QPointF &at)
{
    const qreal ratio = canvas.devicePixelRatio();
    std::vector<QRgb> line;
    const int first = int(std::floor(((edge.column ? at.y() : at.x()) + edge.from) * ratio));
    const int last = int(std::floor(((edge.column ? at.y() : at.x()) + edge.to) * ratio));
    const int across = int(std::floor(((edge.column ? at.x() : at.y()) + edge.at) * ratio));
    for (int i = first; i <= last; ++i)
        line.push_back(edge.column ? canvas.pixel(across, i) : canvas.pixel(i, across));
    return line;
}

// The picture drawn as the windows draw it, at its own size at at.
QImage drawn_at(int number, qreal ratio, const QPointF &at)
{
    const QSize size = skin_picture_size(number);
    QImage canvas = canvas_for(size + QSize(at.x(), at.y()) + QSize(20, 20), ratio);
    QPainter painter(&canvas);
    draw_skin_picture(painter, QRect(at.toPoint(), size), number);
    return canvas;
}

// The corner of image (its device pixels) of side pixels at the corner
// given as 0 to 3: top left, top right, bottom left, bottom right.
QImage corner_of(const QImage &image, int corner, int side)
{
    const int x = corner % 2 == 0 ? 0 : image.width() - side;
    const int y = corner < 2 ? 0 : image.height() - side;
    return image.copy(x, y, side, side).convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of one channel, alpha included, between two
// images of one size, with where it is.
std::pair<int, QPoint> largest_difference(const QImage &one, const QImage &other)
{
    std::pair<int, QPoint> largest{0, QPoint()};
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y), b = other.pixel(x, y);
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (difference > largest.first)
                largest = {difference, QPoint(x, y)};
        }
    return largest;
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

// Straight edges stay one pixel sharp at every ratio, whole or not, and
// wherever the picture is drawn, also where its place falls between device
// pixels (27 logical pixels are 40.5 at 1.5x).
TEST_F(SkinPictures, StraightEdgesAreSharpAtEveryRatioAndPlace)
{
    for (const Edge &edge : straight_edges)
        for (const qreal ratio : desktop_ratios)
            for (const QPointF at : {QPointF(10, 10), QPointF(27, 141)}) {
                SCOPED_TRACE(testing::Message() << edge.number << ", " << edge.name << ", at " << ratio << "x, drawn at "
                                                << at.x() << "," << at.y());
                const std::vector<QRgb> line = pixels_across(drawn_at(edge.number, ratio, at), edge, at);
                const std::optional<size_t> blurred = first_blurred_pixel(line);
                EXPECT_FALSE(blurred) << "pixel " << *blurred << " of " << describe(line);
            }
}

// The measure above catches what painting at 1x and 2x alone gave at 1.5x:
// the 2x picture scaled down, its edges spread over two pixels.
TEST_F(SkinPictures, AScaledPictureShowsAsBlurred)
{
    constexpr qreal ratio = 1.5;
    const QPointF at(10, 10);
    for (const Edge &edge : {straight_edges[0], straight_edges[4]}) {
        SCOPED_TRACE(edge.name);
        const QSize size = skin_picture_size(edge.number);
        QImage canvas = canvas_for(size + QSize(60, 60), ratio);
        QPainter painter(&canvas);
        draw_stretched(painter, QRect(at.toPoint(), size), skin_picture(edge.number, 2.0));
        painter.end();
        const std::vector<QRgb> line = pixels_across(canvas, edge, at);
        EXPECT_TRUE(first_blurred_pixel(line)) << describe(line);
    }
}

// A picture drawn larger than its own size is painted at that size: its
// corners, title band, strip and borders are those of the picture at its own
// size, and the inside takes the rest.
TEST_F(SkinPictures, APictureDrawnLargerKeepsItsCorners)
{
    struct Larger {
        int number;
        QSize size;
        int corner;  // side of the corners compared, in logical pixels
    };
    const Larger cases[] = {
        {157, {900, 760}, 100},  // the main window, grown
        {177, {800, 500}, 60},   // the settings window
        {165, {200, 31}, 12},    // a button, wider
        {169, {140, 27}, 12},
    };
    for (const Larger &larger : cases)
        for (const qreal ratio : {1.0, 1.5}) {
            const QImage own = skin_picture(larger.number, ratio).toImage();
            const QImage grown = skin_picture(larger.number, larger.size, ratio).toImage();
            ASSERT_EQ(grown.size(), larger.size * ratio);
            for (int corner = 0; corner < 4; ++corner) {
                SCOPED_TRACE(testing::Message() << larger.number << " at " << ratio << "x, corner " << corner);
                const int side = qRound(larger.corner * ratio);
                // Within 4 levels: the body's gentle blend from top to
                // bottom, and the band's hairline from left to right,
                // spread over the larger size. Stretching would show as
                // tens of levels where bands and borders moved.
                const auto [difference, where] = largest_difference(corner_of(own, corner, side),
                                                                    corner_of(grown, corner, side));
                EXPECT_LE(difference, 4) << "at " << where.x() << "," << where.y();
            }
        }
}

// The main window's background gives a larger window's extra room to the
// source list's card: its lower right corner moves with the window's.
TEST_F(SkinPictures, TheSourceCardGrowsWithTheMainWindowsBackground)
{
    const QSize own_size = skin_picture_size(157);
    const QSize extra(268, 254);
    const QImage own = skin_picture(157, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grown = skin_picture(157, own_size + extra, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    // The card's lower right corner in the template's layout.
    const QRect around_corner(590, 292, 24, 24);
    const auto [difference, where] =
        largest_difference(own.copy(around_corner), grown.copy(around_corner.translated(extra.width(), extra.height())));
    EXPECT_LE(difference, 2) << "at " << where.x() << "," << where.y();
    EXPECT_EQ(grown.pixel(own_size.width(), own_size.height() / 2), qRgb(255, 255, 255))
        << "the card's inside, where the smaller window ended";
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
