// The number field that caps its value: an edit field whose text, on every
// change, becomes its upper bound when the number it starts with is greater
// than that bound. An upper bound below 1 caps nothing; the lower bound is
// kept for the owner, never enforced (the up-down arrows beside the field
// keep to it).
#pragma once

#include <QLineEdit>

#include <cstdint>

class CappedNumberEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CappedNumberEdit(QWidget *parent = nullptr);

    void set_upper_bound(int32_t bound);
    int32_t upper_bound() const { return upper_bound_; }
    void set_lower_bound(int32_t bound) { lower_bound_ = bound; }
    int32_t lower_bound() const { return lower_bound_; }

    // Lets the user type digits only, as a field for a bitrate does.
    void set_digits_only(bool digits_only);

private:
    void cap_text(const QString &text);

    int32_t upper_bound_ = 0;
    int32_t lower_bound_ = 0;
};
