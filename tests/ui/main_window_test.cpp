// The main window as the user meets it: its shape and title, and every way
// of minimising or closing it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

#include "jobs/format_tables.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "platform/frameless_window.h"
#include "profiles/profile_catalogue.h"
#include "qt_test_application.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/source_list_view.h"

namespace {

using Control = MainWindow::Control;

// Like the desktop fixture, each test gets a new shown and exposed window, but this one is not
// activated; tests that need keys activate their own window.
class ShownMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Looks up a numbered control of the fixture's window as a push button.
    QPushButton *button(int number) { return find_control_as<QPushButton>(window.get(), number); }

    std::unique_ptr<MainWindow> window;
};

TEST_F(ShownMainWindow, IsAFramelessRoundedWindowOfTheSkinsSize)
{
    // 632 by 506 is the window's fixed smallest size, the window_size that the other tests use.
    EXPECT_EQ(window->size(), QSize(632, 506));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // The window is clipped to the rounded region that rounded_window_region gives for its own
    // size.
    EXPECT_EQ(window->mask(), rounded_window_region(QSize(632, 506)));
    EXPECT_EQ(window->windowTitle(), "Quorvane");
}

TEST_F(ShownMainWindow, HasItsTitleButtonsInTheBandAtTheirTemplatePlaces)
{
    ASSERT_NE(button(Control::minimise_button), nullptr);
    ASSERT_NE(button(Control::close_button), nullptr);
    // Minimise, 30 pixels wide, and Close, 48 pixels wide, sit on the top edge.
    EXPECT_EQ(button(Control::minimise_button)->pos(), QPoint(543, 0));
    EXPECT_EQ(button(Control::close_button)->pos(), QPoint(575, 0));
    // QRect::right() is inclusive, so 631 is the last pixel column of the 632-pixel-wide window;
    // Close ends at 575 + 48 − 1 = 622.
    EXPECT_LE(button(Control::close_button)->geometry().right(), 631);
    // Both buttons must lie inside the title band, whose last row is title_band_height − 1.
    EXPECT_LE(button(Control::close_button)->geometry().bottom(), title_band_height - 1);
}

// Where each control of the window sits, in pixels, and what it says. The
// bitmap buttons keep their template corner and take their pictures' size;
// Help and About sit in the header instead.
struct PlacedControl {
    // -1 for a text that has no control number.
    int number;
    // nullptr means the text is not checked.
    const char *text;
    // Expected geometry in pixels, either converted from template units or built from a template
    // corner and a fixed picture size.
    QRect place;
};

// Options is placed from the bottom-right corner: 632 − 117 = 515 and 506 − 56 = 450, so it stands
// at (515, 450), 90 by 27.
const PlacedControl numbered_controls[] = {
    {Control::minimise_button, nullptr, QRect(dialog_rect_to_pixels(362, 0, 0, 0).topLeft(), QSize(30, 22))},
    {Control::close_button, nullptr, QRect(dialog_rect_to_pixels(383, 0, 0, 0).topLeft(), QSize(48, 22))},
    {Control::help_button, nullptr, QRect(360, 34, 60, 55)},
    {Control::about_button, nullptr, QRect(440, 34, 60, 55)},
    {Control::description_text,
     "Quorvane is an easy-to-use media conversion application, which allows you to convert video "
     "and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc.",
     dialog_rect_to_pixels(18, 63, 385, 20)},
    {Control::source_group, "", dialog_rect_to_pixels(18, 86, 385, 102)},
    {Control::source_list_view, nullptr, dialog_rect_to_pixels(28, 100, 301, 80)},
    {Control::add_file_button, "Add File", QRect(dialog_rect_to_pixels(336, 100, 0, 0).topLeft(), QSize(90, 27))},
    {Control::add_folder_button, "Add Folder", QRect(dialog_rect_to_pixels(336, 124, 0, 0).topLeft(), QSize(90, 27))},
    {Control::remove_button, "Remove", QRect(dialog_rect_to_pixels(336, 148, 0, 0).topLeft(), QSize(90, 27))},
    {Control::output_group, "", dialog_rect_to_pixels(18, 198, 386, 70)},
    {Control::category_list, nullptr, dialog_rect_to_pixels(71, 212, 202, 12)},
    {Control::format_list, nullptr, dialog_rect_to_pixels(71, 229, 202, 12)},
    {Control::advanced_button, "Advanced", QRect(dialog_rect_to_pixels(279, 224, 0, 0).topLeft(), QSize(131, 31))},
    {Control::output_folder_field, "", dialog_rect_to_pixels(71, 247, 196, 14)},
    {Control::browse_button, "...", QRect(dialog_rect_to_pixels(271, 247, 0, 0).topLeft(), QSize(31, 22))},
    {Control::beside_source_box, "&Beside each source", dialog_rect_to_pixels(293, 248, 104, 12)},
    {Control::convert_button, "Convert", QRect(dialog_rect_to_pixels(159, 276, 0, 0).topLeft(), QSize(131, 31))},
    {Control::options_button, "Options", QRect(QPoint(MainWindow::window_size.width() - 117,
                                                      MainWindow::window_size.height() - 56), QSize(90, 27))},
};

