// The file list: fixed rows, the colours of its rows and texts, the
// ellipsis rule, the line under each row and the row image's place.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include "qt_test_application.h"
#include "ui/source_list_view.h"
#include "widget_pixels.h"

namespace {

const QColor focused_selection(196, 219, 251);
const QColor unfocused_selection(237, 244, 252);
const QColor row_line(219, 219, 219);
const QColor green(0, 153, 0);

// The main window's list in a window of its own, beside a field that can
// take the focus from it.
class SourceListViewTest : public testing::Test, protected WithApplication {
protected:
    void SetUp() override
    {
        model.setHorizontalHeaderLabels({"File Name", "Duration", "Progress"});
        add_row("/home/ana/Videos/holiday.mp4", "00:03:25", "Done");
        add_row("/home/ana/Music/dawn chorus.flac", "00:07:51", "45%");
        add_row("/home/ana/Videos/talk.mkv", "01:12:09", "");
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&view);
        layout->addWidget(&other);
        view.setModel(&model);
        view.set_row_height(25);
        view.header()->resizeSection(0, 200);
        view.header()->resizeSection(1, 85);
        view.header()->resizeSection(2, 85);
        window.resize(420, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void add_row(const QString &name, const QString &duration, const QString &progress)
    {
        model.appendRow({new QStandardItem(name), new QStandardItem(duration), new QStandardItem(progress)});
    }

    void select_row(int row)
    {
        view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    QRect cell(int row, int column) const { return view.visualRect(model.index(row, column)); }
    QImage rows() { return painted(*view.viewport()); }
    QColor base() const { return view.palette().color(QPalette::Base); }

    QWidget window;
    SourceListView view;
    QLineEdit other;
    QStandardItemModel model;
};

TEST(SourceListViewFittedText, CutsTextsLongerThanTheCellHoldsLettersA)
{
    ensure_application();
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 9));
    const int a = metrics.horizontalAdvance(QLatin1Char('a'));
    const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    const struct {
        QString text;
        int cell_width;
        QString shown;
    } cases[] = {
        {forty, 20 * a, forty.left(17) + "..."},
        {forty, 20 * a + a - 1, forty.left(17) + "..."},  // 20 and a bit still holds 20
        {forty.left(20), 20 * a, forty.left(20)},
        {forty.left(21), 20 * a, forty.left(17) + "..."},
        {forty, 3 * a, "..."},
        {forty, 2 * a, forty},  // fewer than 3 letters: shown uncut
        {forty, 0, forty},
        {"", 20 * a, ""},
    };
    for (const auto &expected : cases) {
        SCOPED_TRACE(testing::Message() << expected.text.size() << " characters in " << expected.cell_width << " px");
        EXPECT_EQ(SourceListView::fitted_text(expected.text, expected.cell_width, metrics).toStdString(),
                  expected.shown.toStdString());
    }
}

TEST_F(SourceListViewTest, EveryRowTakesTheFixedHeight)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(cell(row, 0).height(), 25);
        EXPECT_EQ(cell(row, 0).top(), row * 25);
    }
    view.set_row_height(40);
    EXPECT_EQ(cell(2, 0).top(), 80);
}

// Selected rows are light blue across the whole row while the list has the
// focus, paler blue when it has not; other rows keep the window colour.
TEST_F(SourceListViewTest, RowColoursFollowTheSelectionAndTheFocus)
{
    select_row(0);
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    QImage image = rows();
    for (const QPoint at : {QPoint(1, cell(0, 0).top() + 2), QPoint(cell(0, 2).right() - 2, cell(0, 2).top() + 2)})
        EXPECT_EQ(QColor(image.pixel(at)), focused_selection);
    EXPECT_EQ(QColor(image.pixel(cell(1, 2).right() - 2, cell(1, 2).top() + 2)), base());

    other.setFocus();
    ASSERT_FALSE(view.hasFocus());
    image = rows();
    EXPECT_EQ(QColor(image.pixel(cell(0, 2).right() - 2, cell(0, 2).top() + 2)), unfocused_selection);
}

// The file name is black on the left; the other columns are green.
TEST_F(SourceListViewTest, TextsAreBlackInTheFirstColumnAndGreenInTheOthers)
{
    const QImage image = rows();
    const auto darkest = [&](const QRect &area) {
        QRgb darkest = qRgb(255, 255, 255);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < qGray(darkest))
                    darkest = image.pixel(x, y);
        return QColor(darkest);
    };
    const QColor name = darkest(cell(0, 0));
    EXPECT_LT(name.lightness(), 60);
    EXPECT_LT(qAbs(name.red() - name.green()) + qAbs(name.green() - name.blue()), 12) << "a grey of black text";
    for (const int column : {1, 2}) {
        const QColor text = darkest(cell(0, column));
        EXPECT_LT(text.red(), 40);
        EXPECT_LT(text.blue(), 40);
        EXPECT_NEAR(text.green(), green.green(), 40);
    }
}

// However wide its letters, a file name ends at its column's edge.
TEST_F(SourceListViewTest, NothingSpillsIntoTheNextColumn)
{
    model.setItem(2, 0, new QStandardItem(QString(60, QLatin1Char('W'))));
    model.setItem(2, 1, new QStandardItem(QString()));
    const QImage image = rows();
    const QRect next = cell(2, 1).adjusted(0, 0, 0, -1);  // without the line under the row
    EXPECT_FALSE(any_pixel(image, [&](QRgb pixel) { return QColor(pixel) != base(); }, next));
}

TEST_F(SourceListViewTest, ALightGreyLineRunsUnderEveryRow)
{
    select_row(1);
    view.setFocus();
    const QImage image = rows();
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const int bottom = cell(row, 0).bottom();
        for (const int x : {0, 100, 199, 200, 300, cell(row, 2).right()})
            EXPECT_EQ(QColor(image.pixel(x, bottom)), row_line) << "at x " << x;
        EXPECT_NE(QColor(image.pixel(cell(row, 2).right() - 2, bottom - 1)), row_line);
    }
}

// The row image sits 4 pixels into the first cell; the selection's fill
// and the text start after it, 12 + 8 pixels in.
TEST_F(SourceListViewTest, TheRowImageStaysOutOfTheSelectionFill)
{
    QPixmap image(12, 12);
    image.fill(QColor(220, 30, 30));
    view.set_image_size(QSize(12, 12));
    model.item(0, 0)->setData(image, Qt::DecorationRole);
    select_row(0);
    view.setFocus();
    const QImage shown = rows();
    const int top = cell(0, 0).top();
    EXPECT_EQ(QColor(shown.pixel(4, top + 6)), QColor(220, 30, 30));
    EXPECT_EQ(QColor(shown.pixel(15, top + 17)), QColor(220, 30, 30));
    EXPECT_EQ(QColor(shown.pixel(3, top + 12)), base());
    EXPECT_EQ(QColor(shown.pixel(10, top + 5)), base());
    EXPECT_EQ(QColor(shown.pixel(16, top + 12)), base());
    EXPECT_EQ(QColor(shown.pixel(19, top + 2)), base());
    EXPECT_EQ(QColor(shown.pixel(20, top + 2)), focused_selection);
}

}  // namespace
