// Table definition numbers given in one step: used where many tables change
// their Id at once (the move of a block of tables), so that each row of the
// fields, indexes and segments is rewritten once instead of once per table.
// Qt Core only.
#pragma once

#include <QHash>

namespace kv {

class Tdm_form;

// Every table definition whose Id is a key of newIds takes the mapped
// number, and its fields, unique indexes, non-unique indexes and their
// segments follow it. The result is what setting each Id through its
// column, one after the other, gives: the same rows in the same order, and
// tables_modified set. The numbers after the change must all differ and
// every table must take changes; otherwise TableError, and nothing changes.
// Pending changes of the six tables are posted first.
void renumberTables(Tdm_form &dm, const QHash<int, int> &newIds);

} // namespace kv
