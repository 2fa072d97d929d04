// The group-by view of a data grid: a box above the grid ("Group by:" and a
// column) that the grid's "Group" item shows and hides, and, while a column
// is chosen, a tree of the rows grouped by that column's value in place of
// the grid. The grouped rows are read-only; choosing one makes it the
// table's current row. Hiding the box shows the grid again.
#pragma once

#include "dataaware/data_grid.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QTreeWidget;

namespace kv {

class GroupByView : public QWidget {
    Q_OBJECT
public:
    // Takes the grid into the view; put the view where the grid would go.
    explicit GroupByView(DataGrid *grid, QWidget *parent = nullptr);

    DataGrid *grid() const { return grid_; }
    QWidget *groupBox() const { return box_; }
    QComboBox *groupColumn() const { return column_; }
    QTreeWidget *groupTree() const { return tree_; }

    bool boxShown() const;
    // The "Group" item: shows the box, or hides it and ungroups.
    void toggleBox();
    // Groups by a model column of the grid (-1: the grid again).
    void groupBy(int modelColumn);
    int groupedBy() const { return grouped_; }
    bool isGrouped() const { return grouped_ >= 0; }

private:
    void rebuild();
    void rowChosen();

    QPointer<DataGrid> grid_;
    QWidget *box_ = nullptr;
    QComboBox *column_ = nullptr;
    QTreeWidget *tree_ = nullptr;
    int grouped_ = -1;
    bool building_ = false;
};

} // namespace kv
