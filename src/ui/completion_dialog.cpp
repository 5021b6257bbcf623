/*
 * Builds the dialog from a table of template rows in dialog units and turns its two push-button
 * rows into skin buttons with pictures. When the caller passes failures, the dialog is made taller
 * by a fixed amount, both buttons move down by the same amount, and the failure list is added in
 * the room freed above them. The outcome text is set after the controls exist, so the caller's
 * text replaces the template's. Open Output Folder hands the folder to the desktop and accepts the
 * dialog; Close rejects it. completion_outcome builds a text a caller can pass in.
 */
#include "ui/completion_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/shell_open.h"
#include "platform/window_places.h"
#include "ui/skin_button.h"

namespace {

using Control = CompletionDialog::Control;

// 214 dialog units wide as the dialog has always been, and taller by the
// title band it now draws itself.
constexpr int width_units = 214;
// With failures the dialog grows by failure_list_height, so it becomes 90 + 72 = 162 units tall.
constexpr int height_units = 90;

// Each row gives a number, a kind, a text, then x, y, width and height in dialog units; the
// constructor replaces the outcome row's text with its own text.
const TemplateRow completion_rows[] = {
    {Control::outcome_text, ControlKind::StaticText,
     "Congratulations! All your video/audio conversions are complete!", 27, 32, 161, 20},
    {Control::open_folder_button, ControlKind::DefaultPushButton,
     QT_TRANSLATE_NOOP("CompletionDialog", "Open Output Folder"), 31, 62, 85, 17},
    {Control::close_button, ControlKind::PushButton, QT_TRANSLATE_NOOP("CompletionDialog", "Close"), 123, 62, 60, 17},
};

// The buttons' skin pictures (normal, pressed, hover) and the size they
// are painted at: "Open Output Folder" is wider than a dialog button.
struct ButtonPictures {
    Control button;
    int normal, pressed, hover;
    QSize size;
};
const ButtonPictures button_pictures[] = {
    {Control::open_folder_button, 159, 158, 158, {128, 27}},
    {Control::close_button, 161, 160, 160, {90, 27}},
};

constexpr int background_picture = 177;

// The room the list of failed files takes, in dialog units, above the
// buttons; the buttons move down by it.
constexpr int failure_list_height = 72;
// The list starts at y 56, above the buttons' template row at 62, and is 8 units shorter than the
// room it adds: it ends at 56 + 64 = 120, while the buttons move to 62 + 72 = 134.
const QRect failure_list_units(12, 56, 190, failure_list_height - 8);

// What screen readers call the list of failed files.
const char failure_list_name[] = QT_TRANSLATE_NOOP("CompletionDialog", "Files that failed");

// The list of failed files: each file's name and why it failed, its path
// in the tool tip.
QListWidget *make_failure_list(const QList<CompletionDialog::Failure> &failures, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    set_control_number(list, CompletionDialog::failure_list);
    list->setAccessibleName(QCoreApplication::translate("CompletionDialog", failure_list_name));
    list->setGeometry(dialog_rect_to_pixels(failure_list_units.x(), failure_list_units.y(),
                                            failure_list_units.width(), failure_list_units.height()));
    // The rows are only read, so nothing can be selected; long lines wrap, and ElideMiddle keeps
    // both ends of any text that is cut short.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setWordWrap(true);
    list->setSpacing(2);
    list->setTextElideMode(Qt::ElideMiddle);
    for (const CompletionDialog::Failure &failure : failures) {
        auto *item = new QListWidgetItem(QFileInfo(failure.path).fileName() + QStringLiteral(": ") + failure.reason,
                                         list);
        item->setToolTip(failure.path + QLatin1Char('\n') + failure.reason);
    }
    return list;
}

QWidget *create_completion_control(const TemplateRow &row, QWidget *parent)
{
    // Only the two push-button rows become skin buttons here; for the static text row this returns
    // null.
    if (row.kind != ControlKind::PushButton && row.kind != ControlKind::DefaultPushButton)
        return nullptr;
    auto *button = new SkinButton(template_text(row, "CompletionDialog"), parent);
    // Only the Open Output Folder row is DefaultPushButton, so it alone becomes the dialog's
    // default button.
    button->setDefault(row.kind == ControlKind::DefaultPushButton);
    return button;
}

}  // namespace

CompletionDialog::CompletionDialog(const QString &text, const QString &output_folder,
                                   QWidget *parent, const QList<Failure> &failures)
    : QDialog(parent), output_folder_(output_folder)
{
    setWindowTitle(tr("Congratulations"));
    setFont(template_font());
    new FramelessWindow(this);
    const int list_units = failures.isEmpty() ? 0 : failure_list_height;
    setFixedSize(dialog_rect_to_pixels(0, 0, width_units, height_units + list_units).size());
    centre_over_owner_when_shown(this);
    create_template_controls(this, completion_rows, create_completion_control, "CompletionDialog");
    if (!failures.isEmpty()) {
        // One offset in pixels serves both buttons, so they stay level and the gap between them is
        // unchanged.
        const QPoint down(0, dialog_y_to_pixels(list_units));
        for (int number : {open_folder_button, close_button})
            find_control(this, number)->move(find_control(this, number)->pos() + down);
        // Read after the outcome, before the buttons.
        QWidget::setTabOrder(make_failure_list(failures, this), find_control(this, open_folder_button));
    }
    for (const ButtonPictures &pictures : button_pictures)
        find_control_as<SkinButton>(this, pictures.button)
            ->set_pictures(pictures.normal, pictures.pressed, pictures.hover, pictures.size);
    add_band_close_button(this, title_close_button);
    find_control_as<QLabel>(this, outcome_text)->setText(text);
    connect(find_control_as<QPushButton>(this, open_folder_button), &QPushButton::clicked, this,
            &CompletionDialog::open_output_folder);
    connect(find_control_as<QPushButton>(this, close_button), &QPushButton::clicked, this,
            &QDialog::reject);
}

void CompletionDialog::open_output_folder()
{
    // An empty folder opens nothing, but the dialog still closes as accepted.
    if (!output_folder_.isEmpty())
        shell_open(output_folder_);
    accept();
}

void CompletionDialog::paintEvent(QPaintEvent *)
{
    paint_skinned_window(this, background_picture);
}

// A failed count of 0 gives the congratulation even when converted is 0 as well. Otherwise failed
// picks the plural form through %n and converted fills %1, so 1 and 3 give "1 of 3 conversions
// failed.".
QString completion_outcome(int converted, int failed)
{
    if (failed == 0)
        return QCoreApplication::translate("Messages",
                                           "Congratulations! All your video/audio conversions are complete!");
    return QCoreApplication::translate("Messages", "%n of %1 conversions failed.", nullptr, failed).arg(converted);
}
