// The skin's focus mark on the skinned controls: the keyboard brings it,
// a click does not, and it goes with the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "qt_test_application.h"
#include "ui/link_button.h"
#include "ui/skin_button.h"
#include "ui/source_list_view.h"
#include "widget_pixels.h"

namespace {

const QColor accent(47, 107, 237);

bool shows_accent(const QImage &image)
{
    return any_pixel(image, [](QRgb pixel) {
        return std::abs(qRed(pixel) - accent.red()) + std::abs(qGreen(pixel) - accent.green()) +
                   std::abs(qBlue(pixel) - accent.blue()) <
               12;
    });
}

// One skinned control in a window, after a field that can take the focus
// from it.
struct MarkedControl {
    const char *name;
    std::function<QWidget *(QWidget *window)> make;
    std::function<bool(QWidget *)> shows_mark;
    // What shows the mark in pixels: the control itself, or its viewport.
    std::function<QWidget *(QWidget *)> painted_part;
};

const MarkedControl controls[] = {
    {"skin button",
     [](QWidget *window) {
         auto *button = new SkinButton(QStringLiteral("Add File"), window);
         button->set_pictures(169, 166, 166);
         return button;
     },
     [](QWidget *control) { return static_cast<SkinButton *>(control)->shows_focus_mark(); },
     [](QWidget *control) { return control; }},
    {"link button",
     [](QWidget *window) {
         auto *link = new LinkButton(QStringLiteral("https://quorvane.org"), window);
         link->set_link_colour(QColor(0, 70, 213));
         link->resize_to_text();
         return link;
     },
     [](QWidget *control) { return static_cast<LinkButton *>(control)->shows_focus_mark(); },
     [](QWidget *control) { return control; }},
    {"source list",
     [](QWidget *window) {
         auto *view = new SourceListView(window);
         auto *model = new QStandardItemModel(view);
         model->setHorizontalHeaderLabels({"File Name", "Duration", "Progress"});
         model->appendRow({new QStandardItem("/music/a.mp3"), new QStandardItem("00:03:00"), new QStandardItem()});
         view->setModel(model);
         view->set_row_height(25);
         view->resize(300, 120);
         // As a click on the row leaves it.
         view->setCurrentIndex(model->index(0, 0));
         return view;
     },
     [](QWidget *control) { return static_cast<SourceListView *>(control)->shows_focus_mark(); },
     [](QWidget *control) { return static_cast<SourceListView *>(control)->viewport(); }},
};

class FocusMark : public testing::TestWithParam<MarkedControl>, protected WithApplication {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        field = new QLineEdit(window.get());
        field->setGeometry(10, 10, 100, 22);
        control = GetParam().make(window.get());
        control->move(10, 50);
        window->resize(420, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    bool marked() { return GetParam().shows_mark(control); }
    QImage pixels() { return painted(*GetParam().painted_part(control)); }

    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    QWidget *control = nullptr;
};

TEST_P(FocusMark, ComesWithTabAndGoesWithTheFocus)
{
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(shows_accent(pixels()));
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), control);
    EXPECT_TRUE(marked());
    EXPECT_TRUE(shows_accent(pixels()));
    QTest::keyClick(control, Qt::Key_Backtab);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(shows_accent(pixels()));
}

// A click gives the focus without the mark; the first key on the control
// shows it.
TEST_P(FocusMark, StaysAwayAfterAClickUntilAKeyIsPressed)
{
    control->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(marked());
    EXPECT_FALSE(shows_accent(pixels()));
    QTest::keyClick(control, Qt::Key_Shift);
    EXPECT_TRUE(marked());
    EXPECT_TRUE(shows_accent(pixels()));
}

// A dialog being shown gives its first control the focus as Tab does,
// before it comes to the front (so under X11): no mark until the keyboard is
// used.
TEST_P(FocusMark, StaysAwayWhenAWindowOpensWithTheFocusOnIt)
{
    QDialog dialog;
    QWidget *opened_on = GetParam().make(&dialog);
    dialog.resize(420, 200);
    opened_on->setFocus();
    QFocusEvent given_as_tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(opened_on, &given_as_tab);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), opened_on);
    EXPECT_FALSE(GetParam().shows_mark(opened_on));
}

INSTANTIATE_TEST_SUITE_P(SkinnedControls, FocusMark, testing::ValuesIn(controls),
                         [](const testing::TestParamInfo<MarkedControl> &info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