// Labels without numbers, found by their exact text; only their top-left corner and height are
// fixed, since their width may grow.
const PlacedControl unnumbered_texts[] = {
    {-1, "1. Import your audio or video files with drag and drop", dialog_rect_to_pixels(27, 86, 183, 8)},
    {-1, "2. Output settings", dialog_rect_to_pixels(27, 198, 61, 11)},
    {-1, "&Mode:", dialog_rect_to_pixels(40, 214, 24, 14)},
    {-1, "&Format:", dialog_rect_to_pixels(34, 231, 30, 14)},
    {-1, "&Save to:", dialog_rect_to_pixels(32, 249, 30, 12)},
};

// Gives the text a control shows for the kinds that show one: a button's text (check boxes
// included), a label's text, a group's title or a field's contents. Any other widget, such as a
// list or combo box, gives an empty string.
QString text_of(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    if (auto *field = qobject_cast<QLineEdit *>(control))
        return field->text();
    return {};
}

TEST_F(ShownMainWindow, HasEveryControlAtItsPlaceWithItsText)
{
    for (const PlacedControl &expected : numbered_controls) {
        QWidget *control = find_control(window.get(), expected.number);
        ASSERT_NE(control, nullptr) << expected.number;
        EXPECT_EQ(control->geometry(), expected.place) << "control " << expected.number;
        // A control at the right place must also be visible.
        EXPECT_TRUE(control->isVisible()) << "control " << expected.number;
        // The title and picture buttons show no text of their own, the
        // output folder shows the music folder.
        if (expected.text && expected.number != Control::output_folder_field) {
            // An empty expected text still matches, because text_of also gives an empty string for
            // group boxes without a title.
            EXPECT_EQ(text_of(control), QString::fromUtf8(expected.text)) << expected.number;
        }
    }
    for (const PlacedControl &expected : unnumbered_texts) {
        QLabel *label = nullptr;
        for (QLabel *candidate : window->findChildren<QLabel *>()) {
            if (candidate->text() == QString::fromUtf8(expected.text))
                label = candidate;
        }
        ASSERT_NE(label, nullptr) << expected.text;
        // One-line texts keep their corner and grow to show their text whole.
        EXPECT_EQ(label->pos(), expected.place.topLeft()) << expected.text;
        // The height is exact; the width need only be at least the template's and at least the
        // label's own size hint, so the text is never cut off.
        EXPECT_EQ(label->height(), expected.place.height()) << expected.text;
        EXPECT_GE(label->width(), expected.place.width()) << expected.text;
        EXPECT_GE(label->width(), label->sizeHint().width()) << expected.text;
    }
}

