// The painters of the skin's pictures. Each paints one picture at the
// logical size it is given onto a transparent canvas, whatever that size
// is; skin_catalogue.cpp says which resource number each one paints and at
// which size the windows take it.
#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;
class QSvgRenderer;

// The two states a button's pictures show: at rest, and hot (hovered or
// pressed; most buttons share one picture for both).
enum class ButtonLook { Rest, Hovered, Pressed };

// The sizes of the window backgrounds as the windows' templates give them.
inline constexpr QSize main_background_size{632, 506};
// The Advanced Settings template's 422 by 210 dialog units, as the main
// window's 422 by 312 are 632 by 506 pixels.
inline constexpr QSize settings_background_size{632, 341};

// The program's mark: the drawing its desktop icon is made from, compiled
// into the skin and read when first painted.
QSvgRenderer &skin_logo();

// Window backgrounds, with the 30-pixel title band. logo is the program's
// mark. At any size the title band, the strip under it and the corners
// keep their size; the body and its cards take the rest.
void paint_main_background(QPainter &painter, const QSizeF &size, QSvgRenderer &logo);
void paint_settings_background(QPainter &painter, const QSizeF &size);

// Buttons that carry a caption of their own, drawn by the button over the picture.
void paint_secondary_button(QPainter &painter, const QSizeF &size, ButtonLook look);
void paint_primary_button(QPainter &painter, const QSizeF &size, ButtonLook look);
void paint_advanced_button(QPainter &painter, const QSizeF &size, ButtonLook look);
void paint_convert_button(QPainter &painter, const QSizeF &size, ButtonLook look);

// The uncaptioned Help and About tiles, their labels part of the picture.
void paint_help_tile(QPainter &painter, const QSizeF &size, ButtonLook look);
void paint_about_tile(QPainter &painter, const QSizeF &size, ButtonLook look);

// A check box's box, empty or ticked; its text is drawn by the check box.
void paint_check_box(QPainter &painter, const QSizeF &size, bool checked);

// The title band's minimise and close buttons.
void paint_minimise_button(QPainter &painter, const QSizeF &size, ButtonLook look);
void paint_close_button(QPainter &painter, const QSizeF &size, ButtonLook look);

// The program's icon (the desktop icon's drawing itself), the About box's
// picture and the file list's row image.
void paint_program_icon(QPainter &painter, const QSizeF &size, QSvgRenderer &logo);
void paint_about_picture(QPainter &painter, const QSizeF &size, QSvgRenderer &logo);
void paint_row_image(QPainter &painter, const QSizeF &size);

// The program's mark with its tile filling box: the desktop icon's drawing
// keeps a margin round its tile, which falls outside box.
void draw_logo(QPainter &painter, const QRectF &box, QSvgRenderer &logo);
