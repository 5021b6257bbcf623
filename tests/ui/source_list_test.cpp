// Filling and trimming the main window's source list: Add File, dropping
// files on the window and Remove.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "desktop_recorder.h"
#include "jobs/source_files.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

struct ListedRow {
    std::string path;
    std::string duration;
    bool operator==(const ListedRow &) const = default;
};

void PrintTo(const ListedRow &row, std::ostream *out)
{
    *out << '{' << row.path << ", \"" << row.duration << "\"}";
}

class SourceList : public testing::Test {
protected:
    void SetUp() override
    {
        // Widgets cannot be created before an application object exists, so the application is
        // made sure of before the window.
        ensure_application();
        window = std::make_unique<MainWindow>();
        window->show();
        // Waiting for the window to be exposed means the clicks and drag events the tests send go
        // to a mapped window; a failure here stops the test in SetUp.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The chooser installed by add_through_dialog captures that method's locals by reference,
        // so an empty chooser is put back before those references could be used again by a later
        // test.
        set_file_chooser({});
    }

    // Reads the model row by row through path_at and duration_at, so the result keeps the list's
    // order and shows an unprobed or unreadable file's duration as "".
    std::vector<ListedRow> rows() const
    {
        std::vector<ListedRow> listed;
        const SourceListModel &model = window->source_list();
        for (int row = 0; row < model.rowCount(); ++row)
            listed.push_back({model.path_at(row).toStdString(), model.duration_at(row).toStdString()});
        return listed;
    }

    // Adds paths through the Add File button, as the user choosing them in
    // its dialog would; returns the filter text the dialog was given.
    QString add_through_dialog(const QStringList &paths)
    {
        QString filter;
        // The chooser stands in for the file dialog: it records the filter text it is given and
        // hands back the paths as the user's choice, where an empty list plays a cancelled dialog.
        set_file_chooser([&](QWidget *, const QString &given) {
            filter = given;
            return paths;
        });
        // The filter is read right after click returns, so the button's handler must call the
        // chooser before click returns.
        find_control_as<QPushButton>(window.get(), 3)->click();
        return filter;
    }

    // Drops paths on the window as a file manager would.
    void drop(const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPointF middle(window->width() / 2.0, window->height() / 2.0);
        // The window must accept the drag entering before the drop is sent, as a file manager's
        // drag would need.
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        ASSERT_TRUE(drop.isAccepted());
        // Both events were sent directly, so a change here means the window listed files or raised
        // a warning before the drop returned; the tests expect this to stay false because that
        // work is meant to come afterwards.
        dropped_during_handshake =
            window->source_list().rowCount() != rows_before_drop || !desktop.boxes.empty();
    }

    void wait_for_probes()
    {
        // Polls the event loop until the window reports no probes running, then runs one more pass
        // so results already posted are delivered before the rows are read.
        ASSERT_TRUE(process_events_until([&] { return !window->probing_sources(); }));
        QCoreApplication::processEvents();
    }

