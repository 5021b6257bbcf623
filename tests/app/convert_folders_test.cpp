// Folders through the real main window: a folder added or dropped lists its
// media as they are found and converts into its mirrored tree; "Skip the
// file" then converts only what is missing; an output beside its source
// never replaces it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "desktop_recorder.h"
#include "media_tree.h"
#include "platform/dialog_units.h"
#include "platform/file_dialogs.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

namespace {

// Each test gets fresh source and output folders, a desktop recorder and its own main window. The
// window is declared last, so it is destroyed before the folders it may still be using.
class ConvertingFolders : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        set_up_engine_host();
        window = std::make_unique<MainWindow>();
        window->show();
        // Category index 1 is chosen because the tests expect .mp3 outputs, as the mirrored names
        // below show. The output folder field then points at the test's own empty folder.
        find_control_as<QComboBox>(window.get(), MainWindow::category_list)->setCurrentIndex(1);
        find_control_as<QLineEdit>(window.get(), MainWindow::output_folder_field)
            ->setText(QString::fromStdString(output.path()));
    }

    void wait_for_rows()
    {
        // Adding a folder lists rows while probing goes on in the background. Checking a column
        // before probing stops would see a partial list. As an ASSERT inside a helper, a timeout
        // only leaves this helper, so the test goes on and fails later.
        ASSERT_TRUE(process_events_until([&] { return !window->probing_sources(); }, 60s));
    }

    // Clicks Convert and handles events until the batch is over, closing the
    // completion dialog.
    void convert_and_wait()
    {
        // A timer stands in for the user and rejects any shown completion dialog every 10 ms.
        // Otherwise the dialog would stay open and the wait below would run until its 60 s limit.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<CompletionDialog *>(widget); dialog && dialog->isVisible())
                    dialog->reject();
            }
        });
        user.start(10);
        QPushButton *convert = find_control_as<QPushButton>(window.get(), MainWindow::convert_button);
        convert->click();
        // The batch counts as over only when batch_running is false and Convert is enabled again,
        // not at the first of these.
        EXPECT_TRUE(process_events_until([&] { return !window->batch_running() && convert->isEnabled(); }, 60s));
    }

    // cell is a SourceListModel accessor taking a row, such as path_at. The result holds one
    // string per row, in row order, so it can be compared element by element.
    std::vector<std::string> column(QString (SourceListModel::*cell)(int) const) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < window->source_list().rowCount(); ++row)
            texts.push_back((window->source_list().*cell)(row).toStdString());
        return texts;
    }

    TemporaryFolder sources;
    TemporaryFolder output;
    DesktopRecorder desktop;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ConvertingFolders, ConvertsAnAddedFolderIntoItsMirroredTreeThenOnlyWhatIsMissing)
{
    const std::string album = make_album_tree(sources.path());
    // The folder browser is stubbed to pick the album, then reset to empty right after the click
    // so the stub does not outlive this step.
    set_folder_browser([&](QWidget *, const QString &) { return QString::fromStdString(album); });
    find_control_as<QPushButton>(window.get(), MainWindow::add_folder_button)->click();
    set_folder_browser({});
    wait_for_rows();

    std::vector<std::string> paths, sub_folders, mirrored;
    for (const std::string &file : album_media_files) {
        paths.push_back(sources.file(file));
        sub_folders.push_back(fs::path(file).parent_path().string());
        mirrored.push_back(fs::path(file).replace_extension(".mp3").string());
    }
    // Only mirrored is sorted, because it is compared with the listing of the output tree, while
    // the other lists follow the row order.
    std::sort(mirrored.begin(), mirrored.end());
    EXPECT_THAT(column(&SourceListModel::path_at), ElementsAreArray(paths));
    EXPECT_THAT(column(&SourceListModel::sub_folder_at), ElementsAreArray(sub_folders));
    EXPECT_THAT(column(&SourceListModel::duration_at), testing::Each("00:00:01"));
    // The album tree yields five media rows, and one file is reported as skipped for not being
    // audio or video.
    EXPECT_THAT(desktop.box_lines(), ElementsAreArray({"Quorvane: 5 files added, 1 skipped (not audio or video)."}));

    convert_and_wait();
    EXPECT_THAT(column(&SourceListModel::progress_at), testing::Each("Done"));
    // Nothing from the hidden folder, nothing twice through the loop.
    EXPECT_THAT(files_below(output.path()), ElementsAreArray(mirrored));

    // A batch stopped before CD2/01: run again, it converts that file alone.
    window->set_taken_name(TakenName::skip);
    fs::remove(output.file("Album/CD2/01.mp3"));
    const auto kept = fs::last_write_time(output.file("Album/CD1/01.mp3"));
    convert_and_wait();
    EXPECT_THAT(column(&SourceListModel::progress_at),
                ElementsAreArray({"Skipped", "Skipped", "Skipped", "Done", "Skipped"}));
    EXPECT_THAT(files_below(output.path()), ElementsAreArray(mirrored));
    // An unchanged write time for CD1/01.mp3 shows the skipped output was left alone, not
    // rewritten with the same name.
    EXPECT_EQ(fs::last_write_time(output.file("Album/CD1/01.mp3")), kept);
}

