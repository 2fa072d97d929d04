// "&Move" of the tables grid: a block of tables From..To moved after the
// current table, renumbering every table so the ids stay 1..N. The ids change
// in one step (renumberTables), which carries each table's fields, indexes
// and segments along as setting each Id through its column would. Qt Core
// only.
#pragma once

#include <QString>

namespace kv {

class Tdm_form;

// The bounds typed into "Move rows": whole numbers with 1 <= From <= To <= N
// (N the number of tables); false for anything else.
bool tableMoveBounds(const QString &from, const QString &to, int tableCount, int *first, int *last);

// Moves the tables From..To so that they follow the current table T when T
// lies before the block, and end at T when T lies after it. A pending
// insert of t_tabelle is cancelled first. Nothing changes (false) when a
// bound is not valid, there is no current table, or T lies inside the
// block; read-only tables are refused with the engine's error before any id
// changes. True when the tables moved.
bool moveTables(Tdm_form &dm, const QString &from, const QString &to);

} // namespace kv
