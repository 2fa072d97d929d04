// Item model over a table: the "data source" that grids bind to. Rows are the
// table's visible rows (range and filter), plus the pending row while an
// insert is under way; columns are the table's columns or a chosen subset
// with captions. Edits go through the table (edit state, setText and its
// hooks); a refused edit is cancelled and its message shown through the
// prompter.
#pragma once

#include "platform/table.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace kv {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString name;         // table column
        QString caption;      // header text; the name when empty
        bool readOnly = false;
    };

    // All columns of the table, captioned with their names.
    explicit TableModel(Table *table, QObject *parent = nullptr);
    TableModel(Table *table, const QVector<Column> &columns, QObject *parent = nullptr);

    Table *table() const { return table_; }
    void setColumns(const QVector<Column> &columns);   // throws TableError for an unknown name
    const QVector<Column> &columns() const { return columns_; }
    int tableColumn(int modelColumn) const;            // -1 when out of range
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

    // Model row of the table's current row; -1 when there is none.
    int currentRow() const;
    // Physical table row shown in a model row; -1 when out of range.
    int physicalRowAt(int modelRow) const;
    // Model row that shows a physical table row; -1 when not shown.
    int modelRowOf(int physicalRow) const;
    // Makes the row shown at modelRow the table's current row (posting a
    // pending change first, as any move does). Throws what the move throws.
    void moveTableTo(int modelRow);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The table's current row moved (model row, -1 when none).
    void currentRowChanged(int row);

private:
    QPointer<Table> table_;
    QVector<Column> columns_;
    std::vector<int> tableCols_;
    bool readOnly_ = false;
    int shownRows_ = 0;

    void connectTable();
    void onReset();
    void onRowChanged(int physicalRow);
    void onStateChanged();
    bool isBool(int modelColumn) const;
};

} // namespace kv
