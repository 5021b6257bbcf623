// The main window's source list commands: Add File, Add Folder, dropping
// files and folders on the window, and Remove.
#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMetaObject>

#include <algorithm>

#include "jobs/folder_scan.h"
#include "platform/dropped_files.h"
#include "platform/file_dialogs.h"
#include "ui/main_window.h"
#include "ui/source_list_model.h"
#include "ui/source_prober.h"

namespace {

// Up to this many files arriving at once are probed on the window's thread,
// where their rows appear complete; more go to the prober, so that the
// window keeps answering while they are read.
constexpr qsizetype probed_on_window_thread = 3;

SourceProbe probe_path(const QString &path)
{
    return probe_source(QFile::encodeName(path).toStdString());
}

QString duration_of(const SourceProbe &probe)
{
    return QString::fromStdString(probe.duration);
}

QString absolute_path(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// What adding folders found, as a sentence: "5 files added, 1 skipped (not
// audio or video)."
QString added_files_message(int added, int skipped)
{
    if (added == 0 && skipped == 0)
        return MainWindow::tr("no files found.");
    QString notice = MainWindow::tr("%n files added", nullptr, added);
    if (skipped > 0)
        notice = MainWindow::tr("%1, %n skipped (not audio or video)", nullptr, skipped).arg(notice);
    return notice + QLatin1Char('.');
}

}  // namespace

void MainWindow::add_files_command()
{
    // Built afresh for every opening, from the format tables.
    const QStringList files =
        choose_files_to_open(this, QString::fromStdString(add_file_filter()), add_file_folder_, "Formats");
    if (files.isEmpty())
        return;
    add_file_folder_ = QFileInfo(files.first()).absolutePath();
    emit choices_changed();
    add_files(files);
}

void MainWindow::add_folder_command()
{
    const QString folder = browse_for_folder(this, add_folder_folder_);
    if (folder.isEmpty())
        return;
    // The next folder is likely a neighbour of this one.
    add_folder_folder_ = QFileInfo(absolute_path(folder)).absolutePath();
    emit choices_changed();
    add_folders({folder});
}

void MainWindow::add_folders(const QStringList &folders)
{
    QStringList absolute;
    for (const QString &folder : folders)
        absolute.append(absolute_path(folder));
    prober_->add_folders(
        absolute,
        [this](const std::vector<SourceProber::FoundMedia> &found) {
            QList<SourceListModel::NewSource> rows;
            rows.reserve(static_cast<qsizetype>(found.size()));
            for (const SourceProber::FoundMedia &media : found)
                rows.append({QFile::decodeName(media.file.path.c_str()), duration_of(media.probe),
                             QFile::decodeName(media.file.sub_folder.c_str())});
            source_list_->append_sources(rows);
        },
        [this](int added, int skipped) {
            show_message_box(added_files_message(added, skipped), QString());
        });
}

void MainWindow::add_files(const QStringList &paths)
{
    const bool on_window_thread = paths.size() <= probed_on_window_thread;
    for (const QString &given : paths) {
        const QString path = absolute_path(given);
        const int id = source_list_->append_source(path);
        probe_then(path, on_window_thread, [this, id](const SourceProbe &probe) {
            source_list_->set_duration(id, duration_of(probe));
        });
    }
}

void MainWindow::probe_then(const QString &path, bool on_window_thread,
                            std::function<void(const SourceProbe &probe)> handler)
{
    if (on_window_thread)
        handler(probe_path(path));
    else
        prober_->probe(path, std::move(handler));
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropped_local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList files = dropped_local_files(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // The dragging program waits until the drop has been answered: the files
    // are probed, and refused ones reported, only after that.
    QMetaObject::invokeMethod(
        this, [this, files] { add_dropped_files(files); }, Qt::QueuedConnection);
}

void MainWindow::add_dropped_files(const QStringList &dropped)
{
    QStringList paths;
    QStringList folders;
    for (const QString &path : dropped)
        (QFileInfo(path).isDir() ? folders : paths).append(path);
    if (!folders.isEmpty())
        add_folders(folders);
    const bool on_window_thread = paths.size() <= probed_on_window_thread;
    for (const QString &given : paths) {
        const QString path = absolute_path(given);
        // The prober hands its results over in order, so the rows keep the
        // drop's order.
        probe_then(path, on_window_thread, [this, path](const SourceProbe &probe) {
            take_dropped_file(path, probe);
            show_pending_warnings();
        });
    }
}

bool MainWindow::probing_sources() const
{
    return prober_->busy();
}

void MainWindow::take_dropped_file(const QString &path, const SourceProbe &probe)
{
    if (is_supported_media(probe))
        source_list_->append_source(path, duration_of(probe));
    else
        pending_warnings_.append(tr("This file format is not supported! %1").arg(path));
}

void MainWindow::show_pending_warnings()
{
    // Each message box runs an event loop of its own, in which more refused
    // files may arrive: they wait their turn behind the box shown now.
    if (showing_warnings_)
        return;
    showing_warnings_ = true;
    while (!pending_warnings_.isEmpty())
        show_message_box(pending_warnings_.takeFirst(),
                         QCoreApplication::translate("Messages", unsupported_file_caption));
    showing_warnings_ = false;
}

void MainWindow::remove_files_command()
{
    QList<int> rows;
    for (const QModelIndex &index : list_view_->selectionModel()->selectedRows())
        rows.append(index.row());
    // From the bottom up, so that the rows still to go keep their positions.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        source_list_->removeRow(row);
}
