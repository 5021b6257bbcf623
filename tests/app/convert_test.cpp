// Convert through the real main window: the batch on its worker, the
// percents and final statuses in the rows, the completion dialog, and the
// end of a batch when the window closes under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "desktop_recorder.h"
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
std::string long_wav_clip()
{
    AudioRecipe tone;
    tone.encoder = "pcm_s16le";
    return make_clip({.file_name = "long-tone.wav", .duration = 30.0, .streams = {tone}});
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
        window = std::make_unique<MainWindow>();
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
            find_control_as<QPushButton>(dialog, answer)->click();
        });
        user.start(10);
        convert()->click();
        EXPECT_FALSE(convert()->isEnabled()) << "Convert stays usable during the batch";
        EXPECT_TRUE(process_events_until(
            [&] { return !window->batch_running() && convert()->isEnabled(); }, 60s));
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
        ASSERT_TRUE(process_events_until([&] { return convert()->isEnabled(); })) << c.name;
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
