// Every picture of the skin: its resource number, its size in logical
// pixels (the size the windows and buttons take it at) and its painter.
#pragma once

#include <QSize>

#include <functional>
#include <vector>

class QPainter;

struct SkinPictureEntry {
    int number;
    QSize size;
    std::function<void(QPainter &, const QSizeF &)> paint;
};

const std::vector<SkinPictureEntry> &skin_catalogue();
