// The window's batches through the real window, offscreen, side by side in
// one run: how long each takes with Automatic conversions at once against
// one at a time, how the window keeps answering meanwhile, and the memory
// of the window and its workers together.
//
//   main_window_benchmark [--audio-files N] [--audio-seconds S]
//                         [--video-files N] [--video-seconds S] [--short-files N]
//
// audio  N FLAC files of S seconds (8 of 60) to the first MP3 preset;
// video  N H.264/AAC clips of S seconds at 1280x720 (4 of 20) to the first
//        MP4 preset;
// short  N H.264/AAC clips of 1 s (200) to the first MP4 preset, against
//        the window's former batch: each file converted in the program's
//        own process, one after another.
//
// A 5 ms timer on the window's thread measures how late each of its ticks
// comes, that is how long the event loop was kept from answering, and how
// much of that was the window thread's own work; every
// 100 ms the resident memory of the program and of its child processes
// (the workers) is added up. Runs on the offscreen platform unless
// QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/engine_host.h"
#include "bench_support.h"
#include "jobs/batch.h"
#include "jobs/conversions_at_once.h"
#include "jobs/engine_command_line.h"
#include "jobs/output_path.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "test_media.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

constexpr int tick_milliseconds = 5;
constexpr int memory_every_ticks = 20;

struct Settings {
    int audio_files = 8;
    double audio_seconds = 60;
    int video_files = 4;
    double video_seconds = 20;
    int short_files = 200;
};

Settings parse_settings(int argc, char **argv)
{
    const Settings defaults;
    return {static_cast<int>(flag_number(argc, argv, "--audio-files", defaults.audio_files)),
            flag_number(argc, argv, "--audio-seconds", defaults.audio_seconds),
            static_cast<int>(flag_number(argc, argv, "--video-files", defaults.video_files)),
            flag_number(argc, argv, "--video-seconds", defaults.video_seconds),
            static_cast<int>(flag_number(argc, argv, "--short-files", defaults.short_files))};
}

// What one batch through the window took.
struct BatchFigures {
    double seconds = 0;
    int done = 0;
    double longest_late_ms = 0;  // the event loop's longest delay
    // The window thread's longest CPU time between two ticks: how much of a
    // delay was work on that thread rather than waiting for a core.
    double longest_work_ms = 0;
    long peak_together_kb = 0;   // the program and its workers
};

void close_completion_dialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<CompletionDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

long together_kb()
{
    long total = resident_kb();
    for (pid_t worker : children_of(getpid()))
        total += resident_kb_of(worker);
    return total;
}

// Lists paths in the window and converts them in category and format,
// at_once files at once, handling events until the batch is over.
BatchFigures run_window_batch(MainWindow &window, const QStringList &paths, int category, int format,
                              int at_once)
{
    window.source_list().removeRows(0, window.source_list().rowCount());
    window.add_files(paths);
    while (window.probing_sources())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    find_control_as<QComboBox>(&window, MainWindow::category_list)->setCurrentIndex(category);
    find_control_as<QComboBox>(&window, MainWindow::format_list)->setCurrentIndex(format);
    window.set_options({.conversions_at_once = at_once});

    BatchFigures figures;
    QElapsedTimer clock;
    clock.start();
    qint64 previous = clock.nsecsElapsed();
    double previous_cpu = thread_cpu_seconds();
    int ticks_seen = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.longest_late_ms = std::max(figures.longest_late_ms, (now - previous) / 1e6 - tick_milliseconds);
        previous = now;
        const double cpu = thread_cpu_seconds();
        figures.longest_work_ms = std::max(figures.longest_work_ms, 1000 * (cpu - previous_cpu));
        previous_cpu = cpu;
        if (++ticks_seen % memory_every_ticks == 0)
            figures.peak_together_kb = std::max(figures.peak_together_kb, together_kb());
        close_completion_dialogs();
    });
    ticks.start(tick_milliseconds);
    auto *convert = find_control_as<QPushButton>(&window, MainWindow::convert_button);
    const double started = wall_seconds();
    convert->click();
    while (window.batch_running() || convert->text() != QLatin1String("Convert"))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    figures.seconds = wall_seconds() - started;
    for (int row = 0; row < window.source_list().rowCount(); ++row)
        figures.done += window.source_list().progress_at(row) == "Done";
    return figures;
}

void print_figures(const char *name, const BatchFigures &figures, int files)
{
    std::printf("  %-13s %7.2f s  %6.1f ms per file  %d/%d done  event loop late by %5.1f ms at most "
                "(%4.1f ms of work)  %4ld MB with its workers\n",
                name, figures.seconds, 1000 * figures.seconds / files, figures.done, files,
                figures.longest_late_ms, figures.longest_work_ms, figures.peak_together_kb / 1024);
    std::fflush(stdout);
}

