// Every picture of the skin: its resource number, its size in logical
// pixels (the size the windows and buttons take it at) and its painter.
#pragma once

#include <QSize>

#include <functional>
#include <vector>

class QPainter;
class QSvgRenderer;

struct SkinPictureEntry {
    int number;
    QSize size;
    std::function<void(QPainter &, const QSizeF &)> paint;
};

// logo is the program's mark, which some pictures carry; it must outlive
// the entries.
std::vector<SkinPictureEntry> skin_catalogue(QSvgRenderer &logo);
