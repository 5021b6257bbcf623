// Convert through the real main window: the batch on its worker, the
// percents and final statuses in the rows, the completion dialog, and the
// end of a batch when the window closes under it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "desktop_recorder.h"
#include "jobs/conversions_at_once.h"
#include "jobs/output_path.h"
#include "media_probe.h"
#include "platform/dialog_units.h"
#include "platform/window_messages.h"
#include "profiles/profile_catalogue.h"
#include "qt_test_application.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A WAV clip long enough that its conversion is still running when the
// test acts on it.
std::string long_wav_clip(double seconds = 30.0)
{
    AudioRecipe tone;
    tone.encoder = "pcm_s16le";
    return make_clip({.file_name = "long-tone.wav", .duration = seconds, .streams = {tone}});
}

// Long enough that two of its conversions side by side are still running
// once the window has been told to stop or close, on a fast machine too.
std::string very_long_wav_clip()
{
    return long_wav_clip(120.0);
}

// The completion dialog while it is shown, else null.
CompletionDialog *shown_completion_dialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<CompletionDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class Converting : public testing::Test {
protected:
    void SetUp() override
    {
        ensure_application();
        set_up_engine_host();
        open_window(std::string(QUORVANE_BIN_DIR) + "/quorvane-worker", 1);
    }

    // Opens the window anew with its batches in worker_program, at_once
    // files at once, converting to MP3 into the test's folder.
    void open_window(const std::string &worker_program, int at_once)
    {
        window.reset();
        progress.clear();
        window = std::make_unique<MainWindow>(nullptr, worker_program);
        window->set_options({.conversions_at_once = at_once});
        window->show();
        find_control_as<QComboBox>(window.get(), MainWindow::category_list)->setCurrentIndex(1);
        ASSERT_EQ(find_control_as<QComboBox>(window.get(), MainWindow::format_list)->currentText(),
                  "MP3 Files (*.mp3)");
        folder_field()->setText(QString::fromStdString(output.path()));
        QObject::connect(&window->source_list(), &QAbstractItemModel::dataChanged, window.get(),
                         [this](const QModelIndex &top, const QModelIndex &bottom) {
                             note_progress(top.row(), bottom.row(), top.column(), bottom.column());
                         });
    }

    void TearDown() override
    {
        window.reset();
    }

    QPushButton *convert() { return find_control_as<QPushButton>(window.get(), MainWindow::convert_button); }
    QLineEdit *folder_field() { return find_control_as<QLineEdit>(window.get(), MainWindow::output_folder_field); }

    std::vector<std::string> statuses() const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < window->source_list().rowCount(); ++row)
            texts.push_back(window->source_list().progress_at(row).toStdString());
        return texts;
    }

    // Clicks Convert and handles events until the batch is over, answering
    // the completion dialog with its button numbered answer.
    void convert_and_wait(int answer = CompletionDialog::open_folder_button)
    {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            CompletionDialog *dialog = shown_completion_dialog();
            if (!dialog)
                return;
            completion_texts.push_back(
                find_control_as<QLabel>(dialog, CompletionDialog::outcome_text)->text().toStdString());
            if (on_completion)
                on_completion(*dialog);
            find_control_as<QPushButton>(dialog, answer)->click();
        });
        user.start(10);
        convert()->click();
        EXPECT_EQ(convert()->text(), "Stop") << "Convert is no Stop during the batch";
        EXPECT_TRUE(process_events_until([&] { return batch_over(); }, 60s));
    }

    // Whether no batch runs and Convert is Convert again, usable.
    bool batch_over()
    {
        return !window->batch_running() && convert()->isEnabled() && convert()->text() == "Convert";
    }

    // The rows whose Progress cell shows a percent now.
    int rows_running() const
    {
        int running = 0;
        for (const std::string &text : statuses())
            running += !text.empty() && text.back() == '%';
        return running;
    }

    QString tool_tip_at(int row) const
    {
        SourceListModel &rows = window->source_list();
        return rows.data(rows.index(row, SourceListModel::progress_column), Qt::ToolTipRole).toString();
    }

    std::string output_file(const std::string &source, const char *suffix = "") const
    {
        return output.path() + "/" + output_base_name(source) + suffix + ".mp3";
    }

    void note_progress(int first_row, int last_row, int first_column, int last_column)
    {
        if (first_column > SourceListModel::progress_column ||
            last_column < SourceListModel::progress_column)
            return;
        for (int row = first_row; row <= last_row; ++row)
            progress[window->source_list().id_at(row)].push_back(
                window->source_list().progress_at(row).toStdString());
    }

    TemporaryFolder output;
    DesktopRecorder desktop;
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> completion_texts;
    // Looks at the completion dialog before convert_and_wait answers it.
    std::function<void(CompletionDialog &)> on_completion;
    std::map<int, std::vector<std::string>> progress;  // every text each row's Progress cell showed
};

