// The sheet of every skin picture, each labelled with its number and size.
#pragma once

#include <QImage>

// Every picture of the skin at scale (1 or 2), on a checkered ground that
// shows where a picture is transparent.
QImage paint_picture_sheet(int scale);

// The small pictures (the buttons, the icon and the row image) enlarged so
// that every device pixel shows: each at 1x, six times, beside itself at 2x,
// three times.
QImage paint_zoomed_picture_sheet();