    void select_rows(const std::vector<int> &positions)
    {
        // The selection is cleared first, so an empty positions list leaves no row selected, and
        // each position selects its whole row.
        auto *list = find_control_as<QTreeView>(window.get(), MainWindow::source_list_view);
        list->selectionModel()->clearSelection();
        for (int row : positions)
            list->selectionModel()->select(window->source_list().index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before window, so desktop is built first and destroyed last, and it outlives every
    // message box the window raises.
    DesktopRecorder desktop;
    std::unique_ptr<MainWindow> window;
    int rows_before_drop = 0;
    bool dropped_during_handshake = false;
};

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

TEST_F(SourceList, AddFileListsEveryChosenFileInOrderWithItsDuration)
{
    const std::string mp4 = clip_mp4_h264_aac();
    const std::string wav = clip_wav_pcm();
    const std::string unreadable = write_garbage_file("unreadable.mp4");

    const QString filter = add_through_dialog({q(mp4), q(unreadable), q(wav)});
    EXPECT_EQ(filter, q(add_file_filter()));
    const std::vector<ListedRow> expected = {
        {mp4, "00:00:02"}, {unreadable, ""}, {wav, "00:00:01"}};
    // The durations are formatted as hh:mm:ss, so the 2-second clip shows "00:00:02".
    EXPECT_EQ(rows(), expected) << "an unreadable file is listed without a duration";
    EXPECT_TRUE(desktop.boxes.empty());

    // The same file again is another row; a cancelled dialog changes nothing.
    add_through_dialog({q(mp4)});
    // An empty choice stands for a cancelled dialog, so the row count stays at four after the
    // second, duplicated add.
    add_through_dialog({});
    ASSERT_EQ(rows().size(), 4u);
    EXPECT_EQ(rows()[3], (ListedRow{mp4, "00:00:02"}));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(window->source_list().progress_at(row), "");
}

// A FIFO would make the probe wait for a writer for good: it is listed
// without a duration, at once, as a folder is.
TEST_F(SourceList, AddFileListsWhatIsNoRegularFileWithoutOpeningIt)
{
    TemporaryFolder folder;
    const std::string fifo = folder.path() + "/stream.mp4";
    // Mode 0600 makes a FIFO only the owner can open; the test cannot go on if it was not created.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    add_through_dialog({q(fifo), q(folder.path())});
    const std::vector<ListedRow> expected = {{fifo, ""}, {folder.path(), ""}};
    EXPECT_EQ(rows(), expected);
}

// Many files at once are listed at once and their durations come as they
// are probed, off the window's thread.
TEST_F(SourceList, AddFileOfManyFilesFillsTheDurationsAsTheyCome)
{
    const std::string mp4 = clip_mp4_h264_aac();
    const std::string mkv = clip_mkv_mpeg4_vorbis();
    const std::string unreadable = write_garbage_file("unreadable.mp4");
    const QStringList chosen = {q(mp4), q(mkv), q(unreadable), q(mp4), q(mkv), q(mp4)};

    add_through_dialog(chosen);
    // All six rows, duplicates included, must exist right after the click, before any probe has
    // finished.
    ASSERT_EQ(rows().size(), 6u) << "every row is there before its probe";
    EXPECT_EQ(rows()[0].path, mp4);
    wait_for_probes();
    const std::vector<ListedRow> expected = {{mp4, "00:00:02"}, {mkv, "00:00:01"},
                                             {unreadable, ""},   {mp4, "00:00:02"},
                                             {mkv, "00:00:01"},  {mp4, "00:00:02"}};
    EXPECT_EQ(rows(), expected);
}

TEST_F(SourceList, DroppedMediaFilesAreListedInDropOrderAfterTheDrop)
{
    const std::string mp4 = clip_mp4_h264_aac();
    const std::string flac = clip_flac();
    const std::string mp3 = clip_mp3();

    drop({q(flac), q(mp4), q(mp3)});
    EXPECT_FALSE(dropped_during_handshake) << "the files were probed inside the drop";
    // The rows come through the event loop after the drop has returned, so the test polls until
    // all three are there.
    ASSERT_TRUE(process_events_until([&] { return rows().size() == 3; }));
    const std::vector<ListedRow> expected = {
        {flac, "00:00:01"}, {mp4, "00:00:02"}, {mp3, probe_source(mp3).duration}};
    EXPECT_EQ(rows(), expected);
    EXPECT_FALSE(expected[2].duration.empty());
}

// Files FFmpeg does not read are refused, each with its warning, once the
// drop is over; a FIFO is refused without being opened.
TEST_F(SourceList, DroppedFilesThatAreNoMediaAreRefusedWithAWarningEach)
{
    TemporaryFolder folder;
    const std::string notes = folder.write("notes.doc", "Meeting notes: nothing to convert here.\n");
    const std::string fifo = folder.path() + "/pipe.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string wav = clip_wav_pcm();

    drop({q(notes), q(wav), q(fifo)});
    EXPECT_FALSE(dropped_during_handshake) << "warned inside the drop";
    // Only the notes file and the FIFO are refused, so exactly two boxes are awaited while the wav
    // is listed.
    ASSERT_TRUE(process_events_until([&] { return desktop.boxes.size() == 2; }));
    EXPECT_EQ(rows(), (std::vector<ListedRow>{{wav, "00:00:01"}}));
    EXPECT_EQ(desktop.box_lines(), (std::vector<std::string>{
                            "Warning: This file format is not supported! " + notes,
                            "Warning: This file format is not supported! " + fifo}));
}

TEST_F(SourceList, ManyDroppedFilesAreProbedOffTheWindowsThreadAndKeepTheirOrder)
{
    const std::string mp4 = clip_mp4_h264_aac();
    const std::string wav = clip_wav_pcm();
    TemporaryFolder folder;
    const std::string notes = folder.write("notes.doc", "Meeting notes: nothing to convert here.\n");
    drop({q(mp4), q(wav), q(notes), q(mp4), q(wav), q(mp4)});
    // One pass of the event loop runs before waiting, so the events the drop posted are handled
    // before wait_for_probes checks probing_sources.
    QCoreApplication::processEvents();
    wait_for_probes();
    const std::vector<ListedRow> expected = {{mp4, "00:00:02"}, {wav, "00:00:01"},
                                             {mp4, "00:00:02"}, {wav, "00:00:01"},
                                             {mp4, "00:00:02"}};
    EXPECT_EQ(rows(), expected);
    // Of six dropped files only notes is refused: the five media rows keep their drop order, and
    // one warning is shown.
    EXPECT_EQ(desktop.box_lines(),
              (std::vector<std::string>{"Warning: This file format is not supported! " + notes}));
}

TEST_F(SourceList, RemoveDeletesEverySelectedRowAndNothingWithoutASelection)
{
    struct Case {
        const char *name;
        std::vector<int> selected;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"none selected", {}, {"a", "b", "c", "d", "e"}},
        {"one selected", {2}, {"a", "b", "d", "e"}},
        {"several selected", {0, 2, 4}, {"b", "d"}},
        {"all selected", {0, 1, 2, 3, 4}, {}},
    };
    for (const Case &c : cases) {
        SourceListModel &model = window->source_list();
        // Each case empties the model and refills it with a..e, so a case never depends on what an
        // earlier case removed.
        model.removeRows(0, model.rowCount());
        for (const char *name : {"a", "b", "c", "d", "e"})
            model.append_source(QString::fromLatin1(name));
        select_rows(c.selected);
        // Control 4 is clicked as the Remove button, and the rows left are compared in model
        // order.
        find_control_as<QPushButton>(window.get(), 4)->click();
        std::vector<std::string> left;
        for (int row = 0; row < model.rowCount(); ++row)
            left.push_back(model.path_at(row).toStdString());
        EXPECT_EQ(left, c.left) << c.name;
    }
}

}  // namespace
