/*
 * Keeps the face, height, colour, style flags and an optional background as fields, and builds the
 * font from them each time one is needed, in sizeHint and in paintEvent. The setters therefore
 * only record values and ask for a repaint or a new size. Releasing the left button inside the
 * label emits clicked.
 */
#include "ui/font_label.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

FontLabel::FontLabel(QWidget *parent) : FontLabel(QString(), parent) {}

FontLabel::FontLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

void FontLabel::set_label_font(const QString &face, int height, const QColor &colour, int style_flags)
{
    face_ = face;
    height_ = height;
    text_colour_ = colour;
    set_style_flags(style_flags);
}

void FontLabel::set_style_flags(int style_flags)
{
    style_flags_ = style_flags;
    // The flags change the weight and the slant, so the size hint changes with them.
    updateGeometry();
    update();
}

void FontLabel::set_background_colour(const QColor &colour)
{
    background_colour_ = colour;
    has_background_ = true;
    update();
}

QFont FontLabel::label_font() const
{
    QFont label(face_);
    label.setWeight((style_flags_ & Bold) ? QFont::Black : QFont::Normal);
    label.setItalic(style_flags_ & Italic);
    label.setUnderline(style_flags_ & Underline);
    label.setStrikeOut(style_flags_ & StrikeOut);
    label.setStyleStrategy((style_flags_ & SmoothEdges) ? QFont::PreferAntialias : QFont::PreferDefault);
    // The height counts the whole line, the way dialog fonts are given, so
    // the face is made that much smaller than a pixel size would make it.
    const int line_height = qMax(1, height_);
    label.setPixelSize(line_height);
    const qreal natural = QFontMetricsF(label).height();
    if (natural > line_height)
        label.setPixelSize(qMax(1, qRound(line_height * line_height / natural)));
    return label;
}

Qt::Alignment FontLabel::text_alignment() const
{
    if (style_flags_ & Centre)
        return Qt::AlignHCenter;
    if (style_flags_ & Right)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QSize FontLabel::sizeHint() const
{
    // Flags of 0 measure the text as one unwrapped line, so the hint asks for the width of the
    // whole text even though painting wraps it.
    const QFontMetrics metrics(label_font());
    return metrics.size(0, text());
}

void FontLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), has_background_ ? background_colour_ : palette().color(QPalette::Window));
    painter.setFont(label_font());
    painter.setPen(text_colour_);
    // Word-wrapped, and an ampersand is only an ampersand.
    painter.drawText(rect(), text_alignment() | Qt::AlignTop | Qt::TextWordWrap, text());
}

void FontLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
