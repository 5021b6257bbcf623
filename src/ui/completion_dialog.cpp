#include "ui/completion_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/shell_open.h"

namespace {

const TemplateRow completion_rows[] = {
    {CompletionDialog::outcome_text, ControlKind::StaticText,
     "Congratulations! All your video/audio conversions are complete!", 27, 14, 161, 20},
    {CompletionDialog::open_folder_button, ControlKind::DefaultPushButton, "Open Output Folder", 23,
     44, 77, 18},
    {CompletionDialog::close_button, ControlKind::PushButton, "Close", 116, 44, 77, 18},
};

}  // namespace

CompletionDialog::CompletionDialog(const QString &text, const QString &output_folder,
                                   QWidget *parent)
    : QDialog(parent), output_folder_(output_folder)
{
    setWindowTitle(QStringLiteral("Congratulations"));
    setFont(template_font());
    setFixedSize(dialog_rect_to_pixels(0, 0, 214, 71).size());
    create_template_controls(this, completion_rows);
    find_control_as<QLabel>(this, outcome_text)->setText(text);
    connect(find_control_as<QPushButton>(this, open_folder_button), &QPushButton::clicked, this,
            &CompletionDialog::open_output_folder);
    connect(find_control_as<QPushButton>(this, close_button), &QPushButton::clicked, this,
            &QDialog::reject);
}

void CompletionDialog::open_output_folder()
{
    if (!output_folder_.isEmpty())
        shell_open(output_folder_);
    accept();
}
