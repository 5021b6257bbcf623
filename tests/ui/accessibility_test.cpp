// The windows as screen readers meet them through Qt's accessibility
// interfaces: every control's role, its name (a field's from its label),
// its state, and the file list as a table whose rows read the file name,
// the duration and the status.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "desktop_recorder.h"
#include "platform/dialog_units.h"
#include "qt_test_application.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/settings_dialog.h"
#include "ui/source_list_model.h"

namespace {

using Role = QAccessible::Role;

// Every interface under root, root first, depth first.
std::vector<QAccessibleInterface *> tree_of(QAccessibleInterface *root)
{
    // The vector works as a queue: each node's children are appended at its end, so nodes come
    // level by level with the root at 0. Indexing rather than iterators is needed because
    // push_back may reallocate while the loop runs.
    std::vector<QAccessibleInterface *> nodes{root};
    for (size_t at = 0; at < nodes.size(); ++at) {
        QAccessibleInterface *node = nodes[at];
        // A combo box's list of items is read as its value.
        if (node->role() == QAccessible::ComboBox || node->role() == QAccessible::Table)
            continue;
        for (int child = 0; child < node->childCount(); ++child)
            if (QAccessibleInterface *found = node->child(child))
                nodes.push_back(found);
    }
    return nodes;
}

std::vector<QAccessibleInterface *> tree_of(QWidget *window)
{
    return tree_of(QAccessible::queryAccessibleInterface(window));
}

// What a screen reader calls a control: the text it is labelled by, as
// combo boxes are on Linux, or else its own name; without the access key's
// ampersand and the label's colon.
QString spoken_name(QAccessibleInterface *control)
{
    // Used when no label relation exists, for example for buttons named by their captions.
    QString name = control->text(QAccessible::Name);
    const auto labels = control->relations(QAccessible::Label);
    // The first pair's first member is the labelling widget's interface; its name replaces the
    // control's own name.
    if (!labels.isEmpty())
        name = labels.first().first->text(QAccessible::Name);
    name = without_access_key(name);
    // For example, a label "&Mode:" becomes "Mode".
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// The first interface of role that a screen reader calls name, or null.
QAccessibleInterface *find(const std::vector<QAccessibleInterface *> &nodes, Role role, const QString &name)
{
    // Nodes are searched in tree order, so the nearest match to the root wins when names repeat.
    for (QAccessibleInterface *node : nodes)
        if (node->role() == role && spoken_name(node) == name)
            return node;
    return nullptr;
}

struct Expected {
    Role role;
    const char *name;
};

// Every expected control is there, and nothing a user works is nameless.
void expect_named_controls(QWidget *window, std::initializer_list<Expected> expected)
{
    const std::vector<QAccessibleInterface *> nodes = tree_of(window);
    // Each missing control is reported separately, with its role number, its name and the window's
    // class.
    for (const Expected &control : expected)
        EXPECT_NE(find(nodes, control.role, QString::fromUtf8(control.name)), nullptr)
            << "role " << control.role << " \"" << control.name << "\" in " << window->metaObject()->className();
    // Only roles a user acts on must be named. Static text, windows and dialogs are left out, so
    // unnamed plain labels pass.
    const Role worked[] = {QAccessible::PushButton, QAccessible::Link, QAccessible::ComboBox,
                           QAccessible::EditableText, QAccessible::Table, QAccessible::Graphic,
                           QAccessible::Grouping};
    for (QAccessibleInterface *node : nodes) {
        if (std::find(std::begin(worked), std::end(worked), node->role()) != std::end(worked)) {
            EXPECT_FALSE(spoken_name(node).isEmpty())
                << "a nameless control of role " << node->role() << " in " << window->metaObject()->className()
                << " (" << (node->object() ? node->object()->metaObject()->className() : "") << ")";
        }
    }
}

class MainWindowAccessibility : public testing::Test {
protected:
    void SetUp() override
    {
        // A QApplication must exist before any widget is made.
        ensure_application();
        window = std::make_unique<MainWindow>();
        window->show();
        // The window is shown and activated, and the test waits until it is active, because focus
        // state is only reported for the active window; the assert stops the test if that never
        // happens.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QAccessibleInterface *control(int number)
    {
        // Goes from the control number to the widget and then to its accessibility interface.
        return QAccessible::queryAccessibleInterface(find_control(window.get(), number));
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowAccessibility, NamesEveryControlByItsCaptionLabelOrPurpose)
{
    expect_named_controls(window.get(), {
                                            {QAccessible::Window, "Quorvane"},
                                            {QAccessible::PushButton, "Minimise"},
                                            {QAccessible::PushButton, "Close"},
                                            {QAccessible::PushButton, "Help"},
                                            {QAccessible::PushButton, "About Quorvane"},
                                            {QAccessible::Grouping, "1. Import your audio or video files with drag and drop"},
                                            {QAccessible::Table, "Files to convert"},
                                            {QAccessible::PushButton, "Add File"},
                                            {QAccessible::PushButton, "Remove"},
                                            {QAccessible::Grouping, "2. Output settings"},
                                            {QAccessible::ComboBox, "Mode"},
                                            {QAccessible::ComboBox, "Format"},
                                            {QAccessible::PushButton, "Advanced"},
                                            {QAccessible::EditableText, "Save to"},
                                            {QAccessible::PushButton, "Choose the output folder"},
                                            {QAccessible::PushButton, "Convert"},
                                            {QAccessible::PushButton, "Options"},
                                        });
    // A combo box's Value is the text of its current item, so this checks the default category and
    // format.
    EXPECT_EQ(control(MainWindow::category_list)->text(QAccessible::Value), "Video");
    EXPECT_EQ(control(MainWindow::format_list)->text(QAccessible::Value), "MPEG-4 Video Files (*.mp4)");
    // Setting a new text and reading it back shows that Value follows edits instead of holding a
    // fixed string.
    find_control_as<QLineEdit>(window.get(), MainWindow::output_folder_field)->setText("/music/out");
    EXPECT_EQ(control(MainWindow::output_folder_field)->text(QAccessible::Value), "/music/out");
    // The buttons' shortcuts are told with them.
    EXPECT_EQ(control(MainWindow::help_button)->text(QAccessible::Description), "Help (F1)");
    EXPECT_EQ(control(MainWindow::convert_button)->text(QAccessible::Description), "Convert (Ctrl+Enter)");
}

TEST_F(MainWindowAccessibility, TellsTheStateOfEachControl)
{
    QAccessibleInterface *add_file = control(MainWindow::add_file_button);
    EXPECT_TRUE(add_file->state().focusable);
    // This state depends on SetUp having waited for the window to become active.
    EXPECT_TRUE(add_file->state().focused) << "the window opens with the focus on Add File";
    EXPECT_FALSE(control(MainWindow::remove_button)->state().focused);
    EXPECT_FALSE(control(MainWindow::minimise_button)->state().focusable) << "the band's buttons are no tab stops";

    // Toggling both ways shows that the disabled state is read live from the widget.
    find_control(window.get(), MainWindow::convert_button)->setEnabled(false);
    EXPECT_TRUE(control(MainWindow::convert_button)->state().disabled);
    find_control(window.get(), MainWindow::convert_button)->setEnabled(true);
    EXPECT_FALSE(control(MainWindow::convert_button)->state().disabled);

    auto *list = control(MainWindow::source_list_view);
    EXPECT_TRUE(list->state().multiSelectable);
    EXPECT_TRUE(list->state().focusable);
}

TEST_F(MainWindowAccessibility, ReadsTheFileListAsATableOfFileDurationAndStatus)
{
    SourceListModel &rows = window->source_list();
    // Row 0 ends as done, row 1 is mid-conversion at 45 percent, and row 2 never starts, so its
    // status cell stays empty.
    rows.append_source("/music/Dawn chorus.flac", "00:07:51");
    rows.append_source("/video/Holiday.mp4", "00:01:35");
    rows.append_source("/music/Podcast.mp3", "00:03:25");
    rows.begin_conversion(rows.id_at(0));
    rows.end_conversion(rows.id_at(0), JobState::ended(JobStatus::done));
    rows.begin_conversion(rows.id_at(1));
    rows.show_percent(rows.id_at(1), 45);

    QAccessibleInterface *list = control(MainWindow::source_list_view);
    ASSERT_EQ(list->role(), QAccessible::Table);
    QAccessibleTableInterface *table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3);
    const auto row_text = [&](int row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->cellAt(row, column)->text(QAccessible::Name));
        // Cells are joined with " | ", so an empty status leaves a trailing "| ", as in row 2.
        return cells.join(" | ").toStdString();
    };
    EXPECT_EQ(row_text(0), "/music/Dawn chorus.flac | 00:07:51 | Done");
    EXPECT_EQ(row_text(1), "/video/Holiday.mp4 | 00:01:35 | 45%");
    EXPECT_EQ(row_text(2), "/music/Podcast.mp3 | 00:03:25 | ");
    // For each cell of row 1, its parent must be the list, the list's child index must lead back
    // to it, and it must have exactly one column header, named for its column.
    for (int column = 0; column < 3; ++column) {
        QAccessibleInterface *cell = table->cellAt(1, column);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->parent(), list);
        EXPECT_EQ(list->child(list->indexOfChild(cell)), cell);
        const QList<QAccessibleInterface *> headers = cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers[0]->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(headers[0]->text(QAccessible::Name), QStringList({"File Name", "Duration", "Progress"})[column]);
        EXPECT_EQ(table->columnDescription(column), headers[0]->text(QAccessible::Name));
    }

    // Selection and the current row, as the user moves through the list.
    auto *view = find_control_as<QAbstractItemView>(window.get(), MainWindow::source_list_view);
    // The view needs focus before its current cell can report itself as focused.
    view->setFocus(Qt::TabFocusReason);
    // Making row 2 current also selects it, and only it, as the next checks require.
    view->setCurrentIndex(rows.index(2, 0));
    EXPECT_TRUE(table->isRowSelected(2));
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    EXPECT_TRUE(table->cellAt(2, 1)->state().selected);
    EXPECT_FALSE(table->cellAt(1, 1)->state().selected);
    EXPECT_TRUE(table->cellAt(2, 0)->state().focused);
    EXPECT_EQ(list->focusChild(), table->cellAt(2, 0));
    // Selecting row 0 through the accessibility interface adds to the selection, which leaves two
    // rows selected because the list is multi-selectable.
    EXPECT_TRUE(table->selectRow(0));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 2);

