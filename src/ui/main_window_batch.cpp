// Convert: the main window's side of a batch. The batch's worker asks the
// window for what it needs through window messages, which the window's
// thread serves; the engine's progress arrives by posted messages.
#include <QAbstractItemView>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

#include "engine/engine.h"
#include "platform/window_messages.h"
#include "ui/completion_dialog.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"

namespace {

// What the worker sends or posts to the window, one message per host call.
enum : UINT {
    begin_row_message = WM_USER + 200,  // first parameter the row's id; answers 1 when present
    settings_message,       // first parameter a std::optional<ConversionSettings> * to fill
    end_row_message,        // first parameter the row's id, second its RowStatus
    batch_message_message,  // first parameter a const std::string * with the text
    completion_message,     // first parameter a const CompletionRequest *
    batch_finished_message,
};

struct CompletionRequest {
    std::string text;
    std::string output_folder;
};

template <typename T>
T *parameter_pointer(WPARAM parameter)
{
    return reinterpret_cast<T *>(parameter);
}

}  // namespace

void MainWindow::connect_batch_messages()
{
    messages_->on_message(WM_CONVERSION_PROGRESS, [this](WPARAM row_id, LPARAM percent) {
        source_list_->show_percent(static_cast<int>(row_id), static_cast<int>(percent));
        return LRESULT(0);
    });
    messages_->on_message(begin_row_message, [this](WPARAM row_id, LPARAM) {
        if (!source_list_->begin_conversion(static_cast<int>(row_id)))
            return LRESULT(0);
        select_converting_row(static_cast<int>(row_id));
        return LRESULT(1);
    });
    // Handled without an event loop of its own, so the worker is still
    // waiting for the answer while it is written.
    messages_->on_message(settings_message, [this](WPARAM copy, LPARAM) {
        *parameter_pointer<std::optional<ConversionSettings>>(copy) = settings_;
        return LRESULT(1);
    });
    messages_->on_message(end_row_message, [this](WPARAM row_id, LPARAM status) {
        source_list_->end_conversion(static_cast<int>(row_id),
                                     row_status_text(static_cast<RowStatus>(status)));
        deselect_converted_row(static_cast<int>(row_id));
        return LRESULT(0);
    });
    // The two dialogs below run event loops of their own, during which a
    // closing window lets the worker go on: what they show is copied first.
    messages_->on_message(batch_message_message, [this](WPARAM text, LPARAM) {
        const QString copy = QString::fromStdString(*parameter_pointer<const std::string>(text));
        show_message_box(copy, {});
        return LRESULT(0);
    });
    messages_->on_message(completion_message, [this](WPARAM request, LPARAM) {
        const auto *completion = parameter_pointer<const CompletionRequest>(request);
        run_completion_dialog(QString::fromStdString(completion->text),
                              QFile::decodeName(completion->output_folder.c_str()));
        return LRESULT(0);
    });
    messages_->on_message(batch_finished_message, [this](WPARAM, LPARAM) {
        convert_button_->setEnabled(true);
        return LRESULT(0);
    });
}

void MainWindow::convert_command()
{
    // Disabled before the worker starts, so that no second click can come
    // in between.
    convert_button_->setEnabled(false);
    ConvertRequest request{category_text().toStdString(), format_position(),
                           QFile::encodeName(output_folder_->text()).toStdString(),
                           source_list_->batch_rows(),
                           messages_};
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
    // The worker may be waiting for this thread in a send: the shutdown
    // releases it, and ends again once the worker is gone.
    const bool shutting_down = message_shutdown();
    set_message_shutdown(true);
    runner_.stop();
    set_message_shutdown(shutting_down);
}

bool MainWindow::begin_row(int row_id)
{
    return send_message(messages_, begin_row_message, static_cast<WPARAM>(row_id), 0) != 0;
}

std::optional<ConversionSettings> MainWindow::current_settings()
{
    std::optional<ConversionSettings> copy;
    if (send_message(messages_, settings_message, reinterpret_cast<WPARAM>(&copy), 0) == 0)
        return std::nullopt;
    return copy;
}

void MainWindow::end_row(int row_id, RowStatus status)
{
    // Posted behind the engine's last percents for the row, which it
    // therefore overwrites.
    post_message(messages_, end_row_message, static_cast<WPARAM>(row_id),
                 static_cast<LPARAM>(status));
}

void MainWindow::show_message(const std::string &text)
{
    send_message(messages_, batch_message_message, reinterpret_cast<WPARAM>(&text), 0);
}

void MainWindow::show_completion(const std::string &text, const std::string &output_folder)
{
    const CompletionRequest request{text, output_folder};
    send_message(messages_, completion_message, reinterpret_cast<WPARAM>(&request), 0);
}

void MainWindow::batch_finished()
{
    post_message(messages_, batch_finished_message, 0, 0);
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
    CompletionDialog dialog(text, output_folder);
    completion_dialog_ = &dialog;
    dialog.exec();
}
