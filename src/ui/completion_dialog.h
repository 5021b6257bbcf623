// The completion dialog: shown over the main window when a batch has gone
// through its rows, with the batch's outcome and a button that opens the
// output folder in the desktop's file manager. A frameless, rounded, skinned
// dialog like Advanced Settings, with its title in the band and a close
// button there.
#pragma once

#include <QDialog>
#include <QString>

class CompletionDialog : public QDialog {
    Q_OBJECT

public:
    // The numbers of its controls.
    enum Control : int {
        outcome_text = 1000,
        open_folder_button = 1,
        close_button = 2,
        title_close_button = 1035,
    };

    // text tells how the batch went; output_folder is what "Open Output
    // Folder" opens (nothing when empty). Centred over parent when shown.
    CompletionDialog(const QString &text, const QString &output_folder, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open_output_folder();

    QString output_folder_;
};