    // The cells follow the rows when a row above them goes.
    rows.removeRow(0);
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(row_text(0), "/video/Holiday.mp4 | 00:01:35 | 45%");
    // The cell's row index is updated, so cell interfaces do not keep stale positions.
    EXPECT_EQ(table->cellAt(0, 0)->tableCellInterface()->rowIndex(), 0);
    EXPECT_EQ(table->cellAt(2, 0), nullptr);
}

TEST(SettingsDialogAccessibility, NamesEveryFieldByItsLabelAndTellsWhichAreOff)
{
    ensure_application();
    // An audio format: its video fields are off.
    SettingsDialog dialog("Audio", "mp3", "mp3");
    dialog.show();
    expect_named_controls(&dialog, {
                                       {QAccessible::Dialog, "Advanced Settings"},
                                       {QAccessible::PushButton, "Minimise"},
                                       {QAccessible::PushButton, "Close"},
                                       {QAccessible::ComboBox, "Preset"},
                                       {QAccessible::Grouping, "Video"},
                                       {QAccessible::ComboBox, "Video codec"},
                                       {QAccessible::ComboBox, "Frame Size"},
                                       {QAccessible::EditableText, "Width"},
                                       {QAccessible::EditableText, "Height"},
                                       {QAccessible::EditableText, "Video bitrate"},
                                       {QAccessible::ComboBox, "Frame Rate"},
                                       {QAccessible::ComboBox, "Aspect Ratio"},
                                       {QAccessible::Grouping, "Audio"},
                                       {QAccessible::ComboBox, "Audio codec"},
                                       {QAccessible::ComboBox, "Sample Rate"},
                                       {QAccessible::ComboBox, "Audio bitrate"},
                                       {QAccessible::ComboBox, "Channels"},
                                       {QAccessible::PushButton, "Up"},
                                       {QAccessible::PushButton, "Down"},
                                       {QAccessible::PushButton, "OK"},
                                       {QAccessible::PushButton, "Cancel"},
                                   });
    const std::vector<QAccessibleInterface *> nodes = tree_of(&dialog);
    // The video fields report disabled; the audio codec is enabled and reads MP3 as its value.
    EXPECT_TRUE(find(nodes, QAccessible::ComboBox, "Video codec")->state().disabled);
    EXPECT_TRUE(find(nodes, QAccessible::EditableText, "Width")->state().disabled);
    EXPECT_FALSE(find(nodes, QAccessible::ComboBox, "Audio codec")->state().disabled);
    EXPECT_EQ(find(nodes, QAccessible::ComboBox, "Audio codec")->text(QAccessible::Value), "MP3");
    // Of the two, only OK is the default button.
    EXPECT_TRUE(find(nodes, QAccessible::PushButton, "OK")->state().defaultButton);
    EXPECT_FALSE(find(nodes, QAccessible::PushButton, "Cancel")->state().defaultButton);
}

