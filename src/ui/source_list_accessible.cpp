/*
 * Gives SourceListView an accessibility interface that presents it as a table with a header row.
 * install registers a factory that answers for SourceListView widgets. Children are numbered row
 * by row, with the header as row -1. Cells are SourceListCell objects made on demand in child,
 * registered with QAccessible and cached by child number in cells_. A cached cell is reused only
 * while it still stands at the same row and column, and all cells are dropped on a model change or
 * on destruction. Selection is by row and goes straight to the view's selection model.
 */
#include "ui/source_list_accessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "ui/source_list_view.h"

namespace {

// One cell of the list, or of its header row when row is -1. A data cell
// follows its row through insertions and removals above it and is invalid
// once the row is gone.
class SourceListCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // A header cell keeps only its column; a data cell keeps a persistent index, so that rows
    // inserted or removed above it shift it.
    SourceListCell(SourceListView *view, int row, int column)
        : view_(view), column_(column), header_(row < 0)
    {
        if (!header_)
            index_ = view->model()->index(row, column);
    }

    bool isValid() const override
    {
        // The view may be destroyed, or lose its model, while a screen reader still holds the
        // cell; view_ is a QPointer, so this check sees the destruction.
        if (!view_ || !view_->model())
            return false;
        // A header cell stays valid while its column exists, and a data cell while its row does.
        return header_ ? column_ < view_->model()->columnCount() : index_.isValid();
    }

    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        // Only the name is given: the header's column title or the cell's display text.
        if (t != QAccessible::Name || !isValid())
            return {};
        if (header_)
            return view_->model()->headerData(column_, Qt::Horizontal).toString();
        return index_.data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (header_) {
            const QHeaderView *header = view_->header();
            const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                                header->height());
            // Section positions are in the header viewport's coordinates, so they are mapped to
            // the screen coordinates the interface reports.
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        const QRect cell = view_->visualRect(index_);
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override { return header_ ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (header_)
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        // A cell counts as focused when the view has focus and the current index is on its row,
        // whatever the current column, so every cell of the current row reports focus.
        state.focused = view_->hasFocus() && view_->currentIndex().row() == index_.row();
        // Cells scrolled out of the viewport report themselves invisible.
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index_));
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                       : nullptr;
    }

    bool isSelected() const override
    {
        // Selection is by row: a data cell reads as selected when its whole row is.
        return !header_ && isValid() && view_->selectionModel() &&
               view_->selectionModel()->isRowSelected(index_.row(), index_.parent());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        if (header_ || !isValid())
            return {};
        QAccessibleTableInterface *list = table()->tableInterface();
        // The header cell is fetched through the table so that it is the same cached interface
        // that cellAt(-1, column) hands out.
        return {list->cellAt(-1, column_)};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return header_ || !index_.isValid() ? -1 : index_.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Where the cell stands now, as the table numbers it.
    std::pair<int, int> position() const { return {rowIndex(), column_}; }

private:
    QPointer<SourceListView> view_;
    int column_;
    bool header_;
    QPersistentModelIndex index_;
};

QAccessibleInterface *source_list_factory(const QString &class_name, QObject *object)
{
    // Only widget objects whose class name is SourceListView get this interface; for anything else
    // the factory returns null.
    if (class_name == QLatin1String("SourceListView") && object && object->isWidgetType())
        return new SourceListAccessible(static_cast<SourceListView *>(object));
    return nullptr;
}

}  // namespace

SourceListAccessible::SourceListAccessible(SourceListView *view) : QAccessibleWidget(view, QAccessible::Table) {}

SourceListAccessible::~SourceListAccessible()
{
    // Cells are registered with QAccessible apart from this object, so they are unregistered and
    // deleted here.
    forget_cells();
}

void SourceListAccessible::install()
{
    // The factory is installed once per process, on the first call, through the initialiser of a
    // function-local static.
    static const bool installed = [] {
        QAccessible::installFactory(source_list_factory);
        return true;
    }();
    (void)installed;
}

SourceListView *SourceListAccessible::view() const
{
    return static_cast<SourceListView *>(widget());
}

QAccessible::State SourceListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection ||
                            view()->selectionMode() == QAbstractItemView::MultiSelection;
    return state;
}

