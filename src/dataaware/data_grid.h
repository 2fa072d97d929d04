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
// Beside them: pick lists whose items are shown one way and stored another,
// a masked password column, incremental search in one column, several rows
// selected in the order they were picked, and check-mark columns.
#pragma once

#include "platform/table_model.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <functional>

namespace kv {

// An item of a pick list: the text the drop-down and the cell show, and the
// text stored when it is picked.
struct PickItem {
    QString shown;
    QString stored;
};

// The mask a password cell shows: nothing for an empty value, else a fixed
// run of asterisks that does not tell the length.
QString passwordMask(const QString &value);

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
    // The cells of the model column are edited in a drop-down of the shown
    // texts; picking one stores its stored text (through the column's rule),
    // and a stored value that belongs to an item is drawn as its shown text.
    void setPickList(int modelColumn, const QVector<PickItem> &items, int visibleRows = 8);
    // The text a cell draws (a pick item's shown text, a password's mask;
    // nothing for a check mark).
    QString cellText(int modelRow, int modelColumn) const;
    // The column holds a password: the cell draws a fixed mask (nothing for
    // an empty value), the model gives no tool tip or accessible text of it
    // (a GridModel masks its display role too), and the cell is edited in a
    // password entry. Leaving the entry unchanged stores nothing.
    void setPasswordColumn(int modelColumn);
    // A check mark drawn in the middle of the cell of a boolean column; one
    // click or the space bar turns it over.
    void setCheckMarkColumn(int modelColumn);
    // A small "..." button at the right of the model column's cell (of the
    // current cell only, unless alwaysShown); a click on it sends
    // editButtonClicked with the cell's row made current.
    void setEditButtonColumn(int modelColumn, bool alwaysShown);
    // Typing into the model column (while no cell is edited) searches: the
    // row whose text starts with what was typed, ignoring letter case,
    // becomes current; Backspace takes the last letter back; a pause longer
    // than the keyboard interval, or another cell made current, starts a
    // new search. F2 and a double click
    // edit the cell. The search goes on while the table takes no changes.
    // With fromAnyColumn the keys search whichever column is focused (for a
    // read-only grid, where typing edits nothing).
    void setIncrementalSearchColumn(int modelColumn, bool fromAnyColumn = false);
    void clearSearch() { searchText_.clear(); }
    int incrementalSearchColumn() const { return searchColumn_; }
    QString searchText() const { return searchText_; }
    // Several rows can be selected (Ctrl+click, Shift+click, Ctrl+Space);
    // pickedRows gives the model rows selected, in the order they were picked.
    void setMultiSelect(bool on);
    QList<int> pickedRows() const { return picked_; }
    // The physical table rows of pickedRows.
    QList<int> pickedTableRows() const;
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
    void editButtonClicked(int column);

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
    int searchColumn_ = -1;
    QObject *searchFilter_ = nullptr;
    bool searching_ = false;
    bool searchAnyColumn_ = false;
    QString searchText_;
    QElapsedTimer searchClock_;
    QList<int> picked_;

    void followTable();
    bool searchKey(QKeyEvent *event);
    void selectionMoved(const QItemSelection &selected, const QItemSelection &deselected);
    void report(const QString *message);
};

} // namespace kv
