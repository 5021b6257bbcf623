// The question box in the skin: each answer by its button, the last for
// every other way out, and question_box asking in it once installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "platform/dialog_units.h"
#include "platform/frameless_window.h"
#include "platform/message_box.h"
#include "qt_test_application.h"
#include "ui/question_dialog.h"
#include "ui/skin_button.h"

namespace {

// These are the two answers of a stop-and-quit question. The second is what Enter, Escape and the
// band's close all give.
const QStringList answers{QStringLiteral("Stop and Quit"), QStringLiteral("Keep Converting")};

// The dialog that question_box makes is never handed to the test, so it is found among the visible
// top-level widgets. This returns null while none is up.
QuestionDialog *shown_question()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QuestionDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST(QuestionDialog, AnswersByItsButtonsAndByTheLastOtherwise)
{
    ensure_application();
    // install_question_dialog makes question_box ask through QuestionDialog. The shower is set
    // back to empty once the cases are done.
    install_question_dialog();
    struct Case {
        const char *way;
        std::function<void(QuestionDialog &)> act;
        int answer;
    } cases[] = {
        {"first", [](QuestionDialog &d) { find_control_as<QPushButton>(&d, QuestionDialog::first_answer_button)->click(); }, 0},
        {"second", [](QuestionDialog &d) { find_control_as<QPushButton>(&d, QuestionDialog::first_answer_button + 1)->click(); }, 1},
        {"Enter", [](QuestionDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {"Escape", [](QuestionDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1},
        {"band", [](QuestionDialog &d) { find_control_as<QPushButton>(&d, QuestionDialog::title_close_button)->click(); }, 1},
    };
    for (const Case &c : cases) {
        // The acted flag makes only the first timer tick that finds a dialog act on it, so later
        // ticks during the close do nothing.
        bool acted = false;
        // question_box blocks in its own modal loop, so the answer is given from a 10 ms timer
        // that fires inside that loop.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QuestionDialog *dialog = shown_question();
            if (!dialog || acted)
                return;
            acted = true;
            // A null parent still gives the dialog its window title, and the question text reaches
            // the label.
            EXPECT_EQ(dialog->windowTitle(), "Quorvane");
            EXPECT_EQ(find_control_as<QLabel>(dialog, QuestionDialog::question_text)->text(), "Stop?");
            c.act(*dialog);
        });
        user.start(10);
        // Enter gives answer 1 because the second button is the default, as the drawing test
        // checks.
        EXPECT_EQ(question_box(nullptr, QStringLiteral("Stop?"), answers), c.answer) << c.way;
        EXPECT_TRUE(acted) << c.way;
    }
    // Clearing the shower keeps later tests from asking through QuestionDialog.
    set_question_box_shower({});
}

TEST(QuestionDialog, IsDrawnInTheSkinWithRoomForEveryAnswer)
{
    ensure_application();
    // A long question with the two answers tests whether the layout leaves room for every button.
    QuestionDialog dialog(QStringLiteral("Files are still being converted. Stop the conversions and quit?"), answers,
                          QStringLiteral("Quorvane"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.mask(), rounded_window_region(dialog.size()));
    const QRect inside = dialog.rect();
    // Each answer's button must lie wholly inside the dialog and be at least as wide as its text
    // measured in its own font, so no answer is cut off.
    for (int i = 0; i < answers.size(); ++i) {
        auto *button = find_control_as<SkinButton>(&dialog, QuestionDialog::first_answer_button + i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), answers[i]);
        EXPECT_TRUE(inside.contains(button->geometry())) << answers[i].toStdString();
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(answers[i])) << answers[i].toStdString();
    }
    // The default button is the last answer, which is why Enter answers 1.
    EXPECT_TRUE(find_control_as<QPushButton>(&dialog, QuestionDialog::first_answer_button + 1)->isDefault());
    auto *text = find_control(&dialog, QuestionDialog::question_text);
    // The question text must end above the top of the first button, so the text and the buttons do
    // not overlap.
    EXPECT_LT(text->geometry().bottom(), find_control(&dialog, QuestionDialog::first_answer_button)->y());
}

}  // namespace
