/*
 * Closes the cell editor first and posts second, since text still sitting in the editor would
 * otherwise be missing from the posted record.
 */
#include "tools/grid_editing.h"

#include "platform/prompter.h"
#include "platform/table.h"

namespace kv {

void postGridEdit(QAbstractItemView *grid, Table &t)
{
    endGridEditing(grid);
    if (!t.isEditing())
        return;
    try {
        if (!runCancellable([&] { t.post(); }))
            runCancellable([&] { t.cancel(); });
    } catch (const TableError &e) {
        prompter().error(e.message());
        runCancellable([&] { t.cancel(); });
    }
}

} // namespace kv
