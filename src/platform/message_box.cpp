/*
 * Shows plain-text message and question boxes centred over their owner, or passes them to
 * installed hooks. Each hook is a function-local static that stays empty until set. message_box
 * checks its recorder first. question_box checks its recorder, then the shower, and only then
 * builds an OwnedMessageBox and runs it modally.
 */
#include "platform/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include <utility>

#include "platform/window_places.h"

namespace {

MessageBoxRecorder &installed_recorder()
{
    static MessageBoxRecorder recorder;
    return recorder;
}

QuestionBoxRecorder &installed_question_recorder()
{
    static QuestionBoxRecorder recorder;
    return recorder;
}

QuestionBoxShower &installed_question_shower()
{
    static QuestionBoxShower shower;
    return shower;
}

// A box centred over its owner's window. It takes its size only in its own
// show handling, so it is centred again after that, still before it is
// mapped.
class OwnedMessageBox : public QMessageBox {
public:
    OwnedMessageBox(const QString &caption, const QString &text, QWidget *owner,
                    QMessageBox::StandardButtons buttons = QMessageBox::Ok)
        : QMessageBox(QMessageBox::NoIcon, caption, text, buttons, owner)
    {
        centre_over_owner_when_shown(this);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        // Only a show Qt sends itself recentres the box; spontaneous show events from the window
        // system leave it where it is.
        if (parentWidget() && !event->spontaneous())
            move(centred_position(this, parentWidget()));
    }
};

}  // namespace

void message_box(QWidget *owner, const QString &text, const QString &caption)
{
    // An empty caption, the default one included, becomes program_caption.
    const QString shown_caption = caption.isEmpty() ? QString::fromLatin1(program_caption) : caption;
    if (const MessageBoxRecorder &recorder = installed_recorder()) {
        recorder(owner, text, shown_caption);
        return;
    }
    OwnedMessageBox box(shown_caption, text, owner);
    // Plain text, so characters that look like markup are shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void set_message_box_recorder(MessageBoxRecorder recorder)
{
    installed_recorder() = std::move(recorder);
}

int question_box(QWidget *owner, const QString &question, const QStringList &choices, const QString &caption)
{
    const QString shown_caption = caption.isEmpty() ? QString::fromLatin1(program_caption) : caption;
    // The recorder comes before the shower, so tests record boxes even while a shower is set.
    if (const QuestionBoxRecorder &recorder = installed_question_recorder())
        return recorder(owner, question, choices, shown_caption);
    if (const QuestionBoxShower &shower = installed_question_shower())
        return shower(owner, question, choices, shown_caption);
    // NoButton, so the only buttons are the choices added below.
    OwnedMessageBox box(shown_caption, question, owner, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    // With no choices there is no button to make default or escape.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.last()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const qsizetype clicked = buttons.indexOf(box.clickedButton());
    // A box closed without a click gives the last choice: with three choices, 2. With no choices,
    // -1.
    return clicked >= 0 ? static_cast<int>(clicked) : static_cast<int>(choices.size()) - 1;
}

void set_question_box_shower(QuestionBoxShower shower)
{
    installed_question_shower() = std::move(shower);
}

void set_question_box_recorder(QuestionBoxRecorder recorder)
{
    installed_question_recorder() = std::move(recorder);
}