TEST(AboutBoxAccessibility, ReadsItsLinksAsLinksThatOpenWhenPressed)
{
    ensure_application();
    // Built before the box, so pressing the link through accessibility is recorded rather than
    // opening anything.
    DesktopRecorder desktop;
    AboutDialog about;
    about.show();
    expect_named_controls(&about, {
                                      {QAccessible::Dialog, "About Quorvane"},
                                      {QAccessible::Graphic, "Quorvane logo"},
                                      {QAccessible::StaticText, "Quorvane"},
                                      {QAccessible::Link, "https://quorvane.org"},
                                      {QAccessible::Link, "support@quorvane.org"},
                                      {QAccessible::PushButton, "OK"},
                                  });
    const std::vector<QAccessibleInterface *> nodes = tree_of(&about);
    QAccessibleInterface *mail = find(nodes, QAccessible::Link, "support@quorvane.org");
    // The mail link's Description is its mailto target, while its Name is the bare address.
    EXPECT_EQ(mail->text(QAccessible::Description), "mailto:support@quorvane.org");
    // The link starts unvisited. Pressing it through the action interface opens exactly one URL
    // and marks it traversed.
    EXPECT_FALSE(mail->state().traversed);
    QAccessibleActionInterface *actions = mail->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].toString(), "mailto:support@quorvane.org");
    EXPECT_TRUE(mail->state().traversed);
}

TEST(CompletionDialogAccessibility, ReadsItsOutcomeAndButtons)
{
    ensure_application();
    // The message becomes the box's static text; the second argument is left empty.
    CompletionDialog dialog(QStringLiteral("Congratulations! All your video/audio conversions are complete!"),
                            QString());
    dialog.show();
    expect_named_controls(&dialog, {
                                       {QAccessible::Dialog, "Congratulations"},
                                       {QAccessible::StaticText,
                                        "Congratulations! All your video/audio conversions are complete!"},
                                       {QAccessible::PushButton, "Open Output Folder"},
                                       {QAccessible::PushButton, "Close"},
                                   });
    // Open Output Folder is the default button, so Enter chooses it.
    EXPECT_TRUE(find(tree_of(&dialog), QAccessible::PushButton, "Open Output Folder")->state().defaultButton);
}

}  // namespace
