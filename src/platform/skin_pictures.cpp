#include "platform/skin_pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

// The skin's resources are compiled into a static library, whose
// registration the linker would drop unless something names it.
static void register_skin_resources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(skin_pictures);
        return true;
    }();
    (void)registered;
}

namespace {

// Pictures exist at 1x and 2x; any ratio above 1 takes the sharper one and
// lets the painter scale it.
int picture_scale(qreal device_pixel_ratio)
{
    return device_pixel_ratio > 1.0 ? 2 : 1;
}

QString picture_path(int resource_number, int scale)
{
    return scale == 1 ? QStringLiteral(":/skin/%1.png").arg(resource_number)
                      : QStringLiteral(":/skin/%1@2x.png").arg(resource_number);
}

qreal application_pixel_ratio()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
}

QPixmap cached_picture(int resource_number, int scale, BlackPixels black)
{
    const QString key = QStringLiteral("quorvane-skin:%1:%2:%3")
                            .arg(resource_number)
                            .arg(scale)
                            .arg(black == BlackPixels::Transparent ? 't' : 'd');
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = skin_picture(resource_number, scale);
    if (picture.isNull())
        return picture;
    if (black == BlackPixels::Transparent)
        picture = without_black(picture);
    QPixmapCache::insert(key, picture);
    return picture;
}

}  // namespace

QPixmap skin_picture(int resource_number)
{
    return skin_picture(resource_number, application_pixel_ratio());
}

QPixmap skin_picture(int resource_number, qreal device_pixel_ratio)
{
    register_skin_resources();
    const int scale = picture_scale(device_pixel_ratio);
    QPixmap picture(picture_path(resource_number, scale));
    picture.setDevicePixelRatio(scale);
    return picture;
}

QIcon skin_icon(int resource_number)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        const QPixmap picture = skin_picture(resource_number, scale);
        if (!picture.isNull())
            icon.addPixmap(picture);
    }
    return icon;
}

QPixmap without_black(const QPixmap &picture)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00ffffffu) == 0)
                row[x] = 0;
    }
    QPixmap keyed = QPixmap::fromImage(image);
    keyed.setDevicePixelRatio(picture.devicePixelRatio());
    return keyed;
}

void draw_stretched(QPainter &painter, const QRect &target, const QPixmap &picture, BlackPixels black)
{
    if (picture.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, black == BlackPixels::Transparent ? without_black(picture) : picture);
    painter.restore();
}

void draw_skin_picture(QPainter &painter, const QRect &target, int resource_number, BlackPixels black)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = cached_picture(resource_number, picture_scale(ratio), black);
    draw_stretched(painter, target, picture);
}
