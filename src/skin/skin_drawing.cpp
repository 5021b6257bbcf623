#include "skin/skin_drawing.h"

#include <QLinearGradient>
#include <QPainter>


QPainterPath rounded_rect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void fill_vertical(QPainter &painter, const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

void draw_soft_shadow(QPainter &painter, const QRectF &rect, qreal radius, qreal spread, const QColor &colour,
                      int opacity_percent, const QPointF &offset)
{
    const int layers = qMax(1, qRound(spread * 2));
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int layer = layers; layer >= 1; --layer) {
        const qreal grow = spread * layer / layers;
        // Outer layers faint, inner ones adding up to the full strength.
        QColor layer_colour = colour;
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
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}