// Whether texts are percents that never fall, followed by status.
::testing::AssertionResult rose_then_ended(const std::vector<std::string> &texts,
                                           const std::string &status)
{
    if (texts.size() < 2 || texts.back() != status)
        return ::testing::AssertionFailure() << "no percents before " << status;
    int previous = 0;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        const std::string &text = texts[i];
        if (text.empty() || text.back() != '%')
            return ::testing::AssertionFailure() << "\"" << text << "\" is no percent";
        const int percent = std::stoi(text);
        if (percent < previous)
            return ::testing::AssertionFailure() << "the percent fell to " << text;
        previous = percent;
    }
    return ::testing::AssertionSuccess();
}

int sample_rate_of(const std::string &path)
{
    const ProbedFile file = probe_media(path);
    const ProbedStream *audio = file.first(AVMEDIA_TYPE_AUDIO);
    return audio ? audio->sample_rate : 0;
}

TEST_F(Converting, ConvertsEveryRowShowsItsProgressAndReportsTheFailures)
{
    const std::vector<std::string> sources = {clip_mp4_h264_aac(), clip_wav_pcm(), clip_flac()};
    const std::string unreadable = write_garbage_file("unreadable.mp4");
    window->add_files({QString::fromStdString(sources[0]), QString::fromStdString(sources[1]),
                       QString::fromStdString(sources[2]), QString::fromStdString(unreadable)});

    // Settings confirmed in Advanced Settings serve the next Convert only.
    ProfileCatalogue catalogue;
    catalogue.load("Audio", "mp3", "mp3");
    ASSERT_GE(catalogue.presets.size(), 4u);
    ProfilePreset voice = catalogue.presets[3];
    ASSERT_STREQ(voice.sample_rate, "22050");
    voice.confirmed = 1;
    window->apply_advanced_settings(voice);

    convert_and_wait(CompletionDialog::open_folder_button);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done", "Done", "Done", "Failed"}));
    for (int id = 0; id < 3; ++id)
        EXPECT_TRUE(rose_then_ended(progress[window->source_list().id_at(id)], "Done")) << sources[id];
    EXPECT_EQ(completion_texts, (std::vector<std::string>{"1 of 4 conversions failed."}));
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString(output.path())));
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(window->settings().valid, 0);

    for (const std::string &source : sources) {
        const ProbedFile converted = probe_media(output_file(source));
        ASSERT_TRUE(converted.opened()) << converted;
        ASSERT_EQ(converted.streams.size(), 1u) << converted;
        EXPECT_EQ(converted.streams[0].codec, AV_CODEC_ID_MP3) << converted;
        EXPECT_NEAR(converted.streams[0].duration(), probe_media(source).container_duration, 0.15)
            << converted;
        EXPECT_EQ(converted.streams[0].sample_rate, 22050) << "the confirmed settings";
    }

    // Again, without Advanced Settings: the format's first preset, and names
    // that leave the first outputs alone.
    completion_texts.clear();
    convert_and_wait(CompletionDialog::close_button);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done", "Done", "Done", "Failed"}));
    EXPECT_EQ(desktop.opened.size(), 1u) << "Close opened the folder";
    EXPECT_EQ(completion_texts.size(), 1u);
    for (const std::string &source : sources) {
        EXPECT_EQ(sample_rate_of(output_file(source)), 22050);
        EXPECT_EQ(sample_rate_of(output_file(source, "_0")), 44100) << "the first preset";
    }

    convert_and_wait(CompletionDialog::close_button);
    for (const std::string &source : sources)
        EXPECT_EQ(sample_rate_of(output_file(source, "_1")), 44100) << "the first preset again";
}

