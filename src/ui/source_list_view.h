// The file list: a report view over the main window's model of source files
// (columns "File Name", "Duration", "Progress"), with rows of a fixed height
// and its own row painting: a light-blue selection across the whole row, the
// file name in black on the left, the other columns in green and centred,
// texts too long for their column cut with "...", and a light grey line under
// every row. While the keyboard has brought the focus to it, the skin's
// focus mark rings the current row. Screen readers meet it as a table
// (source_list_accessible.h).
//
// A cell shows an image when its Qt::DecorationRole holds a QPixmap or a
// QIcon; it is drawn at the view's image size.
#pragma once

#include <QColor>
#include <QSize>
#include <QTreeView>

#include "ui/focus_mark.h"

class SourceListView : public QTreeView {
    Q_OBJECT

public:
    explicit SourceListView(QWidget *parent = nullptr);

    // Every row's height in pixels; 0 leaves the style's height.
    void set_row_height(int height);
    int row_height() const { return row_height_; }

    // The size of the list's small images (12 by 12 in the main window);
    // without one, cells show no images. A selected row's fill starts where
    // its first column's text does, after that column's image.
    void set_image_size(const QSize &size);
    QSize image_size() const { return image_size_; }

    // text as a cell width shows it: when it has more characters than the
    // width holds letters "a" of metrics' font, and that is at least 3, its
    // first characters followed by "..." in exactly that many characters.
    // Whether the current row is ringed with the focus mark.
    bool shows_focus_mark() const { return focus_mark_.shown(*this); }

    static QString fitted_text(const QString &text, int cell_width, const QFontMetrics &metrics);

    // The colours of the rows.
    static const QColor selected_focused_colour;
    static const QColor selected_unfocused_colour;
    static const QColor first_column_text_colour;
    static const QColor other_column_text_colour;
    static const QColor row_line_colour;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor row_colour(const QModelIndex &index) const;
    void draw_cell(QPainter &painter, const QModelIndex &cell, const QRect &column, bool first) const;
    QPixmap cell_image(const QModelIndex &cell) const;

    int row_height_ = 0;
    QSize image_size_;
    FocusMarkState focus_mark_;
};
