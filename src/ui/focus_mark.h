// When a control shows its keyboard focus mark: from the moment the
// keyboard gives it the focus (Tab, Backtab, an access key, in a window
// already in front) or a key is pressed on it, and not after a click gave
// it the focus or a window opened with the focus on it, so that the mark
// tells keyboard users where they are without following the mouse. A window
// coming back to the front keeps what its control showed.
#pragma once

#include <QWidget>

class FocusMarkState {
public:
    void focus_in(Qt::FocusReason reason, const QWidget &control)
    {
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            // A dialog being shown gives its first control the focus as
            // Tab would.
            keyboard_ = control.isActiveWindow();
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            keyboard_ = false;
            break;
        }
    }

    void key_pressed() { keyboard_ = true; }

    bool shown(const QWidget &control) const { return keyboard_ && control.hasFocus(); }

private:
    bool keyboard_ = false;
};
