// Renders each window of the program on a real X server into PNG files, so
// that its look can be checked as a user sees it: shape, skin and text. Run
// through the "screenshots" build target, which starts it under Xvfb at 1x
// and 2x; it is no test and checks nothing itself.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/settings_dialog.h"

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
// (name@2x.png at a device-pixel ratio of 2). Returns whether it was saved.
bool save_screenshot(QWidget &window, const QDir &folder, const QString &name)
{
    window.move(40, 40);
    window.show();
    settle(500);
    const QRect area = window.frameGeometry().adjusted(-margin, -margin, margin, margin);
    const QPixmap shot = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const qreal ratio = window.devicePixelRatioF();
    const QString suffix = ratio > 1 ? QStringLiteral("@%1x").arg(ratio) : QString();
    const QString path = folder.filePath(name + suffix + QStringLiteral(".png"));
    window.hide();
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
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
    bool saved = true;
    MainWindow main_window;
    saved &= save_screenshot(main_window, folder, QStringLiteral("main_window"));
    // A real format's presets, as a user opening Advanced for MP4 sees them.
    SettingsDialog settings_dialog("Video", "mp4", "mp4");
    saved &= save_screenshot(settings_dialog, folder, QStringLiteral("settings_dialog"));
    AboutDialog about_box;
    saved &= save_screenshot(about_box, folder, QStringLiteral("about_box"));
    return saved ? 0 : 1;
}
