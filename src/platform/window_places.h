// The places of top-level windows as the window system has them. Under X11
// a window manager that reparents a frameless window and places it after it
// is mapped may never tell Qt where it put it: Qt then keeps a stale idea of
// the window's position, and the lists of combo boxes, menus and dialogs
// centred over the window open in the wrong place. The skinned windows check
// Qt's idea against the window system's when they are first exposed, before
// each press or key that may open a popup, and before a dialog is centred
// over them. Not on every move: during a drag Qt's idea lags the server's,
// and correcting it would ask the window manager to move the window back.
#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QWindow;

// Where the window system has window's top-left corner (inside any frame)
// now, in Qt's device-independent coordinates; nothing where it cannot tell
// (the offscreen and Wayland platforms) or while window has no native
// window yet.
std::optional<QPoint> window_system_position(QWindow *window);

// Makes Qt's idea of window's position the window system's when the two
// differ, at once, so that the next popup opens in the right place. Returns
// whether Qt's idea was wrong.
bool learn_window_position(QWindow *window);

// Has window_system_position ask query instead of the window system, as a
// model of a window manager does in tests; an empty function restores the
// window system.
using WindowPositionQuery = std::function<std::optional<QPoint>(QWindow *window)>;
void set_window_position_query(WindowPositionQuery query);

class QWidget;

// Where dialog goes to be centred over owner's window: the top-left corner
// of its frame, kept on the available area of owner's screen. Owner's
// position is checked with the window system first.
QPoint centred_position(const QWidget *dialog, QWidget *owner);

// Centres dialog over its parent's window every time it is shown, before
// the window system maps it, and once more when the window manager's frame
// round it is known; a dialog without a parent is left to Qt.
void centre_over_owner_when_shown(QWidget *dialog);
