// The rows of the main window's source list (the list view that is its
// control 1015): each source file with its duration and its progress. The
// list view shows the model; Add File, dropping, Remove and the batch change
// the rows through it, naming each row by an id that outlives the removal of
// its neighbours.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <vector>

#include "jobs/batch_host.h"
#include "jobs/job_state.h"

class SourceListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { file_name_column, duration_column, progress_column, column_count };

    explicit SourceListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    // The picture every row shows before its path.
    void set_row_image(const QIcon &image);

    // Appends a row with an empty Progress cell and returns its id: not
    // negative, never given to another row of this model. sub_folder: the
    // place of the output under the output folder for a file of an added
    // folder ("Album/CD1"), empty for a file added on its own.
    int append_source(const QString &path, const QString &duration = {}, const QString &sub_folder = {});

    // A row to append: path, duration and sub_folder as append_source takes them.
    struct NewSource {
        QString path;
        QString duration;
        QString sub_folder;
    };
    // Appends sources as rows in one go, in order.
    void append_sources(const QList<NewSource> &sources);

    // The row now holding id, or -1 when it has been removed.
    int row_of(int id) const;
    int id_at(int row) const;
    QString path_at(int row) const;
    QString duration_at(int row) const;
    QString progress_at(int row) const;
    QString sub_folder_at(int row) const;

    // Fills the Duration cell of a row added before its probe finished.
    void set_duration(int id, const QString &duration);

    // The row's file starts converting: from now on its Progress cell takes
    // percents. Returns false when the row is gone.
    bool begin_conversion(int id);

    // Writes percent as "%d%%" while the row is converting; a percent that
    // arrives for any other row, or after its final status, is dropped.
    void show_percent(int id, int percent);

    // Writes the row's final state, job_state_text's, and stops it taking
    // percents; a failed row's reason becomes its Progress cell's tool tip.
    void end_conversion(int id, const JobState &state);

    // How the row's file stands in the batch; waiting before its first.
    JobState state_at(int row) const;

    // Every row now, in list order, as a batch takes them.
    std::vector<BatchRow> batch_rows() const;

private:
    struct Row {
        int id;
        QString path;
        QString duration;
        QString progress;
        JobState state{};  // running from begin_conversion to end_conversion
        QString sub_folder = {};
    };

    void set_cell(int row, Column column, QString Row::*field, const QString &text);

    QList<Row> rows_;
    int next_id_ = 0;
    QIcon row_image_;
};
