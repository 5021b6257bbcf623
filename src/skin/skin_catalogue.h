// Every picture of the skin: its resource number, its size in logical
// pixels (the size the windows and buttons take it at) and its painter,
// which paints it at any size and device-pixel ratio asked.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

class QPainter;

struct SkinPictureEntry {
    int number;
    QSize size;
    std::function<void(QPainter &, const QSizeF &)> paint;
};

// The skin's pictures, in the order of their numbers.
const std::vector<SkinPictureEntry> &skin_catalogue();

// The entry numbered number, or nullptr when the skin has none.
const SkinPictureEntry *find_skin_picture(int number);

// entry's picture painted onto a transparent image of pixels device pixels
// for a device-pixel ratio: the image carries the ratio, and the picture is
// painted at the logical size pixels / ratio, so that it fills the image
// to its last pixel.
QImage paint_skin_picture(const SkinPictureEntry &entry, const QSize &pixels, qreal ratio);