TEST_F(ShownMainWindow, ShowsTheSourceListsThreeCentredColumns)
{
    auto *list = find_control_as<SourceListView>(window.get(), Control::source_list_view);
    ASSERT_NE(list, nullptr);
    // Rows are 25 pixels high, the figure the desktop test's row counting relies on.
    EXPECT_EQ(list->row_height(), 25);
    EXPECT_EQ(list->image_size(), QSize(12, 12));
    ASSERT_EQ(list->model()->columnCount(), 3);
    const char *const headings[] = {"File Name", "Duration", "Progress"};
    // 275 + 85 + 85 = 445 pixels across the three columns.
    const int widths[] = {275, 85, 85};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        EXPECT_EQ(list->columnWidth(column), widths[column]) << headings[column];
        EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                      .value<Qt::Alignment>(),
                  Qt::AlignCenter);
    }
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // Extended selection is what lets the Delete test select rows 1 and 3 together.
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ShownMainWindow, StartsWithTheMusicFolderWhenItExists)
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // When the music location is not an existing folder, the field must start empty.
    const QString expected = QFileInfo(music).isDir() ? music : QString();
    EXPECT_EQ(find_control_as<QLineEdit>(window.get(), Control::output_folder_field)->text(), expected);
}

TEST_F(ShownMainWindow, ListsTheCategoriesWithVideoChosenAndItsFormats)
{
    auto *categories = find_control_as<QComboBox>(window.get(), Control::category_list);
    auto *formats = find_control_as<QComboBox>(window.get(), Control::format_list);
    ASSERT_EQ(categories->count(), 5);
    const char *const expected[] = {"Video", "Audio", "Device", "Online Video", "HTML5 Embed Video"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(categories->itemText(i), expected[i]);
    EXPECT_EQ(categories->currentText(), "Video");

    // Each change of category refills the format list from that category's table, in table order,
    // with the first entry chosen.
    for (int category = 0; category < 5; ++category) {
        categories->setCurrentIndex(category);
        const std::span<const FormatEntry> table = formats_of_category(category);
        ASSERT_EQ(formats->count(), static_cast<int>(table.size())) << expected[category];
        for (int i = 0; i < formats->count(); ++i)
            EXPECT_EQ(formats->itemText(i), table[i].display_name) << expected[category];
        EXPECT_EQ(formats->currentIndex(), 0) << expected[category];
    }
    categories->setCurrentIndex(0);
    // Going back to Video gives its 17 formats again, with MP4 first.
    EXPECT_EQ(formats->count(), 17);
    EXPECT_EQ(formats->currentText(), "MPEG-4 Video Files (*.mp4)");
}

// Settings confirmed in Advanced Settings serve the format they were chosen
// for: any change of category or format gives them up.
TEST_F(ShownMainWindow, ForgetsAdvancedSettingsWhenTheCategoryOrFormatChanges)
{
    auto *categories = find_control_as<QComboBox>(window.get(), Control::category_list);
    auto *formats = find_control_as<QComboBox>(window.get(), Control::format_list);
    // A preset marked as confirmed; every other field is zero.
    ProfilePreset confirmed{};
    confirmed.confirmed = 1;
    // The window starts with no valid settings.
    EXPECT_EQ(window->settings().valid, 0);

    window->apply_advanced_settings(confirmed);
    ASSERT_EQ(window->settings().valid, 1);
    // Choosing Audio clears the settings and refills the formats, 11 of them, starting with MP3.
    categories->setCurrentIndex(1);
    EXPECT_EQ(window->settings().valid, 0);
    EXPECT_EQ(formats->currentText(), "MP3 Files (*.mp3)");
    EXPECT_EQ(formats->count(), 11);

    window->apply_advanced_settings(confirmed);
    // A change of format alone, within the same category, also clears them.
    formats->setCurrentIndex(2);
    EXPECT_EQ(window->settings().valid, 0);
}

// Advanced opens the dialog on the chosen format; only its OK hands the
// choice over, marking the settings valid for the next Convert.
TEST_F(ShownMainWindow, TakesTheAdvancedSettingsOnlyWhenTheDialogIsConfirmed)
{
    // Audio, whose first format is MP3.
    find_control_as<QComboBox>(window.get(), Control::category_list)->setCurrentIndex(1);  // Audio, MP3
    // Plays the user in the dialog: picks the preset at position preset, if
    // not negative, then clicks the button numbered choice.
    const auto answer_dialog = [&](int preset, int choice) {
        QTimer user;
        // Polls every 10 ms, scanning the top-level widgets for a visible SettingsDialog, and
        // answers the first one it finds.
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<SettingsDialog *>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (preset >= 0) {
                    auto *presets = find_control_as<QComboBox>(dialog, SettingsDialog::preset_list);
                    presets->setCurrentIndex(preset);
                    // setCurrentIndex only emits currentIndexChanged; activated, the signal for a
                    // choice made by the user, is sent by hand.
                    emit presets->activated(preset);  // as a choice of the user's
                }
                find_control_as<QPushButton>(dialog, choice)->click();
            }
        });
        // Started before the click, so it is already polling while the dialog is up; the timer is
        // destroyed, and stops, when the lambda returns.
        user.start(10);
        button(Control::advanced_button)->click();
    };

    // Preset 3 is picked but then cancelled, so the settings stay invalid and zero.
    answer_dialog(3, SettingsDialog::cancel_button);
    EXPECT_EQ(window->settings().valid, 0);
    EXPECT_EQ(window->settings().sample_rate, 0) << "Cancel changed the settings";

    answer_dialog(3, SettingsDialog::ok_button);
    EXPECT_EQ(window->settings().valid, 1);
    // The same preset confirmed with OK gives 22050 Hz.
    EXPECT_EQ(window->settings().sample_rate, 22050) << "the voice preset of MP3";

    answer_dialog(0, SettingsDialog::cancel_button);
    // Cancelling a later visit leaves the settings confirmed earlier untouched.
    EXPECT_EQ(window->settings().valid, 1) << "Cancel gave up the confirmed settings";
    EXPECT_EQ(window->settings().sample_rate, 22050);
}

