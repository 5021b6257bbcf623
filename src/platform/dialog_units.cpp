#include "platform/dialog_units.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "platform/up_down_control.h"

#include <cstdlib>

namespace {

// The average character of the templates' font is 6 by 13 pixels; a dialog
// unit is a quarter of its width and an eighth of its height.
constexpr int character_width = 6;
constexpr int character_height = 13;

constexpr char control_number_property[] = "controlNumber";

// value * numerator / denominator, rounded half away from zero.
int scale_rounded(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long magnitude = (std::llabs(product) + half) / denominator;
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

// Whether text marks an access key: an ampersand before a letter or digit
// ("&&" is an ampersand shown as itself).
bool has_access_key(const QString &text)
{
    for (qsizetype at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != QLatin1Char('&'))
            continue;
        if (text[at + 1] == QLatin1Char('&')) {
            ++at;
            continue;
        }
        return text[at + 1].isLetterOrNumber();
    }
    return false;
}

QWidget *create_standard_control(const TemplateRow &row, const QString &text, QWidget *parent)
{
    switch (row.kind) {
    case ControlKind::PushButton:
        return new QPushButton(text, parent);
    case ControlKind::DefaultPushButton: {
        auto *button = new QPushButton(text, parent);
        button->setDefault(true);
        return button;
    }
    case ControlKind::StaticText: {
        auto *label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::EtchedLine: {
        auto *line = new QFrame(parent);
        line->setFrameShape(row.width >= row.height ? QFrame::HLine : QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::ListView: {
        auto *list = new QTreeView(parent);
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        return list;
    }
    case ControlKind::DropDownList:
        return new QComboBox(parent);
    case ControlKind::Edit:
        return new QLineEdit(text, parent);
    case ControlKind::Picture:
        return new QLabel(parent);
    case ControlKind::UpDown:
        return new UpDownControl(parent);
    }
    return new QWidget(parent);
}

// A label's text as the name of the control it labels: "&Save to:" names
// "Save to".
QString label_name(const QString &text)
{
    QString name = without_access_key(text).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

}  // namespace

QString without_access_key(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('&') && at + 1 < text.size())
            ++at;
        else if (text[at] == QLatin1Char('&'))
            continue;
        shown.append(text[at]);
    }
    return shown;
}

int dialog_x_to_pixels(int units)
{
    return scale_rounded(units, character_width, 4);
}

int dialog_y_to_pixels(int units)
{
    return scale_rounded(units, character_height, 8);
}

QRect dialog_rect_to_pixels(int x, int y, int width, int height)
{
    return QRect(dialog_x_to_pixels(x), dialog_y_to_pixels(y), dialog_x_to_pixels(width),
                 dialog_y_to_pixels(height));
}

QFont template_font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // 8 points at 96 dpi, fixed in pixels so that the texts keep to the
    // templates' rectangles whatever the screen's dpi setting says.
    font.setPixelSize(11);
    return font;
}

QString template_text(const TemplateRow &row, const char *translation_context)
{
    if (!row.text)
        return {};
    return translation_context ? QCoreApplication::translate(translation_context, row.text)
                               : QString::fromUtf8(row.text);
}

void create_template_controls(QWidget *parent, std::span<const TemplateRow> rows,
                              const ControlFactory &factory, const char *translation_context)
{
    QWidget *previous = nullptr;
    QLabel *waiting_label = nullptr;  // an access key's label, before its control
    for (const TemplateRow &row : rows) {
        QWidget *control = factory ? factory(row, parent) : nullptr;
        if (!control)
            control = create_standard_control(row, template_text(row, translation_context), parent);
        if (control->parentWidget() != parent)
            control->setParent(parent);
        control->setProperty(control_number_property, row.number);
        control->setGeometry(dialog_rect_to_pixels(row.x, row.y, row.width, row.height));
        control->setVisible(!row.hidden);
        // Win32's auto-buddy style: the control made just before.
        if (auto *up_down = qobject_cast<UpDownControl *>(control))
            up_down->set_buddy(qobject_cast<QLineEdit *>(previous));
        // As the dialog manager does, a text's access key goes to the next
        // control that takes the focus.
        if (waiting_label && control->focusPolicy() != Qt::NoFocus) {
            waiting_label->setBuddy(control);
            if (control->accessibleName().isEmpty())
                control->setAccessibleName(label_name(waiting_label->text()));
            waiting_label = nullptr;
        }
        auto *label = qobject_cast<QLabel *>(control);
        if (label && row.kind == ControlKind::StaticText && has_access_key(label->text()))
            waiting_label = label;
        previous = control;
    }
}

int control_number(const QWidget *control)
{
    const QVariant number = control ? control->property(control_number_property) : QVariant();
    return number.isValid() ? number.toInt() : -1;
}

void set_control_number(QWidget *control, int number)
{
    control->setProperty(control_number_property, number);
}

QWidget *find_control(const QWidget *parent, int number)
{
    if (!parent)
        return nullptr;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->property(control_number_property).isValid() && control_number(child) == number)
            return child;
    }
    return nullptr;
}
