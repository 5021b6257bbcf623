// The button pictures.
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "skin/skin_art.h"
#include "skin/skin_drawing.h"
#include "skin/skin_glyphs.h"
#include "skin/skin_palette.h"

namespace {

// The button's face: a pixel in from the sides and the bottom for its
// shadow.
QRectF button_face(const QSizeF &size)
{
    // At 90 by 27 the face is 88 by 25 at x = 1, which leaves the right column and the bottom two
    // rows for the shadow.
    return QRectF(1, 0, size.width() - 2, size.height() - 2);
}

qreal button_radius(const QSizeF &size)
{
    // The radius grows with the height up to 6.5: a 22-pixel button gets 22 / 4 + 0.5 = 6, and a
    // 27-pixel one is capped at 6.5.
    return qMin(6.5, size.height() / 4 + 0.5);
}

void paint_button_face(QPainter &painter, const QSizeF &size, const QColor &top, const QColor &bottom,
                       const QColor &border, const QColor &shadow_tint, int shadow_percent)
{
    const PixelGrid grid(painter);
    const QRectF face = grid.rect(button_face(size));
    const qreal radius = button_radius(size);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn between save and restore, so any painter state changed while drawing it
    // is reset before the face is filled.
    painter.save();
    draw_soft_shadow(painter, face.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, 1.0, shadow_tint, shadow_percent,
                     QPointF(0, 1));
    painter.restore();
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    const qreal border_width = grid.line_width(1);
    // The returned path becomes the clip below, which keeps the sheen inside the rounded face.
    const QPainterPath inside = draw_framed_rect(painter, face, radius, border, border_width, fill);
    // A faint light edge just under the top border gives the face some relief.
    painter.save();
    painter.setClipPath(inside);
    const qreal sheen_top = face.top() + border_width;
    // The sheen runs between the corner arcs, from left + radius to right - radius, one device
    // line thick just under the top border. On an 88-wide face with radius 6.5 it is 75 long.
    painter.fillRect(QRectF(face.left() + radius, sheen_top, face.width() - 2 * radius, grid.line_width(1)),
                     QColor(255, 255, 255, 90));
    painter.restore();
}

// Where a big button's glyph sits: a square at the left end, clear of a
// caption centred on the button.
QRectF leading_glyph_box(const QSizeF &size, qreal side)
{
    // For the 131 by 31 big button and a 17-pixel glyph, the box sits at x = 12, y = (31 - 1 - 17)
    // / 2 = 6.5.
    return QRectF(12, (size.height() - 1 - side) / 2, side, side);
}

void paint_tile(QPainter &painter, const QSizeF &size, ButtonLook look, const QString &label,
                void (*glyph)(QPainter &, const QRectF &, const QColor &))
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Hovered and Pressed paint alike: any look but Rest counts as hot.
    const bool hot = look != ButtonLook::Rest;
    if (hot)
        draw_framed_rect(painter, QRectF(QPointF(0, 0), size), 8.5, skin_palette::accent_wash_strong,
                         PixelGrid(painter).line_width(1), skin_palette::accent_wash);
    const qreal diameter = 28;
    // The 28-pixel disc is centred across and sits 5 pixels down. On a 60 by 55 tile it spans x 16
    // to 44 and y 5 to 33, so the 16-pixel label runs from 35 to 51.
    const QRectF disc((size.width() - diameter) / 2, 5, diameter, diameter);
    if (hot) {
        QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
        fill.setColorAt(0, skin_palette::accent_light);
        fill.setColorAt(1, skin_palette::accent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(disc);
        // The glyph gets the disc less 8.5 on each side and 7.5 at top and bottom: an 11 by 13
        // box.
        glyph(painter, disc.adjusted(8.5, 7.5, -8.5, -7.5), Qt::white);
    } else {
        painter.setPen(QPen(skin_palette::accent, 1.6));
        painter.setBrush(Qt::white);
        // The 0.8 inset keeps the outer edge of the 1.6-pixel pen within the disc's bounds.
        painter.drawEllipse(disc.adjusted(0.8, 0.8, -0.8, -0.8));
        glyph(painter, disc.adjusted(8.5, 7.5, -8.5, -7.5), skin_palette::accent);
    }
    const QRectF label_box(0, disc.bottom() + 2, size.width(), 16);
    draw_text_centred(painter, label_box, label, skin_font(11.5, QFont::DemiBold),
                      hot ? skin_palette::accent_dark : skin_palette::ink);
}

void paint_band_button(QPainter &painter, const QSizeF &size, const QColor &fill)
{
    // A fully transparent fill paints nothing, so a resting band button leaves the band beneath
    // showing.
    if (fill.alpha() > 0)
        fill_on_grid(painter, QRectF(QPointF(0, 0), size), fill);
}

}  // namespace

