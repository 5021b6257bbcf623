// Convert: the main window's side of a batch. The batch's worker asks the
// window for what it needs and tells it each file's progress through typed
// calls, which the window's thread serves.
#include <QAbstractItemView>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/window_messages.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

void MainWindow::convert_command()
{
    // Disabled before the worker starts, so that no second click can come
    // in between.
    convert_button_->setEnabled(false);
    ConvertRequest request{category_text().toStdString(), format_position(),
                           QFile::encodeName(output_folder_->text()).toStdString(),
                           source_list_->batch_rows(), output_choices()};
    const ConvertOutcome outcome = runner_.start_batch(settings_, std::move(request));
    if (outcome.started)
        return;
    convert_button_->setEnabled(true);
    if (outcome.message)
        show_message_box(QString::fromLatin1(outcome.message),
                         outcome.caption ? QString::fromLatin1(outcome.caption) : QString());
}

void MainWindow::stop_batch_for_closing()
{
    if (completion_dialog_)
        completion_dialog_->reject();
    // The worker may be waiting for this thread in a sent call: the shutdown
    // releases it, and ends again once the worker is gone.
    const bool shutting_down = message_shutdown();
    set_message_shutdown(true);
    runner_.stop();
    set_message_shutdown(shutting_down);
}

// The host calls below come from the batch's worker. Each runs its work on
// the window's thread as a typed call that owns what it carries, so a call
// still queued or running when the worker is released (the window closing)
// refers to nothing on the worker's stack.

bool MainWindow::begin_row(int row_id)
{
    return send_call(messages_, [this, row_id] {
               if (!source_list_->begin_conversion(row_id))
                   return false;
               select_converting_row(row_id);
               return true;
           })
        .value_or(false);
}

std::optional<ConversionSettings> MainWindow::current_settings()
{
    return send_call(messages_, [this] { return settings_; });
}

// Posted, not sent: the conversion must never wait for the window.
void MainWindow::show_percent(int row_id, int percent)
{
    post_call(messages_, [this, row_id, percent] { source_list_->show_percent(row_id, percent); });
}

void MainWindow::end_row(int row_id, RowStatus status)
{
    // Posted behind the row's last percents, which it therefore overwrites.
    post_call(messages_, [this, row_id, status] {
        source_list_->end_conversion(row_id, row_status_text(status));
        deselect_converted_row(row_id);
    });
}

// The two dialogs below run event loops of their own, during which a closing
// window releases the worker while the dialog is still shown.
void MainWindow::show_message(const std::string &text)
{
    send_call(messages_, [this, text = QString::fromStdString(text)] { show_message_box(text, {}); });
}

void MainWindow::show_completion(const std::string &text, const std::string &output_folder)
{
    send_call(messages_, [this, text = QString::fromStdString(text),
                          folder = QFile::decodeName(output_folder.c_str())] {
        run_completion_dialog(text, folder);
    });
}

void MainWindow::batch_finished()
{
    post_call(messages_, [this] { convert_button_->setEnabled(true); });
}

void MainWindow::select_converting_row(int row_id)
{
    const QModelIndex index = source_list_->index(source_list_->row_of(row_id), 0);
    list_view_->scrollTo(index, QAbstractItemView::EnsureVisible);
    list_view_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MainWindow::deselect_converted_row(int row_id)
{
    const int row = source_list_->row_of(row_id);
    if (row < 0)
        return;
    // The row keeps the focus; only its selection goes.
    list_view_->selectionModel()->select(source_list_->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void MainWindow::run_completion_dialog(const QString &text, const QString &output_folder)
{
    CompletionDialog dialog(text, output_folder, this);
    completion_dialog_ = &dialog;
    dialog.exec();
}
