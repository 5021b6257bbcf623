// The up-down control: stepping its buddy's number within full 32-bit
// bounds, its place beside the buddy, and its keys.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <limits>
#include <memory>

#include "platform/dialog_units.h"
#include "platform/up_down_control.h"
#include "qt_test_application.h"

namespace {

const TemplateRow field_rows[] = {
    {1001, ControlKind::Edit, nullptr, 70, 115, 70, 12},
    {1043, ControlKind::UpDown, nullptr, 0, 0, 10, 12},
};

class BuddiedUpDown : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        parent = std::make_unique<QWidget>();
        create_template_controls(parent.get(), field_rows);
        field = find_control_as<QLineEdit>(parent.get(), 1001);
        up_down = find_control_as<UpDownControl>(parent.get(), 1043);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(up_down, nullptr);
    }

    // The field's text after typing start and stepping count times.
    QString stepped(const char *start, int count)
    {
        field->setText(QString::fromUtf8(start));
        up_down->step(count);
        return field->text();
    }

    std::unique_ptr<QWidget> parent;
    QLineEdit *field = nullptr;
    UpDownControl *up_down = nullptr;
};

TEST_F(BuddiedUpDown, TakesTheRowBeforeAsBuddyAndSitsAtItsRightEdge)
{
    // The field's row is 105,187 and 105x20 pixels; the up-down is 15 wide.
    EXPECT_EQ(up_down->buddy(), field);
    EXPECT_EQ(field->geometry(), QRect(105, 187, 90, 20));
    EXPECT_EQ(up_down->geometry(), QRect(195, 187, 15, 20));
}

struct StepCase {
    int32_t minimum, maximum;
    const char *start;
    int count;
    const char *expected;
};

TEST_F(BuddiedUpDown, StepsWithinItsBoundsAndWritesPlainDigits)
{
    const StepCase cases[] = {
        {100, 50000, "3000", 1, "3001"},
        {100, 50000, "3000", -1, "2999"},
        {100, 50000, "49999", 1, "50000"},
        {100, 50000, "50000", 1, "50000"},     // held at the top
        {100, 50000, "100", -1, "100"},        // and at the bottom
        {100, 50000, "99999", 1, "50000"},     // a typed number beyond the range comes back into it
        {100, 50000, "0", 1, "100"},
        {100, 50000, "39999", 20, "40019"},    // no thousands separator
        {32, 3840, "1280", 5, "1285"},
        {0, std::numeric_limits<int32_t>::max(), "2147483646", 5, "2147483647"},
        {std::numeric_limits<int32_t>::min(), 0, "-2147483647", -5, "-2147483648"},
        {50000, 100, "3000", 1, "2999"},       // maximum below minimum: up counts down
    };
    for (const StepCase &c : cases) {
        up_down->set_range(c.minimum, c.maximum);
        EXPECT_EQ(stepped(c.start, c.count), QString::fromUtf8(c.expected))
            << c.start << " stepped " << c.count << " in " << c.minimum << ".." << c.maximum;
    }
}

// Win32's UDM_SETRANGE takes 16-bit bounds: 40000 and 50000 kbit/s turn
// into -25536 and -15536, and the up arrow then counts down and pins the
// field to a negative number.
TEST_F(BuddiedUpDown, KeepsBoundsAbove32767WhichSixteenBitsWouldTurnNegative)
{
    for (int32_t maximum : {40000, 50000}) {
        up_down->set_range(100, maximum);
        EXPECT_EQ(up_down->maximum(), maximum);
        EXPECT_EQ(stepped("32767", 1), "32768");
        EXPECT_EQ(stepped("3000", 1), "3001");
        EXPECT_EQ(stepped(QByteArray::number(maximum - 1).constData(), 3), QString::number(maximum));
    }
}

TEST_F(BuddiedUpDown, StepsFromItsLastPositionWhenTheFieldHoldsNoWholeNumber)
{
    up_down->set_range(32, 3840);
    EXPECT_EQ(stepped("640", 1), "641");
    EXPECT_EQ(stepped("", 1), "642");
    EXPECT_EQ(stepped("abc", -2), "640");
}

TEST_F(BuddiedUpDown, StepsOnItsArrowsAndOnTheBuddysUpAndDownKeys)
{
    up_down->set_range(100, 50000);
    field->setText(QStringLiteral("3000"));
    QSignalSpy stepped_signal(up_down, &UpDownControl::stepped);
    parent->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));

    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->text(), "3001");

    const QList<QToolButton *> arrows = up_down->findChildren<QToolButton *>();
    ASSERT_EQ(arrows.size(), 2);
    QToolButton *up_arrow = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton *down_arrow = up_arrow == arrows[0] ? arrows[1] : arrows[0];
    QTest::mouseClick(up_arrow, Qt::LeftButton);
    EXPECT_EQ(field->text(), "3002");
    QTest::mouseClick(down_arrow, Qt::LeftButton);
    QTest::mouseClick(down_arrow, Qt::LeftButton);
    EXPECT_EQ(field->text(), "3000");
    EXPECT_EQ(stepped_signal.count(), 6);
    EXPECT_EQ(stepped_signal.last().at(0).toInt(), 3000);
}

TEST_F(BuddiedUpDown, FollowsItsBuddyIntoTheDisabledStateAndOut)
{
    up_down->set_range(100, 50000);
    field->setText(QStringLiteral("3000"));
    field->setEnabled(false);
    EXPECT_FALSE(up_down->isEnabled());
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->text(), "3000") << "a disabled field does not step";
    field->setEnabled(true);
    EXPECT_TRUE(up_down->isEnabled());
}

}  // namespace
