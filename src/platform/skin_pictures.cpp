#include "platform/skin_pictures.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include "skin/skin_catalogue.h"
#include "skin/skin_palette.h"

namespace {

qreal application_pixel_ratio()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
}

qreal usable_ratio(qreal device_pixel_ratio)
{
    return device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
}

// The device pixels a logical size covers at a ratio: rounded, at least one.
QSize pixel_size(const QSize &size, qreal ratio)
{
    return QSize(qMax(1, qRound(size.width() * ratio)), qMax(1, qRound(size.height() * ratio)));
}

void clear_black(QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00ffffffu) == 0)
                row[x] = 0;
    }
}

// A window's background at 2x or 3x alone takes several megabytes, more
// than Qt's default cache of 10 MB keeps beside the buttons; a picture that
// does not fit would be painted again on every paint of its window.
void make_cache_room()
{
    static const bool made = [] {
        QPixmapCache::setCacheLimit(qMax(QPixmapCache::cacheLimit(), 64 * 1024));
        return true;
    }();
    (void)made;
}

// Picture number painted into exactly pixels device pixels at ratio, from
// the cache when it was painted before. Null for an unknown number.
QPixmap painted_picture(int number, const QSize &pixels, qreal ratio, BlackPixels black)
{
    const SkinPictureEntry *entry = find_skin_picture(number);
    if (!entry || pixels.isEmpty())
        return QPixmap();
    make_cache_room();
    const QString key = QStringLiteral("quorvane-skin:%1:%2x%3:%4:%5")
                            .arg(number)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio, 0, 'g', 10)
                            .arg(black == BlackPixels::Transparent ? 't' : 'd');
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImage image = paint_skin_picture(*entry, pixels, ratio);
    if (black == BlackPixels::Transparent)
        clear_black(image);
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, picture);
    return picture;
}

// An icon painted by the skin at each size it is asked for.
class SkinIconEngine : public QIconEngine {
public:
    explicit SkinIconEngine(int number) : number_(number) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        draw_skin_picture(*painter, rect, number_);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon asks for size in device pixels, and sets the ratio it wants on
    // what it gets from the two sizes.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return painted_picture(number_, actualSize(size, mode, state), usable_ratio(scale), BlackPixels::Drawn);
    }

    // The largest size of the picture's shape within size.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return skin_picture_size(number_).scaled(size, Qt::KeepAspectRatio);
    }

    // The sizes of the desktop's icon themes; the window system takes the
    // window icon at these.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }

    QString key() const override { return QStringLiteral("QuorvaneSkinIconEngine"); }
    QIconEngine *clone() const override { return new SkinIconEngine(number_); }
    bool isNull() override { return find_skin_picture(number_) == nullptr; }

private:
    int number_;
};

}  // namespace

QSize skin_picture_size(int resource_number)
{
    const SkinPictureEntry *entry = find_skin_picture(resource_number);
    return entry ? entry->size : QSize();
}

QPixmap skin_picture(int resource_number)
{
    return skin_picture(resource_number, application_pixel_ratio());
}

QPixmap skin_picture(int resource_number, qreal device_pixel_ratio)
{
    return skin_picture(resource_number, skin_picture_size(resource_number), device_pixel_ratio);
}

QPixmap skin_picture(int resource_number, const QSize &size, qreal device_pixel_ratio)
{
    if (size.isEmpty())
        return QPixmap();
    const qreal ratio = usable_ratio(device_pixel_ratio);
    return painted_picture(resource_number, pixel_size(size, ratio), ratio, BlackPixels::Drawn);
}

QIcon skin_icon(int resource_number)
{
    return find_skin_picture(resource_number) ? QIcon(new SkinIconEngine(resource_number)) : QIcon();
}

QPixmap without_black(const QPixmap &picture)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    clear_black(image);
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
    if (target.isEmpty() || !find_skin_picture(resource_number))
        return;
    const QTransform device = painter.deviceTransform();
    const bool plain_scale = device.type() <= QTransform::TxScale && device.m11() > 0 &&
                             qFuzzyCompare(device.m11(), device.m22());
    if (!plain_scale) {
        // Turned or stretched unevenly: paint at the target's size for the
        // device and let the painter map it.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        draw_stretched(painter, target, skin_picture(resource_number, target.size(), ratio), black);
        return;
    }
    // The device pixels whose edges lie nearest to the target's edges: the
    // picture is painted for exactly those and put on them unscaled.
    const QRectF mapped = device.mapRect(QRectF(target));
    const QPoint top_left(qRound(mapped.left()), qRound(mapped.top()));
    const QSize pixels(qRound(mapped.right()) - top_left.x(), qRound(mapped.bottom()) - top_left.y());
    const QPixmap picture = painted_picture(resource_number, pixels, device.m11(), black);
    if (picture.isNull())
        return;
    painter.drawPixmap(device.inverted().map(QPointF(top_left)), picture);
}

void draw_focus_mark(QPainter &painter, const QRectF &rect, qreal radius, bool on_dark)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A whole number of device pixels, the ring's middle half its width in.
    const qreal width = qMax(1.0, qRound(2 * ratio) / ratio);
    const QRectF ring = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(on_dark ? QColor(255, 255, 255, 230) : skin_palette::accent, width));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}
