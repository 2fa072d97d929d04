// Rename cascades: when the name of a view, a view field, a view table, an
// action, a program variable, a form or the number of a parameter is typed
// (set as text), every reference to it in the loaded program is rewritten so
// that no reference is left dangling: expressions, operations, controls,
// protocol lines, aggregations, forms, views, the start action and the SQL
// formula lines.
//
// installRenameCascades(dm) wraps the set-text hooks of
//   t_task.nome, t_select.con_nome, t_usa_file.con_nome, t_azioni.azione,
//   t_variabili_prg.alias, t_form.nomeform, t_parametri.id
// and adds after-post, after-cancel and before-delete hooks to those tables.
// It must run after the name rules are installed (the wrapped hook does the
// normalisation and the duplicate checks and stores the name; the cascade
// runs once the new name is stored). Installing twice is a no-op.
//
// Behaviour in short:
// - Nothing cascades while program_loading or bulk_loading is set, when the
//   old or the new name is empty, when they are equal, or when another row of
//   the program already has the new name (the table's unique key refuses that
//   row when it is posted, and nothing else has been touched).
// - Each cascade lifts the links of the tables it rewrites, switches their
//   filters off, suspends their refresh and puts back their current rows; all
//   of that is restored also when an error passes. When a rewrite fails
//   half-way, the rows already rewritten and the typed name are put back.
// - A row is edited only when one of its values actually changes.
// - Cancelling the pending edit of the renamed row rewrites the references
//   back to the old name; the rewrites that concern rows of the renamed
//   table itself (SQL formula lines of the other fields of the view, catch
//   actions of other actions, parent forms of other forms) run when the row
//   is posted.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace kv {

class Tdm_form;

void installRenameCascades(Tdm_form &dm);

// What the workbench plugs in. Reached through renameHooks(dm) after
// installRenameCascades(dm).
struct RenameHooks {
    // The project tree shows a view under its new name (the view's node is
    // the parent of the selected node).
    std::function<void(const QString &oldName, const QString &newName)> viewRenamed;
};
// nullptr when the cascades are not installed on dm.
RenameHooks *renameHooks(Tdm_form &dm);

// The cascades themselves, for the program `prg`. They assume the renamed
// row has already stored the new name (or is about to) and do not touch it.
// Each either completes or, on an error, puts back what it changed and
// rethrows. The returned function puts back exactly what the cascade changed
// (where nobody changed it since), as when the rename is cancelled.
namespace cascade {
using Undo = std::function<void()>;
Undo renameView(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName);
// Steps on other tables (expressions, operations, controls, aggregations of
// view idtask, protocol lines).
Undo renameViewField(Tdm_form &dm, const QString &prg, int idtask, const QString &view,
                     const QString &oldName, const QString &newName);
// SQL formula lines of the fields of view idtask.
Undo renameViewFieldInFormulas(Tdm_form &dm, const QString &prg, int idtask,
                               const QString &oldName, const QString &newName);
Undo renameViewTable(Tdm_form &dm, const QString &prg, int idtask, const QString &oldName,
                     const QString &newName);
// Everything but the catch actions of the actions (renameActionInCatch).
Undo renameAction(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName);
Undo renameActionInCatch(Tdm_form &dm, const QString &prg, const QString &oldName,
                         const QString &newName);
Undo renameVariable(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName);
// Controls and expressions; parent forms of other forms: renameFormInParents.
Undo renameForm(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName);
Undo renameFormInParents(Tdm_form &dm, const QString &prg, const QString &oldName,
                         const QString &newName);
// Runs with program_loading set and the refresh of operations and
// expressions suspended.
Undo renumberParameter(Tdm_form &dm, const QString &prg, qint64 oldId, qint64 newId,
                       const QString &name);
} // namespace cascade

} // namespace kv
