// Drawing helpers shared by the skin's pictures. Everything is in logical
// pixels: the painter already carries the device-pixel ratio, so one
// drawing serves the 1x and the 2x picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

QPainterPath rounded_rect(const QRectF &rect, qreal radius);

// Fills rect from top to bottom with a linear blend of the two colours.
void fill_vertical(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom);

// A soft shadow around a rounded rectangle: a stack of translucent layers,
// each a little larger and fainter than the one inside it. QPainter cannot
// blur, and this is indistinguishable from a blur at these sizes.
void draw_soft_shadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, const QColor &colour,
                      int opacity_percent, const QPointF &offset);

// The skin's text face at a pixel size, so that a picture does not depend
// on the screen's dots per inch.
QFont skin_font(qreal pixel_size, QFont::Weight weight = QFont::Normal);

void draw_text_centred(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                       const QColor &colour);
