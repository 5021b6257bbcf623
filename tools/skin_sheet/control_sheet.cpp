/*
 * Lays out every skinned control on one fixed-size sheet, with each control repeated once for each
 * state it can show, so that the sheet can be grabbed as a single image. The constructor creates
 * all widgets as children of the sheet. It records which ones should look hovered, pressed or
 * focused in hovered_, pressed_ and focused_. show_states applies those states later, after the
 * sheet is shown. paintEvent only paints the ground the controls sit on. The file list uses
 * make_source_model, so it shows the same rows as the main window's list.
 */
#include "control_sheet.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>

#include "main_window_mock.h"
#include "platform/shell_open.h"
#include "platform/skin_pictures.h"
#include "ui/capped_number_edit.h"
#include "ui/font_label.h"
#include "ui/link_button.h"
#include "ui/skin_button.h"
#include "ui/source_list_view.h"

namespace {

// Three picture numbers for one button, passed unchanged to SkinButton::set_pictures. An empty
// caption gives a button that shows only its picture.
struct ButtonPictures {
    const char *caption;
    int normal, pressed, hover;
};

// Array order sets the top-to-bottom order of the button rows. Captions must stay Latin-1, because
// the constructor reads them with fromLatin1.
constexpr ButtonPictures main_buttons[] = {
    {"", 173, 171, 172},       {"", 175, 176, 174},      {"", 136, 137, 137},        {"", 132, 133, 133},
    {"Add File", 169, 166, 166}, {"Remove", 170, 168, 168}, {"Advanced", 164, 162, 162}, {"Convert", 165, 163, 163},
    {"...", 178, 179, 179},    {"OK", 159, 158, 158},    {"Cancel", 161, 160, 160},
};

// Places a bold caption with its top-left at x, y. The label is owned by parent, so callers may
// ignore the returned pointer.
QLabel *add_heading(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(x, y);
    return label;
}

}  // namespace