// Automatic against one at a time, side by side.
void compare(MainWindow &window, const QStringList &paths, int category, int format, int automatic)
{
    const BatchFigures one = run_window_batch(window, paths, category, format, 1);
    print_figures("1 at a time", one, static_cast<int>(paths.size()));
    const BatchFigures automatic_figures = run_window_batch(window, paths, category, format, automatic_conversions);
    char name[32];
    std::snprintf(name, sizeof name, "automatic (%d)", automatic);
    print_figures(name, automatic_figures, static_cast<int>(paths.size()));
    std::printf("  automatic takes %.2f of the time one at a time does\n", automatic_figures.seconds / one.seconds);
}

int automatic_for(const char *category)
{
    ConversionSettings settings{};
    settle_settings(settings, category, 0);
    return automatic_conversions_at_once(settings, available_cores());
}

QStringList repeated(const std::string &path, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QString::fromStdString(path));
    return paths;
}

void audio_batch(MainWindow &window, const Settings &settings)
{
    const std::string track = make_clip({.file_name = "bench-window-track.flac",
                                         .duration = settings.audio_seconds,
                                         .streams = {AudioRecipe{.encoder = "flac", .sample_format = "s16"}}});
    std::printf("audio: %d FLAC files of %.0f s to the first MP3 preset\n", settings.audio_files,
                settings.audio_seconds);
    compare(window, repeated(track, settings.audio_files), 1, 0, automatic_for("Audio"));
}

void video_batch(MainWindow &window, const Settings &settings)
{
    const std::string clip =
        make_clip({.file_name = "bench-window-720p.mp4",
                   .duration = settings.video_seconds,
                   .streams = {VideoRecipe{.encoder = "libx264", .width = 1280, .height = 720},
                               AudioRecipe{.encoder = "aac"}}});
    std::printf("video: %d H.264/AAC clips of %.0f s at 1280x720 to the first MP4 preset\n", settings.video_files,
                settings.video_seconds);
    compare(window, repeated(clip, settings.video_files), 0, 0, automatic_for("Video"));
}

void short_files(MainWindow &window, const Settings &settings, const TemporaryFolder &folder)
{
    const std::string clip = make_clip({.file_name = "bench-short.mp4",
                                        .duration = 1.0,
                                        .streams = {VideoRecipe{.encoder = "libx264"}, AudioRecipe{.encoder = "aac"}}});
    const int count = settings.short_files;
    std::printf("short: %d H.264/AAC clips of 1 s to the first MP4 preset\n", count);

    // The window's batch before the workers: every file converted in this
    // process, one after another.
    ConversionSettings job{};
    settle_settings(job, "Video", 0);
    const std::string in_process = folder.file("short-in-process");
    std::filesystem::create_directories(in_process);
    const double start = wall_seconds();
    for (int i = 0; i < count; ++i) {
        const std::string output = make_output_path(in_process, clip, "mp4");
        if (convert_file(job, clip.c_str(), output.c_str()) != 0)
            std::printf("  in process: file %d failed\n", i);
    }
    const double in_process_per_file = (wall_seconds() - start) / count;
    std::printf("  %-13s %7.2f s  %5.1f ms per file\n", "in process", in_process_per_file * count,
                1000 * in_process_per_file);
    std::filesystem::remove_all(in_process);

    const BatchFigures pool = run_window_batch(window, repeated(clip, count), 0, 0, 1);
    print_figures("1 at a time", pool, count);
    std::printf("  the workers, one at a time, take %.2f of the time per file in process\n",
                pool.seconds / count / in_process_per_file);
    const BatchFigures automatic_figures = run_window_batch(window, repeated(clip, count), 0, 0, automatic_conversions);
    print_figures("automatic", automatic_figures, count);
}

}  // namespace

int main(int argc, char **argv)
{
    const Settings settings = parse_settings(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    set_up_engine_host();
    set_message_box_recorder([](QWidget *, const QString &text, const QString &) {
        std::printf("message: %s\n", qPrintable(text));
    });
    set_shell_opener([](const QUrl &) { return true; });
    std::printf("%d cores\n", available_cores());

    TemporaryFolder output;
    MainWindow window;
    window.show();
    find_control_as<QLineEdit>(&window, MainWindow::output_folder_field)
        ->setText(QString::fromStdString(output.path()));
    // Each batch's outputs go before the next, so that names and disk stay small.
    const auto empty_output = [&] {
        for (const auto &entry : std::filesystem::directory_iterator(output.path()))
            std::filesystem::remove_all(entry.path());
    };
    audio_batch(window, settings);
    empty_output();
    video_batch(window, settings);
    empty_output();
    short_files(window, settings, output);
    return 0;
}
