// The completion dialog: shown when a batch has gone through its rows, with
// the batch's outcome and a button that opens the output folder in the
// desktop's file manager.
#pragma once

#include <QDialog>
#include <QString>

class CompletionDialog : public QDialog {
    Q_OBJECT

public:
    // The numbers of its controls.
    enum : int { outcome_text = 1000, open_folder_button = 1, close_button = 2 };

    // text tells how the batch went; output_folder is what "Open Output
    // Folder" opens (nothing when empty).
    CompletionDialog(const QString &text, const QString &output_folder, QWidget *parent = nullptr);

private:
    void open_output_folder();

    QString output_folder_;
};
