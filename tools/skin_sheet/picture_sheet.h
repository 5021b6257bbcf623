// The sheet of every skin picture, each labelled with its number and size.
#pragma once

#include <QImage>

// Every picture of the skin painted for a device-pixel ratio, on a
// checkered ground that shows where a picture is transparent.
QImage paint_picture_sheet(qreal ratio);

// The small pictures (the buttons, the icon and the row image) enlarged so
// that every device pixel shows: each at 1x, 1.5x and 2x side by side, all
// at the same size.
QImage paint_zoomed_picture_sheet();

// The main window's background painted at a size larger than its own, for
// a device-pixel ratio: its title band, strip and corners as at its own
// size, its cards grown.
QImage paint_larger_background(qreal ratio);
