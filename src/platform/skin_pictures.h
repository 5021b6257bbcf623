// The skin's pictures by resource number, as the dialogs load their bitmaps
// from the program's resources. The skin's painters (src/skin/) paint each
// picture when it is first asked for, at the device-pixel ratio it is shown
// at, whatever that is (1x, 1.25x, 1.5x, 2x, 3x), and at its own size or at
// any size asked; what they painted is kept in QPixmapCache.
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRect;
class QRectF;

// The size in logical pixels that the windows and buttons take picture
// resource_number at, or an empty size when the skin has no such picture.
QSize skin_picture_size(int resource_number);

// The picture numbered resource_number painted for a device-pixel ratio, or
// for the application's highest ratio: its size in device pixels is its
// logical size times the ratio, rounded, and it carries the ratio, so that
// its logical size is the picture's own. A null pixmap when the skin has no
// picture of that number.
QPixmap skin_picture(int resource_number);
QPixmap skin_picture(int resource_number, qreal device_pixel_ratio);
// The same painted at size (logical pixels) rather than at the picture's
// own size: painted, not stretched, so that corners, borders and bands keep
// their size and sharpness and the inside takes the difference.
QPixmap skin_picture(int resource_number, const QSize &size, qreal device_pixel_ratio);

// The picture as an icon that is painted at each size and ratio it is
// asked for, for window icons and the list's row image. A null icon for an
// unknown number.
QIcon skin_icon(int resource_number);

// Whether a picture's pure black pixels (0, 0, 0) are drawn or left out, as
// the skinned windows leave out the black of their backgrounds.
enum class BlackPixels { Drawn, Transparent };

// A copy of picture whose pure black pixels are fully transparent.
QPixmap without_black(const QPixmap &picture);

// Draws picture stretched over target, smoothly.
void draw_stretched(QPainter &painter, const QRect &target, const QPixmap &picture,
                    BlackPixels black = BlackPixels::Drawn);

// Draws skin picture resource_number over target, painted for exactly the
// device pixels that target covers on the painter's device and put there
// unscaled, so that it is sharp at any device-pixel ratio and at any
// position. A target larger or smaller than the picture's own size gets the
// picture painted at its size, as skin_picture does. Nothing is drawn for an
// unknown number. Painted pictures are kept in QPixmapCache, so a window may
// call it on every paint.
void draw_skin_picture(QPainter &painter, const QRect &target, int resource_number,
                       BlackPixels black = BlackPixels::Drawn);

// Draws the skin's keyboard focus mark: a rounded ring just inside rect, in
// the skin's accent, or in white over a dark picture, two device-independent
// pixels wide and set on whole device pixels.
void draw_focus_mark(QPainter &painter, const QRectF &rect, qreal radius, bool on_dark);
