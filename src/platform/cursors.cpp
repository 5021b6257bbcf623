/*
 * Builds the standard Qt cursors the controls use; WaitCursor sets the wait cursor as the
 * application's override while it lives.
 */
#include "platform/cursors.h"

#include <QGuiApplication>

QCursor hand_cursor()
{
    return QCursor(Qt::PointingHandCursor);
}

QCursor arrow_cursor()
{
    return QCursor(Qt::ArrowCursor);
}

QCursor wait_cursor()
{
    return QCursor(Qt::WaitCursor);
}

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(wait_cursor());
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
