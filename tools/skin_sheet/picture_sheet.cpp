/*
 * Paints the skin's pictures into images. One image shows every picture in a flowing grid at one
 * device-pixel ratio; another shows the small pictures magnified at three ratios side by side; a
 * third shows the background drawn larger than its own size. Both grid functions work in two
 * passes. The first pass walks skin_numbers and places each item, wrapping to a new row when the
 * item would cross the sheet width; this fixes the sheet's height. The second pass creates an
 * image of that height and paints each item over a checkered ground, so transparent areas show.
 */
#include "picture_sheet.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

#include "platform/skin_pictures.h"
#include "skin/skin_catalogue.h"

namespace {

// Keeps a loaded picture together with its place, between the placing pass and the painting pass,
// so each picture is loaded only once.
struct Placed {
    int number;
    QPixmap picture;
    QPoint at;
};

// The resource numbers present in the skin, in order.
std::vector<int> skin_numbers()
{
    std::vector<int> numbers;
    for (const SkinPictureEntry &entry : skin_catalogue())
        numbers.push_back(entry.number);
    return numbers;
}

// Fills rect with a light colour, then draws darker 8-pixel squares every 16 pixels. Alternate
// rows are shifted by 8; for example, the row at top + 8 starts at left + 8. Each square is
// clipped to rect.
void paint_checkers(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, QColor(252, 252, 252));
    for (int y = rect.top(); y < rect.bottom(); y += 8)
        for (int x = rect.left() + ((y - rect.top()) / 8 % 2) * 8; x < rect.right(); x += 16)
            painter.fillRect(QRect(x, y, 8, 8).intersected(rect), QColor(232, 232, 236));
}

}  // namespace

QImage paint_picture_sheet(qreal ratio)
{
    constexpr int sheet_width = 1120;
    constexpr int gap = 18;
    constexpr int label_height = 18;
    std::vector<Placed> placed;
    int x = gap, y = gap, row_height = 0;
    for (const int number : skin_numbers()) {
        QPixmap picture = skin_picture(number, ratio);
        const QSize size = picture.deviceIndependentSize().toSize();
        // Wraps to a new row only if the picture would pass the width and is not the first in its
        // row. A picture wider than the sheet still gets a row of its own.
        if (x + size.width() + gap > sheet_width && x > gap) {
            x = gap;
            // The next row starts below this row's tallest picture, its label and a gap.
            y += row_height + label_height + gap;
            row_height = 0;
        }
        placed.push_back({number, picture, QPoint(x, y)});
        // Each slot advances at least 70 pixels; for example, a 16-pixel picture still moves x by
        // 70 + 18 = 88.
        x += std::max(size.width(), 70) + gap;
        row_height = std::max(row_height, size.height());
    }
    // Sizes are in device-independent pixels. They are multiplied by ratio to size the image, and
    // setDevicePixelRatio undoes that, so painting uses the same coordinates as the placing pass.
    QImage sheet(QSize(sheet_width, y + row_height + label_height + gap) * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(200, 204, 212));
    QPainter painter(&sheet);
    for (const Placed &entry : placed) {
        const QSize size = entry.picture.deviceIndependentSize().toSize();
        paint_checkers(painter, QRect(entry.at, size));
        painter.drawPixmap(entry.at, entry.picture);
        painter.setPen(QColor(40, 44, 52));
        painter.drawText(QRect(entry.at.x(), entry.at.y() + size.height() + 2, 160, label_height),
                         Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("%1  %2x%3").arg(entry.number).arg(size.width()).arg(size.height()));
    }
    return sheet;
}

QImage paint_zoomed_picture_sheet()
{
    constexpr int sheet_width = 2600;
    constexpr int gap = 24;
    // Every column as large as the 1x picture enlarged this many times.
    constexpr int zoom = 6;
    constexpr qreal ratios[] = {1.0, 1.5, 2.0};
    std::vector<std::pair<int, QPoint>> placed;
    int x = gap, y = gap, row_height = 0;
    for (const int number : skin_numbers()) {
        const QSize size = skin_picture_size(number);
        // Pictures wider than 140 or taller than 100 at 1x are left out.
        if (size.width() > 140 || size.height() > 100)
            continue;
        // A slot holds three columns, each the 1x size times 6 plus a gap. For example, a 16×16
        // picture takes (96 + 24) × 3 = 360 by 96 pixels.
        const QSize zoomed((size.width() * zoom + gap) * std::size(ratios), size.height() * zoom);
        if (x + zoomed.width() + gap > sheet_width && x > gap) {
            x = gap;
            y += row_height + gap + 16;
            row_height = 0;
        }
        placed.emplace_back(number, QPoint(x, y));
        x += zoomed.width() + gap;
        row_height = std::max(row_height, zoomed.height());
    }
    QImage sheet(sheet_width, y + row_height + gap + 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 204, 212));
    QPainter painter(&sheet);
    painter.setPen(QColor(40, 44, 52));
    for (const auto &[number, at] : placed) {
        const QSize zoomed = skin_picture_size(number) * zoom;
        QPoint column = at;
        for (const qreal ratio : ratios) {
            QImage picture = skin_picture(number, ratio).toImage();
            // With the ratio reset to 1, picture.size() counts device pixels. Dividing by ratio
            // below gives every column the same size; for example, a 24-pixel 1.5x image draws at
            // 24 × 6 / 1.5 = 96, the same as 16 × 6 at 1x.
            picture.setDevicePixelRatio(1);
            paint_checkers(painter, QRect(column, zoomed));
            painter.drawImage(QRect(column, picture.size() * zoom / ratio), picture);
            painter.drawText(QPoint(column.x(), column.y() + zoomed.height() + 14),
                             QStringLiteral("%1 at %2x").arg(number).arg(ratio));
            column.rx() += zoomed.width() + gap;
        }
    }
    return sheet;
}

QImage paint_larger_background(qreal ratio)
{
    // The background is drawn into a rect 300 by 240 larger than picture 157's own size.
    const QSize size = skin_picture_size(157) + QSize(300, 240);
    QImage sheet(size * ratio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QColor(200, 204, 212));
    QPainter painter(&sheet);
    draw_skin_picture(painter, QRect(QPoint(0, 0), size), 157, BlackPixels::Transparent);
    return sheet;
}
