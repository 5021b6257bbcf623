// The file list as screen readers meet it: a table whose rows read the file
// name, the duration and the status, with a header row of the column names.
// Its children are the cells row by row, the header's first, as the list
// view numbers them in the focus and selection events it sends.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class QAccessibleTableModelChangeEvent;
class SourceListView;

class SourceListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit SourceListAccessible(SourceListView *view);
    ~SourceListAccessible() override;

    // Makes every SourceListView answer with one; safe to call often.
    static void install();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    SourceListView *view() const;

private:
    // The child number of the cell at row (-1 for the header) and column.
    int child_index(int row, int column) const;
    void forget_cells();

    // The cells handed out so far by child number; each is made once and
    // kept until the rows change under it.
    mutable QHash<int, QAccessible::Id> cells_;
};
