// The main window on the desktop: a window that grows and gives the room to
// its list, that maximises, whose dialogs open centred over it, and that is
// worked from the keyboard (Tab in reading order, shortcuts, access keys).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop_recorder.h"
#include "jobs/batch.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "qt_test_application.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/settings_dialog.h"
#include "ui/skin_button.h"
#include "ui/source_list_model.h"
#include "ui/source_list_view.h"

namespace {

using Control = MainWindow::Control;

// Each test gets a new MainWindow that is shown, exposed and made active before the test body
// runs, because the keyboard tests read QApplication::focusWidget() and send keys that only the
// active window receives.
class MainWindowOnTheDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first widget is built, so this comes
        // before the window is created.
        ensure_application();
        window = std::make_unique<MainWindow>();
        window->show();
        // An ASSERT in SetUp stops the test here, so no test body runs against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // activateWindow only asks the window system, and activation arrives later as an event, so
        // events are processed until this window really is the active one.
        ASSERT_TRUE(process_events_until([&] { return QApplication::activeWindow() == window.get(); }));
    }

    QWidget *control(int number) const { return find_control(window.get(), number); }
    SourceListView *list() const { return find_control_as<SourceListView>(window.get(), Control::source_list_view); }

    // Rows that fit the list without scrolling.
    int rows_shown() const { return list()->viewport()->height() / list()->row_height(); }

    // Appends count rows named "/music/track 0.mp3", "/music/track 1.mp3" and so on, each three
    // minutes long; the Delete test checks which of these paths remain.
    void add_rows(int count)
    {
        for (int row = 0; row < count; ++row)
            window->source_list().append_source(QStringLiteral("/music/track %1.mp3").arg(row), "00:03:00");
    }

    // Owned by the fixture and destroyed when the test ends, so no state carries over from one
    // test to the next.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowOnTheDesktop, OpensAtItsSmallestSize)
{
    EXPECT_EQ(window->size(), MainWindow::window_size);
    EXPECT_EQ(window->minimumSize(), MainWindow::window_size);
    // 400 by 300 is below the minimum size, so Qt clamps the request and the window keeps
    // window_size.
    window->resize(400, 300);
    EXPECT_EQ(window->size(), MainWindow::window_size);
}