void paint_secondary_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    if (look == ButtonLook::Rest)
        paint_button_face(painter, size, skin_palette::button_top, skin_palette::button_bottom,
                          skin_palette::button_border, skin_palette::shadow, 12);
    else
        paint_button_face(painter, size, skin_palette::accent_wash, skin_palette::accent_wash_strong,
                          skin_palette::accent_light, skin_palette::accent, 16);
}

void paint_primary_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    if (look == ButtonLook::Rest)
        paint_button_face(painter, size, skin_palette::accent_light, skin_palette::accent, skin_palette::accent_dark,
                          skin_palette::accent, 22);
    else
        paint_button_face(painter, size, skin_palette::accent, skin_palette::accent_dark, skin_palette::accent_deep,
                          skin_palette::accent, 26);
}

void paint_advanced_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    paint_secondary_button(painter, size, look);
    draw_sliders_glyph(painter, leading_glyph_box(size, 14),
                       look == ButtonLook::Rest ? skin_palette::ink_muted : skin_palette::accent_dark);
}

void paint_convert_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    paint_primary_button(painter, size, look);
    const QRectF box = leading_glyph_box(size, 17);
    draw_convert_glyph(painter, box, Qt::white, 1.6);
    draw_play_glyph(painter, box.adjusted(6, 5.5, -5, -5.5), Qt::white);
}

void paint_help_tile(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    paint_tile(painter, size, look, QCoreApplication::translate("Skin", "Help"), draw_question_glyph);
}

void paint_about_tile(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    paint_tile(painter, size, look, QCoreApplication::translate("Skin", "About"), draw_info_glyph);
}

void paint_minimise_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    // Indexed by the look's enumerator value (Rest 0, Hovered 1, Pressed 2), so the array must
    // follow the order of ButtonLook.
    const QColor wash[] = {QColor(255, 255, 255, 0), QColor(255, 255, 255, 30), QColor(255, 255, 255, 52)};
    paint_band_button(painter, size, wash[static_cast<int>(look)]);
    // The 10-pixel glyph box is centred: on 30 by 22 it sits at (10, 6).
    const QRectF box((size.width() - 10) / 2, (size.height() - 10) / 2, 10, 10);
    draw_minimise_glyph(painter, box,
                        look == ButtonLook::Rest ? skin_palette::band_glyph : skin_palette::band_glyph_hot);
}

void paint_close_button(QPainter &painter, const QSizeF &size, ButtonLook look)
{
    // Indexed the same way as the minimise wash; the resting entry is fully transparent, so no
    // band is painted at rest.
    const QColor fill[] = {QColor(0, 0, 0, 0), skin_palette::close_hover, skin_palette::close_pressed};
    paint_band_button(painter, size, fill[static_cast<int>(look)]);
    const QRectF box((size.width() - 9) / 2, (size.height() - 9) / 2, 9, 9);
    draw_close_glyph(painter, box, look == ButtonLook::Rest ? skin_palette::band_glyph : skin_palette::band_glyph_hot);
}

void paint_check_box(QPainter &painter, const QSizeF &size, bool checked)
{
    const PixelGrid grid(painter);
    // Inset half a pixel from each edge, so a 14 by 14 picture gives a 13 by 13 box at 0.5 before
    // the grid adjusts it.
    const QRectF box = grid.rect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, checked ? skin_palette::accent_light : skin_palette::button_top);
    fill.setColorAt(1, checked ? skin_palette::accent : skin_palette::button_bottom);
    draw_framed_rect(painter, box, 3, checked ? skin_palette::accent_dark : skin_palette::button_border,
                     grid.line_width(1), fill);
    // An unchecked box ends at its frame.
    if (!checked)
        return;
    QPainterPath tick;
    // The tick's three points are fractions of the box, so it scales with any size. It runs down
    // to 72% of the height at 43% across, then up to 30% at 77%.
    tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.30);
    // The pen scales with the width but never drops below 1.5: at 14 pixels it is 1.75.
    painter.setPen(QPen(Qt::white, qMax(1.5, size.width() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
}
