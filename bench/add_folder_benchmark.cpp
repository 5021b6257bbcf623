// Adding a large folder to the main window: how long until every file is
// listed with its duration, how late the window's event loop comes while
// the folder is walked and its files probed, and where the time goes.
//
//   add_folder_benchmark [--files N] [--per-folder M]
//
// Makes N tiny WAV files (0.1 s, 8 kHz mono) in sub-folders of M, then
// adds the top folder through the window's Add Folder path, as dropping it
// would. A 5 ms timer on the window's thread measures how late each of its
// ticks comes. The walk alone and the probe of one file alone are timed
// apart, so that the total can be split between them. Defaults: 10000 and
// 100. Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "jobs/folder_scan.h"
#include "jobs/source_files.h"
#include "platform/message_box.h"
#include "temporary_folder.h"
#include "test_media.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace fs = std::filesystem;

namespace {

constexpr int tick_milliseconds = 5;

std::string tiny_clip()
{
    AudioRecipe tone;
    tone.encoder = "pcm_s16le";
    tone.sample_rate = 8000;
    tone.channels = 1;
    return make_clip({.file_name = "bench-tiny.wav", .duration = 0.1, .streams = {tone}});
}

// Makes files copies of clip in sub-folders of per_folder under top.
void make_tree(const std::string &top, const std::string &clip, int files, int per_folder)
{
    for (int i = 0; i < files; ++i) {
        const fs::path folder = fs::path(top) / ("disc " + std::to_string(i / per_folder + 1));
        if (i % per_folder == 0)
            fs::create_directories(folder);
        fs::copy_file(clip, folder / ("track " + std::to_string(i % per_folder + 1) + ".wav"));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int files = static_cast<int>(flag_number(argc, argv, "--files", 10000));
    const int per_folder = std::max(1, static_cast<int>(flag_number(argc, argv, "--per-folder", 100)));
    QApplication application(argc, argv);

    const TemporaryFolder folder;
    const std::string top = folder.file("Collection");
    double started = wall_seconds();
    make_tree(top, tiny_clip(), files, per_folder);
    std::printf("made %d files in %.1f s\n", files, wall_seconds() - started);

    // The two parts of the work, each alone.
    started = wall_seconds();
    int found = 0;
    scan_folder(top, [&found](const FoundFile &) { return ++found > 0; });
    const double walk_seconds = wall_seconds() - started;
    const std::string one = top + "/disc 1/track 1.wav";
    constexpr int probes = 200;
    started = wall_seconds();
    for (int i = 0; i < probes; ++i)
        probe_source(one);
    const double probe_seconds = (wall_seconds() - started) / probes;
    std::printf("walk alone: %d files in %.3f s; one probe: %.2f ms (x %d = %.1f s)\n", found, walk_seconds,
                probe_seconds * 1e3, found, probe_seconds * found);
    started = wall_seconds();
    const FolderSources sources = media_in_folder(top);
    std::printf("walk and probe every file, without the window: %zu media in %.1f s\n", sources.media.size(),
                wall_seconds() - started);

    // The notice at the end is answered at once.
    set_message_box_recorder([](QWidget *, const QString &text, const QString &) {
        std::printf("notice: %s\n", qPrintable(text));
    });
    MainWindow window;
    window.show();
    QElapsedTimer clock;
    double latest_tick = 0;
    double worst_lateness = 0;
    int late_ticks = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        const double lateness = now - latest_tick - tick_milliseconds;
        worst_lateness = std::max(worst_lateness, lateness);
        late_ticks += lateness > 50;
        ++ticks;
        latest_tick = now;
    });
    clock.start();
    ticker.start(tick_milliseconds);
    const double cpu_before = cpu_seconds();
    started = wall_seconds();
    window.add_folders({QString::fromStdString(top)});
    // The event loop runs as the program's does, idle between events.
    double first_row = 0;
    double listed = 0;
    QObject::connect(&window.source_list(), &QAbstractItemModel::rowsInserted, [&] {
        if (first_row == 0)
            first_row = wall_seconds() - started;
    });
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!window.probing_sources()) {
            listed = wall_seconds() - started;
            QApplication::quit();
        }
    });
    watcher.start(1);
    QApplication::exec();
    ticker.stop();

    const SourceListModel &rows = window.source_list();
    int with_duration = 0;
    for (int row = 0; row < rows.rowCount(); ++row)
        with_duration += !rows.duration_at(row).isEmpty();
    std::printf("listed %d rows (%d with a duration) in %.1f s, the first after %.3f s; CPU %.1f s\n",
                rows.rowCount(), with_duration, listed, first_row, cpu_seconds() - cpu_before);
    std::printf("event loop: %d ticks of %d ms, worst %.1f ms late, %d ticks more than 50 ms late\n", ticks,
                tick_milliseconds, worst_lateness, late_ticks);
    std::printf("resident memory: %ld kB\n", resident_kb());
    return rows.rowCount() == files && worst_lateness <= 50 ? 0 : 1;
}