ControlSheet::ControlSheet(QWidget *parent) : QWidget(parent)
{
    // A fixed size keeps the grabbed image the same on every run. The left column at x 20 and the
    // right column at x 640 are placed by hand to fit inside it.
    setFixedSize(1080, 700);
    // Buttons: a row per button, at rest, hovered, pressed and disabled.
    add_heading(this, QStringLiteral("SkinButton: rest, hover, pressed, disabled"), 20, 14);
    int y = 40;
    for (const ButtonPictures &pictures : main_buttons) {
        int x = 20;
        int height = 0;
        // Four copies of each button: state 0 at rest, 1 hovered, 2 pressed, 3 disabled. Hover and
        // press are only recorded here, because they need a shown window.
        for (int state = 0; state < 4; ++state) {
            auto *button = new SkinButton(QString::fromLatin1(pictures.caption), this);
            button->set_pictures(pictures.normal, pictures.pressed, pictures.hover);
            button->move(x, y);
            if (state == 1)
                hovered_ << button;
            if (state == 2)
                pressed_ << button;
            if (state == 3)
                button->setEnabled(false);
            x += button->width() + 16;
            height = qMax(height, button->height());
        }
        // Each row is as tall as its tallest copy plus 8 pixels, so rows never overlap, whatever
        // size the pictures give the buttons.
        y += height + 8;
    }

    // Links: rest, hover, visited, disabled, focused, in the About box's colour.
    add_heading(this, QStringLiteral("LinkButton: link, hover, visited, disabled, focused"), 640, 14);
    const QString link_states[] = {"https://quorvane.example", "Hovered link", "Visited link", "Disabled link",
                                   "Focused link"};
    for (int state = 0; state < 5; ++state) {
        auto *link = new LinkButton(link_states[state], this);
        link->set_link_colour(QColor(0, 70, 213));
        link->resize_to_text();
        link->move(640, 44 + state * 24);
        if (state == 1)
            hovered_ << link;
        // The visited look needs a real click. The shell opener is swapped for a function that
        // just returns true, and it is cleared with an empty function right after the click.
        if (state == 2) {
            link->set_target(QStringLiteral("https://quorvane.example/visited"));
            set_shell_opener([](const QUrl &) { return true; });
            link->click();
            set_shell_opener({});
        }
        if (state == 3)
            link->setEnabled(false);
        // Only recorded here; setFocus is called in show_states.
        if (state == 4)
            focused_ = link;
    }

    add_heading(this, QStringLiteral("FontLabel"), 640, 180);
    auto *name = new FontLabel(QStringLiteral("Quorvane"), this);
    name->set_label_font(QStringLiteral("Tahoma"), 16, Qt::black, 65);
    name->setGeometry(640, 206, 150, 18);
    auto *version = new QLabel(QStringLiteral("(version 3.0)"), this);
    // x 800 is 10 pixels past the right edge of the FontLabel above it (640 + 150).
    version->move(800, 208);
    // Each entry pairs a text effect with an alignment or edge flag, in the same order as texts.
    const int flags[] = {FontLabel::Italic | FontLabel::Centre, FontLabel::Underline | FontLabel::Right,
                         FontLabel::StrikeOut | FontLabel::SmoothEdges};
    const QString texts[] = {"Italic, centred", "Underlined, right", "Struck out, on a colour"};
    for (int i = 0; i < 3; ++i) {
        auto *label = new FontLabel(texts[i], this);
        label->set_label_font(QStringLiteral("DejaVu Sans"), 15, QColor(31, 41, 55), flags[i]);
        label->setGeometry(640, 232 + i * 24, 300, 20);
        // Only the third line gets a background, so its flags are seen over a colour rather than
        // the sheet's ground.
        if (i == 2)
            label->set_background_colour(QColor(233, 240, 255));
    }

    // The file list, without the focus, and the number field.
    add_heading(this, QStringLiteral("SourceListView without the focus; CappedNumberEdit (bound 8000, typed 99999)"),
                640, 318);
    auto *list = new SourceListView(this);
    list->setGeometry(640, 344, 420, 132);
    list->setModel(make_source_model(list));
    list->set_row_height(25);
    list->set_image_size(QSize(12, 12));
    // Column widths of 250 + 85 + 85 = 420 match the view's width exactly.
    list->header()->resizeSection(0, 250);
    list->header()->resizeSection(1, 85);
    list->header()->resizeSection(2, 85);
    list->header()->setDefaultAlignment(Qt::AlignCenter);
    // Row 1 is selected while another widget holds the focus, showing the unfocused selection
    // look.
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto *number = new CappedNumberEdit(this);
    number->set_upper_bound(8000);
    // The text is set far above the bound of 8000, to show what the edit does with a larger value
    // typed in.
    number->setText(QStringLiteral("99999"));
    number->setGeometry(640, 490, 120, 24);
}

// Each recorded widget gets a synthetic enter event at (5, 5) in local, window and screen
// coordinates. Pressed buttons are held down with setDown, without a click. The static_cast holds
// because only SkinButtons are ever added to pressed_. Focus is given with the tab reason, as
// keyboard navigation would give it.
void ControlSheet::show_states()
{
    for (QWidget *widget : hovered_) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &enter);
    }
    for (QWidget *widget : pressed_)
        static_cast<SkinButton *>(widget)->setDown(true);
    if (focused_)
        focused_->setFocus(Qt::TabFocusReason);
}

void ControlSheet::paintEvent(QPaintEvent *)
{
    // The buttons sit on the windows' body, the first two rows (minimise
    // and close) on the title band, as they will.
    QPainter painter(this);
    // A light ground for the whole sheet, then a dark band across the left 620 pixels from y 36 to
    // y 96, behind the button column.
    painter.fillRect(rect(), QColor(246, 248, 252));
    painter.fillRect(QRect(0, 36, 620, 60), QColor(31, 38, 53));
}
