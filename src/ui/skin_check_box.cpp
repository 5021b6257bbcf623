/*
 * Draws a check box from skin pictures: the box picture, chosen by the checked state, sits
 * mark_margin in from the left and centred vertically, with the text to its right, and sizeHint
 * reserves that same layout. A click anywhere in the widget toggles it. The focus mark is drawn
 * round box and text once focus_mark_ decides, from the focus reason or a later key press, that it
 * should show.
 */
#include "ui/skin_check_box.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "platform/skin_pictures.h"

namespace {

enum : int { empty_box_picture = 190, ticked_box_picture = 191 };

constexpr int box_size = 14;
constexpr int text_gap = 6;
// Room round box and text for the focus mark.
constexpr int mark_margin = 2;

}  // namespace

SkinCheckBox::SkinCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

QSize SkinCheckBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Mnemonic ampersands are removed so that the measured width matches the drawn text, which
    // shows them as underlines rather than as characters.
    const int text_width = metrics.horizontalAdvance(QString(text()).remove(QLatin1Char('&')));
    return QSize(mark_margin * 2 + box_size + text_gap + text_width,
                 mark_margin * 2 + qMax(box_size, metrics.height()));
}

bool SkinCheckBox::hitButton(const QPoint &point) const
{
    // The text toggles too, as a desktop's check boxes do.
    return rect().contains(point);
}

void SkinCheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRect box(mark_margin, (height() - box_size) / 2, box_size, box_size);
    draw_skin_picture(painter, box, isChecked() ? ticked_box_picture : empty_box_picture);
    // The colour of the window's other texts.
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect text_area = rect().adjusted(box.right() + 1 + text_gap, 0, -mark_margin, 0);
    painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     text());
    if (shows_focus_mark()) {
        painter.setOpacity(1);
        const int text_right = text_area.left() + painter.fontMetrics().horizontalAdvance(
                                                      QString(text()).remove(QLatin1Char('&')));
        // The mark ends the margin plus two pixels past the text's end, but never beyond the
        // widget: the box at 2 to 15 puts the text at 22, so 40 pixels of text give a mark 66
        // wide.
        draw_focus_mark(painter, QRectF(0, 0, qMin(width(), text_right + mark_margin + 2), height()), 4, false);
    }
}

void SkinCheckBox::focusInEvent(QFocusEvent *event)
{
    focus_mark_.focus_in(event->reason(), *this);
    QCheckBox::focusInEvent(event);
}

void SkinCheckBox::keyPressEvent(QKeyEvent *event)
{
    // A key press is passed to focus_mark_ only while the mark is hidden, and the widget is
    // repainted so that the mark can appear.
    if (!focus_mark_.shown(*this)) {
        focus_mark_.key_pressed();
        update();
    }
    QCheckBox::keyPressEvent(event);
}
