/*
 * Snaps logical coordinates to the paint device's pixel edges and builds the skin's shared fills,
 * frames, shadows and text on top of that. PixelGrid reads the painter's device transform once,
 * when it is constructed. Each helper therefore builds a fresh grid from the painter it is given,
 * and must be called after any transform the caller sets. Helpers that change the pen, brush, font
 * or render hints save and restore the painter.
 */
#include "skin/skin_drawing.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

#include <algorithm>

PixelGrid::PixelGrid(const QPainter &painter)
{
    const QTransform transform = painter.deviceTransform();
    // A zero or negative diagonal, as from a rotation or mirror, falls back to scale 1, so x and y
    // never divide by zero.
    scale_x_ = transform.m11() > 0 ? transform.m11() : 1.0;
    scale_y_ = transform.m22() > 0 ? transform.m22() : 1.0;
    offset_x_ = transform.dx();
    offset_y_ = transform.dy();
}

qreal PixelGrid::x(qreal logical) const
{
    // Rounds in device space and maps back. At scale 1.25 with no offset, logical 3 is device
    // 3.75, which rounds to 4 and returns as 3.2.
    return (std::round(logical * scale_x_ + offset_x_) - offset_x_) / scale_x_;
}

qreal PixelGrid::y(qreal logical) const
{
    return (std::round(logical * scale_y_ + offset_y_) - offset_y_) / scale_y_;
}

QRectF PixelGrid::rect(const QRectF &logical) const
{
    return QRectF(QPointF(x(logical.left()), y(logical.top())), QPointF(x(logical.right()), y(logical.bottom())));
}

qreal PixelGrid::line_width(qreal logical) const
{
    // One scale for both directions: the skin's devices are never stretched.
    return qMax(1.0, std::round(logical * scale_y_)) / scale_y_;
}

QPainterPath rounded_rect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void fill_vertical(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom)
{
    const QRectF on_grid = PixelGrid(painter).rect(rect);
    QLinearGradient gradient(on_grid.topLeft(), on_grid.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(on_grid, gradient);
}

void fill_on_grid(QPainter &painter, const QRectF &rect, const QBrush &brush)
{
    painter.fillRect(PixelGrid(painter).rect(rect), brush);
}

QPainterPath draw_framed_rect(QPainter &painter, const QRectF &outer, qreal radius, const QColor &border,
                              qreal border_width, const QBrush &fill)
{
    // The pen is centred on the path, so the path runs half a border inside the snapped edge and
    // the stroke's outer side lands on it. For example, outer 0..100 with width 2 puts the path at
    // 1..99. The radius shrinks by the same half so the outer corner keeps radius.
    const qreal half = border_width / 2;
    const QRectF middle = PixelGrid(painter).rect(outer).adjusted(half, half, -half, -half);
    const QPainterPath path = rounded_rect(middle, qMax(0.0, radius - half));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, border_width));
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.restore();
    return path;
}

void draw_soft_shadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, const QColor &colour,
                      int opacity_percent, const QPointF &offset)
{
    // There are two layers per logical pixel of spread, and at least one. A spread of 3 gives 6
    // layers, drawn from grow 3 down to grow 0.5.
    const int layers = qMax(1, qRound(spread * 2));
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int layer = layers; layer >= 1; --layer) {
        const qreal grow = spread * layer / layers;
        // Outer layers faint, inner ones adding up to the full strength.
        QColor layer_colour = colour;
        // With opacity 7 and 6 layers, the outermost alpha is 0.07/6 ≈ 0.012 and the innermost is
        // ≈ 0.021. Overlapping layers add up toward the rectangle.
        layer_colour.setAlphaF(opacity_percent / 100.0 / layers * (1.0 - 0.5 * layer / layers) * 2.0);
        painter.setBrush(layer_colour);
        painter.drawPath(rounded_rect(rect.translated(offset).adjusted(-grow, -grow, grow, grow), radius + grow));
    }
    painter.restore();
}

QFont skin_font(qreal pixel_size, QFont::Weight weight)
{
    QFont font;
    // Humanist faces first; DejaVu Sans is on every Debian desktop.
    font.setFamilies({"Inter", "Cantarell", "Noto Sans", "DejaVu Sans"});
    font.setPixelSize(qRound(pixel_size));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void draw_text_centred(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
                       const QColor &colour)
{
    painter.save();
    // A longer word (another language's) takes a smaller size of the face
    // rather than running out of its picture.
    QFont fitted = font;
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > rect.width() && font.pixelSize() > 0)
        fitted.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * rect.width() / width)));
    painter.setFont(fitted);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}
