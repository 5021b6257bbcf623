// Message boxes: the caption, the one OK button, and the test hook that
// records instead of showing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "qt_test_application.h"
#include "platform/message_box.h"

namespace {

struct ShownBox {
    QWidget *owner;
    QString text;
    QString caption;
};

class MessageBox : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
    void TearDown() override { set_message_box_recorder({}); }
};

TEST_F(MessageBox, TheRecorderSeesTextOwnerAndCaption)
{
    std::vector<ShownBox> shown;
    set_message_box_recorder([&](QWidget *owner, const QString &text, const QString &caption) {
        shown.push_back({owner, text, caption});
    });
    QWidget owner;
    message_box(&owner, "Please add a file first.");
    message_box(nullptr, "Font could not be created!", "Fonts");

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, &owner);
    EXPECT_EQ(shown[0].text, "Please add a file first.");
    EXPECT_EQ(shown[0].caption, "Quorvane");
    EXPECT_EQ(shown[1].owner, nullptr);
    EXPECT_EQ(shown[1].caption, "Fonts");
}

// Without the recorder a real modal box shows, with the program's name as
// its caption and nothing to press but OK.
TEST_F(MessageBox, ShowsAModalBoxWithOneOkButton)
{
    QString seen_title, seen_text;
    QStringList seen_buttons;
    // Looks for the box until it shows, then reads it and presses OK.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen_title = box->windowTitle();
        seen_text = box->text();
        for (QAbstractButton *button : box->buttons())
            seen_buttons << button->text().remove('&');
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    poll.start();
    message_box(nullptr, "Please add a file first.");
    EXPECT_EQ(seen_title, "Quorvane");
    EXPECT_EQ(seen_text, "Please add a file first.");
    EXPECT_EQ(seen_buttons, QStringList{"OK"});
}

}  // namespace