// The list takes the extra room; every other control keeps its place
// relative to its corner, the folder field takes the extra width and
// Convert stays in the middle.
TEST_F(MainWindowOnTheDesktop, GivesTheExtraRoomToTheListAndKeepsTheRestAtTheirCorners)
{
    // Forty rows is more than the list can show either before or after the resize.
    add_rows(40);
    // Records the geometry of every direct child, keyed by widget, so each control and label can
    // be compared with where it stood at the smallest size.
    std::map<QWidget *, QRect> before;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before[child] = child->geometry();
    const int rows_before = rows_shown();
    // The window grows by 300 pixels in width and 250 in height; every expectation below is
    // written in these two numbers.
    const QSize extra(300, 250);
    window->resize(MainWindow::window_size + extra);
    // Asserted, because a clamped or partly applied resize would make every offset below wrong.
    ASSERT_EQ(window->size(), MainWindow::window_size + extra);

    // 250 more pixels of height at 25 pixels a row gives at least 10 more visible rows; the check
    // is GE because integer division in rows_shown can gain one more row.
    EXPECT_GE(rows_shown(), rows_before + 250 / 25) << "rows shown before: " << rows_before;
    // Only the file name column absorbs the extra width: 275 + 300 = 575, while Duration and
    // Progress stay at 85.
    EXPECT_EQ(list()->columnWidth(SourceListModel::file_name_column), 275 + 300);
    EXPECT_EQ(list()->columnWidth(SourceListModel::duration_column), 85);
    EXPECT_EQ(list()->columnWidth(SourceListModel::progress_column), 85);

    // The change expected for one control: how far its top-left corner moves and how much its size
    // grows.
    struct Expected {
        int number;
        QPoint moved;
        QSize grown;
    };
    // Controls on the right move by the full 300, the output part moves down by 250, and the list
    // and its group grow both ways; Convert moves by 150, half of the extra width, so it stays
    // centred.
    const Expected expected[] = {
        {Control::minimise_button, {300, 0}, {0, 0}},
        {Control::close_button, {300, 0}, {0, 0}},
        {Control::help_button, {300, 0}, {0, 0}},
        {Control::about_button, {300, 0}, {0, 0}},
        {Control::description_text, {0, 0}, {300, 0}},
        {Control::source_group, {0, 0}, {300, 250}},
        {Control::source_list_view, {0, 0}, {300, 250}},
        {Control::add_file_button, {300, 0}, {0, 0}},
        {Control::add_folder_button, {300, 0}, {0, 0}},
        {Control::remove_button, {300, 0}, {0, 0}},
        {Control::output_group, {0, 250}, {300, 0}},
        {Control::category_list, {0, 250}, {0, 0}},
        {Control::format_list, {0, 250}, {0, 0}},
        {Control::advanced_button, {300, 250}, {0, 0}},
        {Control::output_folder_field, {0, 250}, {300, 0}},
        {Control::browse_button, {300, 250}, {0, 0}},
        {Control::beside_source_box, {300, 250}, {0, 0}},
        {Control::convert_button, {150, 250}, {0, 0}},
    };
    for (const Expected &e : expected) {
        QWidget *c = control(e.number);
        const QRect start = before[c];
        // For example, Browse at (x, y) must now be at (x + 300, y + 250) with the same size.
        EXPECT_EQ(c->geometry(), QRect(start.topLeft() + e.moved, start.size() + e.grown)) << "control " << e.number;
    }
    for (QLabel *label : window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        // Labels with a control number were already checked in the table above; only the
        // unnumbered ones are left.
        if (control_number(label) != -1)
            continue;
        // This is read after the resize: the group's bottom has moved down 250, and labels of the
        // output part have moved with it, so they still lie below it, while header labels lie
        // above.
        const bool output_part = label->y() > control(Control::source_group)->geometry().bottom();
        EXPECT_EQ(label->pos(), before[label].topLeft() + QPoint(0, output_part ? 250 : 0))
            << label->text().toStdString();
    }

    // Back at its smallest, everything is where it started.
    window->resize(MainWindow::window_size);
    // Shrinking back must restore every recorded child exactly, so the layout works from the size
    // it is given and not from the previous geometry.
    for (const auto &[child, geometry] : before)
        EXPECT_EQ(child->geometry(), geometry) << control_number(child);
}

TEST_F(MainWindowOnTheDesktop, MaximisesAndRestoresOnADoubleClickInTheTitleBand)
{
    // The point (250, 12) lies in the title band, left of the title buttons, which start at x =
    // 543.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 12));
    // A change of window state reaches the widget through the window system asynchronously, so
    // each change is waited for.
    ASSERT_TRUE(process_events_until([&] { return window->isMaximized(); }));
    EXPECT_TRUE(process_events_until([&] { return window->size() == window->screen()->availableGeometry().size(); }));
    // The list's bottom keeps the same gap to the window's bottom that it has at the smallest
    // size. For example, if the template rect ended at 400 in the 506-pixel-tall window, the gap
    // would be 106, and a 1000-pixel-tall window would end the list at 894.
    EXPECT_EQ(control(Control::source_list_view)->geometry().bottom(),
              window->height() - (MainWindow::window_size.height() - (dialog_rect_to_pixels(28, 100, 301, 80).bottom())));
    // A second double-click in the same place restores the window.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 12));
    ASSERT_TRUE(process_events_until([&] { return !window->isMaximized(); }));
    EXPECT_TRUE(process_events_until([&] { return window->size() == MainWindow::window_size; }));
}

// What a later start needs to come back as the user left it: the window's
// place and size, with its layout.
TEST_F(MainWindowOnTheDesktop, ComesBackAtASavedPlaceAndSize)
{
    window->setGeometry(70, 40, 700, 540);
    // setGeometry is applied asynchronously by the window system, so the test waits until the
    // requested rect is really in place.
    ASSERT_TRUE(process_events_until([&] { return window->geometry() == QRect(70, 40, 700, 540); }));
    // The place and size are saved in the form a later start would read back.
    const QByteArray saved = window->saveGeometry();

    // A second window, never shown yet, restores the bytes before show(), the way a later start
    // would.
    MainWindow again;
    ASSERT_TRUE(again.restoreGeometry(saved));
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.geometry(), QRect(70, 40, 700, 540));
    // Both windows are 700 by 540, so Convert must sit in the same place in each; this shows the
    // layout follows the restored size and not only the frame.
    EXPECT_EQ(find_control(&again, Control::convert_button)->geometry(), control(Control::convert_button)->geometry());
}

