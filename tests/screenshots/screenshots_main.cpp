// Renders each window of the program on a real X server into PNG files, so
// that its look can be checked as a user sees it: shape, skin and text. Run
// through the "screenshots" build target, which starts it under Xvfb at 1x,
// 1.5x and 2x; it is no test and checks nothing itself.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <string>

#include "platform/dialog_units.h"
#include "test_media.h"
#include "ui/about_dialog.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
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
bool save_screenshot(QWidget &window, const QDir &folder, const QString &name)
{
    window.move(40, 40);
    window.show();
    settle(500);
    const QRect area = window.frameGeometry().adjusted(-margin, -margin, margin, margin);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const qreal ratio = window.devicePixelRatioF();
    const QString suffix = ratio != 1 ? QStringLiteral("@%1x").arg(ratio) : QString();
    const QString path = folder.filePath(name + suffix + QStringLiteral(".png"));
    window.hide();
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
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

// The list as it looks in the middle of a batch: the first file done, the
// second converting, the third waiting.
void show_batch_in_progress(MainWindow &window)
{
    SourceListModel &rows = window.source_list();
    rows.begin_conversion(rows.id_at(0));
    rows.end_conversion(rows.id_at(0), QStringLiteral("Done"));
    rows.begin_conversion(rows.id_at(1));
    rows.show_percent(rows.id_at(1), 45);
    auto *list = find_control_as<QAbstractItemView>(&window, MainWindow::source_list_view);
    list->selectionModel()->setCurrentIndex(rows.index(1, 0), QItemSelectionModel::Select |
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
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "could not create %s\n", argv[1]);
        return 1;
    }
    MainWindow empty_window;
    bool saved = save_screenshot(empty_window, folder, QStringLiteral("main_window_empty"));

    const QStringList files = make_listed_files();
    MainWindow main_window;
    main_window.add_files(files);
    show_batch_in_progress(main_window);
    saved = save_screenshot(main_window, folder, QStringLiteral("main_window")) && saved;

    CompletionDialog completion(
        QStringLiteral("Congratulations! All your video/audio conversions are complete!"),
        QString::fromLatin1(media_folder));
    saved = save_screenshot(completion, folder, QStringLiteral("completion_dialog")) && saved;
    // A real format's presets, as a user opening Advanced for MP4 sees them.
    SettingsDialog settings_dialog("Video", "mp4", "mp4");
    saved = save_screenshot(settings_dialog, folder, QStringLiteral("settings_dialog")) && saved;
    AboutDialog about_box;
    saved = save_screenshot(about_box, folder, QStringLiteral("about_box")) && saved;
    return saved && files.size() == 3 ? 0 : 1;
}
