// The completion dialog: shown over the main window when a batch has gone
// through its rows, with the batch's outcome and a button that opens the
// output folder in the desktop's file manager. A frameless, rounded, skinned
// dialog like Advanced Settings, with its title in the band and a close
// button there. When files failed, it grows by a list that names each with
// the reason, scrolling when it is long.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class CompletionDialog : public QDialog {
    Q_OBJECT

public:
    // The numbers of its controls.
    enum Control : int {
        outcome_text = 1000,
        failure_list = 1001,
        open_folder_button = 1,
        close_button = 2,
        title_close_button = 1035,
    };

    // A file that failed and why.
    struct Failure {
        QString path;
        QString reason;
    };

    // text tells how the batch went; output_folder is what "Open Output
    // Folder" opens (nothing when empty); failures, in order, fill the list,
    // which only a batch with failures shows. Centred over parent when shown.
    CompletionDialog(const QString &text, const QString &output_folder, QWidget *parent = nullptr,
                     const QList<Failure> &failures = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void open_output_folder();

    QString output_folder_;
};

// The dialog's text after a batch that converted `converted` files, `failed`
// of them without success, in the user's language: "Congratulations! All
// your video/audio conversions are complete!" or "2 of 10 conversions
// failed.".
QString completion_outcome(int converted, int failed);
