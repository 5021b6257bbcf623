// The static text with its own font and colours: a label that paints its
// background and its word-wrapped text itself, in a face, height, colour,
// style and alignment of its own, and reports clicks.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class FontLabel : public QLabel {
    Q_OBJECT

public:
    // Style flags, combined with |. Of the alignments, Centre wins over
    // Right, and Right over Left; left is the default.
    enum StyleFlag {
        Bold = 0x01,
        Italic = 0x02,
        Underline = 0x04,
        StrikeOut = 0x08,
        SmoothEdges = 0x10,
        Centre = 0x20,
        Left = 0x40,
        Right = 0x80,
    };

    explicit FontLabel(QWidget *parent = nullptr);
    explicit FontLabel(const QString &text, QWidget *parent = nullptr);

    // Face, height in pixels (the height of a whole line of the face, as a
    // dialog's font height counts), text colour and style flags in one call.
    void set_label_font(const QString &face, int height, const QColor &colour, int style_flags);
    void set_style_flags(int style_flags);
    // The colour the label fills itself with, instead of the window's.
    void set_background_colour(const QColor &colour);

    // The font, colour and alignment painting uses.
    QFont label_font() const;
    QColor text_colour() const { return text_colour_; }
    Qt::Alignment text_alignment() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int style_flags_ = Left;
    bool has_background_ = false;
    QString face_ = QStringLiteral("MS Sans Serif");
    QColor text_colour_{0, 0, 0};
    QColor background_colour_;
    int height_ = 8;
};
