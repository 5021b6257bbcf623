/*
 * Holds the source files shown in the list as rows of three columns (file name, duration and
 * progress), each keyed by an id that stays with the row while rows around it come and go. Rows
 * are appended with fresh ids from next_id_. Later updates come by id, which row_of turns into a
 * row by a linear search, and set_cell emits dataChanged only when a cell's text really changes. A
 * conversion runs begin_conversion, then show_percent for each step, then end_conversion.
 * batch_rows hands every row's id, path and sub-folder onward in file-system encoding.
 */
#include "ui/source_list_model.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>

namespace {

// These are marked for translation but stored untranslated; headerData translates them at call
// time under the same context.
const char *const column_headings[SourceListModel::column_count] = {
    QT_TRANSLATE_NOOP("SourceListModel", "File Name"),
    QT_TRANSLATE_NOOP("SourceListModel", "Duration"),
    QT_TRANSLATE_NOOP("SourceListModel", "Progress"),
};

// A row's Progress text in the user's language.
QString progress_text(const JobState &state)
{
    // The state's text serves as the translation key in the JobState context.
    return QCoreApplication::translate("JobState", job_state_text(state).c_str());
}

// The colour of the Duration and Progress texts.
const QColor status_text_colour(0, 153, 0);

}  // namespace

SourceListModel::SourceListModel(QObject *parent) : QAbstractTableModel(parent) {}

int SourceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SourceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : column_count;
}

QVariant SourceListModel::data(const QModelIndex &index, int role) const
{
    // An index past the last row gives an empty variant.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_[index.row()];
    const bool file_name = index.column() == file_name_column;
    switch (role) {
    case Qt::DisplayRole:
        // Any column other than the file name and duration shows the progress text.
        return file_name                            ? row.path
               : index.column() == duration_column ? row.duration
                                                   : row.progress;
    case Qt::ToolTipRole:
        if (file_name)
            return row.path;
        // Why the file failed, in the engine's words or the worker's end.
        if (index.column() == progress_column && row.state.status == JobStatus::failed)
            return QString::fromStdString(row.state.reason);
        return {};
    case Qt::DecorationRole:
        // Every row shares the one image, shown only beside the file name.
        return file_name ? QVariant(row_image_) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (file_name ? Qt::AlignLeft : Qt::AlignHCenter));
    case Qt::ForegroundRole:
        return file_name ? QVariant(QColor(Qt::black)) : QVariant(status_text_colour);
    default:
        return {};
    }
}

QVariant SourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the three horizontal sections have headers; vertical headers are empty.
    if (orientation != Qt::Horizontal || section < 0 || section >= column_count)
        return {};
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("SourceListModel", column_headings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

bool SourceListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Empty, nested, or out-of-range requests are refused with false.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rows_.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.remove(row, count);
    endRemoveRows();
    return true;
}

void SourceListModel::set_row_image(const QIcon &image)
{
    row_image_ = image;
    // An empty model has no cells to report, and rowCount() - 1 would be -1.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, file_name_column), index(rowCount() - 1, file_name_column),
                         {Qt::DecorationRole});
}

int SourceListModel::append_source(const QString &path, const QString &duration, const QString &sub_folder)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    rows_.append({next_id_, path, duration, {}, {}, sub_folder});
    endInsertRows();
    // Returns the id given to the new row; the next row gets the one after it.
    return next_id_++;
}

void SourceListModel::append_sources(const QList<NewSource> &sources)
{
    if (sources.isEmpty())
        return;
    const int first = rowCount();
    // One insertion notice covers the whole batch: three sources appended to five rows announce
    // rows 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(sources.size()) - 1);
    for (const NewSource &source : sources)
        rows_.append({next_id_++, source.path, source.duration, {}, {}, source.sub_folder});
    endInsertRows();
}

int SourceListModel::row_of(int id) const
{
    for (int row = 0; row < rows_.size(); ++row) {
        if (rows_[row].id == id)
            return row;
    }
    return -1;
}

int SourceListModel::id_at(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].id : -1;
}

QString SourceListModel::path_at(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].path : QString();
}

QString SourceListModel::duration_at(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].duration : QString();
}

QString SourceListModel::progress_at(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].progress : QString();
}

QString SourceListModel::sub_folder_at(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].sub_folder : QString();
}

void SourceListModel::set_duration(int id, const QString &duration)
{
    set_cell(row_of(id), duration_column, &Row::duration, duration);
}

bool SourceListModel::begin_conversion(int id)
{
    const int row = row_of(id);
    if (row < 0)
        return false;
    // The cell keeps what it showed until the first percent.
    rows_[row].state = JobState::running(0);
    return true;
}

void SourceListModel::show_percent(int id, int percent)
{
    const int row = row_of(id);
    // Percents for a row that is not running, such as one that has already ended, are dropped.
    if (row < 0 || rows_[row].state.status != JobStatus::running)
        return;
    // Shown as it comes, above 100 too: the engine's count may exceed the
    // packets counted beforehand.
    rows_[row].state.percent = percent;
    set_cell(row, progress_column, &Row::progress, progress_text(rows_[row].state));
}

void SourceListModel::end_conversion(int id, const JobState &state)
{
    const int row = row_of(id);
    if (row < 0)
        return;
    rows_[row].state = state;
    // The progress text is set directly rather than through set_cell, so that the signal fires
    // even when the text is unchanged.
    rows_[row].progress = progress_text(state);
    // The tool tip changes with the text, or alone when it stays "Failed".
    const QModelIndex cell = index(row, progress_column);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

JobState SourceListModel::state_at(int row) const
{
    // A row out of range gives a default JobState.
    return row >= 0 && row < rows_.size() ? rows_[row].state : JobState{};
}

std::vector<BatchRow> SourceListModel::batch_rows() const
{
    std::vector<BatchRow> rows;
    rows.reserve(rows_.size());
    for (const Row &row : rows_)
        rows.push_back({row.id, QFile::encodeName(row.path).toStdString(), QFile::encodeName(row.sub_folder).toStdString()});
    return rows;
}

void SourceListModel::set_cell(int row, Column column, QString Row::*field, const QString &text)
{
    // Unknown rows and unchanged text are ignored, so repeated equal updates send no signal.
    if (row < 0 || row >= rows_.size() || rows_[row].*field == text)
        return;
    rows_[row].*field = text;
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}