// Options opens its dialog over the window; OK gives the next Convert its
// choices, Cancel leaves them.
TEST_F(ShownMainWindow, TakesTheOptionsOnlyWhenTheDialogIsConfirmed)
{
    const auto answer_dialog = [&](int choice) {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<OptionsDialog *>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                EXPECT_EQ(dialog->parentWidget(), window.get());
                // Index 1 of the conversions list means one conversion at a time, as the OK case
                // then shows.
                find_control_as<QComboBox>(dialog, OptionsDialog::conversions_at_once_list)->setCurrentIndex(1);
                find_control_as<QCheckBox>(dialog, OptionsDialog::keep_date_box)->setChecked(false);
                find_control_as<QPushButton>(dialog, choice)->click();
            }
        });
        user.start(10);
        button(Control::options_button)->click();
    };
    answer_dialog(OptionsDialog::cancel_button);
    // After Cancel, the options keep their starting values: automatic conversions and keep date
    // on.
    EXPECT_EQ(window->options().conversions_at_once, automatic_conversions);
    EXPECT_TRUE(window->options().keep_date);
    answer_dialog(OptionsDialog::ok_button);
    EXPECT_EQ(window->options().conversions_at_once, 1);
    EXPECT_FALSE(window->options().keep_date);
}

TEST_F(ShownMainWindow, KeepsTheOutputFolderWhenTheBrowserIsCancelled)
{
    auto *folder = find_control_as<QLineEdit>(window.get(), Control::output_folder_field);
    folder->setText("/somewhere/else");
    QString browser_started_in;
    QString answer;
    // Records where the browser starts and answers with answer. An empty answer stands for a
    // cancelled browser, and since answer is captured by reference, changing it changes the next
    // reply.
    set_folder_browser([&](QWidget *, const QString &start) {
        browser_started_in = start;
        return answer;
    });
    button(Control::browse_button)->click();
    EXPECT_EQ(browser_started_in, "/somewhere/else");
    // Cancelling leaves the typed folder in place.
    EXPECT_EQ(folder->text(), "/somewhere/else");

    answer = "/chosen/folder";
    button(Control::browse_button)->click();
    EXPECT_EQ(folder->text(), "/chosen/folder");
    // Cleared before the captured locals go out of scope.
    set_folder_browser({});
}

