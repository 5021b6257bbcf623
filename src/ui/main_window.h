// The main window: the program's only main window, frameless and rounded,
// drawn from the skin, with its own title band, the source list, the output
// settings (category, format, folder or Beside each source) and the
// commands Add File, Add Folder, Remove, Advanced, Convert (Stop while a
// batch runs), Options, Help and About. It owns the job's settings and runs the
// batches of Convert on a worker, serving the worker's requests as the
// batch's host. The program ends when it closes: by its close button, Alt+F4,
// Ctrl+Q or the window manager, never by Escape or Enter; during a batch it
// first asks whether to stop the conversions.
//
// It grows from its smallest size, the skin's, from its edges and corners;
// the source list takes the extra room. Tab goes through the controls in
// reading order; Ctrl+O is Add File, Delete removes the selected rows,
// Ctrl+Enter is Convert, F1 Help, and Alt with the underlined letter of
// "Mode:", "Format:" and "Save to:" goes to the field.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <vector>

#include "jobs/batch.h"
#include "jobs/batch_options.h"
#include "jobs/conversion_settings.h"
#include "jobs/output_choices.h"
#include "jobs/source_files.h"
#include "ui/batch_desktop_report.h"
#include "ui/completion_dialog.h"
#include "ui/remembered_choices.h"

class PlatformWindow;
class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QPushButton;
class SourceListModel;
class SourceProber;
struct ProfilePreset;

class MainWindow : public QDialog, private BatchHost {
    Q_OBJECT

public:
    // The size of the skin's background picture: the size the window opens
    // at and its smallest. Larger, the source list takes the extra room.
    static constexpr QSize window_size{632, 506};

    // The numbers of its controls.
    enum Control : int {
        output_folder_field = 1001,
        description_text = 1002,
        help_button = 1006,
        about_button = 1007,
        source_list_view = 1015,
        convert_button = 1018,
        advanced_button = 1024,
        format_list = 1033,
        browse_button = 1034,
        category_list = 1035,
        close_button = 1046,
        minimise_button = 1047,
        source_group = 1048,
        output_group = 1049,
        add_file_button = 3,
        remove_button = 4,
        options_button = 1050,
        add_folder_button = 5,
        beside_source_box = 1051,
    };

    // worker_program: the conversion worker its batches run in.
    explicit MainWindow(QWidget *parent = nullptr, const std::string &worker_program = default_worker_program());
    // Ends a running batch first, as closing does.
    ~MainWindow() override;

    // Lists files as Add File lists the files chosen in its dialog: every
    // one, in order, with its duration when FFmpeg can tell it. Relative
    // paths are taken from the working folder.
    void add_files(const QStringList &paths);

    // Lists the files of a drop that FFmpeg reads and warns of each other
    // one, in order, as a drop on the window does once it has been accepted;
    // folders among them are added as add_folders does.
    void add_dropped_files(const QStringList &paths);

    // Lists the media files below each folder as Add Folder does: walked and
    // probed off the window's thread, each row appearing as its file is
    // found, in name order, with the place its output takes under the output
    // folder. Then one notice says how many files were added and how many
    // skipped; none is shown per file.
    void add_folders(const QStringList &folders);

    // Where outputs go and what a taken output name does, as the next
    // Convert hands them to its batch.
    OutputChoices output_choices() const;
    // What a taken output name does, as the Options dialog's "When the
    // output's name is taken" sets it; Add a number until it does.
    void set_taken_name(TakenName taken_name);

    // The choices kept between starts, as they stand, and taking them back
    // at the start: a category or format that no longer exists, or an empty
    // folder, leaves the window's default.
    RememberedChoices remembered_choices() const;
    void restore_choices(const RememberedChoices &choices);

    // The rows of the source list, which its view shows.
    SourceListModel &source_list() { return *source_list_; }

    // The job's settings: a preset's, or those confirmed in Advanced Settings.
    const ConversionSettings &settings() const { return settings_; }

    // Takes settings confirmed in the Advanced Settings dialog, marking them
    // valid: the next Convert uses them instead of the format's first preset.
    void apply_advanced_settings(const ProfilePreset &preset);

