#include "picture_sheet.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

#include "platform/skin_pictures.h"
#include "skin/skin_catalogue.h"

namespace {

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

void paint_checkers(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, QColor(252, 252, 252));
    for (int y = rect.top(); y < rect.bottom(); y += 8)
        for (int x = rect.left() + ((y - rect.top()) / 8 % 2) * 8; x < rect.right(); x += 16)
            painter.fillRect(QRect(x, y, 8, 8).intersected(rect), QColor(232, 232, 236));
}

}  // namespace

QImage paint_picture_sheet(int scale)
{
    constexpr int sheet_width = 1120;
    constexpr int gap = 18;
    constexpr int label_height = 18;
    std::vector<Placed> placed;
    int x = gap, y = gap, row_height = 0;
    for (const int number : skin_numbers()) {
        QPixmap picture = skin_picture(number, scale);
        const QSize size = picture.deviceIndependentSize().toSize();
        if (x + size.width() + gap > sheet_width && x > gap) {
            x = gap;
            y += row_height + label_height + gap;
            row_height = 0;
        }
        placed.push_back({number, picture, QPoint(x, y)});
        x += std::max(size.width(), 70) + gap;
        row_height = std::max(row_height, size.height());
    }
    QImage sheet(QSize(sheet_width, y + row_height + label_height + gap) * scale, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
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
    constexpr int sheet_width = 1500;
    constexpr int gap = 24;
    std::vector<std::pair<int, QPoint>> placed;
    int x = gap, y = gap, row_height = 0;
    for (const int number : skin_numbers()) {
        const QSize size = skin_picture(number, 1).size();
        if (size.width() > 140 || size.height() > 100)
            continue;
        const QSize zoomed(size.width() * 12 + gap, size.height() * 6);
        if (x + zoomed.width() + gap > sheet_width && x > gap) {
            x = gap;
            y += row_height + gap + 16;
            row_height = 0;
        }
        placed.emplace_back(number, QPoint(x, y));
        x += zoomed.width() + gap * 2;
        row_height = std::max(row_height, zoomed.height());
    }
    QImage sheet(sheet_width, y + row_height + gap + 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 204, 212));
    QPainter painter(&sheet);
    for (const auto &[number, at] : placed) {
        const QImage one = skin_picture(number, 1).toImage();
        const QImage two = skin_picture(number, 2).toImage();
        const QSize zoomed = one.size() * 6;
        paint_checkers(painter, QRect(at, zoomed));
        painter.drawImage(QRect(at, zoomed), one);
        const QPoint right(at.x() + zoomed.width() + gap, at.y());
        paint_checkers(painter, QRect(right, zoomed));
        painter.drawImage(QRect(right, zoomed), two);
        painter.setPen(QColor(40, 44, 52));
        painter.drawText(QPoint(at.x(), at.y() + zoomed.height() + 14), QString::number(number));
    }
    return sheet;
}
