// The program's mark and the pictures built on it.
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "skin/skin_art.h"
#include "skin/skin_drawing.h"
#include "skin/skin_glyphs.h"
#include "skin/skin_palette.h"

namespace {

QLinearGradient diagonal(const QRectF &box, const QColor &from, const QColor &to)
{
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

void paint_mark_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const qreal side = box.width();
    const QRectF ring = box.adjusted(side * 0.17, side * 0.17, -side * 0.17, -side * 0.17);
    draw_convert_glyph(painter, ring, colour, side * 0.055);
    const qreal play = side * 0.21;
    QRectF play_box(0, 0, play, play);
    play_box.moveCenter(box.center() + QPointF(side * 0.02, 0));
    draw_play_glyph(painter, play_box, colour);
}

}  // namespace

void draw_logo(QPainter &painter, const QRectF &box)
{
    const qreal radius = box.width() * 0.24;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(diagonal(box, skin_palette::accent_light, skin_palette::accent_violet));
    painter.drawPath(rounded_rect(box, radius));
    // A soft light from the top left.
    QRadialGradient light(box.topLeft() + QPointF(box.width() * 0.25, box.height() * 0.1), box.width() * 0.9);
    light.setColorAt(0, QColor(255, 255, 255, 70));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(light);
    painter.drawPath(rounded_rect(box, radius));
    painter.restore();
    paint_mark_glyph(painter, box, Qt::white);
}

void paint_program_icon(QPainter &painter, const QSizeF &size)
{
    // A small margin, as desktop icons keep, with room for a faint shadow.
    const QRectF box(size.width() * 0.06, size.height() * 0.05, size.width() * 0.88, size.height() * 0.88);
    painter.setRenderHint(QPainter::Antialiasing);
    draw_soft_shadow(painter, box, box.width() * 0.24, size.width() * 0.03, skin_palette::shadow, 18,
                     QPointF(0, size.height() * 0.02));
    draw_logo(painter, box);
}

void paint_about_picture(QPainter &painter, const QSizeF &size)
{
    const QRectF whole(QPointF(0, 0), size);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient backdrop(whole.topLeft(), whole.bottomLeft());
    backdrop.setColorAt(0, skin_palette::band_top);
    backdrop.setColorAt(0.55, skin_palette::accent_deep);
    backdrop.setColorAt(1, skin_palette::accent_violet);
    painter.fillRect(whole, backdrop);

    // Large faint rings for depth.
    painter.setPen(QPen(QColor(255, 255, 255, 22), 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(size.width() * 0.95, size.height() * 0.18), 70, 70);
    painter.setPen(QPen(QColor(255, 255, 255, 14), 22));
    painter.drawEllipse(QPointF(size.width() * 0.05, size.height() * 0.62), 90, 90);

    const qreal mark = 68;
    draw_logo(painter, QRectF((size.width() - mark) / 2, 46, mark, mark));
    draw_text_centred(painter, QRectF(0, 128, size.width(), 28), QStringLiteral("Quorvane"),
                      skin_font(21, QFont::Bold), Qt::white);
    draw_text_centred(painter, QRectF(0, 154, size.width(), 18), QStringLiteral("Video and audio converter"),
                      skin_font(10), QColor(255, 255, 255, 200));

    const qreal levels[] = {0.3, 0.55, 0.8, 0.5, 1.0, 0.65, 0.4, 0.75, 0.5, 0.3, 0.6, 0.35};
    draw_level_bars(painter, QRectF(22, 232, size.width() - 44, 48), QColor(255, 255, 255, 90), levels,
                    std::size(levels));
}

void paint_row_image(QPainter &painter, const QSizeF &size)
{
    const QRectF box(0.5, 0.5, size.width() - 1, size.height() - 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(diagonal(box, skin_palette::accent_light, skin_palette::accent_violet));
    painter.drawPath(rounded_rect(box, size.width() * 0.25));
    draw_play_glyph(painter, box.adjusted(size.width() * 0.3, size.height() * 0.27, -size.width() * 0.2,
                                          -size.height() * 0.27),
                    Qt::white);
}
