// The window backgrounds: a dark title band over a light body.
#include <QLinearGradient>
#include <QCoreApplication>
#include <QPainter>

#include "skin/skin_art.h"
#include "skin/skin_drawing.h"
#include "skin/skin_glyphs.h"
#include "skin/skin_palette.h"

namespace {

// The band the windows' title text and their minimise and close buttons sit
// in, and by which they are dragged.
constexpr qreal title_band_height = 30;

void paint_title_band(QPainter &painter, qreal width)
{
    const PixelGrid grid(painter);
    const qreal bottom = grid.y(title_band_height);
    fill_vertical(painter, QRectF(0, 0, width, bottom), skin_palette::band_top, skin_palette::band_bottom);
    // A hairline in the accent's two colours where the band meets the body.
    QLinearGradient hairline(0, 0, width, 0);
    hairline.setColorAt(0, skin_palette::accent);
    hairline.setColorAt(1, skin_palette::accent_violet);
    const qreal thickness = grid.line_width(1);
    painter.fillRect(QRectF(0, bottom - thickness, width, thickness), hairline);
}

void paint_body(QPainter &painter, const QSizeF &size)
{
    fill_vertical(painter, QRectF(0, title_band_height, size.width(), size.height() - title_band_height),
                  skin_palette::body_top, skin_palette::body_bottom);
}

// A hairline round the window's edge, so that its rounded shape reads
// against any desktop.
void paint_window_edge(QPainter &painter, const QSizeF &size)
{
    draw_framed_rect(painter, QRectF(QPointF(0, 0), size), 6, QColor(110, 122, 145, 150),
                     PixelGrid(painter).line_width(1), Qt::NoBrush);
}

void paint_card(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw_soft_shadow(painter, rect, 6, 3, skin_palette::shadow, 7, QPointF(0, 1.5));
    painter.restore();
    draw_framed_rect(painter, rect, 6.5, skin_palette::card_border, PixelGrid(painter).line_width(1),
                     skin_palette::card);
}

// The strip between the title band and the description: the product's mark
// and name on the left; the Help and About tiles sit on its right.
void paint_brand_strip(QPainter &painter, qreal width, QSvgRenderer &logo)
{
    const PixelGrid grid(painter);
    const QRectF strip(0, title_band_height, width, 66);
    fill_vertical(painter, strip, skin_palette::card, skin_palette::body_top);
    painter.fillRect(QRectF(0, grid.y(strip.bottom()), width, grid.line_width(1)), skin_palette::card_border);

    draw_logo(painter, grid.rect(QRectF(27, 43, 40, 40)), logo);
    painter.save();
    painter.setPen(skin_palette::ink);
    painter.setFont(skin_font(22, QFont::Bold));
    painter.drawText(QRectF(79, 40, 260, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quorvane"));
    painter.setPen(skin_palette::ink_muted);
    painter.setFont(skin_font(12));
    painter.drawText(QRectF(80, 66, 260, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QCoreApplication::translate("Skin", "Video and audio converter"));
    painter.restore();

    // A faint level meter at the right end, clear of the tiles.
    const qreal levels[] = {0.35, 0.6, 0.9, 0.55, 0.75, 0.4, 0.65, 0.3, 0.5, 0.8, 0.45, 0.25};
    draw_level_bars(painter, QRectF(width - 118, 44, 100, 38), skin_palette::accent_wash_strong, levels,
                    std::size(levels));
}

}  // namespace

void paint_main_background(QPainter &painter, const QSizeF &size, QSvgRenderer &logo)
{
    paint_body(painter, size);
    paint_brand_strip(painter, size.width(), logo);
    // Cards under the window's two group boxes, the source list's and the
    // output settings', at the places the window's layout gives them. A
    // window larger than its template gives the room to the source list:
    // its card takes the extra width and height, the output settings' card
    // the extra width, keeping its distance from the bottom edge.
    const qreal extra_width = size.width() - main_background_size.width();
    const qreal extra_height = size.height() - main_background_size.height();
    paint_card(painter, QRectF(27, 140, qMax(0.0, 577 + extra_width), qMax(0.0, 166 + extra_height)));
    paint_card(painter, QRectF(27, 322 + extra_height, qMax(0.0, 579 + extra_width), 114));
    paint_title_band(painter, size.width());
    paint_window_edge(painter, size);
}

void paint_settings_background(QPainter &painter, const QSizeF &size)
{
    paint_body(painter, size);
    paint_title_band(painter, size.width());
    paint_window_edge(painter, size);
}
