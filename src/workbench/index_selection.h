// What "Index Selection" lists: the scratch tables t_indicitesta_all and
// t_indici_all filled from the current table's unique indexes and, on
// request, its non-unique ones, and the digits-only rule of the expression
// edits. Qt Core only; the dialog is Tf_sceltachiave (selection_dialogs.h).
#pragma once

#include <QString>

namespace kv {

class Tdm_form;

// Opens both scratch tables empty and copies the current table's unique
// heads (unique = true) and their segments into them; with withNonUnique
// also the non-unique heads and segments (unique = false), their ids offset
// by the highest unique id, so that after deletes (ids with gaps) no
// non-unique head shares an id, or segments, with a unique one. Reads the
// index tables through their rows: no current row moves.
void fillIndexSelection(Tdm_form &dm, bool withNonUnique);

// Empties and closes both scratch tables.
void clearIndexSelection(Tdm_form &dm);

// An expression edit takes an expression number: digits only (or nothing).
// Any other text would become a broken expression call in the scripts.
bool isExpressionNumberText(const QString &text);

} // namespace kv
