// The hyperlink button: its colours in each state, what a click opens, the
// keys that click it, and what the user is told when nothing could open it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "desktop_recorder.h"
#include "qt_test_application.h"
#include "ui/link_button.h"
#include "widget_pixels.h"

namespace {

// purple is the visited colour the button uses when no colours are set, as the first test checks.
const QColor about_link_colour(0, 70, 213);
const QColor hover_colour(0, 102, 204);
const QColor purple(128, 0, 128);

class LinkButtonTest : public testing::Test, protected WithApplication {
protected:
    void SetUp() override
    {
        // Records the override cursor at the moment the desktop is asked to open, so the
        // wait-cursor test can still see it after it has been removed. Arrow stands for no
        // override.
        desktop.on_open = [this](const QUrl &) {
            cursor_while_opening = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                                      : Qt::ArrowCursor;
        };
        link.set_target(QStringLiteral("https://quorvane.example"));
        // Away from where the offscreen pointer rests, so that nothing
        // hovers until a test says so.
        link.move(300, 300);
        link.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&link));
    }

    void enter()
    {
        const QPointF at(2, 2);
        // The enter event is sent straight to the link at a point inside it, with a global
        // position from mapToGlobal, so the hover state changes without the pointer moving.
        QEnterEvent event(at, at, link.mapToGlobal(at));
        QApplication::sendEvent(&link, &event);
    }

    void leave()
    {
        // A bare Leave event ends the hover the same way.
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&link, &event);
    }

    // The caption differs from the target set in SetUp, so tests can tell which of the two was
    // opened.
    LinkButton link{QStringLiteral("Home page")};
    DesktopRecorder desktop;
    Qt::CursorShape cursor_while_opening = Qt::ArrowCursor;
};

// With no colours set, the idle colour is the palette's active Highlight and the hover colour is
// its Link. A click turns the link purple.
TEST_F(LinkButtonTest, StartsInTheSystemsLinkColoursWithPurpleForVisited)
{
    const QPalette palette = link.palette();
    EXPECT_EQ(link.text_colour(), palette.color(QPalette::Active, QPalette::Highlight));
    enter();
    EXPECT_EQ(link.text_colour(), palette.color(QPalette::Active, QPalette::Link));
    link.click();
    EXPECT_EQ(link.text_colour(), purple);
}

// The colour drawn follows the state: hover wins over visited, disabled
// over everything. The underline shows it in exactly that colour.
TEST_F(LinkButtonTest, DrawsInTheColourOfItsState)
{
    // These checks read painted pixels rather than only text_colour, so the text and underline
    // must really be drawn in each state's colour.
    link.set_link_colour(about_link_colour);
    link.set_hover_colour(hover_colour);
    const QColor disabled = link.palette().color(QPalette::Disabled, QPalette::Text);

    EXPECT_TRUE(shows_colour(painted(link), about_link_colour));
    enter();
    EXPECT_TRUE(shows_colour(painted(link), hover_colour));
    leave();
    EXPECT_TRUE(shows_colour(painted(link), about_link_colour));

    link.click();
    // After the click the link is visited and not hovering, so purple shows. Entering again brings
    // back the hover colour over visited.
    EXPECT_TRUE(link.visited());
    EXPECT_FALSE(link.hovering());
    EXPECT_TRUE(shows_colour(painted(link), purple));
    enter();
    EXPECT_TRUE(shows_colour(painted(link), hover_colour));
    leave();

    // Disabled is checked last, after leave, and both its reported colour and its drawn colour
    // must be the palette's disabled Text colour.
    link.setEnabled(false);
    EXPECT_EQ(link.text_colour(), disabled);
    EXPECT_TRUE(shows_colour(painted(link), disabled));
}

TEST_F(LinkButtonTest, OpensThePrefixFollowedByTheTargetOrTheCaption)
{
    const struct {
        QString caption, target, prefix;
        QString open_target;
        QUrl opened;
    } cases[] = {
        {"support@quorvane.example", "support@quorvane.example", "Mailto:", "Mailto:support@quorvane.example",
         QUrl("mailto:support@quorvane.example")},
        {"https://quorvane.example/help", "", "", "https://quorvane.example/help",
         QUrl("https://quorvane.example/help")},
        {"Home page", "https://quorvane.example", "", "https://quorvane.example", QUrl("https://quorvane.example")},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.open_target.toStdString());
        LinkButton one(expected.caption);
        one.set_target(expected.target);
        one.set_prefix(expected.prefix);
        EXPECT_EQ(one.open_target(), expected.open_target);
        desktop.opened.clear();
        one.click();
        ASSERT_EQ(desktop.opened.size(), 1u);
        EXPECT_EQ(desktop.opened[0], expected.opened);
    }
    // None of these openings produced a message box.
    EXPECT_TRUE(desktop.boxes.empty());
}

