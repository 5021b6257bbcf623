#include "platform/message_box.h"

#include <QMessageBox>

#include <utility>

namespace {

MessageBoxRecorder &installed_recorder()
{
    static MessageBoxRecorder recorder;
    return recorder;
}

}  // namespace

void message_box(QWidget *owner, const QString &text, const QString &caption)
{
    const QString shown_caption = caption.isEmpty() ? QString::fromLatin1(program_caption) : caption;
    if (const MessageBoxRecorder &recorder = installed_recorder()) {
        recorder(owner, text, shown_caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, shown_caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void set_message_box_recorder(MessageBoxRecorder recorder)
{
    installed_recorder() = std::move(recorder);
}
