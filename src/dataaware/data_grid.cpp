// Grid over a table model.
#include "dataaware/data_grid.h"

#include "platform/prompter.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace kv {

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

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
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
