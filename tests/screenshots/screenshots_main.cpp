// Renders each window of the program on a real X server into PNG files, so
// that its look can be checked as a user sees it: shape, skin and text. Run
// through the "screenshots" build target, which starts it under Xvfb at 1x,
// 1.5x and 2x, with the openbox window manager started a moment before the
// windows when it is installed, as a desktop has one. It is no test, with
// one check: under the window manager, the main window's drop-down list
// opens under its field, and the dialogs open centred over the window.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <string>

#include "platform/dialog_units.h"
#include "platform/window_places.h"
#include "test_media.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/program_translation.h"
#include "ui/question_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/source_list_model.h"

namespace {

// Room around a window, so that its rounded corners show against the screen.
constexpr int margin = 12;

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows window and saves what the screen shows of it as folder/name.png
// (name@1.5x.png at a device-pixel ratio of 1.5, and so on). Returns whether
// it was saved.
QString file_name(const QWidget &window, const QString &name)
{
    const qreal ratio = window.devicePixelRatioF();
    const QString suffix = ratio != 1 ? QStringLiteral("@%1x").arg(ratio) : QString();
    return name + suffix + QStringLiteral(".png");
}

// What the screen shows of area, with popup painted over it where it is:
// Xvfb leaves popups out of a grab of the screen.
QPixmap grab_screen(const QWidget &window, const QRect &area, QWidget *popup = nullptr)
{
    QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (popup && !shot.isNull()) {
        QPainter painter(&shot);
        painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    return shot;
}

bool save_shot(const QPixmap &shot, const QString &path)
{
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool save_screenshot(QWidget &window, const QDir &folder, const QString &name)
{
    window.move(40, 40);
    window.show();
    settle(500);
    const QRect area = window.frameGeometry().adjusted(-margin, -margin, margin, margin);
    const QPixmap shot = grab_screen(window, area);
    window.hide();
    return save_shot(shot, folder.filePath(file_name(window, name)));
}

// The window manager of a desktop, started a moment before the windows, as
// it is when the program starts with the session. Not there without openbox.
class WindowManager {
public:
    WindowManager()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            std::printf("openbox is not installed: the windows are shown without a window manager\n");
            return;
        }
        process_.start(openbox, {});
        process_.waitForStarted();
        settle(150);
    }
    ~WindowManager()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(3000);
    }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// Where the window system has window, or Qt's idea where it cannot tell.
QRect real_geometry(QWidget &window)
{
    QWindow *handle = window.windowHandle();
    const QPoint corner = window_system_position(handle).value_or(handle->position());
    return QRect(corner, handle->size());
}

// Opens the category list of window and checks, against the X server, that
// it opens under its field; saves what the user sees. Returns whether it
// opened there.
bool check_list_placement(MainWindow &window, const QDir &folder)
{
    auto *list = find_control_as<QComboBox>(&window, MainWindow::category_list);
    list->showPopup();
    QWidget *popup = list->view()->window();
    settle(400);
    const QRect field(real_geometry(window).topLeft() + list->mapTo(&window, QPoint(0, 0)), list->size());
    const QRect opened = real_geometry(*popup);
    const bool under = std::abs(opened.left() - field.left()) <= 2 && opened.top() <= field.bottom() + 2 &&
                       opened.bottom() >= field.top();
    std::printf("The Mode list opens %s its field: field at %d,%d, list at %d,%d\n", under ? "under" : "AWAY FROM",
                field.x(), field.y(), opened.x(), opened.y());
    const QRect area = window.frameGeometry().adjusted(-margin, -margin, margin, margin);
    const bool saved = save_shot(grab_screen(window, area, popup),
                                 folder.filePath(file_name(window, QStringLiteral("main_window_list_open"))));
    list->hidePopup();
    return under && saved;
}

// Shows dialog over window and checks that it opens centred over it, as the
// X server has both.
bool check_centred(MainWindow &window, QWidget &dialog, const char *name)
{
    dialog.show();
    settle(400);
    const QRect over = real_geometry(window);
    const QRect frame = dialog.frameGeometry();
    const QPoint off = frame.center() - over.center();
    const bool centred = off.manhattanLength() <= 3;
    std::printf("%s opens %s over the main window (%d,%d off)\n", name, centred ? "centred" : "NOT CENTRED", off.x(),
                off.y());
    dialog.hide();
    return centred;
}

// A short folder, so that the list's File Name column shows whole paths.
const char media_folder[] = "/tmp/media";

// Real files for the list, copied from generated clips under names a user
// might give them; their paths, or none when a clip could not be made.
QStringList make_listed_files()
{
    VideoRecipe video;
    video.encoder = "mpeg4";
    AudioRecipe aac;
    aac.encoder = "aac";
    AudioRecipe flac;
    flac.encoder = "flac";
    AudioRecipe mp3;
    mp3.encoder = "libmp3lame";
    AudioRecipe voice;
    voice.encoder = "pcm_s16le";
    voice.channels = 1;
    struct Listed {
        ClipRecipe recipe;
        const char *name;
    };
    const Listed files[] = {
        {{.file_name = "screens-holiday.mp4", .duration = 95.0, .streams = {video, aac}},
         "Holiday 2024 - Lake Bled.mp4"},
        {{.file_name = "screens-chorus.flac", .duration = 471.0, .streams = {flac}},
         "Dawn chorus.flac"},
        {{.file_name = "screens-podcast.mp3", .duration = 205.0, .streams = {mp3}},
         "Podcast episode 12.mp3"},
        // More for the larger window's list.
        {{.file_name = "screens-party.mkv", .duration = 41.0, .streams = {video, aac}}, "Birthday party.mkv"},
        {{.file_name = "screens-lecture.m4a", .duration = 312.0, .streams = {aac}}, "Lecture - week 3.m4a"},
        {{.file_name = "screens-guitar.mp3", .duration = 134.0, .streams = {mp3}}, "Guitar practice.mp3"},
        {{.file_name = "screens-rain.flac", .duration = 583.0, .streams = {flac}}, "Rain on the roof.flac"},
        {{.file_name = "screens-memo.wav", .duration = 18.0, .streams = {voice}}, "Voice memo 0412.wav"},
        {{.file_name = "screens-sunset.mov", .duration = 20.0, .streams = {video}}, "Sunset timelapse.mov"},
        {{.file_name = "screens-choir.mp3", .duration = 227.0, .streams = {mp3}}, "Choir - Ave verum.mp3"},
    };
    QDir().mkpath(QString::fromLatin1(media_folder) + QStringLiteral("/Converted"));
    QStringList paths;
    for (const Listed &file : files) {
        const QString target = QString::fromLatin1(media_folder) + '/' + QString::fromLatin1(file.name);
        QFile::remove(target);
        if (!QFile::copy(QString::fromStdString(make_clip(file.recipe)), target))
            return {};
        paths.append(target);
    }
    return paths;
}

// The list as it looks in the middle of a batch of two at once: the first
// done files done, the next two converting, the rest waiting, and Convert
// reading Stop.
void show_batch_in_progress(MainWindow &window, int done = 1)
{
    SourceListModel &rows = window.source_list();
    for (int row = 0; row < done; ++row) {
        rows.begin_conversion(rows.id_at(row));
        rows.end_conversion(rows.id_at(row), JobState::ended(JobStatus::done));
    }
    rows.begin_conversion(rows.id_at(done));
    rows.show_percent(rows.id_at(done), 45);
    if (done + 1 < rows.rowCount()) {
        rows.begin_conversion(rows.id_at(done + 1));
        rows.show_percent(rows.id_at(done + 1), 12);
    }
    find_control_as<QPushButton>(&window, MainWindow::convert_button)
        ->setText(QCoreApplication::translate("MainWindow", "Stop"));
    auto *list = find_control_as<QAbstractItemView>(&window, MainWindow::source_list_view);
    list->selectionModel()->setCurrentIndex(rows.index(done, 0), QItemSelectionModel::Select |
                                                                      QItemSelectionModel::Rows);
    find_control_as<QLineEdit>(&window, MainWindow::output_folder_field)->setText(QString::fromLatin1(media_folder) +
                                                       QStringLiteral("/Converted"));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // In the language of the environment's locale (LC_ALL, LANG), as the
    // program speaks.
    const ProgramTranslation translation;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "could not create %s\n", argv[1]);
        return 1;
    }
    const QStringList files = make_listed_files();
    const WindowManager manager;

    MainWindow empty_window;
    bool saved = save_screenshot(empty_window, folder, QStringLiteral("main_window_empty"));

    MainWindow main_window;
    main_window.add_files(files.mid(0, 3));
    show_batch_in_progress(main_window);
    saved = save_screenshot(main_window, folder, QStringLiteral("main_window")) && saved;

    // Larger, with many files: the list takes the room.
    MainWindow large_window;
    large_window.add_files(files);
    show_batch_in_progress(large_window, 3);
    large_window.resize(MainWindow::window_size + QSize(248, 154));
    saved = save_screenshot(large_window, folder, QStringLiteral("main_window_large")) && saved;

    CompletionDialog completion(completion_outcome(10, 0), QString::fromLatin1(media_folder));
    saved = save_screenshot(completion, folder, QStringLiteral("completion_dialog")) && saved;
    CompletionDialog failures(
        completion_outcome(10, 2), QString::fromLatin1(media_folder), nullptr,
        {{files.value(1), QStringLiteral("Invalid data found when processing input")},
         {files.value(4), QStringLiteral("the conversion process ended unexpectedly (signal 11, Segmentation fault)")}});
    saved = save_screenshot(failures, folder, QStringLiteral("completion_dialog_failures")) && saved;
    QuestionDialog question(
        QCoreApplication::translate("MainWindow", "Files are still being converted. Stop the conversions and quit?"),
        {QCoreApplication::translate("MainWindow", "Stop and Quit"),
         QCoreApplication::translate("MainWindow", "Keep Converting")},
        QStringLiteral("Quorvane"));
    saved = save_screenshot(question, folder, QStringLiteral("question_dialog")) && saved;
    OptionsDialog options({}, 4);
    saved = save_screenshot(options, folder, QStringLiteral("options_dialog")) && saved;
    // A real format's presets, as a user opening Advanced for MP4 sees them.
    SettingsDialog settings_dialog("Video", "mp4", "mp4");
    saved = save_screenshot(settings_dialog, folder, QStringLiteral("settings_dialog")) && saved;
    AboutDialog about_box;
    saved = save_screenshot(about_box, folder, QStringLiteral("about_box")) && saved;

    // Where the window manager puts things: the window where it likes, the
    // list under its field, the dialogs over the window.
    bool placed = true;
    if (manager.running()) {
        MainWindow placed_window;
        placed_window.move(300, 200);
        placed_window.show();
        settle(500);
        placed = check_list_placement(placed_window, folder);
        SettingsDialog owned_settings("Video", "mp4", "mp4", &placed_window);
        placed = check_centred(placed_window, owned_settings, "Advanced Settings") && placed;
        CompletionDialog owned_completion(QStringLiteral("Congratulations!"), QString(), &placed_window);
        placed = check_centred(placed_window, owned_completion, "The completion dialog") && placed;
        AboutDialog owned_about(&placed_window);
        placed = check_centred(placed_window, owned_about, "The About box") && placed;
    }
    return saved && placed && files.size() >= 3 ? 0 : 1;
}
