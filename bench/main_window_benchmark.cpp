// How the main window keeps answering while a batch converts real files,
// and whether memory stays flat over a long batch.
//
//   main_window_benchmark [--video-files N] [--short-files N]
//
// First N video clips (10 s, 640x360 H.264/AAC) go to the Video category's
// MP4 through the real window; a 5 ms timer on the window's thread measures
// how late each of its ticks comes, that is how long the event loop was
// kept from answering. Beside it, the window thread's own CPU time between
// two ticks tells how much of a stall was work done on that thread, rather
// than the thread waiting for a core that other threads held. Then N one-second WAV rows go to MP3, and the
// resident memory is read after every 50 files. Defaults: 6 and 200. Runs on
// the offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/engine_host.h"
#include "bench_support.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "test_media.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

constexpr int tick_milliseconds = 5;

struct Settings {
    int video_files = 6;
    int short_files = 200;
};

Settings parse_settings(int argc, char **argv)
{
    const Settings defaults;
    return {static_cast<int>(flag_number(argc, argv, "--video-files", defaults.video_files)),
            static_cast<int>(flag_number(argc, argv, "--short-files", defaults.short_files))};
}

std::string video_clip()
{
    VideoRecipe video;
    video.encoder = "libx264";
    video.width = 640;
    video.height = 360;
    video.keyframe_interval = 50;
    AudioRecipe audio;
    audio.encoder = "aac";
    return make_clip({.file_name = "bench-video.mp4", .duration = 10.0, .streams = {video, audio}});
}

// CPU time of the calling thread, in milliseconds.
double thread_cpu_milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double share_of(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * (values.size() - 1))];
}

void close_completion_dialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<CompletionDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

// Runs a batch of the window's rows in category and format and handles
// events until it is over; calls each_event_loop_turn on every tick.
void run_batch(MainWindow &window, int category, int format,
               const std::function<void()> &on_tick = {})
{
    find_control_as<QComboBox>(&window, MainWindow::category_list)->setCurrentIndex(category);
    find_control_as<QComboBox>(&window, MainWindow::format_list)->setCurrentIndex(format);
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        close_completion_dialogs();
        if (on_tick)
            on_tick();
    });
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.start(tick_milliseconds);
    auto *convert = find_control_as<QPushButton>(&window, MainWindow::convert_button);
    convert->click();
    while (window.batch_running() || !convert->isEnabled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void measure_stalls(MainWindow &window, int files)
{
    const QString clip = QString::fromStdString(video_clip());
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths.append(clip);
    window.add_files(paths);
    while (window.probing_sources())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    std::vector<double> lateness;
    std::vector<double> window_work;  // the window thread's CPU time between two ticks
    QElapsedTimer clock;
    clock.start();
    qint64 previous = clock.nsecsElapsed();
    double previous_cpu = thread_cpu_milliseconds();
    const double started = wall_seconds();
    run_batch(window, 0, 0, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double cpu = thread_cpu_milliseconds();
        lateness.push_back((now - previous) / 1e6 - tick_milliseconds);
        window_work.push_back(cpu - previous_cpu);
        previous = now;
        previous_cpu = cpu;
    });
    const double seconds = wall_seconds() - started;
    int done = 0;
    for (int row = 0; row < window.source_list().rowCount(); ++row)
        done += window.source_list().progress_at(row) == "Done";
    std::printf("batch of %d video files to MP4: %.1f s, %d done\n", files, seconds, done);
    std::printf("  timer ticks: %zu; lateness median %.2f ms, 99%% %.2f ms, longest %.2f ms\n",
                lateness.size(), share_of(lateness, 0.5), share_of(lateness, 0.99),
                share_of(lateness, 1.0));
    std::printf("  window thread's CPU time between ticks: 99%% %.2f ms, longest %.2f ms\n",
                share_of(window_work, 0.99), share_of(window_work, 1.0));
    window.source_list().removeRows(0, window.source_list().rowCount());
}

void measure_memory(MainWindow &window, int files)
{
    const QString clip = QString::fromStdString(clip_wav_pcm());
    constexpr int step = 50;
    std::printf("batch of %d one-second files to MP3, resident memory:\n", files);
    std::printf("  before: %ld kB\n", resident_kb());
    for (int converted = 0; converted < files; converted += step) {
        QStringList paths;
        for (int i = 0; i < std::min(step, files - converted); ++i)
            paths.append(clip);
        window.source_list().removeRows(0, window.source_list().rowCount());
        window.add_files(paths);
        while (window.probing_sources())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run_batch(window, 1, 0);
        std::printf("  after %d files: %ld kB\n", converted + static_cast<int>(paths.size()),
                    resident_kb());
    }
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

    TemporaryFolder output;
    MainWindow window;
    window.show();
    find_control_as<QLineEdit>(&window, MainWindow::output_folder_field)
        ->setText(QString::fromStdString(output.file("")));
    measure_stalls(window, settings.video_files);
    measure_memory(window, settings.short_files);
    return 0;
}