TEST_F(MainWindowOnTheDesktop, OwnsItsDialogsAndOpensThemCentredOverItWhereverItStands)
{
    window->move(100, 50);
    // Moves land asynchronously too, so the test waits before reading the geometry used for
    // centring.
    ASSERT_TRUE(process_events_until([&] { return window->pos() == QPoint(100, 50); }));
    const QRect over = window->geometry();
    // Centres a rect of the given size over the window, using integer halves. For example, a
    // 400×300 dialog over a 632×506 window at (100, 50) gets its top-left at (216, 153).
    const auto centred = [&](QSize size) {
        return QRect(over.topLeft() + QPoint((over.width() - size.width()) / 2, (over.height() - size.height()) / 2),
                     size);
    };

    // Reads the dialog of type Dialog that opens while command runs, then
    // closes it with the button numbered close.
    const auto opened = [&]<typename Dialog>(int command, int close) {
        // Filled in by the timer; they stay an empty rect and nullptr if no dialog of the wanted
        // type ever shows, and the checks below then fail.
        QRect where;
        QWidget *owner = nullptr;
        QTimer reader;
        // The dialog runs inside click() below, so it can only be read from a timer that fires
        // while the dialog is up; the timer polls every 10 ms.
        QObject::connect(&reader, &QTimer::timeout, [&] {
            // The cast gives null when there is no modal widget or when the modal widget is of
            // another type, and that tick is skipped.
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            where = dialog->frameGeometry();
            owner = dialog->parentWidget();
            find_control_as<QAbstractButton>(dialog, close)->click();
        });
        // Started before the click, because the click does not return while the dialog is open.
        reader.start(10);
        find_control_as<QAbstractButton>(window.get(), command)->click();
        EXPECT_EQ(owner, window.get());
        return where;
    };
    // The frameless Advanced Settings exactly; the About box by its frame.
    EXPECT_EQ(opened.operator()<SettingsDialog>(Control::advanced_button, SettingsDialog::cancel_button),
              centred(SettingsDialog::window_size));
    // The explicit operator()<AboutDialog> form is needed because the lambda's template parameter
    // cannot be deduced from its arguments. The About box's frame can make it wider than its
    // window_size, so its width is only bounded from below, and it is centred by its measured
    // size.
    const QRect about = opened.operator()<AboutDialog>(Control::about_button, AboutDialog::ok_button);
    EXPECT_GE(about.width(), AboutDialog::window_size.width());
    EXPECT_EQ(about, centred(about.size()));

    // Shown without a modal loop, so it is read directly; show() must already have placed it
    // centred over its parent.
    CompletionDialog completion(QStringLiteral("done"), QString(), window.get());
    completion.show();
    EXPECT_EQ(completion.frameGeometry(), centred(completion.size()));
}

