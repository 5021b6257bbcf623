/*
 * Lists every skin picture with its resource number, logical size and painter, and paints any
 * entry into an image on request. look and with_logo wrap painters that need a button look or the
 * program's mark into the common two-argument form. The list is built once, on first use.
 * find_skin_picture searches it by binary search, which relies on the entries staying in ascending
 * number order.
 */
#include "skin/skin_catalogue.h"

#include <QPainter>

#include <algorithm>

#include "skin/skin_art.h"

namespace {

// A button picture in one look.
std::function<void(QPainter &, const QSizeF &)> look(void (*paint)(QPainter &, const QSizeF &, ButtonLook),
                                                    ButtonLook button_look)
{
    // The painter and the look are captured by value, so the function depends on no caller state.
    return [paint, button_look](QPainter &painter, const QSizeF &size) { paint(painter, size, button_look); };
}

// A picture that carries the program's mark.
std::function<void(QPainter &, const QSizeF &)> with_logo(void (*paint)(QPainter &, const QSizeF &, QSvgRenderer &))
{
    // skin_logo is called each time the picture is painted, not when the catalogue is built.
    return [paint](QPainter &painter, const QSizeF &size) { paint(painter, size, skin_logo()); };
}

constexpr QSize main_button{90, 27};
constexpr QSize big_button{131, 31};
constexpr QSize tile{60, 55};
// The Advanced Settings dialog's OK and Cancel take the main window's
// Add File size, so that the two windows' buttons match.
constexpr QSize dialog_button{90, 27};

std::vector<SkinPictureEntry> make_catalogue()
{
    using enum ButtonLook;
    // Entries must stay sorted by number: find_skin_picture's lower_bound depends on it, and for a
    // repeated number only the first entry would be found.
    return {
        {132, tile, look(paint_about_tile, Rest)},
        {133, tile, look(paint_about_tile, Pressed)},
        {136, tile, look(paint_help_tile, Rest)},
        {137, tile, look(paint_help_tile, Pressed)},
        {138, {48, 48}, with_logo(paint_program_icon)},
        {140, {163, 314}, with_logo(paint_about_picture)},
        {144, {12, 12}, paint_row_image},
        {157, main_background_size, with_logo(paint_main_background)},
        {158, dialog_button, look(paint_primary_button, Pressed)},
        {159, dialog_button, look(paint_primary_button, Rest)},
        {160, dialog_button, look(paint_secondary_button, Pressed)},
        {161, dialog_button, look(paint_secondary_button, Rest)},
        {162, big_button, look(paint_advanced_button, Pressed)},
        {163, big_button, look(paint_convert_button, Pressed)},
        {164, big_button, look(paint_advanced_button, Rest)},
        {165, big_button, look(paint_convert_button, Rest)},
        {166, main_button, look(paint_secondary_button, Pressed)},
        {168, main_button, look(paint_secondary_button, Pressed)},
        {169, main_button, look(paint_secondary_button, Rest)},
        {170, main_button, look(paint_secondary_button, Rest)},
        {171, {30, 22}, look(paint_minimise_button, Pressed)},
        {172, {30, 22}, look(paint_minimise_button, Hovered)},
        {173, {30, 22}, look(paint_minimise_button, Rest)},
        {174, {48, 22}, look(paint_close_button, Hovered)},
        {175, {48, 22}, look(paint_close_button, Rest)},
        {176, {48, 22}, look(paint_close_button, Pressed)},
        {177, settings_background_size, paint_settings_background},
        {178, {31, 22}, look(paint_secondary_button, Rest)},
        {179, {31, 22}, look(paint_secondary_button, Pressed)},
        {190, {14, 14}, [](QPainter &painter, const QSizeF &size) { paint_check_box(painter, size, false); }},
        {191, {14, 14}, [](QPainter &painter, const QSizeF &size) { paint_check_box(painter, size, true); }},
    };
}

}  // namespace

const std::vector<SkinPictureEntry> &skin_catalogue()
{
    // Built on the first call; C++ runs this initialisation only once, even when several threads
    // call at the same time.
    static const std::vector<SkinPictureEntry> catalogue = make_catalogue();
    return catalogue;
}

const SkinPictureEntry *find_skin_picture(int number)
{
    const std::vector<SkinPictureEntry> &catalogue = skin_catalogue();
    const auto found = std::lower_bound(catalogue.begin(), catalogue.end(), number,
                                        [](const SkinPictureEntry &entry, int wanted) { return entry.number < wanted; });
    // lower_bound gives the first entry whose number is not below the one wanted, and only an
    // exact match is returned. 167, which falls between 166 and 168, gives nullptr.
    return found != catalogue.end() && found->number == number ? &*found : nullptr;
}

QImage paint_skin_picture(const SkinPictureEntry &entry, const QSize &pixels, qreal ratio)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A size the image cannot take, such as an empty one, gives a null image, which is returned
    // without painting.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The painter gets the logical size: 180 by 54 device pixels at ratio 2 paint as 90 by 27, and
    // the ratio set on the image makes QPainter scale the drawing by 2.
    entry.paint(painter, QSizeF(pixels) / ratio);
    return image;
}
