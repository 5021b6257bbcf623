// The skin's pictures by resource number, as the dialogs load their bitmaps
// from the program's resources. Each number exists at 1x and 2x; the
// pictures come from the skin painter (src/skin/) through Qt resources.
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRect;

// The picture numbered resource_number for a device-pixel ratio (the 2x
// picture above 1, carrying its ratio, so that its logical size is always
// the 1x size), or for the application's highest ratio. A null pixmap when
// the skin has no picture of that number.
QPixmap skin_picture(int resource_number);
QPixmap skin_picture(int resource_number, qreal device_pixel_ratio);

// The picture as an icon holding both sizes, for window icons.
QIcon skin_icon(int resource_number);

// Whether a picture's pure black pixels (0, 0, 0) are drawn or left out, as
// the skinned windows leave out the black of their backgrounds.
enum class BlackPixels { Drawn, Transparent };

// A copy of picture whose pure black pixels are fully transparent.
QPixmap without_black(const QPixmap &picture);

// Draws picture stretched over target, smoothly.
void draw_stretched(QPainter &painter, const QRect &target, const QPixmap &picture,
                    BlackPixels black = BlackPixels::Drawn);

// Draws skin picture resource_number stretched over target, taking the
// picture that suits the painter's device. Nothing is drawn for an unknown
// number. Loaded and keyed pictures are kept in QPixmapCache, so a window
// may call it on every paint.
void draw_skin_picture(QPainter &painter, const QRect &target, int resource_number,
                       BlackPixels black = BlackPixels::Drawn);
