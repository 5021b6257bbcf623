// The skin's icon glyphs, drawn with paths so that they stay crisp at every
// device-pixel ratio. Each draws itself centred in box, in colour.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

void draw_minimise_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
void draw_close_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
void draw_question_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
void draw_info_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
void draw_play_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
// Three slider tracks with their knobs: settings to fine-tune.
void draw_sliders_glyph(QPainter &painter, const QRectF &box, const QColor &colour);
// Two arrows chasing each other round a circle: one format into another.
void draw_convert_glyph(QPainter &painter, const QRectF &box, const QColor &colour, qreal stroke);
// A row of level bars like an audio meter, heights given as fractions.
void draw_level_bars(QPainter &painter, const QRectF &box, const QColor &colour, const qreal *heights,
                     int count);
