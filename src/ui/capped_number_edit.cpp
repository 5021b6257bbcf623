#include "ui/capped_number_edit.h"

#include <QRegularExpressionValidator>

#include "profiles/leading_integer.h"

CappedNumberEdit::CappedNumberEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CappedNumberEdit::cap_text);
}

void CappedNumberEdit::set_upper_bound(int32_t bound)
{
    upper_bound_ = bound;
}

void CappedNumberEdit::set_digits_only(bool digits_only)
{
    const QValidator *previous = validator();
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    setValidator(digits_only ? new QRegularExpressionValidator(digits, this) : nullptr);
    if (previous && previous->parent() == this)
        delete previous;
}

// A number too long for 32 bits counts as the largest one, so that it is
// capped like any other number above the bound.
void CappedNumberEdit::cap_text(const QString &text)
{
    if (upper_bound_ < 1)
        return;
    if (leading_integer(text.toStdString()) > upper_bound_)
        setText(QString::number(upper_bound_));
}
