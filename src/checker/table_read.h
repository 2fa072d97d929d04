// Reading repository tables without moving them: every row regardless of
// range and filter, in the table's order, a column's value by physical row.
#pragma once

#include "platform/table.h"

#include <QString>
#include <QVariant>

namespace kv {

// A column of a table read by physical row.
class ColumnRead {
public:
    ColumnRead(const Table &t, const char *column) : t(t), c(t.col(QString::fromLatin1(column))) {}
    QVariant value(int row) const { return t.rowValue(row, c); }
    QString text(int row) const { return t.rowValue(row, c).toString(); }
    // 0 for null or a value that is no number.
    int integer(int row) const { return t.rowValue(row, c).toInt(); }
    bool isNull(int row) const { return !t.rowValue(row, c).isValid(); }

private:
    const Table &t;
    int c;
};

} // namespace kv
