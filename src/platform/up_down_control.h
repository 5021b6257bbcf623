// The up-down control (Win32's msctls_updown32 with the buddy-integer,
// align-right, arrow-keys and no-thousands styles): a pair of arrow buttons
// at the right edge of a number field, its buddy, that step the field's
// number within a range. It holds the range as two full 32-bit values, as
// UDM_SETRANGE32 does: bounds such as 50000 kbit/s do not fit the 16 bits
// that UDM_SETRANGE takes.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

class UpDownControl : public QWidget {
    Q_OBJECT

public:
    explicit UpDownControl(QWidget *parent = nullptr);

    // Attaches the control to buddy, a sibling: buddy gives up the control's
    // width at its right edge, where the control then sits at buddy's
    // height. The control is enabled while buddy is, and buddy's Up and Down
    // keys step it.
    void set_buddy(QLineEdit *buddy);
    QLineEdit *buddy() const { return buddy_; }

    // The up arrow moves towards maximum; when maximum is below minimum it
    // counts down, as Win32's does.
    void set_range(int32_t minimum, int32_t maximum);
    int32_t minimum() const { return minimum_; }
    int32_t maximum() const { return maximum_; }

    // Steps the buddy's number by count arrow presses (negative: down),
    // held within the range, and writes the result into the buddy as plain
    // digits. A buddy text that is no whole number steps from the last
    // position the control wrote.
    void step(int count);

signals:
    // After every step, with the number written into the buddy.
    void stepped(int32_t position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *make_arrow(Qt::ArrowType arrow, int direction);
    int64_t current_position() const;
    int accelerated_count() const;

    QLineEdit *buddy_ = nullptr;
    QToolButton *up_arrow_;
    QToolButton *down_arrow_;
    int32_t minimum_ = 0;
    int32_t maximum_ = 100;
    int64_t position_ = 0;       // last number written into the buddy
    QElapsedTimer held_since_;  // started when an arrow is pressed
};
