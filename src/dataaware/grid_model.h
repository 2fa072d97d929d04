// A table model with the looks a grid of the editors needs: a font colour
// per row (the operations grid colours each statement by its kind) and a
// grey background for the read-only columns; a masked column (a password)
// gives only its mask for display and no tool tip, status or accessible text.
#pragma once

#include "platform/table_model.h"

#include <QColor>

#include <functional>

namespace kv {

class GridModel : public TableModel {
    Q_OBJECT
public:
    using TableModel::TableModel;

    // The font colour of a model row; an invalid colour keeps the default.
    void setRowForeground(std::function<QColor(int modelRow)> fn);
    // The background of read-only columns (default light grey).
    void setReadOnlyBackground(const QColor &colour) { readOnlyBackground_ = colour; }
    // The model column holds a secret: see above. The edit role still gives
    // the stored value, for the password entry.
    void setMaskedColumn(int modelColumn) { masked_ = modelColumn; }
    int maskedColumn() const { return masked_; }
    // Every cell drawn again (after the colours changed).
    void repaintAll();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::function<QColor(int)> rowForeground_;
    QColor readOnlyBackground_{0xD4, 0xD0, 0xC8};
    int masked_ = -1;
};

} // namespace kv
