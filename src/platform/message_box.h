// Message boxes as the program shows them: a fixed text and one OK button,
// or a question with buttons of its own.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The caption of a message box that names none of its own.
inline constexpr char program_caption[] = "Quorvane";

// Shows text in a modal box with one OK button, owned by owner and centred
// over its window (none for a box of its own), and returns when the user has
// closed it. The caption
// is the program's name unless one is given. Call it on the window's thread.
void message_box(QWidget *owner, const QString &text, const QString &caption = {});

// What a message box would show; caption is the one it would carry.
using MessageBoxRecorder = std::function<void(QWidget *owner, const QString &text, const QString &caption)>;

// Has every message box call recorder instead of showing, so that tests
// see the boxes without a modal loop to wait in; an empty function
// restores the real boxes.
void set_message_box_recorder(MessageBoxRecorder recorder);

// Asks question in a modal box like message_box's with a button for each
// of choices, in order; the last is the default and Escape's. Returns the
// position of the choice clicked, that of the last when the box was closed
// otherwise. The box is the one set_question_box_shower installed, if any.
int question_box(QWidget *owner, const QString &question, const QStringList &choices,
                 const QString &caption = {});

// Shows a question box and returns the position of the choice made; the
// caption is the one it carries.
using QuestionBoxShower =
    std::function<int(QWidget *owner, const QString &question, const QStringList &choices, const QString &caption)>;
// Has question_box show its questions with shower, a box drawn elsewhere
// (the program's skin); an empty function restores the plain box.
void set_question_box_shower(QuestionBoxShower shower);

// What a question box would ask; returns the position of the choice made.
using QuestionBoxRecorder = QuestionBoxShower;

// Has every question box call recorder instead of showing; an empty
// function restores the real boxes.
void set_question_box_recorder(QuestionBoxRecorder recorder);