TEST_F(ConvertingFolders, ListsADroppedFolderBesideTheDroppedFiles)
{
    const std::string album = make_album_tree(sources.path());
    const std::string single = sources.file("single.wav");
    fs::copy_file(clip_wav_pcm(), single);
    // The loose file gets an empty sub folder. The dropped CD1 folder's file gets "CD1" as its sub
    // folder, relative to the dropped folder rather than the album.
    window->add_dropped_files({QString::fromStdString(single), QString::fromStdString(album + "/CD1")});
    wait_for_rows();
    EXPECT_THAT(column(&SourceListModel::path_at), ElementsAreArray({single, sources.file("Album/CD1/01.wav")}));
    EXPECT_THAT(column(&SourceListModel::sub_folder_at), ElementsAreArray({"", "CD1"}));
    EXPECT_THAT(desktop.box_lines(), ElementsAreArray({"Quorvane: 1 file added, 1 skipped (not audio or video)."}));
}

TEST_F(ConvertingFolders, PutsOutputsBesideTheirSourcesButNeverInTheirPlace)
{
    const std::string tone = sources.file("music/tone.wav");
    const std::string song = sources.file("music/song.mp3");
    fs::create_directories(sources.file("music"));
    fs::copy_file(clip_wav_pcm(), tone);
    fs::copy_file(clip_mp3(), song);
    const auto song_before = fs::last_write_time(song);
    window->add_files({QString::fromStdString(tone), QString::fromStdString(song)});
    // The folder field no longer counts, even naming no folder at all.
    find_control_as<QLineEdit>(window.get(), MainWindow::output_folder_field)->setText(QStringLiteral("/nowhere"));
    find_control_as<QAbstractButton>(window.get(), MainWindow::beside_source_box)->click();
    EXPECT_FALSE(find_control(window.get(), MainWindow::output_folder_field)->isEnabled());

    // The row for song.mp3 fails under both taken-name policies, because its output would replace
    // the source itself. tone.mp3 is removed before each pass, so that row converts to "Done" both
    // times.
    for (const TakenName taken : {TakenName::add_number, TakenName::skip}) {
        window->set_taken_name(taken);
        fs::remove(sources.file("music/tone.mp3"));
        convert_and_wait();
        EXPECT_THAT(column(&SourceListModel::progress_at), ElementsAreArray({"Done", "Failed"}));
        EXPECT_THAT(files_below(sources.file("music")), ElementsAreArray({"song.mp3", "tone.mp3", "tone.wav"}));
        EXPECT_EQ(fs::last_write_time(song), song_before);
    }
    // With outputs written beside their sources, nothing lands in the output folder.
    EXPECT_TRUE(output.path().empty() || fs::is_empty(output.path()));
}

}  // namespace
