/*
 * Builds the About box from a table of rows, each giving a control number, kind, text and place in
 * dialog units. A factory gives the picture, the name caption and the two links their own widget
 * classes. The constructor fixes the size, arranges centring over the owner, and creates the
 * controls before setting up the name and links. That order matters because those later steps look
 * controls up by number. The version label gets its text after creation, and OK closes the box
 * with accept.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/skin_pictures.h"
#include "platform/window_places.h"
#include "ui/about_texts.h"
#include "ui/font_label.h"
#include "ui/link_button.h"

namespace {

using Control = AboutDialog::Control;

// The number passed to skin_picture for the box's picture.
constexpr int about_picture = 140;
const QColor link_colour(0, 70, 213);
// Given to the mail link as its prefix; the row shows the bare address.
const char mail_prefix[] = "mailto:";

// What the main window says of the program, between the two upper lines.
const char description[] =
    QT_TRANSLATE_NOOP("AboutDialog", "Quorvane is an easy-to-use media conversion application, which allows you to "
                                     "convert video and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, "
                                     "WMA, etc.");

// The build's own notice against copying, in the user's language; a notice
// a packager sets instead is shown as it is given.
[[maybe_unused]] const char *const default_legal_notice =
    QT_TRANSLATE_NOOP("AboutDialog", "Warning: this program is protected by copyright law. Unauthorised copying or "
                                     "distribution of it is not permitted.");

// Each row gives a number, kind and text (a translation key, or null for none), then x, y, width
// and height in dialog units. Rows numbered -1 are not looked up later.
const TemplateRow about_rows[] = {
    {-1, ControlKind::Picture, nullptr, 7, 7, 109, 193},
    {Control::name_label, ControlKind::StaticText, "Quorvane", 129, 15, 100, 10},
    {Control::version_label, ControlKind::StaticText, nullptr, 237, 16, 50, 8},
    {-1, ControlKind::StaticText, quorvane_rights_notice, 129, 28, 187, 11},
    {-1, ControlKind::EtchedLine, nullptr, 129, 43, 191, 1},
    {-1, ControlKind::StaticText, description, 129, 56, 187, 40},
    {-1, ControlKind::EtchedLine, nullptr, 128, 109, 195, 1},
    // The two labels are wide enough for their texts in the desktop's face.
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("AboutDialog", "Home Page:"), 133, 119, 50, 8},
    {Control::home_page_link, ControlKind::PushButton, quorvane_home_page, 184, 118, 114, 11},
    {-1, ControlKind::StaticText, QT_TRANSLATE_NOOP("AboutDialog", "Email:"), 154, 132, 29, 8},
    {Control::mail_link, ControlKind::PushButton, quorvane_mail, 184, 132, 114, 11},
    {-1, ControlKind::StaticText, quorvane_legal_notice, 132, 147, 187, 24},
    {-1, ControlKind::EtchedLine, nullptr, 129, 178, 196, 1},
    {Control::ok_button, ControlKind::DefaultPushButton, QT_TRANSLATE_NOOP("AboutDialog", "OK"), 275, 186, 50, 14},
};

// The name caption and the two links are the box's own control classes;
// the picture is the skin's.
QWidget *create_about_control(const TemplateRow &row, QWidget *parent)
{
    const QString text = template_text(row, "AboutDialog");
    // The picture row carries -1, so it is matched by kind before the switch on numbers.
    if (row.kind == ControlKind::Picture) {
        auto *picture = new QLabel(parent);
        picture->setPixmap(skin_picture(about_picture));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setAccessibleName(AboutDialog::tr("Quorvane logo"));
        return picture;
    }
    switch (row.number) {
    case Control::name_label:
        return new FontLabel(text, parent);
    case Control::home_page_link:
    case Control::mail_link:
        return new LinkButton(text, parent);
    // Every other row, the OK button and plain texts among them, gets nullptr from here.
    default:
        return nullptr;
    }
}

}  // namespace

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("About Quorvane"));
    setFont(template_font());
    setFixedSize(window_size);
    centre_over_owner_when_shown(this);
    // set_up_name and set_up_links find controls by number, so create_controls must run first.
    create_controls();
    set_up_name();
    set_up_links();
}

void AboutDialog::create_controls()
{
    create_template_controls(this, about_rows, create_about_control, "AboutDialog");
    // This row has no text in the table, so it is filled here from quorvane_version, read as
    // UTF-8.
    find_control_as<QLabel>(this, Control::version_label)
        ->setText(tr("(version %1)").arg(QString::fromUtf8(quorvane_version)));
    connect(find_control_as<QPushButton>(this, Control::ok_button), &QPushButton::clicked, this,
            &QDialog::accept);
}

void AboutDialog::set_up_name()
{
    // Overrides the dialog's font for the name caption alone: size 16, bold, left-aligned, black.
    find_control_as<FontLabel>(this, Control::name_label)
        ->set_label_font(QStringLiteral("Tahoma"), 16, Qt::black, FontLabel::Bold | FontLabel::Left);
}

void AboutDialog::set_up_links()
{
    auto *home_page = find_control_as<LinkButton>(this, Control::home_page_link);
    // The link targets are the same strings the rows show as their texts.
    home_page->set_target(QString::fromUtf8(quorvane_home_page));
    home_page->resize_to_text();
    home_page->set_link_colour(link_colour);

    auto *mail = find_control_as<LinkButton>(this, Control::mail_link);
    mail->set_target(QString::fromUtf8(quorvane_mail));
    mail->set_prefix(QString::fromLatin1(mail_prefix));
    mail->resize_to_text();
    mail->set_link_colour(link_colour);
}

void show_about_box(QWidget *owner)
{
    // exec runs modally and returns when the box closes. The dialog lives on the stack, and its
    // result is not read.
    AboutDialog dialog(owner);
    dialog.exec();
}
