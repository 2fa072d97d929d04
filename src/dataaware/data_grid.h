// A grid over a TableModel: the view's current row and the table's current
// row follow each other; leaving a row posts its pending change (as every
// move of the table does); F6 cancels the pending change. A refused change
// (a post or a value the table does not take) shows its message through the
// prompter and is cancelled.
#pragma once

#include "platform/table_model.h"

#include <QPointer>
#include <QTableView>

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

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<TableModel> model_;
    bool syncing_ = false;

    void followTable();
    void report(const QString *message);
};

} // namespace kv
