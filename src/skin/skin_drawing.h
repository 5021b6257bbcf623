// Drawing helpers shared by the skin's pictures. Everything is in logical
// pixels: the painter carries the device-pixel ratio, so one drawing serves
// every ratio. Straight edges go through PixelGrid, so that they land on
// whole device pixels at 1.25x and 1.5x as they do at 1x and 2x.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QBrush;
class QPainter;

// The paint device's pixel edges in the painter's logical coordinates, as
// the painter's device transform (scale and translation only) places them.
class PixelGrid {
public:
    explicit PixelGrid(const QPainter &painter);

    // The pixel edge nearest to a logical x or y.
    qreal x(qreal logical) const;
    qreal y(qreal logical) const;
    // rect with each of its edges moved to the nearest pixel edge.
    QRectF rect(const QRectF &logical) const;
    // The width of the whole number of device pixels nearest to a logical
    // width, never less than one pixel: a hairline stays one crisp line.
    qreal line_width(qreal logical) const;

private:
    qreal scale_x_, scale_y_, offset_x_, offset_y_;
};

QPainterPath rounded_rect(const QRectF &rect, qreal radius);

// Fills rect, its edges on the pixel grid, from top to bottom with a linear
// blend of the two colours.
void fill_vertical(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom);

// Fills rect with brush, its edges on the pixel grid.
void fill_on_grid(QPainter &painter, const QRectF &rect, const QBrush &brush);

// A rounded rectangle whose outer edge is outer (moved to the pixel grid),
// with an outer corner radius of radius: a border of border_width (a whole
// number of device pixels, see PixelGrid::line_width) in border, filled
// inside with fill. Returns the path inside the border's middle line, for
// clipping what is drawn on the face.
QPainterPath draw_framed_rect(QPainter &painter, const QRectF &outer, qreal radius, const QColor &border,
                              qreal border_width, const QBrush &fill);

// A soft shadow around a rounded rectangle: a stack of translucent layers,
// each a little larger and fainter than the one inside it. QPainter cannot
// blur, and this is indistinguishable from a blur at these sizes.
void draw_soft_shadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, const QColor &colour,
                      int opacity_percent, const QPointF &offset);

// The skin's text face at a pixel size, so that a picture does not depend
// on the screen's dots per inch.
QFont skin_font(qreal pixel_size, QFont::Weight weight = QFont::Normal);

// Draws text on one line, centred in rect, in font, or in a smaller size of it
// where the text would not fit rect's width.
void draw_text_centred(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                       const QColor &colour);