TEST_F(MainWindowOnTheDesktop, TabGoesThroughEveryControlInReadingOrder)
{
    // The window opens with focus on Add File.
    EXPECT_EQ(QApplication::focusWidget(), control(Control::add_file_button)) << "the first thing to do";
    // Fourteen controls in reading order; the minimise and close buttons are left out on purpose
    // and are checked at the end.
    const std::vector<int> reading_order = {
        Control::help_button,       Control::about_button,    Control::source_list_view,
        Control::add_file_button,   Control::add_folder_button, Control::remove_button,
        Control::category_list,     Control::format_list,     Control::advanced_button,
        Control::output_folder_field, Control::browse_button, Control::beside_source_box,
        Control::convert_button,    Control::options_button,
    };
    // The walk starts from Help, the first control in reading order.
    control(reading_order.front())->setFocus(Qt::TabFocusReason);
    // Each step records the focused control's number before pressing the key, so after one step
    // per entry the focus should be back where it started.
    const auto walk = [&](Qt::Key key) {
        std::vector<int> visited;
        for (size_t step = 0; step < reading_order.size(); ++step) {
            visited.push_back(control_number(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        return visited;
    };
    EXPECT_EQ(walk(Qt::Key_Tab), reading_order);
    EXPECT_EQ(QApplication::focusWidget(), control(reading_order.front())) << "Tab comes round again";
    std::vector<int> backwards = walk(Qt::Key_Backtab);
    // Shift+Tab from Help visits Help, Options, Convert, … About. Reversing everything after the
    // first entry turns that into Help, About, …, Options, which is the reading order.
    std::reverse(backwards.begin() + 1, backwards.end());
    EXPECT_EQ(backwards, reading_order);
    // Neither band button can take focus, so Tab never lands on them.
    for (int band_button : {Control::minimise_button, Control::close_button})
        EXPECT_EQ(control(band_button)->focusPolicy(), Qt::NoFocus) << "the band's buttons are the frame's";
}

TEST_F(MainWindowOnTheDesktop, GoesToEachLabelledFieldByItsAccessKey)
{
    // The & in each label's text marks its access key; the label is found by its exact text, &
    // included.
    const struct {
        const char *label;
        Qt::Key key;
        int field;
    } keys[] = {
        {"&Mode:", Qt::Key_M, Control::category_list},
        {"&Format:", Qt::Key_F, Control::format_list},
        {"&Save to:", Qt::Key_S, Control::output_folder_field},
    };
    for (const auto &k : keys) {
        QLabel *label = nullptr;
        // If several labels carry the same text, the last one found is kept.
        for (QLabel *candidate : window->findChildren<QLabel *>())
            if (candidate->text() == QString::fromUtf8(k.label))
                label = candidate;
        ASSERT_NE(label, nullptr) << k.label;
        EXPECT_EQ(label->buddy(), control(k.field)) << k.label;
        // Focus is first moved away to Add File, so the check proves that Alt+letter moved it.
        control(Control::add_file_button)->setFocus();
        QTest::keyClick(window.get(), k.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), control(k.field)) << k.label;
    }
}

TEST_F(MainWindowOnTheDesktop, RunsItsCommandsFromTheirShortcuts)
{
    // Records the message boxes and opened links that the commands produce; they are read back
    // through box_lines() and opened.
    DesktopRecorder desktop;
    int chooser_openings = 0;
    // Counts openings and returns no files, so Ctrl+O opens no real dialog and adds no rows.
    set_file_chooser([&](QWidget *, const QString &) {
        ++chooser_openings;
        return QStringList();
    });
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(chooser_openings, 1) << "Ctrl+O";
    // Cleared before the lambda's captured counter goes out of scope.
    set_file_chooser({});

    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    // Ctrl+Return and keypad Ctrl+Enter both start a conversion; with no rows, each one gives the
    // same empty-list box, so two identical lines of the form "caption: message" are expected.
    EXPECT_EQ(desktop.box_lines(), std::vector<std::string>(2, std::string(empty_list_caption) + ": " +
                                                                   empty_list_message))
        << "Ctrl+Return and Ctrl+Enter with an empty list";

    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_EQ(desktop.opened.size(), 1u) << "F1";
    // F1 opens exactly one link: a local file ending in /help/index.html.
    EXPECT_TRUE(desktop.opened[0].toLocalFile().endsWith(QStringLiteral("/help/index.html")));
}

// Delete takes the selected rows out of the list, except in the folder
// field, where it deletes text.
TEST_F(MainWindowOnTheDesktop, DeletesTheSelectedRowsButNotFromTheFolderField)
{
    add_rows(4);
    // The four rows are tracks 0 to 3. Selecting rows 1 and 3, which are not next to each other,
    // relies on the list's extended selection.
    list()->setFocus(Qt::TabFocusReason);
    list()->selectionModel()->select(window->source_list().index(1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list()->selectionModel()->select(window->source_list().index(3, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Delete removes both selected rows, and the two that remain keep their order.
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_EQ(window->source_list().rowCount(), 2);
    EXPECT_EQ(window->source_list().path_at(0), "/music/track 0.mp3");
    EXPECT_EQ(window->source_list().path_at(1), "/music/track 2.mp3");

    // Row 0 is selected again, so a Delete that reached the list would remove a row.
    list()->selectionModel()->select(window->source_list().index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto *field = find_control_as<QLineEdit>(window.get(), Control::output_folder_field);
    field->setText(QStringLiteral("/out"));
    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    // With the cursor at position 0, Delete removes the leading slash, leaving "out", while the
    // list keeps its two rows.
    EXPECT_EQ(field->text(), "out");
    EXPECT_EQ(window->source_list().rowCount(), 2);
}

}  // namespace
