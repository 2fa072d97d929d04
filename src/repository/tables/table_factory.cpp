// Turns a table declaration into an engine table.
#include "platform/table.h"
#include "repository/tables/schema.h"

namespace kv {

// Maps each declared column to the column definition of its kind, builds the table from that list,
// then sets the order and adds the unique keys, which name columns the table already has by then.
std::unique_ptr<Table> createTableFromSchema(const TableSchema &schema, CalcSlots *calcSlots,
                                             QObject *parent)
{
    QVector<ColumnDef> defs;
    defs.reserve(schema.columns.size());
    for (const ColumnSchema &c : schema.columns) {
        ColumnDef d;
        switch (c.kind) {
        case ColumnKind::Text: d = textCol(c.name, c.width, c.entryWidth); break;
        case ColumnKind::Memo: d = memoCol(c.name); break;
        case ColumnKind::SmallInt: d = smallIntCol(c.name); break;
        case ColumnKind::Int: d = intCol(c.name); break;
        case ColumnKind::LargeInt: d = largeIntCol(c.name); break;
        case ColumnKind::Bool: d = boolCol(c.name); break;
        case ColumnKind::Calculated:
        case ColumnKind::Lookup: {
            // Without `calcSlots` the column gets an empty function of its own and reads as null.
            std::shared_ptr<CalcFunction> slot =
                calcSlots ? calcSlots->slot(schema.name, c.name) : std::make_shared<CalcFunction>();
            // The lambda shares ownership of the slot and looks into it at each call, so a
            // function put there after the table exists takes effect at once.
            d = calcCol(c.name, c.width, [slot](const Table &t, int row) -> QVariant {
                return *slot ? (*slot)(t, row) : QVariant();
            });
            break;
        }
        }
        // Set after the switch because each case overwrites the whole of `d`.
        d.defaultValue = c.defaultValue;
        d.required = c.required;
        defs.push_back(d);
    }
    auto table = std::make_unique<Table>(schema.name, defs, parent);
    table->setOrder(schema.order);
    for (const QStringList &k : schema.uniqueKeys)
        table->addUniqueKey(k);
    return table;
}

} // namespace kv
