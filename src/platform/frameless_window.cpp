#include "platform/frameless_window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QRect>
#include <QResizeEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include "platform/skin_pictures.h"

namespace {

constexpr int title_left_margin = 20;

}  // namespace

bool in_title_band(QSize window_size, QPoint point)
{
    return point.y() >= 0 && point.y() < title_band_height && point.x() >= 0 &&
           point.x() < window_size.width();
}

QRegion rounded_window_region(QSize window_size)
{
    const int width = window_size.width();
    const int height = window_size.height();
    const int ellipse = corner_ellipse_size;
    const int inset = ellipse / 2;
    if (width < ellipse || height < ellipse)
        return QRegion(0, 0, width, height);
    QRegion region(inset, 0, width - 2 * inset, height);
    region += QRegion(0, inset, width, height - 2 * inset);
    region += QRegion(0, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(width - ellipse, 0, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(0, height - ellipse, ellipse, ellipse, QRegion::Ellipse);
    region += QRegion(width - ellipse, height - ellipse, ellipse, ellipse, QRegion::Ellipse);
    return region;
}

FramelessWindow::FramelessWindow(QWidget *window) : QObject(window), window_(window)
{
    window_->setWindowFlag(Qt::FramelessWindowHint);
    window_->setMask(rounded_window_region(window_->size()));
    window_->installEventFilter(this);
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        window_->setMask(rounded_window_region(static_cast<QResizeEvent *>(event)->size()));
        return false;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        return press(mouse->position().toPoint(), mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release that went elsewhere must not leave the window stuck to the mouse.
        if (!(mouse->buttons() & Qt::LeftButton))
            following_mouse_ = false;
        return follow_mouse(mouse->globalPosition().toPoint());
    }
    case QEvent::MouseButtonRelease:
        following_mouse_ = false;
        return false;
    default:
        return false;
    }
}

bool FramelessWindow::press(QPoint position, QPoint global_position)
{
    if (!in_title_band(window_->size(), position))
        return false;
    // Window managers that cannot move a window on request (or platforms
    // without one) leave the move to us.
    QWindow *handle = window_->windowHandle();
    following_mouse_ = !handle || !handle->startSystemMove();
    press_offset_ = global_position - window_->pos();
    return true;
}

bool FramelessWindow::follow_mouse(QPoint global_position)
{
    if (!following_mouse_)
        return false;
    window_->move(global_position - press_offset_);
    return true;
}

void minimise_window(QWidget *window)
{
    window->showMinimized();
}

void post_close_request(QWidget *window)
{
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

void connect_title_band_commands(QWidget *window, QAbstractButton *minimise, QAbstractButton *close)
{
    QObject::connect(minimise, &QAbstractButton::clicked, window, [window] { minimise_window(window); });
    QObject::connect(close, &QAbstractButton::clicked, window, [window] { post_close_request(window); });
    auto *alt_f4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window);
    QObject::connect(alt_f4, &QShortcut::activated, window, &QWidget::close);
}

void draw_title_text(QPainter &painter, const QString &title)
{
    const QFontMetrics metrics(painter.font());
    const QRect text_rect(title_left_margin, (title_band_height - metrics.height()) / 2,
                          metrics.horizontalAdvance(title), metrics.height());
    painter.save();
    painter.setPen(QColor(250, 250, 250));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
}

void paint_skinned_window(QWidget *window, int background_picture)
{
    QPainter painter(window);
    draw_skin_picture(painter, window->rect(), background_picture, BlackPixels::Transparent);
    QFont title_font = window->font();
    title_font.setBold(true);
    title_font.setPixelSize(13);
    painter.setFont(title_font);
    draw_title_text(painter, window->windowTitle());
}
