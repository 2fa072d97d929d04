/*
 * Switches the controls of a fixed set of tables off and on together, counting the open levels.
 */
#include "repository/choosers/table_defs_refresh.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

namespace kv {

// Nothing here deletes the tables, so they must outlive this object.
TableDefsRefresh::TableDefsRefresh(Tdm_form &dm)
    : tables_{dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu,
              dm.t_indicinu}
{
}

void TableDefsRefresh::disabilitatablerep()
{
    for (Table *t : tables_)
        t->disableControls();
    ++depth_;
}

void TableDefsRefresh::abilitatablerep()
{
    if (depth_ == 0)
        return;
    --depth_;
    for (Table *t : tables_)
        t->enableControls();
}

} // namespace kv
