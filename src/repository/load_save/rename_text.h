// Text rewrites of the rename cascades: given a stored value (an expression
// text, an operation reference, a control binding, a list source, a column
// options string, a SQL formula) and an old and a new name, return the value
// with every reference to the old name turned into the new one. Pure
// functions: the cascades in rename_cascades.cpp walk the tables and call
// these on each column.
//
// Every name is matched exactly: names are spliced into patterns through
// QRegularExpression::escape and delimited by quotes, markers or a
// word boundary, so renaming "a" never touches "ab"; replacement text is
// assembled from the captures, so "\" or "$" in a new name is copied as it is.
#pragma once

#include <QString>

namespace kv::rename {

// Field references, the pseudo-views and their builders are those of
// repository/script_text.h (kv::fieldRef, kv::viewRef, kv::programVarsView).

// --- view rename ---------------------------------------------------------
// Calls q7val, q7pre, q7zero, q7isnull, q7nullify, q7record_log whose first
// argument is the quoted old view get it as 'new'; calls whose name begins
// with "q7view" (and has more after it) likewise.
QString viewInExpression(const QString &text, const QString &oldView, const QString &newView);
// A control binding: the view alone, or the view part of a field reference.
QString viewInControlBinding(const QString &binding, const QString &oldView, const QString &newView);
// q7_view2list("old" -> q7_view2list("new".
QString viewInListSource(const QString &listSource, const QString &oldView, const QString &newView);
// Operation reference: 0x7F old 0x81 and 0x7F old "::".
QString viewInOperationRef(const QString &ref, const QString &oldView, const QString &newView);
// Call parameter lines and protocol line fields: 0x7F old 0x81.
QString viewInFieldRefs(const QString &text, const QString &oldView, const QString &newView);

// --- view field alias ------------------------------------------------------
// q7<name>( 'view' , 'old' ) -> q7<name>('view', 'new'
QString fieldInExpression(const QString &text, const QString &view,
                          const QString &oldField, const QString &newField);
// R(old) followed by a non-word character or the end -> R(new).
QString fieldInCallParams(const QString &text, const QString &view,
                          const QString &oldField, const QString &newField);
// q7_view2list("view", "old" and q7_view2list("view", "<key>", "old").
QString fieldInListSource(const QString &listSource, const QString &view,
                          const QString &oldField, const QString &newField);
// Locate key list of a Recordset Locate on the view: "old"=> -> "new"=>.
QString fieldInLocateKeys(const QString &keys, const QString &oldField, const QString &newField);
// SQL formula lines: a line 0x7F + old (whole alias) -> 0x7F + new.
QString fieldInSqlFormula(const QString &sql, const QString &oldField, const QString &newField);

// --- program variable --------------------------------------------------------
// (<S> stands for the section sign, byte 0xA7, kv::kSection)
// q7<name>( 'prg<S>_<S>var' , 'old' ) -> q7<name>('prg<S>_<S>var','new'
QString variableInExpression(const QString &text, const QString &oldVar, const QString &newVar);

// --- action --------------------------------------------------------------------
// Column options string of a grid column: when its twelfth field (the header
// action, quoted) names the old action, it names the new one. Returns the
// value unchanged otherwise.
QString actionInColumnOptions(const QString &options, const QString &oldAction,
                              const QString &newAction);
// Execute action reference "old::..." -> "new::...".
QString actionInExecuteRef(const QString &ref, const QString &oldAction, const QString &newAction);

// --- form --------------------------------------------------------------------------
// q7form<name>('old' and q7ctrl<name>('old' -> the new form.
QString formInExpression(const QString &text, const QString &oldForm, const QString &newForm);
// Design stage of a form: "_stage_" + form.
QString designStage(const QString &form);

// --- parameter number ------------------------------------------------------------
// q7par(old) -> q7par(new).
QString parameterInExpression(const QString &text, const QString &oldId, const QString &newId);
// Return parameter reference old::name -> new::name (the whole number and the
// whole name only).
QString parameterInReturnRef(const QString &text, const QString &oldId, const QString &newId,
                             const QString &name);

} // namespace kv::rename
