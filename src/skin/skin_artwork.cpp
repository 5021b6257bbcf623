// The program's mark and the pictures built on it.
#include <QLinearGradient>
#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>

#include "skin/skin_art.h"
#include "skin/skin_drawing.h"
#include "skin/skin_glyphs.h"
#include "skin/skin_palette.h"

namespace {

// The desktop icon's drawing is 128 units square with its tile 8 units in.
constexpr qreal logo_drawing = 128;
constexpr qreal logo_margin = 8;

}  // namespace

// Built on the first call; every later call returns the same renderer.
QSvgRenderer &skin_logo()
{
    // Never destroyed: pictures may be painted until the program's end.
    static QSvgRenderer *const logo = new QSvgRenderer(QStringLiteral(":/skin/logo.svg"));
    return *logo;
}

void draw_logo(QPainter &painter, const QRectF &box, QSvgRenderer &logo)
{
    // Only the width sets the scale, so box is taken as square. The tile spans 128 - 2 * 8 = 112
    // units, so a 68-pixel box gives about 0.607 pixels per unit. The drawing grows by 8 units,
    // about 4.9 pixels, on each side, so that the tile itself lands on box.
    const qreal unit = box.width() / (logo_drawing - 2 * logo_margin);
    const QRectF drawing = box.adjusted(-logo_margin * unit, -logo_margin * unit, logo_margin * unit, logo_margin * unit);
    // save and restore keep the antialiasing hint local, so the caller's painter state comes back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    logo.render(&painter, drawing);
    painter.restore();
}

void paint_program_icon(QPainter &painter, const QSizeF &size, QSvgRenderer &logo)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole drawing, margin included, fills the picture, unlike in draw_logo.
    logo.render(&painter, QRectF(QPointF(0, 0), size));
}

void paint_about_picture(QPainter &painter, const QSizeF &size, QSvgRenderer &logo)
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
    // The mark is centred across the width, 46 pixels down. At the catalogue's 163-pixel width it
    // starts at (163 - 68) / 2 = 47.5 before the grid adjusts it.
    const QRectF mark_box = PixelGrid(painter).rect(QRectF((size.width() - mark) / 2, 46, mark, mark));
    draw_soft_shadow(painter, mark_box, mark * 0.21, 6, skin_palette::shadow, 30, QPointF(0, 3));
    draw_logo(painter, mark_box, logo);
    // The title and subtitle sit at fixed heights below the mark, which ends at 114, so only the
    // picture's width moves them.
    draw_text_centred(painter, QRectF(0, 128, size.width(), 28), QStringLiteral("Quorvane"),
                      skin_font(21, QFont::Bold), Qt::white);
    draw_text_centred(painter, QRectF(0, 154, size.width(), 18),
                      QCoreApplication::translate("Skin", "Video and audio converter"), skin_font(10),
                      QColor(255, 255, 255, 200));

    const qreal levels[] = {0.3, 0.55, 0.8, 0.5, 1.0, 0.65, 0.4, 0.75, 0.5, 0.3, 0.6, 0.35};
    // Twelve fixed bar heights as fractions, drawn across the width less 22 pixels on each side.
    draw_level_bars(painter, QRectF(22, 232, size.width() - 44, 48), QColor(255, 255, 255, 90), levels,
                    std::size(levels));
}

void paint_row_image(QPainter &painter, const QSizeF &size)
{
    // The whole picture, so that the tile's sides fall on pixel edges.
    const QRectF box = PixelGrid(painter).rect(QRectF(QPointF(0, 0), size));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient tile(box.topLeft(), box.bottomLeft());
    tile.setColorAt(0, skin_palette::logo_top);
    tile.setColorAt(1, skin_palette::logo_bottom);
    painter.setBrush(tile);
    // The corner radius is a quarter of the width: 3 pixels at the catalogue's 12 by 12.
    painter.drawPath(rounded_rect(box, size.width() * 0.25));
    // The glyph box is pulled in 30% from the left and 20% from the right, so it sits right of
    // centre. For a box at 0,0 of 12 by 12 it spans 3.6 to 9.6 across and 3.24 to 8.76 down.
    draw_play_glyph(painter, box.adjusted(size.width() * 0.3, size.height() * 0.27, -size.width() * 0.2,
                                          -size.height() * 0.27),
                    Qt::white);
}
