#include "ui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "jobs/conversions_at_once.h"
#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/window_places.h"
#include "ui/skin_button.h"

namespace {

using Control = OptionsDialog::Control;

// The dialog's width and the parts of its height, in dialog units: the band
// and the space under it, a row per choice, the buttons' row.
constexpr int width_units = 256;
constexpr int top_units = 28;
constexpr int row_units = 18;
constexpr int buttons_units = 34;
constexpr int label_x = 14, label_width = 132, field_x = 148, field_width = 94, field_height = 12;

constexpr int background_picture = 177;

enum class ChoiceKind { list, check };

// One choice of the dialog: its control, its label (the check box's own
// text for a check), how the control's value is read from the options and
// written to them: a list's position, or 1 for a check that is on.
struct Choice {
    Control number;
    ChoiceKind kind;
    const char *label;
    int (*read)(const BatchOptions &options);
    void (*write)(BatchOptions &options, int value);
};

// The list offers "Automatic" first, then 1 to the cores.
const Choice choices[] = {
    {Control::conversions_at_once_list, ChoiceKind::list, QT_TRANSLATE_NOOP("OptionsDialog", "&Conversions at once:"),
     [](const BatchOptions &options) { return std::max(0, options.conversions_at_once); },
     [](BatchOptions &options, int position) { options.conversions_at_once = position; }},
    {Control::taken_name_list, ChoiceKind::list,
     QT_TRANSLATE_NOOP("OptionsDialog", "When the output's &name is taken:"),
     [](const BatchOptions &options) { return int(options.taken_name == TakenName::skip); },
     [](BatchOptions &options, int position) {
         options.taken_name = position == 1 ? TakenName::skip : TakenName::add_number;
     }},
    {Control::keep_date_box, ChoiceKind::check,
     QT_TRANSLATE_NOOP("OptionsDialog", "&Keep the source's date on outputs"),
     [](const BatchOptions &options) { return int(options.keep_date); },
     [](BatchOptions &options, int on) { options.keep_date = on != 0; }},
};

// The items of a list choice.
QStringList list_items(Control number, int cores)
{
    QStringList items;
    if (number == Control::conversions_at_once_list) {
        items << OptionsDialog::tr("Automatic");
        for (int count = 1; count <= cores; ++count)
            items << QString::number(count);
    } else if (number == Control::taken_name_list) {
        items << OptionsDialog::tr("Add a number") << OptionsDialog::tr("Skip the file");
    }
    return items;
}

// The buttons: caption, skin pictures (normal, pressed, hover), the size
// they are painted at, and place in dialog units from the bottom.
struct ButtonRow {
    Control number;
    const char *caption;
    int normal, pressed, hover;
    QSize size;
    int x;
};
const ButtonRow buttons[] = {
    {Control::ok_button, QT_TRANSLATE_NOOP("OptionsDialog", "OK"), 161, 160, 160, {90, 27}, 67},
    {Control::cancel_button, QT_TRANSLATE_NOOP("OptionsDialog", "Cancel"), 161, 160, 160, {90, 27}, 133},
};

// What screen readers call a list: its label without the access key and the
// colon ("Conversions at once").
QString list_name(const QString &label)
{
    QString name = without_access_key(label).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

int dialog_height_units()
{
    return top_units + row_units * static_cast<int>(std::size(choices)) + buttons_units;
}

}  // namespace

OptionsDialog::OptionsDialog(const BatchOptions &options, int cores, QWidget *parent) : QDialog(parent), shown_(options)
{
    setWindowTitle(tr("Options"));
    setFont(template_font());
    new FramelessWindow(this);
    setFixedSize(dialog_rect_to_pixels(0, 0, width_units, dialog_height_units()).size());
    centre_over_owner_when_shown(this);

    int y = top_units;
    for (const Choice &choice : choices) {
        QWidget *control = nullptr;
        const QString label = tr(choice.label);
        if (choice.kind == ChoiceKind::check) {
            auto *box = new QCheckBox(label, this);
            box->setChecked(choice.read(options) != 0);
            box->setGeometry(dialog_rect_to_pixels(label_x, y, width_units - 2 * label_x, field_height));
            control = box;
        } else {
            auto *list = new QComboBox(this);
            list->addItems(list_items(choice.number, std::max(1, cores)));
            list->setCurrentIndex(std::min(choice.read(options), list->count() - 1));
            list->setGeometry(dialog_rect_to_pixels(field_x, y, field_width, field_height));
            // The label names the list for screen readers and takes its access key.
            auto *caption = new QLabel(label, this);
            caption->setBuddy(list);
            caption->setGeometry(dialog_rect_to_pixels(label_x, y + 2, label_width, field_height - 2));
            list->setAccessibleName(list_name(label));
            control = list;
        }
        set_control_number(control, choice.number);
        y += row_units;
    }

    const int buttons_y = y + 8;
    for (const ButtonRow &row : buttons) {
        auto *button = new SkinButton(tr(row.caption), this);
        set_control_number(button, row.number);
        button->set_pictures(row.normal, row.pressed, row.hover, row.size);
        button->move(dialog_rect_to_pixels(row.x, buttons_y, 0, 0).topLeft());
    }
    auto *ok = find_control_as<QPushButton>(this, ok_button);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(find_control_as<QPushButton>(this, cancel_button), &QPushButton::clicked, this, &QDialog::reject);

    add_band_close_button(this, title_close_button);
    find_control(this, choices[0].number)->setFocus();
}

BatchOptions OptionsDialog::chosen() const
{
    BatchOptions options = shown_;
    for (const Choice &choice : choices) {
        QWidget *control = find_control(this, choice.number);
        if (auto *box = qobject_cast<QCheckBox *>(control))
            choice.write(options, box->isChecked() ? 1 : 0);
        else if (auto *list = qobject_cast<QComboBox *>(control))
            choice.write(options, list->currentIndex());
    }
    return options;
}

void OptionsDialog::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}

std::optional<BatchOptions> run_options_dialog(QWidget *owner, const BatchOptions &options)
{
    OptionsDialog dialog(options, available_cores(), owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}
