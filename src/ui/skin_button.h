// The bitmap button: a push button drawn from three skin pictures, normal,
// pressed and hover, that takes the size of its hover picture and draws its
// caption centred over the picture, and the skin's focus mark over it while
// the keyboard has brought the focus to it.
#pragma once

#include <QPixmap>
#include <QPushButton>

#include "ui/focus_mark.h"

class SkinButton : public QPushButton {
    Q_OBJECT

public:
    explicit SkinButton(QWidget *parent = nullptr);
    explicit SkinButton(const QString &caption, QWidget *parent = nullptr);

    // Takes the three skin pictures by resource number, painted at size or,
    // when size is empty, at the pictures' own size, and loads them again
    // when the button moves to a screen of another device-pixel ratio.
    void set_pictures(int normal, int pressed, int hover, QSize size = {});
    // Takes three pictures made elsewhere.
    void set_pictures(const QPixmap &normal, const QPixmap &pressed, const QPixmap &hover);

    // Whether the hover picture is drawn: set when the mouse comes over the
    // button, cleared when it leaves and when the button is pressed.
    bool hovered() const { return hovered_; }

    // Whether the focus mark is drawn.
    bool shows_focus_mark() const { return focus_mark_.shown(*this); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void take_picture_size();
    void load_numbered_pictures();
    void choose_caption_colour();
    void set_hovered(bool hovered);

    QPixmap normal_;
    QPixmap pressed_;
    QPixmap hover_;
    // The pictures' resource numbers, 0 for pictures made elsewhere.
    int numbers_[3] = {0, 0, 0};
    // The size the numbered pictures are painted at; empty for their own.
    QSize picture_size_;
    // The device-pixel ratio the numbered pictures were loaded for.
    qreal loaded_ratio_ = 0;
    bool hovered_ = false;
    // Light on a dark picture, dark on a light one.
    QColor caption_colour_;
    FocusMarkState focus_mark_;
};

// Adds the close button of a skinned dialog's title band: the skin's close
// pictures at the band's right end (place it once the dialog has its size),
// numbered number, no tab stop since it stands in for the window manager's,
// named "Close" for screen readers, and closing the dialog as the window
// manager's button would.
SkinButton *add_band_close_button(QWidget *dialog, int number);
