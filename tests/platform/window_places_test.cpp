// Where windows really are: a frameless window learns its position from the
// window system, modelled here by a window manager that places and moves it
// without telling Qt, so that a combo box's list opens under its field; and
// dialogs and message boxes open centred over their owner.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "platform/frameless_window.h"
#include "platform/message_box.h"
#include "platform/window_places.h"
#include "qt_test_application.h"

namespace {

// A window manager that has put one window somewhere of its own choosing
// and told Qt nothing: the window system answers with that place.
class SilentWindowManager {
public:
    explicit SilentWindowManager(QWidget &window) : window_(window)
    {
        set_window_position_query([this](QWindow *asked) -> std::optional<QPoint> {
            if (asked == window_.windowHandle() && place_)
                return place_;
            return asked->position();
        });
    }
    ~SilentWindowManager() { set_window_position_query({}); }

    void place(QPoint position) { place_ = position; }

private:
    QWidget &window_;
    std::optional<QPoint> place_;
};

class WindowPlaces : public testing::Test {
protected:
    void SetUp() override { ensure_application(); }
};

// Where the list of combo opens, in screen coordinates.
QRect opened_list(QComboBox &combo)
{
    QTest::mouseClick(&combo, Qt::LeftButton);
    QWidget *list = combo.view()->window();
    EXPECT_TRUE(process_events_until([&] { return list->isVisible(); }));
    const QRect where = list->geometry();
    combo.hidePopup();
    return where;
}

TEST_F(WindowPlaces, AFramelessWindowOpensItsListsUnderTheirFieldsWhereverItsManagerPutsIt)
{
    QWidget window;
    new FramelessWindow(&window);
    window.setGeometry(0, 0, 400, 300);
    auto *combo = new QComboBox(&window);
    combo->addItems({"Video", "Audio", "Device"});
    combo->setGeometry(60, 80, 200, 24);
    SilentWindowManager manager(window);

    // Placed after it was mapped: Qt still believes it is at the corner.
    manager.place(QPoint(230, 140));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(process_events_until([&] { return window.windowHandle()->position() == QPoint(230, 140); }))
        << "the position was not learnt when the window was exposed";
    QRect list = opened_list(*combo);
    EXPECT_EQ(list.left(), 230 + 60);
    EXPECT_TRUE(list.top() <= 140 + 80 + 24 && list.bottom() >= 140 + 80) << "list at " << list.y();

    // Moved again without a word: the press that opens the list checks first.
    manager.place(QPoint(90, 200));
    list = opened_list(*combo);
    EXPECT_EQ(list.left(), 90 + 60);
    EXPECT_TRUE(list.top() <= 200 + 80 + 24 && list.bottom() >= 200 + 80) << "list at " << list.y();
}

TEST_F(WindowPlaces, LearningChangesNothingWhereTheWindowSystemCannotTell)
{
    QWidget window;
    window.setGeometry(40, 30, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window_system_position(window.windowHandle()), std::nullopt) << "the offscreen platform";
    EXPECT_FALSE(learn_window_position(window.windowHandle()));
    EXPECT_EQ(window.windowHandle()->position(), QPoint(40, 30));
    EXPECT_FALSE(learn_window_position(nullptr));
}

TEST_F(WindowPlaces, CentresADialogOverItsOwnerOnItsScreen)
{
    QWidget owner;
    new FramelessWindow(&owner);
    owner.setGeometry(150, 70, 500, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog dialog(&owner);
    dialog.setFixedSize(300, 120);
    EXPECT_EQ(centred_position(&dialog, &owner), QPoint(250, 210));

    // Kept on the screen when the owner hangs over its edge.
    const QRect screen = owner.screen()->availableGeometry();
    owner.move(screen.right() - 200, screen.bottom() - 100);
    const QPoint kept = centred_position(&dialog, &owner);
    EXPECT_EQ(kept, QPoint(screen.right() + 1 - 300, screen.bottom() + 1 - 120));
}

TEST_F(WindowPlaces, DialogsAndMessageBoxesOpenCentredOverTheirOwnerWhereItReallyIs)
{
    QWidget owner;
    new FramelessWindow(&owner);
    owner.setGeometry(0, 0, 500, 400);
    SilentWindowManager manager(owner);
    manager.place(QPoint(160, 90));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Moved again since the window last heard of it.
    manager.place(QPoint(200, 120));

    QDialog dialog(&owner);
    dialog.setFixedSize(300, 120);
    centre_over_owner_when_shown(&dialog);
    dialog.show();
    EXPECT_EQ(dialog.geometry(), QRect(300, 260, 300, 120));
    dialog.hide();

    // A box takes its size only when shown: read it then and press OK.
    QRect box_place;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        box_place = box->frameGeometry();
        box->button(QMessageBox::Ok)->click();
    });
    reader.start(10);
    message_box(&owner, QStringLiteral("Please add a file first."));
    ASSERT_FALSE(box_place.isEmpty());
    const QPoint owner_centre(200 + 250, 120 + 200);
    EXPECT_LE((box_place.center() - owner_centre).manhattanLength(), 2)
        << "box centred at " << box_place.center().x() << "," << box_place.center().y();
}

}  // namespace
