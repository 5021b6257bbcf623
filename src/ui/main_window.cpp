#include "ui/main_window.h"

#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>


#include "platform/dialog_units.h"
#include "platform/frameless_window.h"

namespace {

enum : int {
    minimise_button = 1047,
    close_button = 1046,
};

const TemplateRow main_window_rows[] = {
    {minimise_button, ControlKind::PushButton, nullptr, 362, 0, 14, 14},
    {close_button, ControlKind::PushButton, nullptr, 383, 0, 32, 14},
};

// The title band buttons take the size of their pictures, 30x22 and 48x22.
struct TitleButtonLook {
    int number;
    QSize size;
    const char *glyph;
};
const TitleButtonLook title_button_looks[] = {
    {minimise_button, QSize(30, 22), "\u2212"},
    {close_button, QSize(48, 22), "\u2715"},
};

// Until the skin's button pictures are drawn: flat glyphs on the band.
void style_title_button(QPushButton *button, const TitleButtonLook &look)
{
    button->resize(look.size);
    button->setText(QString::fromUtf8(look.glyph));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    QFont glyph_font = button->font();
    glyph_font.setPixelSize(15);
    button->setFont(glyph_font);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: rgb(250, 250, 250); border: none; background: transparent; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 40); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 70); }"));
}

void draw_plain_background(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, QColor(240, 243, 247));
    painter.fillRect(QRect(0, 0, area.width(), title_band_height), QColor(35, 47, 68));
}

}  // namespace

MainWindow::MainWindow(QWidget *parent) : QDialog(parent, Qt::Window)
{
    new FramelessWindow(this);
    setWindowTitle(QStringLiteral("Quorvane"));
    setFont(template_font());
    setFixedSize(window_size);
    create_controls();
    connect_title_buttons();
    // The window manager's key for closing has no frame to reach here by.
    auto *alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(alt_f4, &QShortcut::activated, this, &QWidget::close);
}

void MainWindow::create_controls()
{
    create_template_controls(this, main_window_rows);
    for (const TitleButtonLook &look : title_button_looks)
        style_title_button(find_control_as<QPushButton>(this, look.number), look);
}

void MainWindow::connect_title_buttons()
{
    connect(find_control_as<QPushButton>(this, minimise_button), &QPushButton::clicked, this,
            [this] { minimise_window(this); });
    connect(find_control_as<QPushButton>(this, close_button), &QPushButton::clicked, this,
            [this] { post_close_request(this); });
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    draw_plain_background(painter, rect());
    QFont title_font = font();
    title_font.setBold(true);
    title_font.setPixelSize(13);
    painter.setFont(title_font);
    draw_title_text(painter, windowTitle());
}
