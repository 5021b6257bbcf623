// The static text with its own font: the style flags, the colours it
// paints in, its height, and its clicks.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "qt_test_application.h"
#include "ui/font_label.h"
#include "widget_pixels.h"

namespace {

class FontLabelTest : public testing::Test {
protected:
    // Every test here builds widgets, which need the Qt application to exist first.
    void SetUp() override { ensure_application(); }
};

// Family, size and colour stay fixed, so only the flags vary. The table shows how alignments
// combine: Centre wins over Right and Left, and Right wins over Left. With no alignment flag the
// text is left-aligned, and SmoothEdges changes none of the four style properties.
TEST_F(FontLabelTest, StyleFlagsMakeTheFontAndTheAlignment)
{
    const struct {
        int flags;
        bool bold, italic, underline, strike_out;
        Qt::Alignment alignment;
    } cases[] = {
        {65, true, false, false, false, Qt::AlignLeft},  // the About box's name
        {FontLabel::Italic | FontLabel::Centre, false, true, false, false, Qt::AlignHCenter},
        {FontLabel::Underline | FontLabel::Right, false, false, true, false, Qt::AlignRight},
        {FontLabel::StrikeOut | FontLabel::SmoothEdges, false, false, false, true, Qt::AlignLeft},
        {FontLabel::Centre | FontLabel::Right | FontLabel::Left, false, false, false, false, Qt::AlignHCenter},
        {FontLabel::Right | FontLabel::Left, false, false, false, false, Qt::AlignRight},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.flags);
        FontLabel label(QStringLiteral("Quorvane"));
        label.set_label_font(QStringLiteral("Tahoma"), 16, Qt::black, expected.flags);
        const QFont font = label.label_font();
        // Bold is checked as any weight above Normal, not as one exact weight.
        EXPECT_EQ(font.weight() > QFont::Normal, expected.bold);
        EXPECT_EQ(font.italic(), expected.italic);
        EXPECT_EQ(font.underline(), expected.underline);
        EXPECT_EQ(font.strikeOut(), expected.strike_out);
        EXPECT_EQ(label.text_alignment(), expected.alignment);
    }
}

TEST_F(FontLabelTest, TheHeightIsTheWholeLine)
{
    FontLabel label(QStringLiteral("Quorvane"));
    label.set_label_font(QStringLiteral("Tahoma"), 16, Qt::black, FontLabel::Bold);
    // A size of 16 must give a font whose full line height, from QFontMetrics::height, lies
    // between 13 and 17 pixels.
    const int line = QFontMetrics(label.label_font()).height();
    EXPECT_LE(line, 17);
    EXPECT_GE(line, 13);
}

TEST_F(FontLabelTest, PaintsItsBackgroundAndTextInItsColours)
{
    const QColor text(190, 20, 30);
    const QColor background(225, 235, 250);
    FontLabel label(QStringLiteral("IIII HHHH"));
    label.set_label_font(QStringLiteral("DejaVu Sans"), 24, text, FontLabel::Bold);
    label.resize(200, 40);
    const QImage plain = painted(label);
    // The bottom-right corner lies outside the text. Before a background is set it must show the
    // palette's Window colour, and afterwards the set colour.
    EXPECT_EQ(QColor(plain.pixel(199, 39)), label.palette().color(QPalette::Window));

    label.set_background_colour(background);
    const QImage coloured = painted(label);
    EXPECT_EQ(QColor(coloured.pixel(199, 39)), background);
    // shows_colour searches the whole image for the text colour. Wide bold capitals at 24 give it
    // enough solid glyph pixels to find.
    EXPECT_TRUE(shows_colour(coloured, text));
}

TEST_F(FontLabelTest, ReportsClicks)
{
    FontLabel label(QStringLiteral("Quorvane"));
    label.resize(100, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicks(&label, &FontLabel::clicked);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
    // One left click inside the label emits clicked exactly once.
    EXPECT_EQ(clicks.size(), 1);
}

}  // namespace
