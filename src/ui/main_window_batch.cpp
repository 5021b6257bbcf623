// Convert: the main window's side of a batch. The batch's worker asks the
// window for what it needs and tells it each file's progress through typed
// calls, which the window's thread serves.
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/window_messages.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

// The Convert button's caption and tool tip while no batch runs, and while
// one runs.
const char convert_caption[] = QT_TRANSLATE_NOOP("MainWindow", "Convert");
const char convert_tip[] = QT_TRANSLATE_NOOP("MainWindow", "Convert (Ctrl+Enter)");
const char stop_caption[] = QT_TRANSLATE_NOOP("MainWindow", "Stop");
const char stop_tip[] = QT_TRANSLATE_NOOP("MainWindow", "Stop the conversions (Ctrl+Enter)");

// The batch's messages, which it names by their English texts.
QString batch_message(const char *text)
{
    return QCoreApplication::translate("Messages", text);
}

}  // namespace

void MainWindow::convert_command()
{
    if (runner_.running()) {
        stop_command();
        return;
    }
    // Disabled before the worker starts, so that no second click can come
    // in between.
    convert_button_->setEnabled(false);
    ConvertRequest request{category_text().toStdString(), format_position(),
                           QFile::encodeName(output_folder_->text()).toStdString(),
                           source_list_->batch_rows(), options_, output_choices()};
    const int file_count = static_cast<int>(request.rows.size());
    const ConvertOutcome outcome = runner_.start_batch(settings_, std::move(request));
    convert_button_->setEnabled(true);
    if (outcome.started) {
        show_convert_as(true);
        desktop_report_.begin(file_count);
        return;
    }
    if (outcome.message)
        show_message_box(batch_message(outcome.message), outcome.caption ? batch_message(outcome.caption) : QString());
}

void MainWindow::stop_command()
{
    // Enabled again, as Convert, when the batch has ended.
    convert_button_->setEnabled(false);
    runner_.request_stop();
}

void MainWindow::show_convert_as(bool stop)
{
    // Screen readers read the caption as the button's name.
    convert_button_->setText(tr(stop ? stop_caption : convert_caption));
    convert_button_->setToolTip(tr(stop ? stop_tip : convert_tip));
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
    // The stopped batch's last calls were dropped in the shutdown.
    desktop_report_.finished();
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
    post_call(messages_, [this, row_id, percent] {
        source_list_->show_percent(row_id, percent);
        desktop_report_.show_percent(row_id, percent);
    });
}

void MainWindow::end_row(int row_id, const JobState &state)
{
    // Posted behind the row's last percents, which it therefore overwrites.
    post_call(messages_, [this, row_id, state] {
        source_list_->end_conversion(row_id, state);
        deselect_converted_row(row_id);
        desktop_report_.end_row(row_id, state.status);
    });
}

// The two dialogs below run event loops of their own, during which a closing
// window releases the worker while the dialog is still shown.
void MainWindow::show_message(const std::string &text)
{
    send_call(messages_, [this, text = batch_message(text.c_str())] { show_message_box(text, {}); });
}

void MainWindow::show_completion(int converted, const std::string &output_folder,
                                 const std::vector<FailedFile> &failures)
{
    QList<CompletionDialog::Failure> failed;
    for (const FailedFile &file : failures)
        failed.append({QFile::decodeName(file.source_path.c_str()), QString::fromStdString(file.reason)});
    send_call(messages_, [this, text = completion_outcome(converted, static_cast<int>(failures.size())),
                          folder = QFile::decodeName(output_folder.c_str()), failed] {
        // Told before the dialog, whose loop waits for the user.
        desktop_report_.completed(folder, QApplication::activeWindow() != nullptr);
        run_completion_dialog(text, folder, failed);
    });
}

void MainWindow::batch_finished()
{
    post_call(messages_, [this] {
        show_convert_as(false);
        convert_button_->setEnabled(true);
        desktop_report_.finished();
    });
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

void MainWindow::run_completion_dialog(const QString &text, const QString &output_folder,
                                       const QList<CompletionDialog::Failure> &failures)
{
    CompletionDialog dialog(text, output_folder, this, failures);
    completion_dialog_ = &dialog;
    dialog.exec();
}
