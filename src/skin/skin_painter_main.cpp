// quorvane-skin-painter FOLDER LOGO.svg: paints every skin picture at 1x and
// 2x into FOLDER as NUMBER.png and NUMBER@2x.png, with skin.qrc listing them
// for the resource compiler; LOGO.svg is the program's mark, the drawing of
// its desktop icon. Run by the build.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

#include "skin/skin_catalogue.h"

namespace {

QString picture_file_name(int number, int scale)
{
    return scale == 1 ? QStringLiteral("%1.png").arg(number) : QStringLiteral("%1@%2x.png").arg(number).arg(scale);
}

QImage paint_picture(const SkinPictureEntry &entry, int scale)
{
    // The image has entry.size times scale real pixels but a device-pixel ratio of scale, so paint
    // works in entry.size logical units at both scales. The fill is needed because a new QImage's
    // pixels are uninitialised.
    QImage image(entry.size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    entry.paint(painter, QSizeF(entry.size));
    return image;
}

bool write_resource_list(const QDir &folder, const QStringList &files)
{
    QFile qrc(folder.filePath(QStringLiteral("skin.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/skin\">\n";
    for (const QString &file : files)
        out << "    <file>" << file << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    // Succeeds only if the stream saw no error and the file flushed; the file closes when qrc
    // leaves scope.
    return out.status() == QTextStream::Ok && qrc.flush();
}

}  // namespace

int main(int argc, char **argv)
{
    // Created before any painting, since fonts and text need a QGuiApplication.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvane-skin-painter FOLDER LOGO.svg\n");
        // Exit status 2 means a usage error; 1 means any other failure.
        return 2;
    }
    QSvgRenderer logo(QString::fromLocal8Bit(argv[2]));
    if (!logo.isValid()) {
        std::fprintf(stderr, "quorvane-skin-painter: cannot read the logo %s\n", argv[2]);
        return 1;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath creates the folder and its parents, and succeeds if the folder already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "quorvane-skin-painter: cannot create %s\n", argv[1]);
        return 1;
    }
    QStringList files;
    // Each entry is written at 1x then 2x. The first failed write stops the run, leaving earlier
    // pictures but no skin.qrc. Names are collected relative to folder, in the order written.
    for (const SkinPictureEntry &entry : skin_catalogue(logo)) {
        for (const int scale : {1, 2}) {
            const QString name = picture_file_name(entry.number, scale);
            if (!paint_picture(entry, scale).save(folder.filePath(name), "PNG")) {
                std::fprintf(stderr, "quorvane-skin-painter: cannot write %s\n", qPrintable(folder.filePath(name)));
                return 1;
            }
            files << name;
        }
    }
    if (!write_resource_list(folder, files)) {
        std::fprintf(stderr, "quorvane-skin-painter: cannot write skin.qrc\n");
        return 1;
    }
    return 0;
}
