/*
 * Frameless skinned windows. Free functions do the geometry (title band hit test, rounded mask,
 * resize edges, cursor shapes, dragged rectangles), and FramelessWindow applies them to one window
 * through event filters. It watches the window itself for resizes, shows and mouse events, its
 * native QWindow for the first exposure, and the whole application for presses and keys in the
 * window's widgets. A left press stores the drag kind, edges, global press point and geometry.
 * Later moves read these to start a window-manager move or resize, or to move the window
 * themselves until the release. The remaining functions connect the title band's buttons and paint
 * the skin and title.
 */
#include "platform/frameless_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QResizeEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "platform/skin_pictures.h"
#include "platform/window_places.h"

namespace {

// Used only by draw_title_text, in pixels from the window's left edge.
constexpr int title_left_margin = 20;

}  // namespace

bool in_title_band(QSize window_size, QPoint point)
{
    return point.y() >= 0 && point.y() < title_band_height && point.x() >= 0 &&
           point.x() < window_size.width();
}

QRegion rounded_window_region(QSize window_size)
{
    const int width = window_size.width();
    const int height = window_size.height();
    const int ellipse = corner_ellipse_size;
    const int inset = ellipse / 2;
    // A window narrower or shorter than one corner ellipse gets its plain rectangle.
    if (width < ellipse || height < ellipse)
        return QRegion(0, 0, width, height);
    // Two crossing rectangles cover everything but the four inset-sized corner squares, and the
    // ellipses round those off. For 100 by 50 with inset 5: (5,0,90,50) and (0,5,100,40).
    QRegion region(inset, 0, width - 2 * inset, height);
    region += QRegion(0, inset, width, height - 2 * inset);
    region += QRegion(0, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(width - ellipse, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(0, height - ellipse, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(width - ellipse, height - ellipse, ellipse, ellipse, QRegion::Ellipse);
    return region;
}

Qt::Edges resize_edges(QSize window_size, QPoint point)
{
    const QRect window(QPoint(0, 0), window_size);
    if (!window.contains(point))
        return {};
    Qt::Edges edges;
    const auto near = [](int distance, int reach) { return distance >= 0 && distance < reach; };
    const int left = point.x(), top = point.y();
    // QRect::right() is width - 1, so the last pixel column is at distance 0. In a window 200
    // wide, x 197 gives right 199 - 197 = 2, which is below 5 and takes the right edge.
    const int right = window.right() - point.x(), bottom = window.bottom() - point.y();
    if (near(left, resize_border))
        edges |= Qt::LeftEdge;
    if (near(right, resize_border))
        edges |= Qt::RightEdge;
    if (near(top, resize_border))
        edges |= Qt::TopEdge;
    if (near(bottom, resize_border))
        edges |= Qt::BottomEdge;
    // Near a corner along one edge, a press takes the corner's other edge too.
    if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        if (near(top, resize_corner_reach))
            edges |= Qt::TopEdge;
        if (near(bottom, resize_corner_reach))
            edges |= Qt::BottomEdge;
    }
    if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        if (near(left, resize_corner_reach))
            edges |= Qt::LeftEdge;
        if (near(right, resize_corner_reach))
            edges |= Qt::RightEdge;
    }
    return edges;
}

Qt::CursorShape resize_cursor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right corners lie on the falling diagonal; the other two take the
        // rising one.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

QRect resized_geometry(const QRect &geometry, Qt::Edges edges, QPoint distance, QSize minimum)
{
    // QRect's right and bottom are inclusive, hence the +1 and -1. Left 100, right 399, minimum
    // width 200, dragged +150 on the left: 250 is capped at 399 + 1 - 200 = 200, leaving width
    // 200.
    QRect resized = geometry;
    if (edges & Qt::LeftEdge)
        resized.setLeft(qMin(geometry.left() + distance.x(), geometry.right() + 1 - minimum.width()));
    if (edges & Qt::RightEdge)
        resized.setRight(qMax(geometry.right() + distance.x(), geometry.left() - 1 + minimum.width()));
    if (edges & Qt::TopEdge)
        resized.setTop(qMin(geometry.top() + distance.y(), geometry.bottom() + 1 - minimum.height()));
    if (edges & Qt::BottomEdge)
        resized.setBottom(qMax(geometry.bottom() + distance.y(), geometry.top() - 1 + minimum.height()));
    return resized;
}

// A child of the window, so it is destroyed with it.
FramelessWindow::FramelessWindow(QWidget *window) : QObject(window), window_(window)
{
    window_->setWindowFlag(Qt::FramelessWindowHint);
    update_shape();
    window_->installEventFilter(this);
    // Presses anywhere in the window may open a popup: each is preceded by
    // a check of where the window really is.
    qApp->installEventFilter(this);
}

void FramelessWindow::set_resizable(bool resizable)
{
    resizable_ = resizable;
    // Moves without a button held, for the edges' cursors.
    window_->setMouseTracking(resizable);
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the window itself go to window_event. Those of its native window are only looked
    // at for the first exposure, and the rest arrive through the application-wide filter.
    if (watched == window_)
        return window_event(event);
    // windowHandle() is null until the window is first shown, and no watched object is null, so
    // this branch is skipped until then.
    if (watched == window_->windowHandle()) {
        // Once a window manager has placed the window, which may be after
        // it was mapped; later moves reach Qt from the window system itself.
        if (event->type() == QEvent::Expose && awaiting_first_exposure_ && window_->windowHandle()->isExposed()) {
            awaiting_first_exposure_ = false;
            learn_position();
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
        // Only widgets inside this window count; popups are windows of their own, so presses there
        // do not relearn the position.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == window_)
            learn_position();
        // Every event from the application filter goes on to its receiver.
        return false;
    default:
        return false;
    }
}

bool FramelessWindow::window_event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        update_shape();
        return false;
    case QEvent::Show:
        // Each show re-arms the first-exposure check and puts the filter on the native window,
        // which exists by then.
        awaiting_first_exposure_ = true;
        watch_native_window();
        return false;
    case QEvent::MouseButtonPress:
        return press(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return move_mouse(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        // A move or resize by the window manager has already left drag_ at None; this ends one
        // that follows the mouse.
        drag_ = Drag::None;
        return false;
    case QEvent::MouseButtonDblClick:
        return double_click(*static_cast<QMouseEvent *>(event));
    case QEvent::Leave:
        // (-1,-1) lies outside every window, so no edge is found and the widget's own cursor comes
        // back.
        show_resize_cursor(QPoint(-1, -1));
        return false;
    default:
        return false;
    }
}

bool FramelessWindow::press(const QMouseEvent &mouse)
{
    // Other buttons go on to the window.
    if (mouse.button() != Qt::LeftButton)
        return false;
    const QPoint position = mouse.position().toPoint();
    // A maximised window is never resized from its edges.
    const Qt::Edges edges = resizable_ && !window_->isMaximized() ? resize_edges(window_->size(), position)
                                                                  : Qt::Edges();
    // Presses outside the band and the edges go to the window; those inside are consumed so the
    // window gets no press of its own.
    if (!edges && !in_title_band(window_->size(), position))
        return false;
    dragged_edges_ = edges;
    press_global_ = mouse.globalPosition().toPoint();
    press_geometry_ = window_->geometry();
    // A move starts only once the mouse has gone some way, so that a click
    // or a double-click on the band stays one: a window manager that moves
    // the window takes the mouse from the window until the move ends.
    drag_ = edges ? start_drag() : Drag::Pending;
    return true;
}

// Through the window manager where it can; window managers that cannot move
// or resize a window on request (or platforms without one) leave it to us.
FramelessWindow::Drag FramelessWindow::start_drag()
{
    QWindow *handle = window_->windowHandle();
    // startSystemResize and startSystemMove return false where the window manager cannot do it;
    // then the window follows the mouse itself.
    const bool managed =
        handle && (dragged_edges_ ? handle->startSystemResize(dragged_edges_) : handle->startSystemMove());
    return managed ? Drag::None : Drag::FollowingMouse;
}

bool FramelessWindow::move_mouse(const QMouseEvent &mouse)
{
    // A release that went elsewhere must not leave the window stuck to the mouse.
    if (!(mouse.buttons() & Qt::LeftButton))
        drag_ = Drag::None;
    // Measured from the press in global coordinates, since the window moves under the mouse while
    // it is dragged.
    const QPoint distance = mouse.globalPosition().toPoint() - press_global_;
    if (drag_ == Drag::Pending && distance.manhattanLength() >= QApplication::startDragDistance())
        drag_ = start_drag();
    // Without a drag, a move with no button held only updates the edge cursor.
    if (drag_ == Drag::None) {
        if (resizable_ && mouse.buttons() == Qt::NoButton)
            show_resize_cursor(mouse.position().toPoint());
        return false;
    }
    // Moves below the drag distance are consumed without moving anything.
    if (drag_ == Drag::Pending)
        return true;
    // Each step is worked out from the geometry at the press, not from the last step, so rounding
    // never builds up.
    if (dragged_edges_)
        window_->setGeometry(resized_geometry(press_geometry_, dragged_edges_, distance, window_->minimumSize()));
    else
        window_->move(press_geometry_.topLeft() + distance);
    return true;
}

bool FramelessWindow::double_click(const QMouseEvent &mouse)
{
    // Double-clicks on windows that cannot be resized, and outside the band, go on to the window.
    if (!resizable_ || mouse.button() != Qt::LeftButton || !in_title_band(window_->size(), mouse.position().toPoint()))
        return false;
    // Clears the Pending set by the press part of the double-click, so that a later move does not
    // start a drag.
    drag_ = Drag::None;
    toggle_maximised(window_);
    return true;
}

// Set on the native window rather than the widget, so that the controls,
// which take their cursor from the widget, keep theirs.
void FramelessWindow::show_resize_cursor(QPoint position)
{
    QWindow *handle = window_->windowHandle();
    // Before the first show there is no native window to set a cursor on.
    if (!handle)
        return;
    const Qt::Edges edges = resizable_ && !window_->isMaximized() ? resize_edges(window_->size(), position)
                                                                  : Qt::Edges();
    if (edges)
        handle->setCursor(resize_cursor(edges));
    else
        handle->setCursor(window_->cursor());
}

void FramelessWindow::watch_native_window()
{
    if (QWindow *handle = window_->windowHandle())
        handle->installEventFilter(this);
}

// A maximised window fills its screen's work area to the edges: no corner
// is rounded off.
void FramelessWindow::update_shape()
{
    // Full-screen windows also fill their screen, so they lose the mask too.
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        window_->clearMask();
    else
        window_->setMask(rounded_window_region(window_->size()));
}

void FramelessWindow::learn_position()
{
    // A hidden window has no position to learn.
    if (window_->isVisible())
        learn_window_position(window_->windowHandle());
}

void minimise_window(QWidget *window)
{
    window->showMinimized();
}

void toggle_maximised(QWidget *window)
{
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void post_close_request(QWidget *window)
{
    // Queued, so that the close runs only after the clicked handler has returned.
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void connect_title_band_commands(QWidget *window, QAbstractButton *minimise, QAbstractButton *close)
{
    // With window as the context object, both connections end when the window is destroyed.
    QObject::connect(minimise, &QAbstractButton::clicked, window, [window] { minimise_window(window); });
    QObject::connect(close, &QAbstractButton::clicked, window, [window] { post_close_request(window); });
    // Parented to window, so the shortcut goes with it and works while that window is active.
    auto *alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window);
    QObject::connect(alt_f4, &QShortcut::activated, window, &QWidget::close);
}

void draw_title_text(QPainter &painter, const QString &title)
{
    const QFontMetrics metrics(painter.font());
    // Vertically centred in the band: for a font 16 pixels high, the top is (30 - 16) / 2 = 7.
    const QRect text_rect(title_left_margin, (title_band_height - metrics.height()) / 2,
                          metrics.horizontalAdvance(title), metrics.height());
    // save and restore keep the pen and background mode from staying on the caller's painter.
    painter.save();
    painter.setPen(QColor(250, 250, 250));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
}

void paint_skinned_window(QWidget *window, int background_picture)
{
    QPainter painter(window);
    draw_skin_picture(painter, window->rect(), background_picture, BlackPixels::Transparent);
    QFont title_font = window->font();
    title_font.setBold(true);
    // The title's size is fixed in pixels, independent of the screen's dpi.
    title_font.setPixelSize(13);
    painter.setFont(title_font);
    draw_title_text(painter, window->windowTitle());
}
