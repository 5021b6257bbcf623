// The mouse cursors the skinned controls use.
#pragma once

#include <QCursor>

QCursor hand_cursor();
QCursor arrow_cursor();
QCursor wait_cursor();

// Shows the wait cursor over the whole program for as long as it lives, as
// a link does while the desktop starts the program that opens it.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
