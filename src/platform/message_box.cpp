#include "platform/message_box.h"

#include <QMessageBox>
#include <QShowEvent>

#include <utility>

#include "platform/window_places.h"

namespace {

MessageBoxRecorder &installed_recorder()
{
    static MessageBoxRecorder recorder;
    return recorder;
}

// A box centred over its owner's window. It takes its size only in its own
// show handling, so it is centred again after that, still before it is
// mapped.
class OwnedMessageBox : public QMessageBox {
public:
    OwnedMessageBox(const QString &caption, const QString &text, QWidget *owner)
        : QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner)
    {
        centre_over_owner_when_shown(this);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (parentWidget() && !event->spontaneous())
            move(centred_position(this, parentWidget()));
    }
};

}  // namespace

void message_box(QWidget *owner, const QString &text, const QString &caption)
{
    const QString shown_caption = caption.isEmpty() ? QString::fromLatin1(program_caption) : caption;
    if (const MessageBoxRecorder &recorder = installed_recorder()) {
        recorder(owner, text, shown_caption);
        return;
    }
    OwnedMessageBox box(shown_caption, text, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void set_message_box_recorder(MessageBoxRecorder recorder)
{
    installed_recorder() = std::move(recorder);
}
