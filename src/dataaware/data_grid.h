// A grid over a TableModel: the view's current row and the table's current
// row follow each other; leaving a row posts its pending change (as every
// move of the table does); F6 cancels the pending change. A refused change
// (a post or a value the table does not take) shows its message through the
// prompter and is cancelled.
//
// What the editors' grids share is here once: signals when the grid is
// entered and when a column is entered or left, a drop-down of fixed items
// for a column with the number of rows it shows, F5 and double click sent to
// the page's zoom, and a key hook that may take a key before the grid.
#pragma once

#include "platform/table_model.h"

#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace kv {

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setTableModel(TableModel *model);
    TableModel *tableModel() const { return model_; }
    Table *table() const { return model_ ? model_->table() : nullptr; }

    // Cancels the pending change of the table (the F6 key).
    void cancelEdit();

    // The cells of the model column are edited in a drop-down of the items,
    // showing `visibleRows` rows; a value that is no item is shown as text.
    void setLookupColumn(int modelColumn, const QStringList &items, int visibleRows);
    // F5 and a double click emit zoomRequested instead of editing the cell.
    void setZoomEnabled(bool on);
    // Runs before the grid handles a key; true takes the key.
    void setKeyHook(std::function<bool(QKeyEvent *)> hook) { keyHook_ = std::move(hook); }
    // Moves the focus to a column of the current row.
    void focusColumn(int modelColumn);
    int focusedColumn() const;
    // A cell editor is open.
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }

Q_SIGNALS:
    void entered();                       // the grid got the focus
    void columnEntered(int column);
    void columnExited(int column);
    void zoomRequested(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointer<TableModel> model_;
    bool syncing_ = false;
    bool zoom_ = false;
    bool columnSignals_ = false;   // inside a column exit or enter
    std::function<bool(QKeyEvent *)> keyHook_;

    void followTable();
    void report(const QString *message);
};

} // namespace kv
