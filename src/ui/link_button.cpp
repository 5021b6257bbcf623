/*
 * Wraps QPushButton so that a click runs open_link. open_link hands the prefix plus the target, or
 * the caption, to the desktop, marks the link visited, and reports a failure both by signal and by
 * message box. Painting draws only the focus mark and the underlined caption, in the colour that
 * text_colour picks from the enabled, hovering and visited state. Key handling replaces the
 * button's own Space click with a click on Enter's release. FocusMarkState, fed by focus-in
 * reasons and key presses, decides whether the mark shows. A factory, installed once, gives screen
 * readers the link role, name, description, traversed state and press action.
 */
#include "ui/link_button.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include "platform/cursors.h"
#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/skin_pictures.h"

namespace {

bool is_enter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A link as screen readers meet it: named by its caption, described by what
// it opens, traversed once followed, and pressed to open it.
class LinkButtonAccessible : public QAccessibleWidget {
public:
    explicit LinkButtonAccessible(LinkButton *link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // Without an accessible name, the caption is read after passing through
            // without_access_key.
            return link()->accessibleName().isEmpty() ? without_access_key(link()->text()) : link()->accessibleName();
        case QAccessible::Description:
            // Without a description, screen readers hear what a click would open, prefix included.
            return link()->accessibleDescription().isEmpty() ? link()->open_target()
                                                             : link()->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.traversed = link()->visited();
        return state;
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString &name) override
    {
        // Press goes through click, so it opens the link exactly as a mouse click does.
        if (name == pressAction())
            link()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LinkButton *link() const { return static_cast<LinkButton *>(widget()); }
};

QAccessibleInterface *link_button_factory(const QString &class_name, QObject *object)
{
    // Any other class gets null, so Qt moves on to its other factories.
    if (class_name == QLatin1String("LinkButton") && object && object->isWidgetType())
        return new LinkButtonAccessible(static_cast<LinkButton *>(object));
    return nullptr;
}

}  // namespace

LinkButton::LinkButton(QWidget *parent) : LinkButton(QString(), parent) {}

LinkButton::LinkButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent),
      link_colour_(palette().color(QPalette::Active, QPalette::Highlight)),
      hover_colour_(palette().color(QPalette::Active, QPalette::Link)),
      visited_colour_(128, 0, 128),
      disabled_colour_(palette().color(QPalette::Disabled, QPalette::Text))
{
    // The factory is installed once per process, however many buttons are made.
    static const bool accessible = [] {
        QAccessible::installFactory(link_button_factory);
        return true;
    }();
    (void)accessible;
    setCursor(hand_cursor());
    // A link is not the dialog's default button, whatever has the focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &LinkButton::open_link);
}

void LinkButton::set_target(const QString &target)
{
    target_ = target;
}

void LinkButton::set_prefix(const QString &prefix)
{
    prefix_ = prefix;
}

QString LinkButton::open_target() const
{
    // With the prefix "Mailto:" and an empty target, the result is "Mailto:" followed by the
    // caption.
    return prefix_ + (target_.isEmpty() ? text() : target_);
}

void LinkButton::set_link_colour(const QColor &colour)
{
    link_colour_ = colour;
    update();
}

void LinkButton::set_hover_colour(const QColor &colour)
{
    hover_colour_ = colour;
    update();
}

void LinkButton::set_visited_colour(const QColor &colour)
{
    visited_colour_ = colour;
    update();
}

void LinkButton::set_colours(const QColor &link, const QColor &hover, const QColor &visited)
{
    link_colour_ = link;
    hover_colour_ = hover;
    visited_colour_ = visited;
    update();
}

QColor LinkButton::text_colour() const
{
    if (!isEnabled())
        return disabled_colour_;
    if (hovering_)
        return hover_colour_;
    return visited_ ? visited_colour_ : link_colour_;
}

void LinkButton::resize_to_text()
{
    resize(sizeHint());
}

QSize LinkButton::sizeHint() const
{
    // No margins are added, so resize_to_text fits the widget to the underlined caption alone.
    return QFontMetrics(underlined_font()).size(Qt::TextSingleLine, text());
}

QFont LinkButton::underlined_font() const
{
    QFont underlined = font();
    underlined.setUnderline(true);
    return underlined;
}

void LinkButton::open_link()
{
    const QString target = open_target();
    bool opened = false;
    {
        // The wait cursor lasts only while the desktop is asked to open the target, not while the
        // message box is shown.
        const WaitCursor waiting;
        opened = shell_open(target);
    }
    // A failed open also marks the link visited.
    visited_ = true;
    hovering_ = false;
    update();
    if (!opened) {
        emit open_failed(target);
        message_box(window(), tr("Could not open \"%1\".").arg(target));
    }
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (shows_focus_mark())
        draw_focus_mark(painter, rect(), 3, false);
    painter.setFont(underlined_font());
    painter.setPen(text_colour());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LinkButton::enterEvent(QEnterEvent *event)
{
    hovering_ = true;
    update();
    QPushButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent *event)
{
    hovering_ = false;
    update();
    QPushButton::leaveEvent(event);
}

// Enter clicks on its release, and only after its press reached this
// button; Space, which clicks other buttons, is swallowed both ways.
void LinkButton::keyPressEvent(QKeyEvent *event)
{
    // The first key pressed on the button turns the focus mark on and repaints it.
    if (!focus_mark_.shown(*this)) {
        focus_mark_.key_pressed();
        update();
    }
    if (is_enter(event->key()) || event->key() == Qt::Key_Space) {
        // QPushButton never sees this press, so Space cannot arm its click.
        enter_pressed_ = true;
        event->accept();
        return;
    }
    // Any other key cancels a pending Enter.
    enter_pressed_ = false;
    QPushButton::keyPressEvent(event);
}

void LinkButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    // An Enter pressed elsewhere, for example on a control that then moved the focus here, is
    // released here without a click.
    if (is_enter(event->key()) && enter_pressed_) {
        enter_pressed_ = false;
        event->accept();
        click();
        return;
    }
    enter_pressed_ = false;
    QPushButton::keyReleaseEvent(event);
}

void LinkButton::focusInEvent(QFocusEvent *event)
{
    focus_mark_.focus_in(event->reason(), *this);
    QPushButton::focusInEvent(event);
}

void LinkButton::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus cancels a pending Enter, and update repaints so that the focus mark
    // disappears.
    enter_pressed_ = false;
    update();
    QPushButton::focusOutEvent(event);
}

void LinkButton::mousePressEvent(QMouseEvent *event)
{
    // A mouse press between Enter's press and release cancels the Enter click.
    enter_pressed_ = false;
    QPushButton::mousePressEvent(event);
}
