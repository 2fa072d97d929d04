/*
 * Renumbers table definitions and the rows that refer to them in a single pass over six tables.
 * Pending edits are posted, then each table's rows are copied in order with the mapped numbers
 * filled in and handed to prepareRows. The contents are swapped in only once all six are prepared,
 * so a failure while preparing leaves the stored rows unreplaced.
 */
#include "repository/tables/table_ids.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <vector>

namespace kv {

void renumberTables(Tdm_form &dm, const QHash<int, int> &newIds)
{
    struct Part {
        Table *t;
        QString column;
        TableContent content;
    };
    const QString id = QStringLiteral("id_tabella");
    std::vector<Part> parts;
    parts.push_back({dm.t_tabelle, QStringLiteral("Id"), {}});
    for (Table *child : {dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu, dm.t_indicinu})
        parts.push_back({child, id, {}});
    std::vector<Table *> tables;
    for (const Part &p : parts)
        tables.push_back(p.t);
    // Comes before the posts, and before the empty-map return, so the check applies even when
    // there is nothing to renumber.
    rules::requireWritable(tables);
    if (newIds.isEmpty())
        return;
    for (Part &p : parts)
        if (p.t->isEditing())
            p.t->post();

    // Every table's new rows are made (and checked) before any is replaced.
    bool changed = false;
    for (Part &p : parts) {
        const int c = p.t->col(p.column);
        std::vector<QVariantList> rows;
        const std::vector<int> order = p.t->allRowsInOrder();
        rows.reserve(order.size());
        for (int r : order) {
            QVariantList values = p.t->storedValues(r);
            const QVariant old = values.at(c);
            if (old.isValid()) {
                // The lookup uses the number the row had at the start, so chains and swaps work:
                // with 1→2 and 2→1, a row with 1 becomes 2 and is not mapped back. Null values
                // stay null.
                const auto to = newIds.constFind(old.toInt());
                if (to != newIds.constEnd() && to.value() != old.toInt()) {
                    values[c] = to.value();
                    changed = true;
                }
            }
            rows.push_back(std::move(values));
        }
        p.content = p.t->prepareRows(rows);
    }
    if (!changed)
        return;
    // The details first: replacing the tables then makes them follow its
    // current row.
    for (std::size_t i = parts.size(); i-- > 0;)
        parts[i].t->replaceRows(std::move(parts[i].content));
    dm.tables_modified = true;
}

} // namespace kv
