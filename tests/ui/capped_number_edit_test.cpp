// The number field that caps its value at its upper bound.
#include <gtest/gtest.h>

#include <QTest>

#include "qt_test_application.h"
#include "ui/capped_number_edit.h"

namespace {

class CappedNumberEditTest : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
};

TEST_F(CappedNumberEditTest, CapsTheLeadingNumberAtTheUpperBound)
{
    const struct {
        int32_t bound;
        const char *text;
        const char *shown;
    } cases[] = {
        {8000, "99999", "8000"},
        {8000, "8000", "8000"},
        {8000, "8001", "8000"},
        {8000, "7999", "7999"},
        {8000, "99999 kbps", "8000"},
        {8000, "  9000", "8000"},
        {8000, "abc99999", "abc99999"},  // no number at the start
        {8000, "-99999", "-99999"},      // the lower bound does not act
        {0, "99999", "99999"},           // no bound
        {-5, "99999", "99999"},
        {50000, "40000", "40000"},
        // Past 32 bits it is still a number above the bound.
        {50000, "99999999999999999999", "50000"},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(testing::Message() << expected.bound << " / " << expected.text);
        CappedNumberEdit field;
        field.set_upper_bound(expected.bound);
        field.setText(QString::fromLatin1(expected.text));
        EXPECT_EQ(field.text().toStdString(), expected.shown);
    }
}

TEST_F(CappedNumberEditTest, CapsWhatTheUserTypes)
{
    CappedNumberEdit field;
    field.set_upper_bound(8000);
    field.set_lower_bound(100);
    QTest::keyClicks(&field, "99999");
    EXPECT_EQ(field.text(), "8000");
    EXPECT_EQ(field.lower_bound(), 100);
}

TEST_F(CappedNumberEditTest, TakesDigitsOnlyWhenAsked)
{
    CappedNumberEdit field;
    field.set_digits_only(true);
    QTest::keyClicks(&field, "12a3-");
    EXPECT_EQ(field.text(), "123");
    field.set_digits_only(false);
    QTest::keyClicks(&field, "a");
    EXPECT_EQ(field.text(), "123a");
}

}  // namespace
