// The skinned check box: the skin's box, empty or ticked, with its text in
// the skin's ink beside it on whatever the window paints behind, and the
// skin's focus mark round both while the keyboard has brought the focus to it.
#pragma once

#include <QCheckBox>

#include "ui/focus_mark.h"

class SkinCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit SkinCheckBox(const QString &text, QWidget *parent = nullptr);

    // Whether the focus mark is drawn.
    bool shows_focus_mark() const { return focus_mark_.shown(*this); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &point) const override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FocusMarkState focus_mark_;
};
