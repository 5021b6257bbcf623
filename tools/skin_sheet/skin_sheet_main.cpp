// skin_sheet FOLDER: renders the skin's pictures, its controls and a main
// window made of them into PNG sheets in FOLDER. The pictures come at 1x,
// 1.5x and 2x; the controls at the screen's device-pixel ratio (run it again
// with QT_SCALE_FACTOR=1.5 or 2 for those sheets).
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTimer>

#include <cstdio>

#include "control_sheet.h"
#include "main_window_mock.h"
#include "picture_sheet.h"
#include "ui/source_list_view.h"

namespace {

bool save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "skin_sheet: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QString scaled_name(const QString &stem, qreal ratio)
{
    return ratio != 1 ? QStringLiteral("%1@%2x.png").arg(stem).arg(ratio) : QStringLiteral("%1.png").arg(stem);
}

// Shows widget, lets it settle, and grabs it.
QImage render(QWidget &widget)
{
    widget.show();
    widget.activateWindow();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return widget.grab().toImage();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_sheet FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "skin_sheet: cannot create %s\n", argv[1]);
        return 1;
    }
    const qreal ratio = application.devicePixelRatio();
    bool saved = true;
    for (const qreal sheet_ratio : {1.0, 1.5, 2.0})
        saved = saved && save(paint_picture_sheet(sheet_ratio), folder,
                              scaled_name(QStringLiteral("skin-pictures"), sheet_ratio));
    saved = saved && save(paint_zoomed_picture_sheet(), folder, QStringLiteral("skin-pictures-zoomed.png")) &&
            save(paint_larger_background(ratio), folder, scaled_name(QStringLiteral("skin-background-larger"), ratio));

    ControlSheet controls;
    controls.show();
    controls.show_states();
    saved = saved && save(render(controls), folder, scaled_name(QStringLiteral("skin-controls"), ratio));

    MainWindowMock window;
    window.show();
    window.activateWindow();
    window.source_list()->setFocus();
    window.source_list()->selectionModel()->select(window.source_list()->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    saved = saved && save(render(window), folder, scaled_name(QStringLiteral("skin-main-window"), ratio));
    return saved ? 0 : 1;
}
