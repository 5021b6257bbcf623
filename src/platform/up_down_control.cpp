/*
 * A number-field spinner: two auto-repeating arrow buttons, laid out in resizeEvent, step the
 * buddy line edit through step. An event filter on the buddy forwards its Up and Down keys and its
 * enabled state. step reads the buddy's text, moves by a count that depends on how long an arrow
 * was held, clamps to the range, writes the result back and emits stepped. position_ keeps the
 * last number written, as the base when the text does not parse.
 */
#include "platform/up_down_control.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// Win32's default acceleration: an arrow held down steps by 1, after two
// seconds by 5 and after five seconds by 20 at each repeat.
struct Acceleration {
    qint64 after_milliseconds;
    int count;
};
// Ordered from the longest hold down, so the first threshold reached wins; the {0, 1} entry
// matches any hold.
constexpr Acceleration accelerations[] = {{5000, 20}, {2000, 5}, {0, 1}};

constexpr int repeat_delay_milliseconds = 400;
constexpr int repeat_interval_milliseconds = 80;

}  // namespace

UpDownControl::UpDownControl(QWidget *parent)
    : QWidget(parent),
      up_arrow_(make_arrow(Qt::UpArrow, 1)),
      down_arrow_(make_arrow(Qt::DownArrow, -1))
{
    // Focus stays in the buddy, whose keys drive the control.
    setFocusPolicy(Qt::NoFocus);
}

QToolButton *UpDownControl::make_arrow(Qt::ArrowType arrow, int direction)
{
    auto *button = new QToolButton(this);
    button->setArrowType(arrow);
    // Named for screen readers, which read no arrow.
    button->setAccessibleName(arrow == Qt::UpArrow ? QCoreApplication::translate("UpDownControl", "Up")
                                                   : QCoreApplication::translate("UpDownControl", "Down"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(repeat_delay_milliseconds);
    button->setAutoRepeatInterval(repeat_interval_milliseconds);
    connect(button, &QToolButton::pressed, this, [this] { held_since_.start(); });
    connect(button, &QToolButton::clicked, this,
            [this, direction] { step(direction * accelerated_count()); });
    return button;
}

void UpDownControl::set_buddy(QLineEdit *buddy)
{
    // Stops filtering the previous buddy, so its keys and enabled state no longer reach this
    // control.
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = buddy;
    if (!buddy_)
        return;
    const QRect field = buddy_->geometry();
    // A 20-wide control on a 100-wide field leaves the field 80 wide and sits at the field's x
    // plus 80.
    const int own_width = std::min(width(), field.width());
    buddy_->resize(field.width() - own_width, field.height());
    setGeometry(field.x() + field.width() - own_width, field.y(), own_width, field.height());
    setEnabled(buddy_->isEnabled());
    buddy_->installEventFilter(this);
}

void UpDownControl::set_range(int32_t minimum, int32_t maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void UpDownControl::step(int count)
{
    if (!buddy_)
        return;
    // A reversed range counts down: with 10..0, one up press gives direction -1, so 5 becomes 4.
    const int64_t direction = maximum_ < minimum_ ? -1 : 1;
    const int64_t lowest = std::min(minimum_, maximum_);
    const int64_t highest = std::max(minimum_, maximum_);
    // Clamped in 64 bits into the int32 bounds; typed 150 with range 0..100, stepped down once,
    // gives 149 and then 100.
    position_ = std::clamp(current_position() + direction * count, lowest, highest);
    buddy_->setText(QString::number(position_));
    emit stepped(static_cast<int32_t>(position_));
}

int64_t UpDownControl::current_position() const
{
    bool whole_number = false;
    // Surrounding spaces are allowed; empty or non-numeric text falls back to position_.
    const qlonglong typed = buddy_->text().trimmed().toLongLong(&whole_number);
    return whole_number ? typed : position_;
}

int UpDownControl::accelerated_count() const
{
    // A timer never started counts as no hold and gives a single step.
    const qint64 held = held_since_.isValid() ? held_since_.elapsed() : 0;
    for (const Acceleration &acceleration : accelerations) {
        if (held >= acceleration.after_milliseconds)
            return acceleration.count;
    }
    return 1;
}

bool UpDownControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != buddy_)
        return false;
    if (event->type() == QEvent::EnabledChange) {
        setEnabled(buddy_->isEnabled());
        // Returning false lets the buddy handle the event as well.
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isEnabled())
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    step(key == Qt::Key_Up ? 1 : -1);
    // Consumed, so the buddy does not also receive the arrow key.
    return true;
}

void UpDownControl::resizeEvent(QResizeEvent *)
{
    // An odd height gives the extra pixel to the down arrow: height 21 gives 10 and 11.
    const int upper_height = height() / 2;
    up_arrow_->setGeometry(0, 0, width(), upper_height);
    down_arrow_->setGeometry(0, upper_height, width(), height() - upper_height);
}
