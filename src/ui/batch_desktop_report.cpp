/*
 * Reports a batch of conversions to the desktop. While it runs, progress shows as a fraction on
 * the launcher entry. When it ends and the program is not active, a notification offers to open
 * the output folder. begin resets the counts, show_percent and end_row update per-row progress,
 * and each of the three recomputes the fraction. completed and finished hide the launcher entry,
 * and finished also zeroes file_count_ so that later percents show nothing.
 */
#include "ui/batch_desktop_report.h"

#include <QCoreApplication>

#include <algorithm>

#include "platform/message_box.h"
#include "platform/shell_open.h"

namespace {

// The desktop file and icon names the package installs.
constexpr char desktop_entry[] = "org.quorvane.Quorvane";
constexpr char launcher_uri[] = "application://org.quorvane.Quorvane.desktop";
constexpr char launcher_path[] = "/org/quorvane/Quorvane/LauncherEntry";

QString translated(const char *text, int count = -1)
{
    return QCoreApplication::translate("BatchDesktopReport", text, nullptr, count);
}

QString files_converted(int count)
{
    // A count of zero gets its own sentence rather than a plural form of 0.
    if (count == 0)
        return translated(QT_TRANSLATE_NOOP("BatchDesktopReport", "No files converted"));
    return translated(QT_TRANSLATE_N_NOOP("BatchDesktopReport", "%n files converted"), count);
}

}  // namespace

QString batch_notice_text(int converted, int failed)
{
    const QString text = files_converted(converted);
    if (failed == 0)
        return text;
    // %n is filled by the failed count before %1 takes the converted text. For example, 3
    // converted and 1 failed gives "3 files converted, 1 failed".
    return translated(QT_TRANSLATE_N_NOOP("BatchDesktopReport", "%1, %n failed"), failed).arg(text);
}

BatchDesktopReport::BatchDesktopReport() : launcher_(launcher_uri, launcher_path) {}

BatchDesktopReport::BatchDesktopReport(const QDBusConnection &bus)
    : notifier_(bus), launcher_(launcher_uri, launcher_path, bus)
{
}

BatchDesktopReport::~BatchDesktopReport()
{
    launcher_.hide();
}

void BatchDesktopReport::begin(int file_count)
{
    file_count_ = file_count;
    converted_ = 0;
    failed_ = 0;
    running_percents_.clear();
    show_progress();
}

void BatchDesktopReport::show_percent(int row_id, int percent)
{
    // A file's percent may pass 100 where its duration was estimated short;
    // its share of the batch may not.
    running_percents_[row_id] = std::clamp(percent, 0, 100);
    show_progress();
}

void BatchDesktopReport::end_row(int row_id, JobStatus status)
{
    // The row's percent is dropped before it is counted, so a finished row counts once, as a whole
    // file. Statuses other than done and failed count in neither total.
    running_percents_.erase(row_id);
    if (status == JobStatus::done)
        ++converted_;
    else if (status == JobStatus::failed)
        ++failed_;
    show_progress();
}

void BatchDesktopReport::completed(const QString &output_folder, bool program_active)
{
    launcher_.hide();
    if (program_active)
        return;
    DesktopNotice notice;
    notice.app_name = QString::fromLatin1(program_caption);
    notice.icon = QString::fromLatin1(desktop_entry);
    notice.desktop_entry = QString::fromLatin1(desktop_entry);
    notice.summary = translated(QT_TRANSLATE_NOOP("BatchDesktopReport", "Conversion finished"));
    notice.body = batch_notice_text(converted_, failed_);
    notice.action_label = translated(QT_TRANSLATE_NOOP("BatchDesktopReport", "Open Output Folder"));
    // The lambda holds its own copy of output_folder.
    notifier_.notify(notice, [output_folder] { shell_open(output_folder); });
}

void BatchDesktopReport::finished()
{
    launcher_.hide();
    file_count_ = 0;
    running_percents_.clear();
}

void BatchDesktopReport::show_progress()
{
    // Nothing between batches: a late percent must not bring the bar back.
    if (file_count_ <= 0)
        return;
    // For example, 4 files with 1 finished and one at 50% show (1 + 0.5) / 4 = 0.375.
    double done = converted_ + failed_;
    for (const auto &[row_id, percent] : running_percents_)
        done += percent / 100.0;
    launcher_.show(done / file_count_);
}
