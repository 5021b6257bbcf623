// Frameless windows: the skinned windows have no frame or caption of the
// window manager's. They draw a title band of their own along their top edge,
// which drags the window, and have rounded corners.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSize>

class QAbstractButton;
class QPainter;
class QString;
class QWidget;

// The band along the top edge that counts as the caption.
inline constexpr int title_band_height = 30;
// Width and height of the ellipse that rounds each corner.
inline constexpr int corner_ellipse_size = 11;

// Whether point, in the coordinates of a window of window_size, lies in the
// title band: less than 30 pixels below the top edge and between the left and
// right edges. Child controls over the band take their own presses first.
bool in_title_band(QSize window_size, QPoint point);

// The shape of a window of window_size: its full rectangle with rounded
// corners.
QRegion rounded_window_region(QSize window_size);

// Makes a top-level widget frameless with rounded corners, kept on every
// resize, and lets a left press in its title band drag it: through the window
// manager where it can, else by following the mouse. A child of the window,
// it goes with it.
class FramelessWindow : public QObject {
public:
    explicit FramelessWindow(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool press(QPoint position, QPoint global_position);
    bool follow_mouse(QPoint global_position);

    QWidget *window_;
    bool following_mouse_ = false;  // dragging without the window manager's help
    QPoint press_offset_;           // from the window's corner to the press
};

// Minimises window, as its minimise button does.
void minimise_window(QWidget *window);

// Closes window once the current event has been handled, as a posted close
// request does: the button that asked is not destroyed under its own click.
void post_close_request(QWidget *window);

// Makes the title band's minimise and close buttons work, and Alt+F4 close
// window: the window manager's key has no frame to reach it by.
void connect_title_band_commands(QWidget *window, QAbstractButton *minimise, QAbstractButton *close);

// Draws title in the title band: near-white, its left edge 20 pixels from the
// window's, vertically centred, in the painter's font.
void draw_title_text(QPainter &painter, const QString &title);

// Paints a skinned window: its background picture stretched over it, black
// showing through, and its title in bold in the band.
void paint_skinned_window(QWidget *window, int background_picture);