TEST_F(Converting, SaysWhenEveryConversionWorked)
{
    window->add_files({QString::fromStdString(clip_wav_pcm())});
    convert_and_wait(CompletionDialog::close_button);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done"}));
    EXPECT_EQ(completion_texts,
              (std::vector<std::string>{"Congratulations! All your video/audio conversions are complete!"}));
    EXPECT_TRUE(desktop.opened.empty());
}

// Neither an empty list nor a folder that is none starts a batch, and Convert
// is usable again after the message.
TEST_F(Converting, RefusesAnEmptyListAndAnOutputFolderThatIsNoFolder)
{
    const std::string regular_file = output.write("not-a-folder", "text");
    struct Case {
        const char *name;
        bool with_rows;
        std::string folder;
        std::string message;
    };
    const Case cases[] = {
        {"empty list", false, output.path(),
         "Information: Please add your audio/video file to the list box!"},
        {"missing folder", true, output.path() + "/missing",
         "Quorvane: Please specify a valid output folder!"},
        {"a file for a folder", true, regular_file, "Quorvane: Please specify a valid output folder!"},
    };
    for (const Case &c : cases) {
        desktop.boxes.clear();
        window->source_list().removeRows(0, window->source_list().rowCount());
        if (c.with_rows)
            window->add_files({QString::fromStdString(clip_wav_pcm())});
        folder_field()->setText(QString::fromStdString(c.folder));
        convert()->click();
        ASSERT_TRUE(process_events_until([&] { return batch_over(); })) << c.name;
        EXPECT_EQ(desktop.box_lines(), (std::vector<std::string>{c.message})) << c.name;
        if (c.with_rows) {
            EXPECT_EQ(statuses(), (std::vector<std::string>{""})) << c.name;
        }
    }
    EXPECT_TRUE(completion_texts.empty());
}

// The batch follows its rows by id: a row removed during the batch is
// skipped, the others get their own statuses, and rows added meanwhile wait
// for the next batch.
TEST_F(Converting, RowsRemovedOrAddedDuringTheBatchLeaveTheOthersTheirOwnStatuses)
{
    const std::string first = long_wav_clip();
    const std::string second = clip_wav_pcm();
    const std::string third = clip_flac();
    const std::string fourth = clip_mp3();
    window->add_files({QString::fromStdString(first), QString::fromStdString(second),
                       QString::fromStdString(third), QString::fromStdString(fourth)});
    SourceListModel &rows = window->source_list();
    const int first_id = rows.id_at(0);
    const int third_id = rows.id_at(2);

    bool changed = false;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged, window.get(), [&] {
        if (changed || rows.progress_at(rows.row_of(first_id)).isEmpty())
            return;
        changed = true;
        // Not from inside the model's own signal.
        QTimer::singleShot(0, window.get(), [&] {
            rows.removeRow(rows.row_of(third_id));
            rows.removeRow(rows.row_of(first_id));
            window->add_files({QString::fromStdString(clip_flac())});
        });
    });
    convert_and_wait(CompletionDialog::close_button);

    ASSERT_TRUE(changed);
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.path_at(0).toStdString(), second);
    EXPECT_EQ(rows.path_at(1).toStdString(), fourth);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done", "Done", ""}));
    EXPECT_FALSE(fs::exists(output_file(third))) << "a removed row was converted";
    EXPECT_TRUE(fs::exists(output_file(second)));
    EXPECT_TRUE(fs::exists(output_file(fourth)));
}

