/*
 * Draws the skin's icon glyphs as vector paths and strokes. Most are laid out in the largest
 * square centred in their box, with positions and pen widths as fractions of its side, so they
 * keep their proportions in any box. The exceptions are the close glyph, whose pen is fixed at 1.3
 * logical pixels, and the convert glyph, which takes its stroke from the caller. The level bars
 * use the whole box. All but the minimise bar switch on antialiasing inside save and restore; the
 * bar is filled straight onto the pixel grid without touching painter state.
 */
#include "skin/skin_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "skin/skin_drawing.h"

namespace {

QPen round_pen(const QColor &colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The largest square centred in box.
QRectF centred_square(const QRectF &box)
{
    // For example, a 30 by 20 box gives a 20 by 20 square sharing the box's centre.
    const qreal side = qMin(box.width(), box.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(box.center());
    return square;
}

// A filled arrow head at tip, pointing along angle (degrees, y down).
QPainterPath arrow_head(const QPointF &tip, qreal angle_degrees, qreal size)
{
    const qreal angle = qDegreesToRadians(angle_degrees);
    // along is the unit heading and across its perpendicular. The point sits 0.35 size ahead of
    // tip and the base 0.65 behind, 1.2 size wide, so the head spans exactly one size along its
    // heading.
    const QPointF along(std::cos(angle), std::sin(angle));
    const QPointF across(-along.y(), along.x());
    QPainterPath head;
    head.moveTo(tip + along * size * 0.35);
    head.lineTo(tip - along * size * 0.65 + across * size * 0.6);
    head.lineTo(tip - along * size * 0.65 - across * size * 0.6);
    head.closeSubpath();
    return head;
}

}  // namespace

void draw_minimise_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    // A filled bar on the pixel grid rather than a stroked line keeps it on
    // whole device pixels.
    const PixelGrid grid(painter);
    const QRectF square = centred_square(box);
    // The bar sits 15% of the side below centre. In a 20-pixel square centred at y 10 it starts at
    // 13, snapped to a pixel edge.
    const qreal y = grid.y(square.center().y() + square.height() * 0.15);
    // Width comes from the snapped left and right edges so both ends lie on pixel edges. The
    // thickness is at least one device pixel.
    painter.fillRect(QRectF(grid.x(square.left()), y, grid.x(square.right()) - grid.x(square.left()), grid.line_width(1)),
                     colour);
}

void draw_close_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const QRectF square = centred_square(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(round_pen(colour, 1.3));
    // Corner to corner; the round caps reach half the pen, 0.65, past the square's corners.
    painter.drawLine(square.topLeft(), square.bottomRight());
    painter.drawLine(square.topRight(), square.bottomLeft());
    painter.restore();
}

void draw_question_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const QRectF square = centred_square(box);
    const qreal unit = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(round_pen(colour, unit * 0.16));
    // The hook: most of a circle, then down to the stem.
    const QRectF bowl(square.left() + unit * 0.22, square.top() + unit * 0.04, unit * 0.56, unit * 0.5);
    QPainterPath hook;
    hook.arcMoveTo(bowl, 160);
    // Qt counts angles counter-clockwise from three o'clock, so a -215° sweep from 160° runs
    // clockwise over the top to 305°, low on the bowl's right.
    hook.arcTo(bowl, 160, -215);
    // The control point on the centre line at 0.52 bends the curve into a vertical stem ending at
    // 0.68.
    hook.quadTo(QPointF(square.center().x(), square.top() + unit * 0.52),
                QPointF(square.center().x(), square.top() + unit * 0.68));
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal dot = unit * 0.19;
    painter.drawEllipse(QPointF(square.center().x(), square.top() + unit * 0.92), dot / 2, dot / 2);
    painter.restore();
}

