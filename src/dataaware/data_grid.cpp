// Grid over a table model.
#include "dataaware/data_grid.h"

#include "platform/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace kv {

namespace {

// A drop-down of fixed items; only a chosen item is stored.
class LookupDelegate : public QStyledItemDelegate {
public:
    LookupDelegate(QStringList items, int rows, QObject *parent)
        : QStyledItemDelegate(parent), items(std::move(items)), rows(rows)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(items);
        box->setMaxVisibleItems(rows);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        if (box->currentIndex() >= 0 && box->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, box->currentText());
    }

private:
    QStringList items;
    int rows;
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

void DataGrid::setTableModel(TableModel *model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    if (model)
        connect(model, &TableModel::currentRowChanged, this, [this](int) { followTable(); });
    followTable();
}

void DataGrid::followTable()
{
    if (!model_ || syncing_)
        return;
    const int row = model_->currentRow();
    const QModelIndex cur = currentIndex();
    if (row < 0 || (cur.isValid() && cur.row() == row))
        return;
    syncing_ = true;
    const int column = cur.isValid() ? cur.column() : 0;
    setCurrentIndex(model_->index(row, std::max(0, column)));
    syncing_ = false;
}

void DataGrid::report(const QString *message)
{
    if (Table *t = table())
        runCancellable([t] { t->cancel(); });
    if (message)
        prompter().error(*message);
}

void DataGrid::setLookupColumn(int modelColumn, const QStringList &items, int visibleRows)
{
    setItemDelegateForColumn(modelColumn, new LookupDelegate(items, visibleRows, this));
}

void DataGrid::setZoomEnabled(bool on)
{
    zoom_ = on;
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::focusColumn(int modelColumn)
{
    if (!model_)
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : std::max(0, model_->currentRow());
    if (row < 0 || row >= model_->rowCount() || modelColumn < 0 || modelColumn >= model_->columnCount())
        return;
    setCurrentIndex(model_->index(row, modelColumn));
}

int DataGrid::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason && !isPersistentEditorOpen(currentIndex())
        && state() != QAbstractItemView::EditingState)
        Q_EMIT entered();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (zoom_) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) {
            setCurrentIndex(at);
            Q_EMIT zoomRequested(at.column());
        }
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Column exit and enter run once the row has settled; a move of the
    // focus made by their handlers sends no further pair.
    const bool columnMoved = current.isValid() && (!previous.isValid() || previous.column() != current.column());
    struct ColumnSignals {
        DataGrid *g; bool moved; int from, to;
        ~ColumnSignals()
        {
            if (!moved || g->columnSignals_)
                return;
            g->columnSignals_ = true;
            if (from >= 0)
                Q_EMIT g->columnExited(from);
            Q_EMIT g->columnEntered(to);
            g->columnSignals_ = false;
        }
    } signalsAfter{this, columnMoved && !syncing_, previous.isValid() ? previous.column() : -1,
                   current.column()};
    if (syncing_ || !model_ || !current.isValid() || !table())
        return;
    if (current.row() == model_->currentRow())
        return;
    Table *t = table();
    const int target = model_->physicalRowAt(current.row());
    syncing_ = true;
    try {
        t->moveToRow(target);
    } catch (const TableError &e) {
        const QString m = e.message();
        report(&m);
        runCancellable([&] { t->moveToRow(target); });
    } catch (const SilentAbort &) {
        report(nullptr);
        runCancellable([&] { t->moveToRow(target); });
    }
    syncing_ = false;
    followTable();
}

void DataGrid::cancelEdit()
{
    if (Table *t = table()) {
        try {
            t->cancel();
        } catch (const TableError &e) {
            prompter().error(e.message());
        } catch (const SilentAbort &) {
        }
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (keyHook_ && state() != QAbstractItemView::EditingState && keyHook_(event)) {
        event->accept();
        return;
    }
    if (zoom_ && event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            Q_EMIT zoomRequested(currentIndex().column());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
        if (state() == QAbstractItemView::EditingState) {
            // Close the open editor without committing its text.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            if (QWidget *editor = QApplication::focusWidget(); editor && editor != this)
                QCoreApplication::sendEvent(editor, &escape);
        }
        cancelEdit();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace kv
