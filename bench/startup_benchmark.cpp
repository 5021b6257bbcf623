// How long the desktop program takes to show its main window: from the start
// of main to the end of the window's first paint.
//
//   startup_benchmark [--runs N] [OTHER_STARTUP_BENCHMARK ...]
//
// Every start is a process of its own, its pictures and caches as cold as
// at a user's start. Copies of this program built from other trees, named
// on the command line, are started in turn with this one, so that all
// figures come from one run under the same load of the machine. Default:
// 15 starts of each. Then, in this process, the time to paint every picture
// of the skin afresh at 1x, 1.25x, 1.5x, 2x and 3x, which a window pays for
// the pictures it shows. Run it under xvfb-run for a real window system;
// without QT_QPA_PLATFORM it uses the offscreen platform.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench_support.h"
#include "platform/skin_pictures.h"
#include "skin/skin_catalogue.h"
#include "ui/main_window.h"

namespace {

constexpr const char one_start_flag[] = "--one-start";

// Sees the window's first paint through and ends the program with the time
// it ended at.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(MainWindow &window, const QElapsedTimer &clock) : window_(window), clock_(clock) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued: the paint event runs to its end before the timer fires.
            QTimer::singleShot(0, &window_, [this] {
                std::printf("%.2f %.2f\n", clock_.nsecsElapsed() / 1e6, cpu_seconds() * 1e3);
                std::fflush(stdout);
                window_.reject();
            });
        }
        return false;
    }

private:
    MainWindow &window_;
    const QElapsedTimer &clock_;
    bool seen_ = false;
};

// One start of the program; prints the milliseconds to the first paint, of
// the clock and of the process's CPU time, which a busy machine disturbs less.
int one_start(char *program)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No arguments after the program's name: they would be files to list.
    char *arguments[] = {program, nullptr};
    std::unique_ptr<FirstPaintWatch> watch;
    return run_application(1, arguments, [&](MainWindow &window) {
        watch = std::make_unique<FirstPaintWatch>(window, clock);
        window.installEventFilter(watch.get());
        window.update();
    });
}

struct StartTime {
    double wall = -1;  // milliseconds; negative when the start printed none
    double cpu = -1;
};

// Starts program for one measured start.
StartTime time_one_start(const std::string &program)
{
    const std::string command = "'" + program + "' " + one_start_flag + " 2>/dev/null";
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return {};
    StartTime time;
    if (std::fscanf(child, "%lf %lf", &time.wall, &time.cpu) != 2)
        time = {};
    pclose(child);
    return time;
}

std::string absolute_path(const char *path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string(path) : absolute.string();
}

// Paints every skin picture at each ratio with an empty cache.
void time_picture_painting()
{
    std::printf("painting every skin picture (%zu), cold:\n", skin_catalogue().size());
    // The first picture with the program's mark reads the mark.
    skin_picture(138, 1.0);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        QPixmapCache::clear();
        QElapsedTimer clock;
        clock.start();
        for (const SkinPictureEntry &entry : skin_catalogue())
            skin_picture(entry.number, ratio);
        std::printf("  at %gx: %.1f ms\n", ratio, clock.nsecsElapsed() / 1e6);
    }
}

double share_of(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * (values.size() - 1))];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], one_start_flag) == 0)
        return one_start(argv[0]);

    int runs = 15;
    std::vector<std::string> programs{absolute_path(argv[0])};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            programs.push_back(absolute_path(argv[i]));
    }
    // The program writes its log into the working folder, which therefore
    // is a scratch one.
    TemporaryFolder scratch;
    if (chdir(scratch.path().c_str()) != 0) {
        std::perror("startup_benchmark: scratch folder");
        return 1;
    }
    std::vector<std::vector<double>> wall(programs.size()), cpu(programs.size());
    for (int run = 0; run < runs; ++run)
        for (size_t p = 0; p < programs.size(); ++p)
            if (const StartTime time = time_one_start(programs[p]); time.wall >= 0) {
                wall[p].push_back(time.wall);
                cpu[p].push_back(time.cpu);
            }

    std::printf("time from main to the end of the main window's first paint, %d starts each:\n", runs);
    for (size_t p = 0; p < programs.size(); ++p) {
        if (wall[p].empty()) {
            std::printf("  %s: no start finished\n", programs[p].c_str());
            continue;
        }
        std::printf("  %s (%zu starts):\n    clock: median %.1f ms, fastest %.1f ms, slowest %.1f ms\n"
                    "    CPU:   median %.1f ms, least %.1f ms, most %.1f ms\n",
                    programs[p].c_str(), wall[p].size(), share_of(wall[p], 0.5), share_of(wall[p], 0.0),
                    share_of(wall[p], 1.0), share_of(cpu[p], 0.5), share_of(cpu[p], 0.0), share_of(cpu[p], 1.0));
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    time_picture_painting();
    return 0;
}
