// Builders for the column lists of table declarations.
#include "platform/table.h"

namespace kv {

// width and entryWidth are stored as given, without a check or a relation between them.
ColumnDef textCol(const QString &name, int width, int entryWidth)
{
    ColumnDef c;
    c.name = name;
    c.type = ColumnType::Text;
    c.width = width;
    c.entryWidth = entryWidth;
    return c;
}

ColumnDef memoCol(const QString &name)
{
    ColumnDef c;
    c.name = name;
    c.type = ColumnType::Memo;
    return c;
}

// Sets name and type only; width, entryWidth and calc keep the defaults of ColumnDef.
static ColumnDef typed(const QString &name, ColumnType t)
{
    ColumnDef c;
    c.name = name;
    c.type = t;
    return c;
}

ColumnDef intCol(const QString &name) { return typed(name, ColumnType::Int32); }
ColumnDef smallIntCol(const QString &name) { return typed(name, ColumnType::Int16); }
ColumnDef largeIntCol(const QString &name) { return typed(name, ColumnType::Int64); }
ColumnDef boolCol(const QString &name) { return typed(name, ColumnType::Bool); }

// A text column with calc set: fn gets the table and a row number and returns the value. It is
// only stored here, so whatever it captures must live as long as the column definition.
ColumnDef calcCol(const QString &name, int width, std::function<QVariant(const Table &, int row)> fn)
{
    ColumnDef c;
    c.name = name;
    c.type = ColumnType::Text;
    c.width = width;
    c.calc = std::move(fn);
    return c;
}

} // namespace kv