TEST_F(LinkButtonTest, ShowsTheWaitCursorOnlyWhileOpening)
{
    // The wait cursor is an application override that exists only during the open call. Afterwards
    // it is gone, and the button's own cursor is still the pointing hand.
    link.click();
    EXPECT_EQ(cursor_while_opening, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

// Read from the table: releasing Enter or keypad Enter clicks after Enter or Space was pressed. It
// does not click with no press before it, or with another key pressed in between. Space alone
// never clicks.
TEST_F(LinkButtonTest, EnterClicksOnItsReleaseAndSpaceNever)
{
    using Step = std::pair<QEvent::Type, Qt::Key>;
    const struct {
        const char *name;
        std::vector<Step> steps;
        size_t opens;
    } cases[] = {
        {"Enter", {{QEvent::KeyPress, Qt::Key_Return}, {QEvent::KeyRelease, Qt::Key_Return}}, 1},
        {"keypad Enter", {{QEvent::KeyPress, Qt::Key_Enter}, {QEvent::KeyRelease, Qt::Key_Enter}}, 1},
        {"Enter pressed only", {{QEvent::KeyPress, Qt::Key_Return}}, 0},
        {"Space", {{QEvent::KeyPress, Qt::Key_Space}, {QEvent::KeyRelease, Qt::Key_Space}}, 0},
        {"Enter released only", {{QEvent::KeyRelease, Qt::Key_Return}}, 0},
        {"another key between",
         {{QEvent::KeyPress, Qt::Key_Return}, {QEvent::KeyPress, Qt::Key_A}, {QEvent::KeyRelease, Qt::Key_Return}},
         0},
        {"Space pressed, Enter released", {{QEvent::KeyPress, Qt::Key_Space}, {QEvent::KeyRelease, Qt::Key_Return}}, 1},
    };
    // The same link from the fixture serves every case, so the openings are cleared each round.
    for (const auto &expected : cases) {
        SCOPED_TRACE(expected.name);
        desktop.opened.clear();
        for (const auto &[type, key] : expected.steps) {
            if (type == QEvent::KeyPress)
                QTest::keyPress(&link, key);
            else
                QTest::keyRelease(&link, key);
        }
        QTest::keyRelease(&link, Qt::Key_A);  // ends any half-pressed Enter
        EXPECT_EQ(desktop.opened.size(), expected.opens);
    }
}

TEST_F(LinkButtonTest, ADisabledLinkOpensNothing)
{
    // Neither click() nor Enter opens anything while disabled, and the link does not become
    // visited.
    link.setEnabled(false);
    link.click();
    QTest::keyPress(&link, Qt::Key_Return);
    QTest::keyRelease(&link, Qt::Key_Return);
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_FALSE(link.visited());
}

// The desktop could not open it: the user is told, the owner hears of it,
// and the link still counts as visited.
TEST_F(LinkButtonTest, TellsTheUserWhenTheLinkCouldNotBeOpened)
{
    // open_failed carries the full string tried, prefix included, and the message box names that
    // same string under the program's caption.
    QSignalSpy failures(&link, &LinkButton::open_failed);
    // opener_answer set to false makes the recorder report that the desktop failed to open the
    // link.
    desktop.opener_answer = false;
    link.set_prefix(QStringLiteral("Mailto:"));
    link.set_target(QStringLiteral("support@quorvane.example"));
    link.click();

    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_TRUE(desktop.boxes[0].text.contains("Mailto:support@quorvane.example")) << desktop.boxes[0].text.toStdString();
    EXPECT_EQ(desktop.boxes[0].caption, "Quorvane");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0][0].toString(), "Mailto:support@quorvane.example");
    // The failed attempt still marks the link as visited.
    EXPECT_TRUE(link.visited());
}

// The size from a designed layout is shrunk to the text as drawn with an underline, while the
// top-left corner stays where it was placed.
TEST_F(LinkButtonTest, ResizesToItsTextWhereItStands)
{
    QWidget about;
    LinkButton placed(QStringLiteral("support@quorvane.example"), &about);
    placed.setGeometry(276, 214, 171, 17);
    placed.resize_to_text();
    QFont underlined = placed.font();
    underlined.setUnderline(true);
    EXPECT_EQ(placed.pos(), QPoint(276, 214));
    EXPECT_EQ(placed.size(), QFontMetrics(underlined).size(Qt::TextSingleLine, placed.text()));
}

}  // namespace
