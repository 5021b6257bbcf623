/*
 * Replaces the shell opener, the message box and the question box with recorders for the object's
 * lifetime, and sets each back to an empty function on destruction. Each opened URL, box and
 * question is appended to the public vectors in call order. The opener and the question recorder
 * call the test's callback after recording, then return the preset answer.
 */
#include "desktop_recorder.h"

#include "platform/message_box.h"
#include "platform/shell_open.h"

DesktopRecorder::DesktopRecorder()
{
    set_shell_opener([this](const QUrl &url) {
        opened.push_back(url);
        if (on_open)
            on_open(url);
        return opener_answer;
    });
    set_message_box_recorder(
        [this](QWidget *, const QString &text, const QString &caption) { boxes.push_back({text, caption}); });
    set_question_box_recorder([this](QWidget *, const QString &question, const QStringList &choices,
                                     const QString &caption) {
        questions.push_back(
            (caption + QStringLiteral(": ") + question + QStringLiteral(" [") + choices.join(u'|') + u']')
                .toStdString());
        // The question is already in questions when on_question runs, so a callback finds it at
        // questions.back().
        if (on_question)
            on_question();
        return question_answer;
    });
}

DesktopRecorder::~DesktopRecorder()
{
    set_shell_opener({});
    set_message_box_recorder({});
    set_question_box_recorder({});
}

std::vector<std::string> DesktopRecorder::box_lines() const
{
    std::vector<std::string> lines;
    for (const RecordedBox &box : boxes)
        lines.push_back((box.caption + QStringLiteral(": ") + box.text).toStdString());
    return lines;
}
