// Dialog units to pixels, and the controls a template table creates.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include "platform/dialog_units.h"
#include "qt_test_application.h"

namespace {

// One row of the conversion table: a count of dialog units with the pixels expected for it across
// and down.
struct UnitCase {
    int units;
    int across;  // pixels horizontally
    int down;    // pixels vertically
};

// Across is units × 1.5 and down is units × 1.625, rounded with halves away from zero. For
// example, 3 across gives 4.5 and becomes 5, 4 down gives 6.5 and becomes 7, and -3 across gives
// -4.5 and becomes -5.
TEST(DialogUnits, ConvertAtOneAndAHalfAcrossAndOneAndFiveEighthsDownRoundingHalvesUp)
{
    // Down values that are not halves round to nearest: 383 down is 622.375 and becomes 622, and
    // 422 down is 685.75 and becomes 686.
    const UnitCase cases[] = {
        {0, 0, 0},     {1, 2, 2},     {2, 3, 3},      {3, 5, 5},      {4, 6, 7},
        {8, 12, 13},   {14, 21, 23},  {20, 30, 33},   {32, 48, 52},   {383, 575, 622},
        {422, 633, 686}, {312, 468, 507}, {-3, -5, -5},
    };
    for (const UnitCase &c : cases) {
        EXPECT_EQ(dialog_x_to_pixels(c.units), c.across) << c.units << " units across";
        EXPECT_EQ(dialog_y_to_pixels(c.units), c.down) << c.units << " units down";
    }
}

// Each field of the rectangle is converted on its own, so the right edge can differ from
// converting the end point.
TEST(DialogUnits, ConvertEachValueOfARectangleOnItsOwn)
{
    // 383 + 32 units across end at 622.5 px, but the width alone is 48 px.
    EXPECT_EQ(dialog_rect_to_pixels(383, 0, 32, 14), QRect(575, 0, 48, 23));
    // 28 × 1.5 = 42, 100 × 1.625 = 162.5 so 163, 301 × 1.5 = 451.5 so 452, and 80 × 1.625 = 130.
    EXPECT_EQ(dialog_rect_to_pixels(28, 100, 301, 80), QRect(42, 163, 452, 130));
}

// Control creation builds widgets, so every test in this fixture first needs the shared Qt
// application.
class TemplateControls : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
};

// Rows give a number, a kind, a text, then x, y, width and height in dialog units. The etched line
// has an extra true, and the tests expect it, alone among these rows, to come out hidden.
const TemplateRow sample_rows[] = {
    {1047, ControlKind::PushButton, nullptr, 362, 0, 14, 14},
    {-1, ControlKind::EtchedLine, nullptr, 10, 57, 405, 1, true},
    {1002, ControlKind::StaticText, "Quorvane <b>converts</b>", 18, 63, 385, 20},
    {1048, ControlKind::GroupBox, nullptr, 18, 86, 385, 102},
    {1015, ControlKind::ListView, nullptr, 28, 100, 301, 80},
    {1035, ControlKind::DropDownList, nullptr, 71, 212, 202, 12},
    {1001, ControlKind::Edit, nullptr, 71, 247, 270, 14},
    {1, ControlKind::DefaultPushButton, "Open Output Folder", 23, 44, 77, 18},
};

TEST_F(TemplateControls, AreMadeOfTheirKindPlacedInPixelsAndFoundByNumber)
{
    QWidget parent;
    create_template_controls(&parent, sample_rows);

    auto *minimise = find_control_as<QPushButton>(&parent, 1047);
    ASSERT_NE(minimise, nullptr);
    // The row 362, 0, 14, 14 becomes 543, 0, 21, 23 in pixels.
    EXPECT_EQ(minimise->geometry(), QRect(543, 0, 21, 23));
    EXPECT_FALSE(minimise->isDefault());

    auto *description = find_control_as<QLabel>(&parent, 1002);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), "Quorvane <b>converts</b>");
    // The text keeps its markup characters as they are, because the label shows plain text.
    EXPECT_EQ(description->textFormat(), Qt::PlainText) << "template texts are never markup";
    EXPECT_TRUE(description->wordWrap());

    EXPECT_NE(find_control_as<QGroupBox>(&parent, 1048), nullptr);
    EXPECT_NE(find_control_as<QTreeView>(&parent, 1015), nullptr);
    EXPECT_NE(find_control_as<QComboBox>(&parent, 1035), nullptr);
    EXPECT_NE(find_control_as<QLineEdit>(&parent, 1001), nullptr);
    auto *default_button = find_control_as<QPushButton>(&parent, 1);
    ASSERT_NE(default_button, nullptr);
    EXPECT_TRUE(default_button->isDefault());
    EXPECT_EQ(default_button->text(), "Open Output Folder");

    // The line's number is -1, and lookup still finds it by that number.
    auto *line = find_control_as<QFrame>(&parent, -1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_TRUE(line->isHidden());
    EXPECT_FALSE(minimise->isHidden());
}

