// Frameless windows: the skinned windows have no frame or caption of the
// window manager's. They draw a title band of their own along their top edge,
// which drags the window, and have rounded corners. A resizable one is
// resized from its edges and corners and maximised by a double-click on its
// band. Each checks Qt's idea of where it stands against the window system's
// when first exposed and before each press or key in it (see
// window_places.h), so that popups and dialogs open in the right place.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

class QAbstractButton;
class QMouseEvent;
class QPainter;
class QString;
class QWidget;

// The band along the top edge that counts as the caption.
inline constexpr int title_band_height = 30;
// Width and height of the ellipse that rounds each corner.
inline constexpr int corner_ellipse_size = 11;
// How far in from an edge a press resizes a resizable window, and how far
// along an edge from a corner it takes both of the corner's edges.
inline constexpr int resize_border = 5;
inline constexpr int resize_corner_reach = 16;

// Whether point, in the coordinates of a window of window_size, lies in the
// title band: less than 30 pixels below the top edge and between the left and
// right edges. Child controls over the band take their own presses first.
bool in_title_band(QSize window_size, QPoint point);

// The shape of a window of window_size: its full rectangle with rounded
// corners.
QRegion rounded_window_region(QSize window_size);

// The edges a press at point resizes a window of window_size by: none, one
// edge, or the two edges of a corner.
Qt::Edges resize_edges(QSize window_size, QPoint point);

// The pointer's shape over edges: the arrow over none.
Qt::CursorShape resize_cursor(Qt::Edges edges);

// geometry after its edges have been dragged by distance: the other edges
// stay where they are, and it keeps at least minimum.
QRect resized_geometry(const QRect &geometry, Qt::Edges edges, QPoint distance, QSize minimum);

// Makes a top-level widget frameless with rounded corners, kept on every
// resize, and lets a left press in its title band drag it: through the window
// manager where it can, else by following the mouse. A child of the window,
// it goes with it.
class FramelessWindow : public QObject {
public:
    explicit FramelessWindow(QWidget *window);

    // Lets the user resize the window from its edges and corners, never
    // below its minimum size, and maximise and restore it by a double-click
    // on the title band.
    void set_resizable(bool resizable);
    bool resizable() const { return resizable_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a press in the band or on an edge has started.
    enum class Drag {
        None,
        Pending,         // a press in the band, the mouse not yet gone far
        FollowingMouse,  // moving or resizing without the window manager
    };

    bool window_event(QEvent *event);
    Drag start_drag();
    bool press(const QMouseEvent &mouse);
    bool move_mouse(const QMouseEvent &mouse);
    bool double_click(const QMouseEvent &mouse);
    void show_resize_cursor(QPoint position);
    void watch_native_window();
    void update_shape();
    void learn_position();

    QWidget *window_;
    bool resizable_ = false;
    bool awaiting_first_exposure_ = false;  // shown, and not yet exposed
    // The drag under way, the edges it drags (none for a move), and where
    // the press was.
    Drag drag_ = Drag::None;
    Qt::Edges dragged_edges_;
    QPoint press_global_;
    QRect press_geometry_;
};

// Minimises window, as its minimise button does.
void minimise_window(QWidget *window);

// Maximises window, or restores it when it is maximised.
void toggle_maximised(QWidget *window);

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