// Closing the window mid-conversion stops the batch: the worker has ended
// when the window is gone, later rows stay unconverted, no completion dialog.
TEST_F(Converting, ClosingTheWindowEndsTheBatchAtOnce)
{
    const std::string first = long_wav_clip();
    const std::string second = clip_wav_pcm();
    window->add_files({QString::fromStdString(first), QString::fromStdString(second)});
    convert()->click();
    ASSERT_TRUE(process_events_until([&] {
        return window->source_list().progress_at(0).endsWith('%');
    }));

    const auto asked = std::chrono::steady_clock::now();
    window->close();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
    EXPECT_EQ(desktop.questions,
              (std::vector<std::string>{"Quorvane: Files are still being converted. Stop the conversions and "
                                        "quit? [Stop and Quit|Keep Converting]"}));
    EXPECT_FALSE(window->batch_running());
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::processEvents();
    EXPECT_NE(statuses()[0], "Done");
    EXPECT_TRUE(fs::is_empty(output.path())) << "the stopped file left its part file or its claim";
    EXPECT_EQ(shown_completion_dialog(), nullptr);
    EXPECT_TRUE(completion_texts.empty());
    EXPECT_FALSE(message_shutdown()) << "the shutdown outlived the batch";
}

// Closing while the completion dialog waits closes the dialog too.
TEST_F(Converting, ClosingTheWindowUnderTheCompletionDialogEndsTheBatch)
{
    window->add_files({QString::fromStdString(clip_wav_pcm())});
    QTimer user;
    bool closed = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!closed && shown_completion_dialog()) {
            closed = true;
            window->close();
        }
    });
    user.start(10);
    convert()->click();
    ASSERT_TRUE(process_events_until([&] { return closed && !window->batch_running(); }));
    EXPECT_TRUE(process_events_until([&] { return shown_completion_dialog() == nullptr; }));
    EXPECT_TRUE(desktop.opened.empty());
}

}  // namespace

// Two at once: two rows show their percents at the same moment, every clip
// converts, and no file carries an output's final name before it is
// complete: a file seen under it is the claim (empty) or the whole output.
TEST_F(Converting, ConvertsTwoAtOnceAndShowsNoOutputBeforeItIsComplete)
{
    if (available_cores() < 2)
        GTEST_SKIP() << "one core: the batch runs one at a time";
    open_window(std::string(QUORVANE_BIN_DIR) + "/quorvane-worker", 2);
    const std::string clip = long_wav_clip();
    TemporaryFolder sources_folder;
    std::vector<std::string> sources;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(sources_folder.file("clip" + std::to_string(i) + ".wav"));
        fs::copy_file(clip, sources.back());
    }
    QStringList paths;
    for (const std::string &source : sources)
        paths << QString::fromStdString(source);
    window->add_files(paths);

    int most_running = 0;
    std::map<std::string, uintmax_t> first_seen;  // size of each final name when first seen filled
    const auto look = [&] {
        most_running = std::max(most_running, rows_running());
        for (const std::string &source : sources) {
            std::error_code error;
            const uintmax_t size = fs::file_size(output_file(source), error);
            if (!error && size > 0 && !first_seen.count(source))
                first_seen[source] = size;
        }
    };
    QObject::connect(&window->source_list(), &QAbstractItemModel::dataChanged, window.get(), look);
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, look);
    watcher.start(2);
    convert_and_wait(CompletionDialog::close_button);

    EXPECT_EQ(most_running, 2);
    EXPECT_EQ(statuses(), (std::vector<std::string>(4, "Done")));
    EXPECT_EQ(completion_texts,
              (std::vector<std::string>{"Congratulations! All your video/audio conversions are complete!"}));
    for (const std::string &source : sources) {
        EXPECT_EQ(first_seen[source], fs::file_size(output_file(source)))
            << source << ": its output showed under its final name before it was complete";
        EXPECT_TRUE(probe_media(output_file(source)).opened());
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(output.path()), fs::directory_iterator()), 4)
        << "a part file or a claim stayed";
}

