/*
 * Builds a fixed 632 by 506 window from the places in the main window's dialog template,
 * converting template units to pixels with from_units. It fills the window with skinned buttons,
 * wrapped labels, two combo boxes, a folder field and a source list. make_source_model supplies
 * the list's rows and is also used by the control sheet. paintEvent draws skin picture 157 under
 * all children as the background, then the title text. source_list lets callers focus the list and
 * select rows in it.
 */
#include "main_window_mock.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>

#include "platform/skin_pictures.h"
#include "ui/skin_button.h"
#include "ui/source_list_view.h"

namespace {

// A dialog-unit rectangle of the template in pixels.
QRect from_units(int x, int y, int width, int height)
{
    // Horizontal units become 1.5 pixels and vertical units 1.625 pixels, each rounded. For
    // example, x 362 gives 543, and a height of 20 gives 32.5, which rounds to 33.
    return QRect(qRound(x * 1.5), qRound(y * 1.625), qRound(width * 1.5), qRound(height * 1.625));
}

// Sets only the position and the three picture numbers; the button's size is left to SkinButton.
SkinButton *add_button(QWidget *parent, const QString &caption, QPoint at, int normal, int pressed, int hover)
{
    auto *button = new SkinButton(caption, parent);
    button->move(at);
    button->set_pictures(normal, pressed, hover);
    return button;
}

QLabel *add_label(QWidget *parent, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Creates a three-column model owned by parent and appends four rows. The rows mix short and long
// file names, and one row has an empty progress cell.
QStandardItemModel *make_source_model(QObject *parent)
{
    auto *model = new QStandardItemModel(0, 3, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Duration"), QStringLiteral("Progress")});
    const QString rows[][3] = {
        {"/home/ana/Videos/holiday-2024.mp4", "00:03:25", "Done"},
        {"/home/ana/Videos/Conference keynote, full recording with questions and answers (1080p).mkv", "01:12:09",
         "45%"},
        {"/home/ana/Music/Field recordings/dawn chorus.flac", "00:07:51", ""},
        {"/home/ana/Videos/broken-download.avi", "00:00:00", "Failed"},
    };
    // Loaded once, outside the loop, and set on every row.
    const QPixmap row_image = skin_picture(144);
    for (const auto &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        // Only the name column gets the image.
        items[0]->setData(row_image, Qt::DecorationRole);
        model->appendRow(items);
    }
    return model;
}

MainWindowMock::MainWindowMock(QWidget *parent) : QWidget(parent)
{
    setFixedSize(632, 506);
    // Buttons take only a position from the template, so width and height are passed as 0 and only
    // topLeft is kept.
    add_button(this, QString(), from_units(362, 0, 0, 0).topLeft(), 173, 171, 172);
    add_button(this, QString(), from_units(383, 0, 0, 0).topLeft(), 175, 176, 174);
    // These two buttons use pixel positions directly, not template units.
    add_button(this, QString(), QPoint(360, 34), 136, 137, 137);
    add_button(this, QString(), QPoint(440, 34), 132, 133, 133);
    add_label(this,
              QStringLiteral("Quorvane is an easy-to-use media conversion application, which allows you to convert video "
                             "and audio files among MP4, FLV, AVI, WMV, MPG, RM, MOV, MP3, AAC, WMA, etc."),
              from_units(18, 63, 385, 20));
    add_label(this, QStringLiteral("1. Import your audio or video files with drag and drop"), from_units(27, 86, 183, 8));
    source_list_ = new SourceListView(this);
    // The list is placed at (42, 163) and is 452 by 130 pixels. Its columns total 275 + 85 + 85 =
    // 445 pixels, 7 fewer than the view's width.
    source_list_->setGeometry(from_units(28, 100, 301, 80));
    source_list_->setModel(make_source_model(source_list_));
    source_list_->set_row_height(25);
    source_list_->set_image_size(QSize(12, 12));
    source_list_->header()->resizeSection(0, 275);
    source_list_->header()->resizeSection(1, 85);
    source_list_->header()->resizeSection(2, 85);
    source_list_->header()->setDefaultAlignment(Qt::AlignCenter);
    add_button(this, QStringLiteral("Add File"), from_units(336, 100, 0, 0).topLeft(), 169, 166, 166);
    add_button(this, QStringLiteral("Remove"), from_units(336, 124, 0, 0).topLeft(), 170, 168, 168);
    add_label(this, QStringLiteral("2. Output settings"), from_units(27, 198, 61, 11));
    add_label(this, QStringLiteral("Mode:"), from_units(40, 214, 24, 14));
    auto *mode = new QComboBox(this);
    mode->addItems({"Video", "Audio", "Device", "Online Video", "HTML5 Embed Video"});
    mode->setGeometry(from_units(71, 212, 202, 12));
    add_label(this, QStringLiteral("Format:"), from_units(34, 231, 30, 14));
    auto *format = new QComboBox(this);
    format->addItem(QStringLiteral("MPEG-4 Video Files (*.mp4)"));
    format->setGeometry(from_units(71, 229, 202, 12));
    add_button(this, QStringLiteral("Advanced"), from_units(279, 224, 0, 0).topLeft(), 164, 162, 162);
    add_label(this, QStringLiteral("Save to:"), from_units(32, 249, 30, 12));
    auto *folder = new QLineEdit(QStringLiteral("/home/ana/Music"), this);
    folder->setGeometry(from_units(71, 247, 270, 14));
    add_button(this, QStringLiteral("..."), from_units(345, 247, 0, 0).topLeft(), 178, 179, 179);
    add_button(this, QStringLiteral("Convert"), from_units(159, 276, 0, 0).topLeft(), 165, 163, 163);
}

void MainWindowMock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Picture 157 is drawn over the whole widget rect, with BlackPixels::Transparent passed in.
    draw_skin_picture(painter, rect(), 157, BlackPixels::Transparent);
    const QString title = QStringLiteral("Quorvane");
    const QSize title_size = painter.fontMetrics().size(Qt::TextSingleLine, title);
    painter.setPen(QColor(250, 250, 250));
    // The title sits at x 20, centred vertically in the top 30 pixels. For example, a text height
    // of 16 gives y = (30 − 16) / 2 = 7.
    painter.drawText(QRect(QPoint(20, (30 - title_size.height()) / 2), title_size), Qt::TextSingleLine, title);
}