    // Whether a batch runs: from Convert until its completion dialog closes.
    bool batch_running() const { return runner_.running(); }

    // The program-wide choices of the Options dialog, which the next
    // Convert takes.
    const BatchOptions &options() const { return options_; }
    void set_options(const BatchOptions &options) { options_ = options; }

    // Closes without asking, stopping a running batch: for an interrupt or
    // a termination signal.
    void close_without_asking();

    // Whether files handed over are still being probed off the window's thread.
    bool probing_sources() const;

signals:
    // One of the remembered choices has changed: the category, the format,
    // the output folder, Beside each source, the taken-name choice or a
    // dialog's folder.
    void choices_changed();

public slots:
    // Every way of closing ends here: a running batch is stopped first, and
    // its worker has ended when this returns.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Look and layout.
    void create_controls();
    void place_picture_buttons();
    void set_up_source_list();
    void set_up_output_settings();
    void connect_commands();
    void connect_shortcuts();
    void record_layout();
    void lay_out_controls();

    // The output settings.
    void fill_format_list();
    void category_changed();
    void format_changed();
    void browse_for_output_folder();
    void beside_source_changed();
    QString category_text() const;
    int format_position() const;

    // Commands served by other windows.
    void open_advanced_settings();
    void open_options();
    void open_help();
    void open_about();

    // The source list (main_window_sources.cpp).
    void add_files_command();
    void add_folder_command();
    void remove_files_command();
    // Probes path now, on the window's thread, or on the prober's; handler
    // takes the result on the window's thread either way.
    void probe_then(const QString &path, bool on_window_thread,
                    std::function<void(const SourceProbe &probe)> handler);
    void take_dropped_file(const QString &path, const SourceProbe &probe);
    void show_pending_warnings();

    // Convert and the batch (main_window_batch.cpp).
    void convert_command();
    void stop_command();
    void show_convert_as(bool stop);
    void stop_batch_for_closing();
    bool may_close();
    bool begin_row(int row_id) override;
    std::optional<ConversionSettings> current_settings() override;
    void show_percent(int row_id, int percent) override;
    void end_row(int row_id, const JobState &state) override;
    void show_message(const std::string &text) override;
    void show_completion(int converted, const std::string &output_folder,
                         const std::vector<FailedFile> &failures) override;
    void batch_finished() override;
    void select_converting_row(int row_id);
    void deselect_converted_row(int row_id);
    void run_completion_dialog(const QString &text, const QString &output_folder,
                               const QList<CompletionDialog::Failure> &failures);

    // Shows a message box owned by the window; returns when it is closed. An
    // empty caption stands for the program's name.
    void show_message_box(const QString &text, const QString &caption);

    // A control, where it stands at the window's smallest size, and the
    // shares of the window's extra size it moves and grows by.
    struct Placed {
        QWidget *control;
        QRect base;
        qreal move_x, move_y, grow_x, grow_y;
        QRect at(QSize extra) const;
    };
    std::vector<Placed> layout_;

    ConversionSettings settings_{};
    BatchOptions options_{};
    // Set while the window closes without asking.
    bool closing_without_asking_ = false;
    SourceListModel *source_list_;
    QAbstractItemView *list_view_ = nullptr;
    QComboBox *category_list_ = nullptr;
    QComboBox *format_list_ = nullptr;
    QLineEdit *output_folder_ = nullptr;
    QPushButton *convert_button_ = nullptr;
    QAbstractButton *beside_source_ = nullptr;
    QString add_file_folder_;    // where Add File opens
    QString add_folder_folder_;  // where Add Folder opens
    // The window as the batch's worker addresses it.
    PlatformWindow *messages_;
    SourceProber *prober_;
    QStringList pending_warnings_;  // refused drops not yet shown
    bool showing_warnings_ = false;
    QPointer<CompletionDialog> completion_dialog_;
    // The batch's progress on the dock and its notification.
    BatchDesktopReport desktop_report_;
    // Last, so that it is destroyed first: its worker calls into the members above.
    BatchRunner runner_;
};