TEST_F(TemplateControls, LookUpMissesUnknownNumbersOtherKindsAndWidgetsMadeElsewhere)
{
    QWidget parent;
    create_template_controls(&parent, sample_rows);
    auto *untagged = new QPushButton(&parent);

    // Lookup gives null for a number no row used, for a control of another type, and for a null
    // parent.
    EXPECT_EQ(find_control(&parent, 9999), nullptr);
    EXPECT_EQ(find_control_as<QComboBox>(&parent, 1047), nullptr);
    EXPECT_EQ(find_control(nullptr, 1047), nullptr);
    // A widget made outside the table reports -1 as its number.
    EXPECT_EQ(control_number(untagged), -1);
    EXPECT_EQ(control_number(find_control(&parent, 1035)), 1035);
    // Zero is not a number any row used, and the widget made by hand does not answer to it either.
    EXPECT_EQ(find_control(&parent, 0), nullptr) << "an untagged widget answers no number";
}

TEST_F(TemplateControls, TakeTheFactorysWidgetAndFallBackToTheKindsWhenItGivesNone)
{
    QWidget parent;
    std::vector<int> asked;
    // The factory is asked once for each row, in table order. A null return falls back to the
    // widget of that row's kind.
    create_template_controls(&parent, sample_rows, [&](const TemplateRow &row, QWidget *owner) -> QWidget * {
        asked.push_back(row.number);
        if (row.number != 1035)
            return nullptr;
        auto *own = new QLineEdit(owner);
        own->setObjectName("own");
        return own;
    });

    // Every row reached the factory, including those whose widget came from the fallback.
    EXPECT_EQ(asked.size(), std::size(sample_rows));
    auto *own = find_control_as<QLineEdit>(&parent, 1035);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->objectName(), "own");
    // A widget from the factory still gets the row's place in pixels and can still be found by its
    // number.
    EXPECT_EQ(own->geometry(), dialog_rect_to_pixels(71, 212, 202, 12));
    EXPECT_NE(find_control_as<QPushButton>(&parent, 1047), nullptr);
}

// A text with an access key takes the next control that takes the focus as
// its buddy, as the dialog manager sends Alt and the key there.
TEST_F(TemplateControls, GiveATextsAccessKeyToTheNextControlThatTakesTheFocus)
{
    const TemplateRow rows[] = {
        {-1, ControlKind::StaticText, "&Mode:", 0, 0, 30, 8},
        {1, ControlKind::DropDownList, nullptr, 40, 0, 100, 12},
        {-1, ControlKind::StaticText, "Frame &Size:", 0, 20, 30, 8},
        {-1, ControlKind::GroupBox, nullptr, 0, 30, 200, 40},
        {2, ControlKind::Edit, nullptr, 40, 40, 100, 12},
        {-1, ControlKind::StaticText, "Tom && Jerry", 0, 60, 60, 8},
        {3, ControlKind::Edit, nullptr, 40, 60, 100, 12},
        {-1, ControlKind::StaticText, "Plain:", 0, 80, 30, 8},
        {4, ControlKind::Edit, nullptr, 40, 80, 100, 12},
    };
    QWidget dialog;
    create_template_controls(&dialog, rows);
    const auto label = [&](const char *text) {
        for (QLabel *candidate : dialog.findChildren<QLabel *>())
            if (candidate->text() == QString::fromUtf8(text))
                return candidate;
        return static_cast<QLabel *>(nullptr);
    };
    EXPECT_EQ(label("&Mode:")->buddy(), find_control(&dialog, 1));
    // A group box does not take the focus, so the text passes over it to the edit that follows.
    EXPECT_EQ(label("Frame &Size:")->buddy(), find_control(&dialog, 2)) << "past the group box";
    // "&&" shows a single ampersand and gives no access key, so the text gets no buddy.
    EXPECT_EQ(label("Tom && Jerry")->buddy(), nullptr) << "an ampersand shown as itself";
    // A text without an access key gets no buddy.
    EXPECT_EQ(label("Plain:")->buddy(), nullptr);
}

}  // namespace
