// Selecting a drop-down item by the start of its text, letters compared
// without regard to case.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>

#include "platform/list_selection.h"
#include "qt_test_application.h"

namespace {

struct PrefixCase {
    const char *text;
    int expected;  // position, -1 for none
};

TEST(ItemBeginningWith, IsTheFirstItemStartingWithTheTextWhateverTheCase)
{
    const QStringList items = {"Original", "112 kbps", "128 kbps", "1280x720", "Custom"};
    const PrefixCase cases[] = {
        {"128", 2},       // a bare number finds its item with the unit
        {"128 kbps", 2},  // the whole text
        {"1", 1},         // the first of several candidates
        {"original", 0},  // case-blind
        {"CUSTOM", 4},
        {"1280x72", 3},   // a shorter text is a start, too
        {"", 0},          // an empty text begins every item
        {"96", -1},
        {"Original Size", -1},  // longer than every item
    };
    for (const PrefixCase &c : cases)
        EXPECT_EQ(first_item_beginning_with(items, QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(first_item_beginning_with({}, QString()), -1) << "an empty list has nothing to find";
}

TEST(SelectItemBeginningWith, SelectsTheItemOrLeavesTheSelectionAsItWas)
{
    ensure_application();
    QComboBox list;
    list.addItems({"64 kbps", "96 kbps", "128 kbps"});
    list.setCurrentIndex(1);
    QSignalSpy activated(&list, &QComboBox::activated);

    EXPECT_EQ(select_item_beginning_with(&list, QStringLiteral("128")), 2);
    EXPECT_EQ(list.currentIndex(), 2);

    EXPECT_EQ(select_item_beginning_with(&list, QStringLiteral("320")), -1);
    EXPECT_EQ(list.currentIndex(), 2) << "no match keeps the selection";

    list.setCurrentIndex(-1);
    EXPECT_EQ(select_item_beginning_with(&list, QStringLiteral("1000")), -1);
    EXPECT_EQ(list.currentIndex(), -1) << "no match keeps an empty selection empty";

    EXPECT_EQ(activated.count(), 0) << "selecting by text is not the user's choice";
    EXPECT_EQ(list_items(&list), QStringList({"64 kbps", "96 kbps", "128 kbps"}));
}

}  // namespace