void draw_info_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const QRectF square = centred_square(box);
    const qreal unit = square.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal dot = unit * 0.2;
    // The dot's diameter of 0.2, centred at 0.1, reaches the square's top. The stem runs from 0.33
    // to the bottom, with corner radius of half its width so both ends are semicircles.
    painter.drawEllipse(QPointF(square.center().x(), square.top() + unit * 0.1), dot / 2, dot / 2);
    const qreal stem = unit * 0.17;
    painter.drawRoundedRect(QRectF(square.center().x() - stem / 2, square.top() + unit * 0.33, stem, unit * 0.67),
                            stem / 2, stem / 2);
    painter.restore();
}

void draw_play_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const QRectF square = centred_square(box);
    const qreal unit = square.width();
    // The triangle's centroid, not its box, sits at the centre.
    QPainterPath triangle;
    // The flat edge is at 0.2 of the side and the point at 0.92. The 0.08 pen with round joins
    // softens the corners and widens the shape by 0.04 all round.
    triangle.moveTo(square.left() + unit * 0.2, square.top() + unit * 0.08);
    triangle.lineTo(square.left() + unit * 0.92, square.center().y());
    triangle.lineTo(square.left() + unit * 0.2, square.bottom() - unit * 0.08);
    triangle.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, unit * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(triangle);
    painter.restore();
}

void draw_sliders_glyph(QPainter &painter, const QRectF &box, const QColor &colour)
{
    const QRectF square = centred_square(box);
    const qreal unit = square.width();
    // One knob position per row, as a fraction of the side; the rows sit at 0.17, 0.5 and 0.83.
    const qreal knobs[] = {0.3, 0.7, 0.45};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 3; ++row) {
        const qreal y = square.top() + unit * (0.17 + 0.33 * row);
        painter.setPen(round_pen(colour, unit * 0.1));
        painter.drawLine(QPointF(square.left() + unit * 0.05, y), QPointF(square.right() - unit * 0.05, y));
        painter.setPen(round_pen(colour, unit * 0.1));
        // Each knob is drawn after its track and filled white, so the track does not show through
        // its ring of radius 0.11.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(square.left() + unit * knobs[row], y), unit * 0.11, unit * 0.11);
    }
    painter.restore();
}

void draw_convert_glyph(QPainter &painter, const QRectF &box, const QColor &colour, qreal stroke)
{
    const QRectF square = centred_square(box);
    // Insets the ring by 1.2 strokes on each side of the square.
    const QRectF ring = square.adjusted(stroke * 1.2, stroke * 1.2, -stroke * 1.2, -stroke * 1.2);
    const qreal radius = ring.width() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // Two arcs with a gap before each head; Qt's angles run counter-clockwise.
    for (const qreal start : {30.0, 210.0}) {
        QPainterPath arc;
        arc.arcMoveTo(ring, start);
        // Each arc sweeps 115° counter-clockwise, 30° to 145° and 210° to 325°, leaving two 65°
        // gaps ahead of the heads.
        arc.arcTo(ring, start, 115);
        painter.drawPath(arc);
        const qreal end = qDegreesToRadians(start + 115);
        const QPointF tip(ring.center().x() + radius * std::cos(end), ring.center().y() - radius * std::sin(end));
        // Tangent of a counter-clockwise circle, in y-down coordinates.
        const qreal heading = -(start + 115) - 90;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(arrow_head(tip, heading, stroke * 3.0));
        // The head changed both pen and brush; the arc's are put back for the next pass.
        painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

void draw_level_bars(QPainter &painter, const QRectF &box, const QColor &colour, const qreal *heights, int count)
{
    // Each bar gets an equal slot and is 55% of it wide, centred. For example, 100 wide with 12
    // bars gives slots of 8.33 and bars of 4.58.
    const qreal pitch = box.width() / count;
    const qreal bar = pitch * 0.55;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int i = 0; i < count; ++i) {
        // No bar is shorter than it is wide, so with its half-width corner radius the lowest level
        // shows as a dot. Bars are centred vertically in box.
        const qreal height = qMax(bar, box.height() * heights[i]);
        const QRectF rect(box.left() + pitch * i + (pitch - bar) / 2, box.center().y() - height / 2, bar, height);
        painter.drawRoundedRect(rect, bar / 2, bar / 2);
    }
    painter.restore();
}
