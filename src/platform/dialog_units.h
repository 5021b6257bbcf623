// Dialog units and dialog templates. Each window of the program is laid out
// by a template: a table of controls, each with a number, a kind, a text and
// a rectangle in dialog units, which the templates' 8-point dialog font at
// 96 dpi turns into pixels (1.5 px across and 1.625 px down per unit).
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include <functional>
#include <span>

// Pixels of a horizontal or vertical length in dialog units, rounded half
// away from zero as the dialog manager rounds.
int dialog_x_to_pixels(int units);
int dialog_y_to_pixels(int units);
// Each of the four values is converted on its own, as the dialog manager
// places a template's controls.
QRect dialog_rect_to_pixels(int x, int y, int width, int height);

// The font the templates are measured in: the desktop's sans-serif face at
// 8 points of a 96-dpi screen.
QFont template_font();

// The control kinds of the templates, each made as the standard Qt widget
// named beside it unless a factory makes it.
enum class ControlKind {
    PushButton,         // QPushButton
    DefaultPushButton,  // QPushButton, the dialog's default button
    StaticText,         // QLabel, plain text, word-wrapped
    EtchedLine,         // QFrame, a sunken line along the longer side
    GroupBox,           // QGroupBox
    ListView,           // QTreeView without a root decoration: a report list
    DropDownList,       // QComboBox, not editable
    Edit,               // QLineEdit
    Picture,            // QLabel, its picture set by the owner
    UpDown,             // UpDownControl, buddied to the line edit of the row
                        // before it, at that field's right edge; only its
                        // width is taken from the row
};

// One control of a template.
struct TemplateRow {
    int number;           // what the code addresses it by; -1 when nothing does
    ControlKind kind;
    const char *text;     // UTF-8; null when it has none
    int x, y;             // top-left corner in dialog units
    int width, height;    // in dialog units
    bool hidden = false;  // created, placed and left hidden
};

// Makes the widget of a row on parent, or returns null to have the kind's
// standard widget made. Dialogs use it for their own control classes.
using ControlFactory = std::function<QWidget *(const TemplateRow &row, QWidget *parent)>;

// The text a row shows: its own, translated in translation_context (the
// context its table marks the texts with, QT_TRANSLATE_NOOP) when one is
// given; empty when it has none.
QString template_text(const TemplateRow &row, const char *translation_context);

// Creates the controls of rows on parent in table order, which is also their
// tab order, places them and tags each with its number. The standard
// controls show their texts translated in translation_context; a factory
// takes its rows' texts from template_text. A static text with
// an access key ("&Mode:") takes the next control that takes the focus as
// its buddy: Alt and the key go there, and screen readers name the control
// by the text ("Mode") unless it has an accessible name of its own.
void create_template_controls(QWidget *parent, std::span<const TemplateRow> rows,
                              const ControlFactory &factory = {}, const char *translation_context = nullptr);

// text as it is shown: an ampersand that marks an access key left out, and
// "&&" shown as one ampersand.
QString without_access_key(const QString &text);

// The number a control was created with; -1 for a widget made otherwise.
int control_number(const QWidget *control);

// Numbers a control made outside a template, for find_control.
void set_control_number(QWidget *control, int number);

// The first child of parent numbered number, or null.
QWidget *find_control(const QWidget *parent, int number);

// The control numbered number when it is a T, else null.
template <typename T>
T *find_control_as(const QWidget *parent, int number)
{
    return qobject_cast<T *>(find_control(parent, number));
}
