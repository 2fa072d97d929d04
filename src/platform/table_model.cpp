// Item model over a table.
#include "platform/table_model.h"

#include "platform/prompter.h"

namespace kv {

// Presents a table to Qt views by translating model rows and columns into physical table rows and
// table columns and back. Both constructors resolve the columns first and connect to the table
// afterwards. Reads pass from data() through physicalRowAt() and tableColumn() to the table;
// writes pass from setData() through moveTableTo() into the table's edit state. Table signals come
// back as resets or dataChanged, and shownRows_ holds the row count last recorded, so that a state
// change which alters the count is answered with a full reset.
TableModel::TableModel(Table *table, QObject *parent) : QAbstractTableModel(parent), table_(table)
{
    QVector<Column> cs;
    if (table)
        for (int c = 0; c < table->columnCount(); ++c)
            cs.push_back(Column{table->column(c).name, QString(), false});
    setColumns(cs);
    connectTable();
}

TableModel::TableModel(Table *table, const QVector<Column> &columns, QObject *parent)
    : QAbstractTableModel(parent), table_(table)
{
    setColumns(columns);
    connectTable();
}

void TableModel::connectTable()
{
    if (!table_)
        return;
    connect(table_, &Table::tableReset, this, &TableModel::onReset);
    connect(table_, &Table::rowChanged, this, &TableModel::onRowChanged);
    connect(table_, &Table::stateChanged, this, &TableModel::onStateChanged);
    // The table's signal carries no row, so the model row is worked out when the signal arrives.
    connect(table_, &Table::currentChanged, this, [this] { Q_EMIT currentRowChanged(currentRow()); });
    // Qt clears QPointers before it emits destroyed, so table_ is already null here and rowCount()
    // gives 0 while views reread the model.
    connect(table_, &QObject::destroyed, this, [this] {
        beginResetModel();
        shownRows_ = 0;
        endResetModel();
    });
    // Starting value for the comparison in onStateChanged().
    shownRows_ = rowCount();
}

void TableModel::setColumns(const QVector<Column> &columns)
{
    // Names are resolved before beginResetModel(), so an unknown name that throws leaves the old
    // columns in place and no reset half open. Without a table each column maps to -1.
    std::vector<int> tc;
    for (const Column &c : columns)
        tc.push_back(table_ ? table_->col(c.name) : -1);
    beginResetModel();
    columns_ = columns;
    tableCols_ = std::move(tc);
    endResetModel();
}

int TableModel::tableColumn(int modelColumn) const
{
    return modelColumn >= 0 && modelColumn < int(tableCols_.size()) ? tableCols_[std::size_t(modelColumn)] : -1;
}

// A calculated Bool column does not count: it is shown as an ordinary value, without a check box.
bool TableModel::isBool(int modelColumn) const
{
    const int c = tableColumn(modelColumn);
    return table_ && c >= 0 && table_->column(c).type == ColumnType::Bool && !table_->column(c).isCalculated();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !table_)
        return 0;
    return table_->visibleRowCount() + (table_->state() == EditState::Insert ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

int TableModel::physicalRowAt(int modelRow) const
{
    if (!table_ || modelRow < 0)
        return -1;
    // The pending row is wedged in at ins and pushes later rows down by one. With ins = 2, model
    // row 1 is table position 1, row 2 is the pending row and row 3 is position 2.
    if (table_->state() == EditState::Insert) {
        const int ins = table_->pendingInsertPosition();
        if (modelRow == ins)
            return table_->currentPhysicalRow();
        return table_->physicalRow(modelRow > ins ? modelRow - 1 : modelRow);
    }
    return table_->physicalRow(modelRow);
}

int TableModel::modelRowOf(int physicalRow) const
{
    if (!table_ || physicalRow < 0)
        return -1;
    // Inverse of physicalRowAt(): with ins = 2, position 1 stays row 1 and position 2 becomes row
    // 3. The two must change together.
    if (table_->state() == EditState::Insert) {
        const int ins = table_->pendingInsertPosition();
        if (physicalRow == table_->currentPhysicalRow())
            return ins;
        const int p = table_->positionOf(physicalRow);
        return p < 0 ? -1 : (p >= ins ? p + 1 : p);
    }
    return table_->positionOf(physicalRow);
}

int TableModel::currentRow() const
{
    return table_ ? modelRowOf(table_->currentPhysicalRow()) : -1;
}

void TableModel::moveTableTo(int modelRow)
{
    if (!table_)
        return;
    const int target = physicalRowAt(modelRow);
    // Staying on the current row makes no move and so posts nothing; setData() relies on this to
    // change several cells of one row within a single edit.
    if (target < 0 || target == table_->currentPhysicalRow())
        return;
    table_->moveToRow(target);
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!table_ || !index.isValid())
        return QVariant();
    const int row = physicalRowAt(index.row());
    const int c = tableColumn(index.column());
    if (row < 0 || c < 0)
        return QVariant();
    const ColumnDef &cd = table_->column(c);
    const bool boolean = cd.type == ColumnType::Bool && !cd.isCalculated();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // Display gets no value for a Bool cell, so a view draws just the check box and no text
        // beside it.
        if (boolean)
            return role == Qt::EditRole ? table_->rowValue(row, c) : QVariant();
        const QVariant v = table_->rowValue(row, c);
        // Null text reaches an editor as an empty string; display and the other column types keep
        // the invalid variant.
        if (role == Qt::EditRole && !v.isValid() && (cd.type == ColumnType::Text || cd.type == ColumnType::Memo))
            return QString();
        return v;
    }
    case Qt::CheckStateRole:
        if (boolean)
            return table_->rowValue(row, c).toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Either flag is enough here; the role branches below decide whether the column suits the kind
    // of edit.
    if (!table_ || !index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int c = tableColumn(index.column());
    if (c < 0)
        return false;
    QString text;
    if (role == Qt::CheckStateRole) {
        if (!isBool(index.column()))
            return false;
        // The table takes its input as text. A partially checked state counts as False.
        text = value.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    } else if (role == Qt::EditRole) {
        if (isBool(index.column()))
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            text = value.toString();
    } else {
        return false;
    }
    try {
        // The move comes first because it may post a change pending in another row. An edit or
        // insert already under way is then joined, not started again.
        moveTableTo(index.row());
        if (!table_->isEditing())
            table_->edit();
        table_->setText(table_->column(c).name, text);
        return true;
    } catch (const TableError &e) {
        const QString message = e.message();
        // The pointer is tested again because code run during the edit may have destroyed the
        // table. The cancel is attempted before the message appears.
        if (table_)
            runCancellable([this] { table_->cancel(); });
        prompter().error(message);
    } catch (const SilentAbort &) {
        if (table_)
            runCancellable([this] { table_->cancel(); });
    }
    return false;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return QVariant();
    const Column &c = columns_[section];
    return c.caption.isEmpty() ? c.name : c.caption;
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !table_)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int c = tableColumn(index.column());
    // A column with no table column behind it can be selected but not changed.
    if (c < 0)
        return f;
    const bool editable = !readOnly_ && !table_->isReadOnly() && !columns_[index.column()].readOnly
                       && !table_->column(c).isCalculated();
    // Bool cells are toggled through their check box and get no editable flag, so a view opens no
    // editor on them.
    if (editable)
        f |= isBool(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

void TableModel::onReset()
{
    beginResetModel();
    endResetModel();
    shownRows_ = rowCount();
    // Views drop their current index on a reset, so the row is announced again even if it did not
    // move.
    Q_EMIT currentRowChanged(currentRow());
}

void TableModel::onRowChanged(int physicalRow)
{
    const int r = modelRowOf(physicalRow);
    // The row may lie outside the range or filter, and without columns there is no last cell to
    // build an index for.
    if (r < 0 || columns_.isEmpty())
        return;
    Q_EMIT dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
}

void TableModel::onStateChanged()
{
    // Entering or leaving an insert adds or removes the pending row.
    if (rowCount() != shownRows_) {
        onReset();
        return;
    }
    // With the count unchanged, only the current row can look different, for example when an edit
    // starts or ends.
    const int r = currentRow();
    if (r >= 0 && !columns_.isEmpty())
        Q_EMIT dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
}

} // namespace kv