// A worker that crashes on one file fails that row alone, with the reason
// in its tool tip and in the completion dialog; the other files convert.
TEST_F(Converting, AWorkerThatCrashesFailsItsRowWithTheReasonAndTheOthersConvert)
{
    open_window(std::string(QUORVANE_BIN_DIR) + "/quorvane_crashing_worker", 2);
    TemporaryFolder sources_folder;
    const std::string crashing = sources_folder.file("crash-here.wav");
    fs::copy_file(clip_wav_pcm(), crashing);
    const std::string garbage = write_garbage_file("unreadable.wav");
    const std::vector<std::string> sources = {clip_wav_pcm(), crashing, garbage, clip_flac()};
    QStringList paths;
    for (const std::string &source : sources)
        paths << QString::fromStdString(source);
    window->add_files(paths);

    QStringList listed;  // the completion dialog's failed files
    on_completion = [&](CompletionDialog &dialog) {
        auto *list = find_control_as<QListWidget>(&dialog, CompletionDialog::failure_list);
        for (int row = 0; list && row < list->count(); ++row)
            listed << list->item(row)->text();
    };
    convert_and_wait(CompletionDialog::close_button);

    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done", "Failed", "Failed", "Done"}));
    EXPECT_TRUE(tool_tip_at(0).isEmpty());
    EXPECT_TRUE(tool_tip_at(1).contains("ended unexpectedly (signal 11")) << tool_tip_at(1).toStdString();
    EXPECT_FALSE(tool_tip_at(2).isEmpty()) << "no reason for the unreadable file";
    EXPECT_EQ(completion_texts, (std::vector<std::string>{"2 of 4 conversions failed."}));
    ASSERT_EQ(listed.size(), 2) << listed.join(" / ").toStdString();
    listed.sort();
    EXPECT_EQ(listed[0], "crash-here.wav: " + tool_tip_at(1));
    EXPECT_EQ(listed[1], "unreadable.wav: " + tool_tip_at(2));
    EXPECT_TRUE(fs::exists(output_file(sources[0])));
    EXPECT_TRUE(fs::exists(output_file(sources[3])));
    EXPECT_FALSE(fs::exists(output_file(crashing))) << "the crashed file left its claim";
}

// Stop, the Convert button while a batch runs, ends both running files
// within a second: their rows read "Stopped", the waiting row starts not,
// nothing of them is left and no completion dialog follows.
TEST_F(Converting, StopEndsTheRunningFilesAtOnceAndLeavesNothing)
{
    if (available_cores() < 2)
        GTEST_SKIP() << "one core: the batch runs one at a time";
    open_window(std::string(QUORVANE_BIN_DIR) + "/quorvane-worker", 2);
    const std::string clip = very_long_wav_clip();
    window->add_files({QString::fromStdString(clip), QString::fromStdString(clip), QString::fromStdString(clip)});
    convert()->click();
    ASSERT_EQ(convert()->text(), "Stop");
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(convert());
    EXPECT_EQ(heard->text(QAccessible::Name), "Stop") << "screen readers hear another name";
    EXPECT_EQ(heard->text(QAccessible::Description), "Stop the conversions (Ctrl+Enter)");
    ASSERT_TRUE(process_events_until([&] { return rows_running() == 2; }, 60s));

    const auto stopped = std::chrono::steady_clock::now();
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(process_events_until([&] { return batch_over(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Stopped", "Stopped", ""}));
    EXPECT_TRUE(fs::is_empty(output.path())) << "a stopped file left its part file or its claim";
    QTest::qWait(100);
    EXPECT_EQ(shown_completion_dialog(), nullptr);
    EXPECT_TRUE(completion_texts.empty());
}

// During a batch Escape and Enter leave the window open, and closing asks:
// keeping converting leaves the window and the batch to go on to its end.
TEST_F(Converting, ClosingDuringABatchAsksAndKeepingConvertingGoesOn)
{
    const std::string clip = very_long_wav_clip();
    window->add_files({QString::fromStdString(clip), QString::fromStdString(clip_wav_pcm())});
    desktop.question_answer = 1;  // "Keep Converting"
    convert()->click();
    ASSERT_TRUE(process_events_until([&] { return rows_running() == 1; }, 60s));

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(window.get(), key);
    EXPECT_TRUE(desktop.questions.empty()) << "Escape or Enter tried to close the window";
    window->close();
    EXPECT_EQ(desktop.questions.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->batch_running());

    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (CompletionDialog *dialog = shown_completion_dialog())
            find_control_as<QPushButton>(dialog, CompletionDialog::close_button)->click();
    });
    user.start(10);
    ASSERT_TRUE(process_events_until([&] { return batch_over(); }, 60s));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"Done", "Done"}));
    EXPECT_TRUE(window->isVisible());

    // With no batch running, closing asks nothing.
    window->close();
    EXPECT_EQ(desktop.questions.size(), 1u);
    EXPECT_FALSE(window->isVisible());
}
