#include "ui/skin_button.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QImage>
#include <QPainter>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/skin_pictures.h"

namespace {

// The mean lightness (0 to 255) of the middle of picture, where the
// caption goes, weighing each pixel by how opaque it is.
int middle_lightness(const QPixmap &picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    double lightness = 0, weight = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            lightness += qAlpha(pixel) * qGray(pixel);
            weight += qAlpha(pixel);
        }
    // A see-through middle shows the window, which is light.
    return weight > 0 ? static_cast<int>(lightness / weight) : 255;
}

}  // namespace

SkinButton::SkinButton(QWidget *parent) : SkinButton(QString(), parent) {}

SkinButton::SkinButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Mouse moves without a button held, so that a move after a press
    // brings the hover picture back.
    setMouseTracking(true);
    choose_caption_colour();
}

void SkinButton::set_pictures(int normal, int pressed, int hover, QSize size)
{
    picture_size_ = size;
    numbers_[0] = normal;
    numbers_[1] = pressed;
    numbers_[2] = hover;
    load_numbered_pictures();
}

void SkinButton::set_pictures(const QPixmap &normal, const QPixmap &pressed, const QPixmap &hover)
{
    numbers_[0] = numbers_[1] = numbers_[2] = 0;
    normal_ = normal;
    pressed_ = pressed;
    hover_ = hover;
    take_picture_size();
    choose_caption_colour();
    update();
}

QSize SkinButton::sizeHint() const
{
    return hover_.isNull() ? QPushButton::sizeHint() : hover_.deviceIndependentSize().toSize();
}

void SkinButton::load_numbered_pictures()
{
    loaded_ratio_ = devicePixelRatioF();
    const auto picture = [this](int number) {
        const QSize size = picture_size_.isEmpty() ? skin_picture_size(number) : picture_size_;
        return skin_picture(number, size, loaded_ratio_);
    };
    normal_ = picture(numbers_[0]);
    pressed_ = picture(numbers_[1]);
    hover_ = picture(numbers_[2]);
    take_picture_size();
    choose_caption_colour();
    update();
}

// Fixed, so that a template's size given later cannot undo it; the
// top-left corner stays where the owner put it.
void SkinButton::take_picture_size()
{
    if (!hover_.isNull())
        setFixedSize(hover_.deviceIndependentSize().toSize());
}

// The pictures are generated and may be recoloured; the caption stays
// readable on whatever they become.
void SkinButton::choose_caption_colour()
{
    const bool dark = !normal_.isNull() && middle_lightness(normal_) < 150;
    caption_colour_ = dark ? QColor(255, 255, 255) : palette().color(QPalette::ButtonText);
}

void SkinButton::set_hovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    update();
}

void SkinButton::paintEvent(QPaintEvent *)
{
    if (numbers_[0] != 0 && loaded_ratio_ != devicePixelRatioF())
        load_numbered_pictures();
    QPainter painter(this);
    // A disabled button keeps its picture, faded, so that it reads as off.
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (isDown()) {
        // A press ends the hover; the next mouse move brings it back.
        hovered_ = false;
        painter.drawPixmap(0, 0, pressed_);
    } else {
        painter.drawPixmap(0, 0, normal_);
        if (hovered_ && isEnabled())
            painter.drawPixmap(0, 0, hover_);
    }
    painter.setPen(caption_colour_);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    if (shows_focus_mark()) {
        // Inside the picture's face, which leaves a pixel at the sides and
        // two at the bottom for its shadow.
        painter.setOpacity(1);
        draw_focus_mark(painter, QRectF(rect()).adjusted(3, 2, -3, -4), 4, caption_colour_.lightness() > 128);
    }
}

void SkinButton::enterEvent(QEnterEvent *event)
{
    set_hovered(true);
    QPushButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent *event)
{
    set_hovered(false);
    QPushButton::leaveEvent(event);
}

void SkinButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!isDown() && rect().contains(event->position().toPoint()))
        set_hovered(true);
    QPushButton::mouseMoveEvent(event);
}

void SkinButton::focusInEvent(QFocusEvent *event)
{
    focus_mark_.focus_in(event->reason(), *this);
    QPushButton::focusInEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent *event)
{
    if (!focus_mark_.shown(*this)) {
        focus_mark_.key_pressed();
        update();
    }
    QPushButton::keyPressEvent(event);
}

void SkinButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        choose_caption_colour();
    QPushButton::changeEvent(event);
}

SkinButton *add_band_close_button(QWidget *dialog, int number)
{
    auto *button = new SkinButton(dialog);
    set_control_number(button, number);
    button->set_pictures(175, 176, 174, {48, 22});
    button->move(dialog->width() - button->width() - dialog_x_to_pixels(6), 0);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(SkinButton::tr("Close"));
    button->setToolTip(SkinButton::tr("Close"));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog] { post_close_request(dialog); });
    return button;
}
