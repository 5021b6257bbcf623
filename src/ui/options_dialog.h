// The Options dialog: the program-wide choices of the main window's batches
// (how many files convert at once, whether outputs keep their sources'
// dates, what a file whose output name is taken does), each a row of a
// label and its control. A frameless, rounded,
// skinned dialog like the completion dialog, with its title in the band and
// a close button there. OK takes the choices; Cancel, Escape and closing
// leave them.
#pragma once

#include <QDialog>

#include <optional>

#include "jobs/batch_options.h"

class OptionsDialog : public QDialog {
    Q_OBJECT

public:
    // The numbers of its controls.
    enum Control : int {
        conversions_at_once_list = 1001,
        keep_date_box = 1002,
        taken_name_list = 1003,
        ok_button = 1,
        cancel_button = 2,
        title_close_button = 1035,
    };

    // Shows options; cores is the largest number of conversions at once
    // offered. Centred over parent when shown.
    OptionsDialog(const BatchOptions &options, int cores, QWidget *parent = nullptr);

    // The choices as the controls now hold them.
    BatchOptions chosen() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The options shown, which keep what no control holds.
    BatchOptions shown_;
};

// Runs the dialog over owner with options; returns the choices made when
// the user clicked OK, else nothing.
std::optional<BatchOptions> run_options_dialog(QWidget *owner, const BatchOptions &options);
