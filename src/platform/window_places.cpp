#include "platform/window_places.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

WindowPositionQuery &installed_query()
{
    static WindowPositionQuery query;
    return query;
}

// An xcb reply, which the caller frees with free().
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> take_reply(Reply *reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

// Where the X server has window's top-left corner on its root window, in
// native pixels. The server knows where the window is, whatever its
// manager did to it and whether or not the manager said so.
std::optional<QPoint> x11_native_position(QWindow *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t *connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto geometry = take_reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return std::nullopt;
    const auto translated = take_reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!translated)
        return std::nullopt;
    return QPoint(translated->dst_x, translated->dst_y);
}

// A native position in Qt's device-independent coordinates, as Qt maps the
// positions of top-level windows: a screen's top-left corner is the same in
// both, and the rest is scaled by the window's device-pixel ratio from there.
QPoint device_independent(QPoint native, const QWindow *window)
{
    const qreal ratio = window->devicePixelRatio();
    const QScreen *screen = window->screen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    if (ratio <= 0)
        return native;
    const QPointF scaled = QPointF(native - origin) / ratio;
    return origin + scaled.toPoint();
}

}  // namespace

std::optional<QPoint> window_system_position(QWindow *window)
{
    if (!window)
        return std::nullopt;
    if (const WindowPositionQuery &query = installed_query())
        return query(window);
    // Asking for a native window that does not exist yet would make one.
    if (!window->handle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const std::optional<QPoint> native = x11_native_position(window);
    if (!native)
        return std::nullopt;
    return device_independent(*native, window);
}

bool learn_window_position(QWindow *window)
{
    const std::optional<QPoint> real = window_system_position(window);
    if (!real || *real == window->position())
        return false;
    // Qt takes the new position at once and asks the window system to move
    // the window where it already is, which moves nothing.
    window->setPosition(*real);
    return true;
}

void set_window_position_query(WindowPositionQuery query)
{
    installed_query() = std::move(query);
}

namespace {

// Centres its dialog over the dialog's owner each time it is shown. Its
// filter runs before the dialog's own show handling, which then leaves the
// position as it is. A dialog with a frame of the window manager's is
// centred again once the frame is known, which is only after it is mapped.
class CentringOverOwner : public QObject {
public:
    explicit CentringOverOwner(QWidget *dialog) : QObject(dialog), dialog_(dialog)
    {
        dialog_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!dialog_->parentWidget())
            return false;
        // The frame is there once the window is: when it is first exposed,
        // or moved into it.
        const bool native = watched == dialog_->windowHandle() && event->type() == QEvent::Expose;
        if (native || (watched == dialog_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))) {
            centre_in_frame();
            return false;
        }
        if (watched != dialog_)
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            dialog_->move(centred_position(dialog_, dialog_->parentWidget()));
            awaiting_frame_ = true;
            if (QWindow *handle = dialog_->windowHandle())
                handle->installEventFilter(this);
        } else if (event->type() == QEvent::Hide) {
            awaiting_frame_ = false;
        }
        return false;
    }

private:
    void centre_in_frame()
    {
        if (!awaiting_frame_ || dialog_->frameGeometry().size() == dialog_->size())
            return;
        awaiting_frame_ = false;
        dialog_->move(centred_position(dialog_, dialog_->parentWidget()));
    }

    QWidget *dialog_;
    bool awaiting_frame_ = false;  // shown, and its frame not yet known
};

}  // namespace

QPoint centred_position(const QWidget *dialog, QWidget *owner)
{
    QWidget *owner_window = owner->window();
    QWindow *owner_handle = owner_window->windowHandle();
    learn_window_position(owner_handle);
    const QRect over = owner_handle ? owner_handle->frameGeometry() : owner_window->frameGeometry();
    // A dialog not yet shown has no frame yet: its frame is taken as its size.
    const QSize frame = dialog->frameGeometry().size().expandedTo(dialog->size());
    QPoint corner = over.topLeft() + QPoint((over.width() - frame.width()) / 2, (over.height() - frame.height()) / 2);
    if (const QScreen *screen = owner_window->screen()) {
        const QRect area = screen->availableGeometry();
        corner.setX(qBound(area.left(), corner.x(), qMax(area.left(), area.right() + 1 - frame.width())));
        corner.setY(qBound(area.top(), corner.y(), qMax(area.top(), area.bottom() + 1 - frame.height())));
    }
    return corner;
}

void centre_over_owner_when_shown(QWidget *dialog)
{
    new CentringOverOwner(dialog);
}
