/*
 * Answers the display roles that differ from a plain table model and passes the rest to
 * TableModel. The masked column is tested first, so none of its text roles reach the later rules.
 */
#include "dataaware/grid_model.h"

#include "dataaware/data_grid.h"

#include <QBrush>

namespace kv {

void GridModel::setRowForeground(std::function<QColor(int modelRow)> fn)
{
    rowForeground_ = std::move(fn);
    repaintAll();
}

void GridModel::repaintAll()
{
    // An empty model has no corner cells to span, so nothing is emitted.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                           {Qt::ForegroundRole});
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && index.column() == masked_) {
        switch (role) {
        case Qt::DisplayRole:
            // The mask is built from the edit role, so an empty value can still be told from a
            // filled one.
            return passwordMask(TableModel::data(index, Qt::EditRole).toString());
        case Qt::ToolTipRole:
        case Qt::StatusTipRole:
        case Qt::WhatsThisRole:
        case Qt::AccessibleTextRole:
        case Qt::AccessibleDescriptionRole:
            return QVariant();
        default:
            break;
        }
    }
    if (role == Qt::ForegroundRole && rowForeground_ && index.isValid()) {
        // An invalid colour gives an empty variant, which leaves the view its default.
        const QColor c = rowForeground_(index.row());
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    if (role == Qt::BackgroundRole && index.isValid() && index.column() < columns().size()
        && columns()[index.column()].readOnly)
        return QBrush(readOnlyBackground_);
    return TableModel::data(index, role);
}

} // namespace kv
