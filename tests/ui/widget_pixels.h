// Looking at what a widget painted, as a user would.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

// The widget as painted now, at 1x.
inline QImage painted(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether any pixel of area (all of image when empty) satisfies test.
inline bool any_pixel(const QImage &image, const std::function<bool(QRgb)> &test, QRect area = {})
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

inline bool shows_colour(const QImage &image, const QColor &colour, QRect area = {})
{
    const QRgb wanted = colour.rgb();
    return any_pixel(image, [wanted](QRgb pixel) { return (pixel | 0xff000000u) == wanted; }, area);
}
