// The main window (CMainDlgDlg, dialog template 102): the program's only
// main window, frameless and rounded, drawn from the skin, with its own title
// band, the source list, the output settings (category, format, folder) and
// the commands Add File, Remove, Advanced, Convert, Help and About. It owns
// the job's settings. The program ends when it closes.
#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>

#include "jobs/conversion_settings.h"
#include "jobs/source_files.h"

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QPushButton;
class SourceListModel;
class SourceProber;
struct ProfilePreset;

class MainWindow : public QDialog {
    Q_OBJECT

public:
    // The size of the skin's background picture, which the window takes.
    static constexpr QSize window_size{632, 506};

    explicit MainWindow(QWidget *parent = nullptr);

    // Lists files as Add File lists the files chosen in its dialog: every
    // one, in order, with its duration when FFmpeg can tell it. Relative
    // paths are taken from the working folder.
    void add_files(const QStringList &paths);

    // Lists the files of a drop that FFmpeg reads and warns of each other
    // one, in order, as a drop on the window does once it has been accepted.
    void add_dropped_files(const QStringList &paths);

    // The rows of the source list, which its view shows.
    SourceListModel &source_list() { return *source_list_; }

    // The job's settings: a preset's, or those confirmed in Advanced Settings.
    const ConversionSettings &settings() const { return settings_; }

    // Takes settings confirmed in the Advanced Settings dialog, marking them
    // valid: the next Convert uses them instead of the format's first preset.
    void apply_advanced_settings(const ProfilePreset &preset);

    // Whether files handed over are still being probed off the window's thread.
    bool probing_sources() const;

protected:
    void paintEvent(QPaintEvent *event) override;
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

    // The output settings.
    void fill_format_list();
    void category_changed();
    void format_changed();
    void browse_for_output_folder();
    QString category_text() const;
    int format_position() const;

    // Commands served by other windows.
    void open_advanced_settings();
    void open_help();
    void open_about();

    // The source list (main_window_sources.cpp).
    void add_files_command();
    void remove_files_command();
    void take_dropped_file(const QString &path, const SourceProbe &probe);
    void show_pending_warnings();

    // Shows a message box owned by the window; returns when it is closed. An
    // empty caption stands for the program's name.
    void show_message_box(const QString &text, const QString &caption);

    ConversionSettings settings_{};
    SourceListModel *source_list_;
    QAbstractItemView *list_view_ = nullptr;
    QComboBox *category_list_ = nullptr;
    QComboBox *format_list_ = nullptr;
    QLineEdit *output_folder_ = nullptr;
    QPushButton *convert_button_ = nullptr;
    SourceProber *prober_;
    QStringList pending_warnings_;  // refused drops not yet shown
    bool showing_warnings_ = false;
};
