// The Options dialog: it shows the batch's choices, OK takes what the
// controls hold and every other way out leaves them, and it is drawn and
// worked like the program's other skinned dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "qt_test_application.h"
#include "ui/options_dialog.h"
#include "ui/skin_button.h"

namespace {

using Control = OptionsDialog::Control;

QComboBox *at_once_list(OptionsDialog &dialog)
{
    return find_control_as<QComboBox>(&dialog, Control::conversions_at_once_list);
}

QCheckBox *keep_date_box(OptionsDialog &dialog)
{
    return find_control_as<QCheckBox>(&dialog, Control::keep_date_box);
}

QComboBox *taken_name_list(OptionsDialog &dialog)
{
    return find_control_as<QComboBox>(&dialog, Control::taken_name_list);
}

TEST(OptionsDialog, ShowsTheChoicesAndGivesBackWhatTheControlsHold)
{
    ensure_application();
    struct Case {
        BatchOptions options;
        const char *shown;
    } cases[] = {
        {{}, "Automatic"},
        {{.conversions_at_once = 1, .keep_date = false}, "1"},
        {{.conversions_at_once = 4, .keep_date = true}, "4"},
        {{.conversions_at_once = 9, .keep_date = true}, "4"},  // more than the cores: the most offered
        {{.conversions_at_once = 2, .keep_date = true, .taken_name = TakenName::skip}, "2"},
    };
    for (const Case &c : cases) {
        // The second argument is the number of cores. The at-once list offers Automatic and then 1
        // up to that number, so 4 cores give the five items counted below, with "4" as the last
        // and largest.
        OptionsDialog dialog(c.options, 4);
        QComboBox *list = at_once_list(dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 5) << "Automatic and 1 to the cores";
        // A count above the cores is shown as the last item. The case of 9 with 4 cores shows "4",
        // just as a count of 4 does.
        EXPECT_EQ(list->currentText(), c.shown);
        EXPECT_EQ(keep_date_box(dialog)->isChecked(), c.options.keep_date);
        const BatchOptions chosen = dialog.chosen();
        // std::min gives the expected count: 9 asked with 4 cores comes back as 4. Counts of 4 or
        // less, and the default automatic_conversions, must come back as they were given.
        EXPECT_EQ(chosen.conversions_at_once, std::min(c.options.conversions_at_once, 4));
        EXPECT_EQ(chosen.keep_date, c.options.keep_date);
        // The list shows "Skip the file" only for TakenName::skip, and every other value shows
        // "Add a number", including the default in the first case.
        EXPECT_EQ(taken_name_list(dialog)->currentText(),
                  c.options.taken_name == TakenName::skip ? "Skip the file" : "Add a number");
        EXPECT_EQ(chosen.taken_name, c.options.taken_name);

        // Index 0 is Automatic and index 1 is "1", so index 2 is the item "2", and chosen() must
        // then read 2 whatever the case started with.
        list->setCurrentIndex(2);
        keep_date_box(dialog)->setChecked(!c.options.keep_date);
        EXPECT_EQ(dialog.chosen().conversions_at_once, 2);
        EXPECT_EQ(dialog.chosen().keep_date, !c.options.keep_date);
        // This takes index 0 when the case started on skip and index 1 otherwise. Index 0 must
        // therefore be a value other than skip, so chosen() changes either way.
        taken_name_list(dialog)->setCurrentIndex(c.options.taken_name == TakenName::skip ? 0 : 1);
        EXPECT_NE(dialog.chosen().taken_name, c.options.taken_name);
    }
    // These defaults agree with the first case, which starts from BatchOptions{} and shows
    // Automatic with the box checked.
    EXPECT_TRUE(BatchOptions{}.keep_date) << "the date is kept by default";
    EXPECT_EQ(BatchOptions{}.conversions_at_once, automatic_conversions);
}

// OK takes the choices; Cancel, Escape and the band's close leave them.
TEST(OptionsDialog, OnlyOkTakesTheChoices)
{
    ensure_application();
    struct Case {
        const char *way;
        std::function<void(OptionsDialog &)> leave;
        bool taken;
    } cases[] = {
        {"OK", [](OptionsDialog &d) { find_control_as<QPushButton>(&d, Control::ok_button)->click(); }, true},
        {"Enter", [](OptionsDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }, true},
        {"Cancel", [](OptionsDialog &d) { find_control_as<QPushButton>(&d, Control::cancel_button)->click(); }, false},
        {"Escape", [](OptionsDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"band", [](OptionsDialog &d) { find_control_as<QPushButton>(&d, Control::title_close_button)->click(); },
         false},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh dialog so that the result of one way out cannot carry into the
        // next.
        OptionsDialog dialog({}, 2);
        dialog.show();
        // The dialog must be shown and exposed before the key clicks, or Return and Escape would
        // reach no visible window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Unchecking the box gives each way out a change to take or to leave.
        keep_date_box(dialog)->setChecked(false);
        c.leave(dialog);
        // QTRY_VERIFY2 keeps processing events until the dialog hides, because a close may only
        // take effect after queued events.
        QTRY_VERIFY2(!dialog.isVisible(), c.way);
        // Whether the choices are taken is judged only by the result code, so Enter must act as OK
        // and the band's close must act as Cancel.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.taken) << c.way;
    }
}

// Skinned like the completion dialog, worked from the keyboard in reading
// order, each control named for screen readers.
TEST(OptionsDialog, IsSkinnedAndWorkedFromTheKeyboard)
{
    ensure_application();
    OptionsDialog dialog({}, 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The mask must equal the shared rounded region for the dialog's current size, so the corners
    // are cut the way the other skinned dialogs cut theirs.
    EXPECT_EQ(dialog.mask(), rounded_window_region(dialog.size()));
    for (int button : {Control::ok_button, Control::cancel_button, Control::title_close_button})
        EXPECT_NE(find_control_as<SkinButton>(&dialog, button), nullptr) << button;
    // The band's close button takes no focus, which is why it is missing from the tab order
    // checked below.
    EXPECT_EQ(find_control(&dialog, Control::title_close_button)->focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(at_once_list(dialog)->accessibleName(), "Conversions at once");
    EXPECT_EQ(keep_date_box(dialog)->text(), "&Keep the source's date on outputs");
    // The at-once list holds the focus as the dialog opens, and the tab walk starts from there.
    EXPECT_EQ(QApplication::focusWidget(), at_once_list(dialog));
    EXPECT_EQ(taken_name_list(dialog)->accessibleName(), "When the output's name is taken");
    const int order[] = {Control::conversions_at_once_list, Control::taken_name_list, Control::keep_date_box,
                         Control::ok_button, Control::cancel_button};
    // At each step the focused control must be the next one in the order, and then Tab moves on.
    // The taken-name list comes before the keep-date box.
    for (int number : order) {
        EXPECT_EQ(control_number(QApplication::focusWidget()), number);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Alt with K reaches the box through the & in its text checked above. Alt with C and with N
    // must reach the at-once list and the taken-name list.
    QTest::keyClick(&dialog, Qt::Key_K, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), keep_date_box(dialog));
    QTest::keyClick(&dialog, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), at_once_list(dialog));
    QTest::keyClick(&dialog, Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), taken_name_list(dialog));
}

}  // namespace
