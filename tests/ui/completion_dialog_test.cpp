// The dialog that ends a batch: its text, and which of its buttons opens the
// output folder.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <vector>

#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "ui/completion_dialog.h"

namespace {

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
    };
    for (const Case &c : cases) {
        desktop.opened.clear();
        CompletionDialog dialog(QStringLiteral("done"), c.folder);
        dialog.show();
        find_control_as<QPushButton>(&dialog, c.button)->click();
        EXPECT_EQ(dialog.result(), c.result) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        ASSERT_EQ(desktop.opened.size(), c.openings) << c.name;
        if (c.openings) {
            EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(c.folder)) << c.name;
        }
    }
}

}  // namespace