TEST_F(ShownMainWindow, DrawsTheTitleNearWhiteInTheBandTwentyPixelsFromTheLeft)
{
    // The grab is in device pixels, so logical coordinates are multiplied by the device pixel
    // ratio and results divided by it.
    const QImage image = window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QColor title_colour(250, 250, 250);
    int leftmost = image.width();
    int title_pixels = 0;
    // Scans the title band, over the first 200 logical pixels, for exact (250, 250, 250) pixels,
    // noting how many there are and the leftmost one.
    for (int y = 0; y < title_band_height * ratio; ++y) {
        for (int x = 0; x < 200 * ratio; ++x) {
            if (image.pixelColor(x, y) == title_colour) {
                ++title_pixels;
                leftmost = std::min(leftmost, x);
            }
        }
    }
    EXPECT_GT(title_pixels, 20);
    // For example, at ratio 2 a leftmost pixel at x = 42 means 21 logical pixels, which is inside
    // 20 to 23.
    EXPECT_GE(leftmost / ratio, 20);
    EXPECT_LE(leftmost / ratio, 23);
    // A point well inside the window is not the title colour, so the count above is the title's
    // and not the background's.
    EXPECT_NE(image.pixelColor(int(300 * ratio), int(300 * ratio)), title_colour);
}

TEST_F(ShownMainWindow, MinimisesOnItsMinimiseButton)
{
    QTest::mouseClick(button(Control::minimise_button), Qt::LeftButton);
    // The click must leave the window in the minimised state.
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
}

// Each way of closing ends the window's run: finished is what ends the
// program.
TEST(MainWindowClosing, EndsTheRunOnTheCloseButtonAltF4CtrlQAndTheWindowManagersClose)
{
    ensure_application();
    struct Way {
        const char *name;
        // One way of closing, applied to a window that is already shown and active.
        std::function<void(MainWindow &)> close;
    };
    const Way ways[] = {
        {"close button",
         [](MainWindow &window) {
             QTest::mouseClick(find_control_as<QPushButton>(&window, Control::close_button), Qt::LeftButton);
         }},
        {"Alt+F4", [](MainWindow &window) { QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier); }},
        {"Ctrl+Q in the folder field",
         [](MainWindow &window) {
             QWidget *field = find_control(&window, Control::output_folder_field);
             field->setFocus();
             // Focus is put in a text field first, so the shortcut must still reach the window
             // while the field has it.
             QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"window manager", [](MainWindow &window) { window.windowHandle()->close(); }},
    };
    // Each way closes its window, so each gets a new window of its own.
    for (const Way &way : ways) {
        MainWindow window;
        // Watching QDialog::finished on the window shows that MainWindow is a QDialog; the spy is
        // set up before show() so no emission can be missed.
        QSignalSpy finished(&window, &QDialog::finished);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << way.name;
        window.activateWindow();
        way.close(window);
        // Exactly one finished per way, and the window must end up hidden.
        EXPECT_TRUE(process_events_until([&] { return finished.count() == 1; })) << way.name;
        EXPECT_FALSE(window.isVisible()) << way.name;
    }
}

// Escape and Enter close dialogs; the program's only window stays open,
// wherever the focus is.
TEST(MainWindowClosing, NeverClosesOnEscapeOrEnter)
{
    ensure_application();
    MainWindow window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A text field, the list and a combo box are each given focus in turn.
    for (int number : {Control::output_folder_field, Control::source_list_view, Control::category_list}) {
        QWidget *control = find_control(&window, number);
        control->setFocus();
        // QDialog's usual handling closes a dialog on Escape and on Enter; each key is sent to the
        // focused control.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(control, key);
        // Events are processed, so a close posted by any of these keys would already have happened
        // before the count is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 0) << "control " << number;
        EXPECT_TRUE(window.isVisible()) << "control " << number;
    }
}

// A focused push button takes Enter as its own click; the window stays.
TEST(MainWindowClosing, LeavesEnterOnAFocusedPushButtonToTheButton)
{
    ensure_application();
    MainWindow window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    int chooser_openings = 0;
    // Counts the openings of the file chooser, so the test can see that the button was clicked.
    set_file_chooser([&](QWidget *, const QString &) {
        ++chooser_openings;
        return QStringList();
    });
    QWidget *add_file = find_control(&window, Control::add_file_button);
    add_file->setFocus();
    // Return on the focused Add File button clicks it.
    QTest::keyClick(add_file, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Cleared before the captured counter goes out of scope.
    set_file_chooser({});
    EXPECT_EQ(chooser_openings, 1);
    EXPECT_EQ(finished.count(), 0);
    // The button's click ran exactly once, and the window neither finished nor hid.
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
