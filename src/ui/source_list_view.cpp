/*
 * Paints the source list's rows itself instead of leaving it to the style. drawRow fills the row
 * with the selection or base colour, then has draw_cell paint each visible column in header order,
 * then draws the grey line under the row and, when it is shown, the focus mark around the current
 * row. draw_cell clips to its column and draws the cell's image and then its text, cut to fit.
 * FixedRowDelegate reads row_height() on every size query, so set_row_height resizes all rows once
 * the layout is redone. The focus and key handlers keep focus_mark_ up to date and repaint,
 * because both the selection colour and the mark depend on focus.
 */
#include "ui/source_list_view.h"

#include <QHeaderView>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/skin_pictures.h"
#include "ui/source_list_accessible.h"

const QColor SourceListView::selected_focused_colour{196, 219, 251};
const QColor SourceListView::selected_unfocused_colour{237, 244, 252};
const QColor SourceListView::first_column_text_colour{0, 0, 0};
const QColor SourceListView::other_column_text_colour{0, 153, 0};
const QColor SourceListView::row_line_colour{219, 219, 219};

namespace {

// Cell texts longer than this are cut before anything else happens to them.
constexpr int longest_cell_text = 255;
// An image sits this far in from its cell's edge, and its cell's text
// starts its width and this gap after the edge.
constexpr int image_inset = 4;
constexpr int image_text_gap = 8;

// Gives every row the view's fixed height.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    // The view becomes the delegate's QObject parent and so deletes it; the const_cast is only
    // there because a parent must be non-const.
    explicit FixedRowDelegate(const SourceListView *view) : QStyledItemDelegate(const_cast<SourceListView *>(view)), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // With a row height of 18, every row is 18 pixels high whatever its text; 0 keeps the
        // style's own height.
        if (view_->row_height() > 0)
            size.setHeight(view_->row_height());
        return size;
    }

private:
    const SourceListView *view_;
};

}  // namespace

SourceListView::SourceListView(QWidget *parent) : QTreeView(parent)
{
    SourceListAccessible::install();
    setItemDelegate(new FixedRowDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
}

void SourceListView::set_row_height(int height)
{
    // A negative height is taken as 0.
    row_height_ = qMax(0, height);
    // The rows are measured again at once, as a list view does when its
    // owner tells it its size.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void SourceListView::set_image_size(const QSize &size)
{
    image_size_ = size;
    viewport()->update();
}

QString SourceListView::fitted_text(const QString &text, int cell_width, const QFontMetrics &metrics)
{
    const int letter = metrics.horizontalAdvance(QLatin1Char('a'));
    // This counts characters against the width of "a" rather than measuring the text. With a
    // 100-pixel cell and an "a" 7 pixels wide, fits is 14, so a 20-character text becomes its
    // first 11 characters plus "...". When fits is below 3, or the letter has no width, the text
    // stays whole.
    const int fits = letter > 0 ? cell_width / letter : 0;
    if (text.size() <= fits || fits < 3)
        return text;
    return text.left(fits - 3) + QStringLiteral("...");
}

QColor SourceListView::row_colour(const QModelIndex &index) const
{
    // Selection is checked on column 0 so that every cell of a row gets one colour.
    if (!selectionModel() || !selectionModel()->isSelected(index.siblingAtColumn(0)))
        return palette().color(QPalette::Base);
    return hasFocus() ? selected_focused_colour : selected_unfocused_colour;
}

QPixmap SourceListView::cell_image(const QModelIndex &cell) const
{
    if (!image_size_.isValid())
        return {};
    const QVariant decoration = cell.data(Qt::DecorationRole);
    // Only an icon is rendered at image_size_ and the screen's pixel ratio; a pixmap is kept as it
    // is and is scaled by drawPixmap into the image rectangle.
    if (decoration.canConvert<QIcon>() && decoration.userType() == QMetaType::QIcon)
        return decoration.value<QIcon>().pixmap(image_size_, devicePixelRatioF());
    if (decoration.userType() == QMetaType::QPixmap)
        return decoration.value<QPixmap>();
    return {};
}

void SourceListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHeaderView *columns = header();
    // The row spans the whole header, shifted by the horizontal scroll, so the fill and the line
    // also run under columns scrolled out of sight.
    const QRect row(-columns->offset(), option.rect.top(), columns->length(), option.rect.height());
    // The first column's image stays out of the fill, which starts where
    // that column's text does. (A flat list indents no row.)
    const bool first_has_image = !cell_image(index.siblingAtColumn(columns->logicalIndex(0))).isNull();
    // With a 12 by 12 image, the fill starts 20 pixels after the row's left edge.
    const int fill_left = first_has_image ? image_size_.width() + image_text_gap : 0;

    painter->save();
    painter->fillRect(row.adjusted(fill_left, 0, 0, 0), row_colour(index));
    painter->setFont(font());
    // Visual order puts moved columns where they appear, and visual 0 gets the black, left-aligned
    // text.
    for (int visual = 0; visual < columns->count(); ++visual) {
        const int logical = columns->logicalIndex(visual);
        if (columns->isSectionHidden(logical))
            continue;
        const QRect column(columns->sectionViewportPosition(logical), row.top(), columns->sectionSize(logical),
                           row.height());
        draw_cell(*painter, index.siblingAtColumn(logical), column, visual == 0);
    }
    const int line_y = row.top() + row.height() - 1;
    painter->setPen(row_line_colour);
    painter->drawLine(row.left(), line_y, row.right(), line_y);
    // Only rows are compared, so the mark rings the whole row whichever column is current.
    if (shows_focus_mark() && index.row() == currentIndex().row())
        draw_focus_mark(*painter, QRectF(row).adjusted(1, 0, -1, -1), 3, false);
    painter->restore();
}

void SourceListView::draw_cell(QPainter &painter, const QModelIndex &cell, const QRect &column, bool first) const
{
    QRect text_box = column;
    // Nothing spills into the next column, however wide its text is.
    painter.save();
    painter.setClipRect(column);
    const QPixmap image = cell_image(cell);
    if (!image.isNull()) {
        // In a 20-pixel row with a 12-pixel image, the image's top sits 4 pixels down.
        const QPoint corner(text_box.left() + image_inset, text_box.top() + (text_box.height() - image_size_.height()) / 2);
        painter.drawPixmap(QRect(corner, image_size_), image);
        text_box.setLeft(text_box.left() + image_size_.width() + image_text_gap);
    }
    const QString text = cell.data(Qt::DisplayRole).toString().left(longest_cell_text);
    const QString shown = fitted_text(text, column.width(), painter.fontMetrics());
    painter.setPen(first ? first_column_text_colour : other_column_text_colour);
    const Qt::Alignment alignment = first ? Qt::AlignLeft : Qt::AlignHCenter;
    painter.drawText(text_box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

void SourceListView::focusInEvent(QFocusEvent *event)
{
    // The reason goes to focus_mark_ before the base handler runs, so it can tell keyboard focus
    // from other focus.
    focus_mark_.focus_in(event->reason(), *this);
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void SourceListView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void SourceListView::keyPressEvent(QKeyEvent *event)
{
    // The first key press while the mark is hidden lets focus_mark_ show it, and the repaint makes
    // that visible at once.
    if (!focus_mark_.shown(*this)) {
        focus_mark_.key_pressed();
        viewport()->update();
    }
    QTreeView::keyPressEvent(event);
}
