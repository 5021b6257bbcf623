// The hyperlink button: an underlined text that opens a web page or, with
// the prefix "Mailto:", a new mail, with the desktop's default program. Link,
// hover, visited and disabled colours; the hand cursor over it; Enter clicks
// it, Space does nothing. The skin's focus mark rings it while the keyboard
// has brought the focus to it. Screen readers meet it as a link.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

#include "ui/focus_mark.h"

class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(QWidget *parent = nullptr);
    explicit LinkButton(const QString &caption, QWidget *parent = nullptr);

    // What a click opens: the prefix followed by the target, or by the
    // caption when the target is empty.
    void set_target(const QString &target);
    void set_prefix(const QString &prefix);
    QString open_target() const;

    void set_link_colour(const QColor &colour);
    void set_hover_colour(const QColor &colour);
    void set_visited_colour(const QColor &colour);
    void set_colours(const QColor &link, const QColor &hover, const QColor &visited);

    // The colour the caption is drawn in now: disabled, else hover while the
    // mouse is over it, else visited once clicked, else the link colour.
    QColor text_colour() const;
    bool visited() const { return visited_; }
    bool hovering() const { return hovering_; }
    bool shows_focus_mark() const { return focus_mark_.shown(*this); }

    // Makes the button exactly as large as its caption, keeping its place.
    void resize_to_text();

    QSize sizeHint() const override;

signals:
    // The desktop could not open target. The user is told as well.
    void open_failed(const QString &target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void open_link();
    QFont underlined_font() const;

    QColor link_colour_;
    QColor hover_colour_;
    QColor visited_colour_;
    QColor disabled_colour_;
    bool hovering_ = false;
    bool visited_ = false;
    QString target_;
    QString prefix_;
    // Enter went down on this button; its release clicks.
    bool enter_pressed_ = false;
    FocusMarkState focus_mark_;
};