int SourceListAccessible::columnCount() const
{
    return view()->model() ? view()->model()->columnCount() : 0;
}

int SourceListAccessible::rowCount() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

int SourceListAccessible::child_index(int row, int column) const
{
    // With 3 columns, for example, header column 1 is child 1, and row 2, column 0 is child (2 +
    // 1) × 3 + 0 = 9.
    return (row + 1) * columnCount() + column;
}

int SourceListAccessible::childCount() const
{
    // One extra row counts the header; a model with no columns has no children.
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface *SourceListAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || index >= childCount() || columns == 0)
        return nullptr;
    // This is the inverse of child_index: with 3 columns, child 9 gives row 2, column 0, and child
    // 1 gives the header row -1.
    const int row = index / columns - 1;
    const int column = index % columns;
    if (const auto cached = cells_.constFind(index); cached != cells_.constEnd()) {
        auto *cell = static_cast<SourceListCell *>(QAccessible::accessibleInterface(*cached));
        // Rows added or removed above a cell move it: it is made afresh
        // for the place it no longer has.
        if (cell && cell->isValid() && cell->position() == std::pair(row, column))
            return cell;
        // A cell that is stale or has moved is unregistered and deleted before a new one takes its
        // number.
        QAccessible::deleteAccessibleInterface(*cached);
        cells_.remove(index);
    }
    auto *cell = new SourceListCell(view(), row, column);
    // Registering gives the cell an id, which cells_ keeps under the child number.
    cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int SourceListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Only cells whose parent is this table are numbered; their row and column map back through
    // child_index, with header cells landing on the first numbers.
    if (!child || child->parent() != this)
        return -1;
    const QAccessibleTableCellInterface *cell =
        const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    if (!cell)
        return -1;
    return child_index(cell->rowIndex(), cell->columnIndex());
}

QAccessibleInterface *SourceListAccessible::childAt(int x, int y) const
{
    const QPoint global(x, y);
    const QHeaderView *header = view()->header();
    // A point over the visible header gives the header cell of the column under it; otherwise it
    // gives the item under the point in the list's viewport, if there is one.
    const QPoint in_header = header->viewport()->mapFromGlobal(global);
    if (header->isVisible() && header->viewport()->rect().contains(in_header)) {
        const int column = header->logicalIndexAt(in_header);
        return column >= 0 ? cellAt(-1, column) : nullptr;
    }
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *SourceListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (!view()->hasFocus() || !current.isValid())
        return nullptr;
    return cellAt(current.row(), current.column());
}

void *SourceListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *SourceListAccessible::cellAt(int row, int column) const
{
    // Row -1 is allowed and names the header; anything outside the model's rows and columns gives
    // null.
    if (row < -1 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return child(child_index(row, column));
}

int SourceListAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> SourceListAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (int row : selectedRows())
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    return cells;
}

QString SourceListAccessible::columnDescription(int column) const
{
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString SourceListAccessible::rowDescription(int) const
{
    return {};
}

int SourceListAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

QList<int> SourceListAccessible::selectedRows() const
{
    QList<int> rows;
    // Sorted so that rows come back in ascending order, whatever order the selection model gives
    // them in.
    if (const QItemSelectionModel *selection = view()->selectionModel())
        for (const QModelIndex &index : selection->selectedRows())
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool SourceListAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel *selection = view()->selectionModel();
    return selection && selection->isRowSelected(row, {});
}

bool SourceListAccessible::selectRow(int row)
{
    QItemSelectionModel *selection = view()->selectionModel();
    if (!selection || row < 0 || row >= rowCount())
        return false;
    // Selecting column 0 with the Rows flag selects the whole row; a row out of range, or a
    // missing selection model, gives false.
    selection->select(view()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool SourceListAccessible::unselectRow(int row)
{
    QItemSelectionModel *selection = view()->selectionModel();
    if (!selection || row < 0 || row >= rowCount())
        return false;
    selection->select(view()->model()->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

// Any change to the model may move rows, so every cached cell is dropped and made afresh on
// demand.
void SourceListAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    forget_cells();
}

void SourceListAccessible::forget_cells()
{
    for (QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
}
