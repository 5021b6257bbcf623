// The question box drawn in the skin: a frameless, rounded dialog like the
// completion dialog, its caption in the band with a close button there, the
// question, and a skinned button for each answer. The program's questions
// (question_box) show in it once install_question_dialog has run.
#pragma once

#include <QDialog>
#include <QStringList>

class QuestionDialog : public QDialog {
    Q_OBJECT

public:
    // The numbers of its controls; the answers' buttons are numbered from
    // first_answer_button on, in order.
    enum Control : int {
        question_text = 1000,
        first_answer_button = 1,
        title_close_button = 1035,
    };

    // Asks question with a button for each of choices, the last the
    // default. Centred over parent when shown.
    QuestionDialog(const QString &question, const QStringList &choices, const QString &caption,
                   QWidget *parent = nullptr);

    // The position of the answer clicked; the last when the dialog was
    // closed otherwise (Escape, the band's close button).
    int answer() const { return answer_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int answer_;
};

// Has question_box ask in a QuestionDialog.
void install_question_dialog();
