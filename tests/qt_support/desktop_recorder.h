// What the program would hand to the desktop, recorded instead: the targets
// it opens with the desktop's default program and the message boxes it
// shows. Tests see them without a browser starting or a modal box to wait in.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

struct RecordedBox {
    QString text;
    QString caption;  // the one the box would carry
};

// Records openings and boxes for as long as it exists; the real opener and
// boxes come back when it goes. One at a time, made on the window's thread.
class DesktopRecorder {
public:
    DesktopRecorder();
    ~DesktopRecorder();
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    // The boxes as "caption: text", in the order shown.
    std::vector<std::string> box_lines() const;

    std::vector<QUrl> opened;
    std::vector<RecordedBox> boxes;
    // The questions asked, each as "caption: question [choice|choice]".
    std::vector<std::string> questions;
    // The position of the choice every question is answered with.
    int question_answer = 0;
    // Called with each question as it is asked, for a test that looks at
    // the program at that moment.
    std::function<void()> on_question;
    // What the recorded opener answers: whether the desktop opened it.
    bool opener_answer = true;
    // Called with each target as it is opened, for a test that looks at the
    // program at that moment.
    std::function<void(const QUrl &)> on_open;
};
