/*
 * Builds a skinned, frameless question box whose height follows the question's wrapped text. The
 * label is laid out under the band, then one button per choice is sized to its caption and centred
 * as a row below it, and the dialog is fixed to that size. Clicking a button records its position
 * and accepts. answer_ starts at the last position, so any other way out yields the last choice.
 * install_question_dialog registers a shower that runs this dialog modally and returns that
 * answer.
 */
#include "ui/question_dialog.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/message_box.h"
#include "platform/window_places.h"
#include "ui/skin_button.h"

namespace {

// As wide as the completion dialog; the question's lines and the buttons
// take what height they need.
constexpr int width_units = 214;
constexpr int margin_units = 14;
constexpr int band_units = 24;
constexpr int button_gap = 12;
constexpr int background_picture = 177;

// The answers' skin pictures (normal, pressed, hover), painted at least
// 90 by 27 pixels and wider for a longer caption.
constexpr int answer_pictures[3] = {161, 160, 160};
constexpr QSize smallest_answer(90, 27);

}  // namespace

QuestionDialog::QuestionDialog(const QString &question, const QStringList &choices, const QString &caption,
                               QWidget *parent)
    : QDialog(parent), answer_(static_cast<int>(choices.size()) - 1)
{
    setWindowTitle(caption);
    setFont(template_font());
    new FramelessWindow(this);
    centre_over_owner_when_shown(this);
    const int width = dialog_x_to_pixels(width_units);
    const int margin = dialog_x_to_pixels(margin_units);

    auto *text = new QLabel(question, this);
    set_control_number(text, question_text);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    const int text_width = width - 2 * margin;
    const int top = dialog_y_to_pixels(band_units);
    // The label's height is what its wrapped lines need at the fixed text width, so the buttons'
    // row below depends on it.
    text->setGeometry(margin, top, text_width, text->heightForWidth(text_width));

    std::vector<SkinButton *> buttons;
    int row_width = 0;
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new SkinButton(choices[i], this);
        set_control_number(button, first_answer_button + i);
        // Caption width plus 32 pixels, but never under 90: a 100-pixel caption gives a 132-pixel
        // button, a 40-pixel one gives 90.
        const QSize size(std::max(smallest_answer.width(), button->fontMetrics().horizontalAdvance(choices[i]) + 32),
                         smallest_answer.height());
        button->set_pictures(answer_pictures[0], answer_pictures[1], answer_pictures[2], size);
        connect(button, &QPushButton::clicked, this, [this, i] {
            answer_ = i;
            accept();
        });
        // A gap goes before every button but the first, so two 90-pixel buttons make a row of 192
        // pixels, which the next loop centres.
        row_width += size.width() + (i ? button_gap : 0);
        buttons.push_back(button);
    }
    int x = (width - row_width) / 2;
    // The row starts one margin below the label's last pixel row.
    const int buttons_y = text->geometry().bottom() + margin;
    for (SkinButton *button : buttons) {
        button->move(x, buttons_y);
        x += button->width() + button_gap;
    }
    if (!buttons.empty()) {
        buttons.back()->setDefault(true);
        buttons.back()->setFocus();
    }
    // The height ends one button height and one margin below the row's top, so a longer question
    // makes a taller dialog.
    setFixedSize(width, buttons_y + smallest_answer.height() + margin);
    add_band_close_button(this, title_close_button);
}

void QuestionDialog::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}

void install_question_dialog()
{
    set_question_box_shower([](QWidget *owner, const QString &question, const QStringList &choices,
                               const QString &caption) {
        QuestionDialog dialog(question, choices, caption, owner);
        dialog.exec();
        return dialog.answer();
    });
}
