// The dialog that ends a batch: its text, its skinned look, and which of its
// buttons and keys opens the output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <vector>

#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "ui/completion_dialog.h"
#include "ui/skin_button.h"
#include "widget_pixels.h"

namespace {

// The three cases show the rule. The congratulation appears only when failed is zero. Otherwise
// the text reads "failed of converted", so the first argument is taken as all conversions, failed
// ones included: 5 with 2 failed gives "2 of 5", and 4 with 4 failed gives "4 of 4".
TEST(CompletionOutcome, ClaimsSuccessOnlyWhenNothingFailed)
{
    ensure_application();
    struct Case {
        int converted, failed;
        const char *expected;
    } cases[] = {
        {3, 0, "Congratulations! All your video/audio conversions are complete!"},
        {5, 2, "2 of 5 conversions failed."},
        {4, 4, "4 of 4 conversions failed."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(completion_outcome(c.converted, c.failed), c.expected);
}

// The caption stays "Congratulations" even when the outcome reports failures, as here. The outcome
// string is shown in the label exactly as passed. The open button is the dialog's default button,
// which matches Enter opening the folder in the key test below.
TEST(CompletionDialog, ShowsTheBatchsOutcomeUnderItsCaption)
{
    ensure_application();
    CompletionDialog dialog(QStringLiteral("2 of 5 conversions failed."), QStringLiteral("/out"));
    EXPECT_EQ(dialog.windowTitle(), "Congratulations");
    EXPECT_EQ(find_control_as<QLabel>(&dialog, CompletionDialog::outcome_text)->text(),
              "2 of 5 conversions failed.");
    auto *open = find_control_as<QPushButton>(&dialog, CompletionDialog::open_folder_button);
    auto *close = find_control_as<QPushButton>(&dialog, CompletionDialog::close_button);
    EXPECT_EQ(open->text(), "Open Output Folder");
    EXPECT_TRUE(open->isDefault());
    EXPECT_EQ(close->text(), "Close");
}

// After failures the dialog grows by a list naming each failed file with
// its reason, in order, scrolling when long, read by screen readers by its
// name; its buttons stay below the list. Without failures there is none.
TEST(CompletionDialog, NamesEachFailedFileWithItsReason)
{
    ensure_application();
    CompletionDialog plain(QStringLiteral("done"), QStringLiteral("/out"));
    // Without a failure list the list control is never created, so find_control returns null
    // rather than an empty list.
    EXPECT_EQ(find_control(&plain, CompletionDialog::failure_list), nullptr);

    QList<CompletionDialog::Failure> failures;
    // Twenty entries are more than the list shows at once, so its scroll bar gets a positive
    // maximum. One reason is replaced by a long one to check that a reason with parentheses and
    // commas is kept whole after the file name.
    for (int i = 0; i < 20; ++i)
        failures.append({QStringLiteral("/music/take %1.wav").arg(i), QStringLiteral("Invalid data found")});
    failures[1].reason = QStringLiteral("the conversion process ended unexpectedly (signal 11, Segmentation fault)");
    CompletionDialog dialog(QStringLiteral("20 of 20 conversions failed."), QStringLiteral("/out"), nullptr, failures);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *list = find_control_as<QListWidget>(&dialog, CompletionDialog::failure_list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 20);
    // Items start with the file name alone, not its folder; the full path goes to the tooltip
    // instead, as the check on item 1 shows.
    EXPECT_EQ(list->item(0)->text(), "take 0.wav: Invalid data found");
    EXPECT_EQ(list->item(1)->text(),
              "take 1.wav: the conversion process ended unexpectedly (signal 11, Segmentation fault)");
    EXPECT_TRUE(list->item(1)->toolTip().startsWith("/music/take 1.wav"));
    EXPECT_EQ(list->accessibleName(), "Files that failed");
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "a long list does not scroll";
    // Comparing with the dialog that has no failures shows that the list adds height rather than
    // squeezing into the same window.
    EXPECT_GT(dialog.height(), plain.height());
    // Each button must start at or below the list's bottom edge and end inside the dialog, so the
    // taller layout neither overlaps the buttons nor clips them.
    for (int button : {CompletionDialog::open_folder_button, CompletionDialog::close_button}) {
        QWidget *control = find_control(&dialog, button);
        EXPECT_GE(control->y(), list->geometry().bottom()) << button;
        EXPECT_LE(control->geometry().bottom(), dialog.height()) << button;
    }
}

// Drawn in the skin like Advanced Settings: frameless and rounded, its
// title in the dark band with a close button there, skinned buttons on the
// light body.
TEST(CompletionDialog, IsDrawnInTheSkin)
{
    ensure_application();
    CompletionDialog dialog(QStringLiteral("done"), QStringLiteral("/out"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The window mask must equal rounded_window_region for the dialog's current size; checking
    // after show means the size is final.
    EXPECT_EQ(dialog.mask(), rounded_window_region(dialog.size()));
    // Each skinned button has a fixed pixel size, the band's close button included, and must lie
    // wholly inside the dialog.
    const struct {
        int number;
        QSize size;
    } buttons[] = {
        {CompletionDialog::open_folder_button, {128, 27}},
        {CompletionDialog::close_button, {90, 27}},
        {CompletionDialog::title_close_button, {48, 22}},
    };
    for (const auto &expected : buttons) {
        auto *button = find_control_as<SkinButton>(&dialog, expected.number);
        ASSERT_NE(button, nullptr) << expected.number;
        EXPECT_EQ(button->size(), expected.size) << expected.number;
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog.size()).contains(button->geometry())) << expected.number;
    }
    // Ending above title_band_height places the band's close button inside the dark band.
    EXPECT_LT(find_control(&dialog, CompletionDialog::title_close_button)->geometry().bottom(), title_band_height);
    const QImage image = painted(dialog);
    // The point (100, 5) lies in the band and must be dark, with grey below 80. A point 10 pixels
    // in from the bottom-left corner lies on the body and must be light, above 200.
    EXPECT_LT(qGray(image.pixel(100, 5)), 80) << "the band";
    EXPECT_GT(qGray(image.pixel(10, image.height() - 10)), 200) << "the body";
}

// The cases separate closing from opening. Only the open button both accepts and opens the folder,
// and it does so once. Close and the band's close button reject and open nothing. With an empty
// folder the open button still accepts but opens nothing.
TEST(CompletionDialog, OpensTheOutputFolderOnlyFromItsOpenButton)
{
    ensure_application();
    TemporaryFolder output;
    DesktopRecorder desktop;
    struct Case {
        const char *name;
        QString folder;
        int button;
        int result;
        size_t openings;
    };
    const Case cases[] = {
        {"Open Output Folder", QString::fromStdString(output.path()),
         CompletionDialog::open_folder_button, QDialog::Accepted, 1},
        {"Close", QString::fromStdString(output.path()), CompletionDialog::close_button,
         QDialog::Rejected, 0},
        {"no folder to open", QString(), CompletionDialog::open_folder_button, QDialog::Accepted, 0},
        {"the band's close button", QString::fromStdString(output.path()), CompletionDialog::title_close_button,
         QDialog::Rejected, 0},
    };
    for (const Case &c : cases) {
        // One DesktopRecorder serves every case, so it is cleared each round and counts only this
        // dialog's openings.
        desktop.opened.clear();
        CompletionDialog dialog(QStringLiteral("done"), c.folder);
        dialog.show();
        find_control_as<QPushButton>(&dialog, c.button)->click();
        EXPECT_TRUE(process_events_until([&] { return !dialog.isVisible(); })) << c.name;
        EXPECT_EQ(dialog.result(), c.result) << c.name;
        ASSERT_EQ(desktop.opened.size(), c.openings) << c.name;
        if (c.openings) {
            // What the desktop receives is the local-file URL of the folder given to the
            // constructor.
            EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(c.folder)) << c.name;
        }
    }
}

// Enter is "Open Output Folder", wherever the focus is; Escape is "Close".
TEST(CompletionDialog, TakesEnterAsOpenAndEscapeAsClose)
{
    ensure_application();
    TemporaryFolder output;
    DesktopRecorder desktop;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        desktop.opened.clear();
        CompletionDialog dialog(QStringLiteral("done"), QString::fromStdString(output.path()));
        dialog.show();
        // The dialog must be active before the key is sent. The key goes to whichever control
        // holds the focus, or to the dialog itself when none does, so the answer cannot depend on
        // where the focus starts.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, key);
        // The test expects the dialog hidden as soon as the key click returns, with no event-loop
        // wait in between.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(desktop.opened.size(), key == Qt::Key_Return ? 1u : 0u);
    }
}

}  // namespace
