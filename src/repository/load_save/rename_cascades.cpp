// Rename cascades of the repository.
#include "repository/load_save/rename_cascades.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/program/operations.h"
#include "repository/load_save/rename_text.h"
#include "repository/tables/rules_common.h"
#include "repository/text/script_text.h"

#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

const char kStateName[] = "kv_rename_cascades";

// --- state kept per data module ------------------------------------------------

// Work left for the end of the renamed row's edit: what runs when the row is
// posted, and what puts the references back when the edit is cancelled.
struct Pending {
    Table::Bookmark row = -1;   // the renamed row; -1 while it is being inserted
    std::vector<std::function<void()>> onPost;
    std::vector<std::function<void()>> onCancel;   // run last to first
};

class RenameState : public QObject {
public:
    explicit RenameState(QObject *parent) : QObject(parent)
    {
        setObjectName(QString::fromLatin1(kStateName));
    }
    RenameHooks hooks;
    std::map<const Table *, Pending> pending;
};

RenameState *stateOf(Tdm_form &dm)
{
    return static_cast<RenameState *>(
        dm.findChild<QObject *>(QString::fromLatin1(kStateName), Qt::FindDirectChildrenOnly));
}

// --- the frame around a cascade ----------------------------------------------------

// One value a cascade changed.
struct Change {
    Table *table;
    Table::Bookmark row;
    QString column;
    QVariant before;
    QVariant after;
};
using ChangeLog = std::vector<Change>;

// Puts the values back, last change first. A cell that no longer holds what
// the cascade wrote was changed since by someone else and is left alone.
// Best effort: a row that cannot be put back does not stop the others.
void putBack(const ChangeLog &log)
{
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        Table &t = *it->table;
        try {
            if (t.isEditing())
                t.post();
            if (!t.gotoBookmark(it->row))
                continue;
            if (!rules::sameValue(t.value(it->column), it->after))
                continue;
            t.edit();
            t.setValueRaw(it->column, it->before);
            t.post();
        } catch (...) {
            if (t.isEditing())
                t.cancel();
        }
    }
}

// For the tables a cascade rewrites: refresh suspended, links lifted, filters
// off, current rows remembered. Every value changed through set() is logged;
// unless the scope is committed, the log is put back when it ends. All of it
// is undone in reverse order when the scope ends, also when an error passes.
class Scope {
public:
    explicit Scope(const std::vector<Table *> &tables) : list(tables)
    {
        for (Table *t : tables)
            suspends.push_back(std::make_unique<RefreshSuspend>(*t));
        for (Table *t : tables)
            lifts.push_back(std::make_unique<LinkLift>(*t));
        for (Table *t : tables)
            filters.push_back(std::make_unique<rules::FilterOff>(*t));
        for (Table *t : tables)
            marks.emplace_back(t, t->bookmark());
    }
    ~Scope()
    {
        if (!committed)
            putBack(log);
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            try {
                Table *t = it->first;
                if (!t->isEditing() && t->bookmarkValid(it->second))
                    t->gotoBookmark(it->second);
            } catch (...) {
                // The current row is a convenience; the data is already whole.
            }
        }
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    // Edits the current row of t: column := value, posted, logged.
    void set(Table &t, const QString &column, const QVariant &value)
    {
        const Table::Bookmark row = t.bookmark();
        const QVariant before = t.value(column);
        t.edit();
        try {
            t.setValue(column, value);
            t.post();
        } catch (...) {
            if (t.isEditing())
                t.cancel();
            throw;
        }
        log.push_back({&t, row, column, before, t.value(column)});
    }

    const std::vector<Table *> &tables() const { return list; }
    ChangeLog commit()
    {
        committed = true;
        return std::move(log);
    }

private:
    std::vector<Table *> list;
    std::vector<std::unique_ptr<RefreshSuspend>> suspends;
    std::vector<std::unique_ptr<LinkLift>> lifts;
    std::vector<std::unique_ptr<rules::FilterOff>> filters;
    std::vector<std::pair<Table *, Table::Bookmark>> marks;
    ChangeLog log;
    bool committed = false;
};

// What puts a committed cascade back: the same frame around the same tables.
cascade::Undo undoOf(Scope &scope, std::function<void()> after = {})
{
    auto log = std::make_shared<ChangeLog>(scope.commit());
    std::vector<Table *> tables = scope.tables();
    return [log, tables, after] {
        {
            Scope frame(tables);
            putBack(*log);
            frame.commit();
        }
        if (after)
            after();
    };
}

// Values to give one row: column name and new value, in order.
using RowChanges = std::vector<std::pair<QString, QVariant>>;
// Reads a row (physical index) and adds what it should become.
using RowRewrite = std::function<void(const Table &, int row, RowChanges &)>;

// Rewrites the rows of program prg in t (the scope must hold t). Rows are
// first read, then edited one by one, only those with a changed value.
void rewriteRows(Scope &scope, Table &t, const QString &prg, const RowRewrite &fn)
{
    const int prgCol = t.col(S("prg"));
    std::vector<std::pair<int, RowChanges>> todo;
    for (int row : t.allRowsInOrder()) {
        if (t.rowValue(row, prgCol).toString() != prg)
            continue;
        RowChanges changes;
        fn(t, row, changes);
        if (!changes.empty())
            todo.emplace_back(row, std::move(changes));
    }
    for (auto &[row, changes] : todo) {
        for (auto &[column, value] : changes) {
            if (t.currentPhysicalRow() != row || t.isEditing()) {
                const int pos = t.positionOf(row);
                if (pos < 0)
                    break;   // not reachable: leave the row as it is
                t.moveTo(pos);
                if (t.currentPhysicalRow() != row)
                    break;
            }
            scope.set(t, column, value);
        }
    }
}

QString textAt(const Table &t, int row, const QString &column)
{
    return t.rowValue(row, t.col(column)).toString();
}

// Adds column := f(value) when that differs.
void rewriteText(const Table &t, int row, const QString &column, RowChanges &out,
                 const std::function<QString(const QString &)> &f)
{
    const QString before = textAt(t, row, column);
    const QString after = f(before);
    if (after != before)
        out.emplace_back(column, after);
}

// Adds column := to when the value equals from.
void replaceEqual(const Table &t, int row, const QString &column, const QString &from,
                  const QString &to, RowChanges &out)
{
    if (textAt(t, row, column) == from)
        out.emplace_back(column, to);
}

// Every expression of the program: `return` first, then `expr`.
void rewriteExpressions(Scope &scope, Tdm_form &dm, const QString &prg,
                        const std::function<QString(const QString &)> &f)
{
    rewriteRows(scope, *dm.t_espressioni, prg, [&](const Table &t, int row, RowChanges &out) {
        rewriteText(t, row, S("return"), out, f);
        rewriteText(t, row, S("expr"), out, f);
    });
}

} // namespace

// --- the cascades ------------------------------------------------------------------------

namespace cascade {

Undo renameView(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName)
{
    Undo undo;
    {
        Scope scope({dm.t_espressioni, dm.t_controlliform, dm.t_operazioni, dm.t_reportfield,
                    dm.t_usa_file});
        rewriteExpressions(scope, dm, prg, [&](const QString &v) {
            return rename::viewInExpression(v, oldName, newName);
        });
        rewriteRows(scope, *dm.t_controlliform, prg, [&](const Table &t, int row, RowChanges &out) {
            rewriteText(t, row, S("riferimento"), out, [&](const QString &v) {
                return rename::viewInControlBinding(v, oldName, newName);
            });
            rewriteText(t, row, S("scelte_possibili"), out, [&](const QString &v) {
                return rename::viewInListSource(v, oldName, newName);
            });
        });
        rewriteRows(scope, *dm.t_operazioni, prg, [&](const Table &t, int row, RowChanges &out) {
            rewriteText(t, row, S("q7ref"), out, [&](const QString &v) {
                return rename::viewInOperationRef(v, oldName, newName);
            });
            rewriteText(t, row, S("callparam"), out, [&](const QString &v) {
                return rename::viewInFieldRefs(v, oldName, newName);
            });
        });
        rewriteRows(scope, *dm.t_reportfield, prg, [&](const Table &t, int row, RowChanges &out) {
            rewriteText(t, row, S("campo"), out, [&](const QString &v) {
                return rename::viewInFieldRefs(v, oldName, newName);
            });
        });
        // Views built on this view name it as their table.
        rewriteRows(scope, *dm.t_usa_file, prg, [&](const Table &t, int row, RowChanges &out) {
            if (textAt(t, row, S("tipo")) == QLatin1String("View"))
                replaceEqual(t, row, S("tabella"), oldName, newName, out);
        });
        undo = undoOf(scope, [d = &dm, oldName, newName] {
            if (RenameState *st = stateOf(*d); st && st->hooks.viewRenamed)
                st->hooks.viewRenamed(newName, oldName);
        });
    }
    if (RenameState *st = stateOf(dm); st && st->hooks.viewRenamed)
        st->hooks.viewRenamed(oldName, newName);
    return undo;
}

Undo renameViewField(Tdm_form &dm, const QString &prg, int idtask, const QString &view,
                     const QString &oldName, const QString &newName)
{
    const QString oldRef = fieldRef(view, oldName);
    const QString newRef = fieldRef(view, newName);
    Scope scope({dm.t_espressioni, dm.t_operazioni, dm.t_controlliform, dm.t_aggreg, dm.t_reportfield});
    rewriteExpressions(scope, dm, prg, [&](const QString &v) {
        return rename::fieldInExpression(v, view, oldName, newName);
    });
    rewriteRows(scope, *dm.t_operazioni, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("q7ref"), oldRef, newRef, out);
        // The keys of a Locate on this view name its fields.
        bool locate = false;
        if (textAt(t, row, S("operazione")) == QLatin1String(ops::kRecordset)) {
            const ops::RecordsetReference r = ops::parseRecordsetReference(textAt(t, row, S("q7ref")));
            locate = r.view == view && r.command == QLatin1String(ops::kLocate);
        }
        rewriteText(t, row, S("callparam"), out, [&](const QString &v) {
            const QString refs = rename::fieldInCallParams(v, view, oldName, newName);
            return locate ? rename::fieldInLocateKeys(refs, oldName, newName) : refs;
        });
    });
    rewriteRows(scope, *dm.t_controlliform, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("riferimento"), oldRef, newRef, out);
        rewriteText(t, row, S("scelte_possibili"), out, [&](const QString &v) {
            return rename::fieldInListSource(v, view, oldName, newName);
        });
    });
    rewriteRows(scope, *dm.t_aggreg, prg, [&](const Table &t, int row, RowChanges &out) {
        if (t.rowValue(row, t.col(S("idtask"))).toInt() == idtask)
            replaceEqual(t, row, S("campo_view"), oldName, newName, out);
    });
    rewriteRows(scope, *dm.t_reportfield, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("campo"), oldRef, newRef, out);
    });
    return undoOf(scope);
}

Undo renameViewFieldInFormulas(Tdm_form &dm, const QString &prg, int idtask, const QString &oldName,
                               const QString &newName)
{
    Scope scope({dm.t_select});
    rewriteRows(scope, *dm.t_select, prg, [&](const Table &t, int row, RowChanges &out) {
        if (t.rowValue(row, t.col(S("idtask"))).toInt() != idtask)
            return;
        rewriteText(t, row, S("sql"), out, [&](const QString &v) {
            return rename::fieldInSqlFormula(v, oldName, newName);
        });
    });
    return undoOf(scope);
}

Undo renameViewTable(Tdm_form &dm, const QString &prg, int idtask, const QString &oldName,
                     const QString &newName)
{
    Scope scope({dm.t_select});
    rewriteRows(scope, *dm.t_select, prg, [&](const Table &t, int row, RowChanges &out) {
        if (t.rowValue(row, t.col(S("idtask"))).toInt() == idtask)
            replaceEqual(t, row, S("tabella"), oldName, newName, out);
    });
    return undoOf(scope);
}

Undo renameAction(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName)
{
    dm.renamed_action_old = oldName;
    Scope scope({dm.t_controlliform, dm.t_form, dm.t_operazioni, dm.t_task});
    rewriteRows(scope, *dm.t_controlliform, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("azione"), oldName, newName, out);
        replaceEqual(t, row, S("ZoomAction"), oldName, newName, out);
        const QString type = textAt(t, row, S("tipo"));
        if (type == QLatin1String("navigator")) {
            for (const char *c : {"InsertAction", "DeleteAction", "PostAction", "UndoAction",
                                  "DetailAction", "SelectAction"})
                replaceEqual(t, row, S(c), oldName, newName, out);
        }
        if (type == QLatin1String("imglist") || type == QLatin1String("progress"))
            replaceEqual(t, row, S("extra2"), oldName, newName, out);
        if (!textAt(t, row, S("parent")).isEmpty())
            rewriteText(t, row, S("parent_info"), out, [&](const QString &v) {
                return rename::actionInColumnOptions(v, oldName, newName);
            });
    });
    rewriteRows(scope, *dm.t_form, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("closeclick_action"), oldName, newName, out);
        replaceEqual(t, row, S("refresh_action"), oldName, newName, out);
    });
    // The action's own statements, and the statements that call it.
    rewriteRows(scope, *dm.t_operazioni, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("azione"), oldName, newName, out);
        if (textAt(t, row, S("operazione")) == QLatin1String(ops::kExecuteAction))
            rewriteText(t, row, S("q7ref"), out, [&](const QString &v) {
                return rename::actionInExecuteRef(v, oldName, newName);
            });
    });
    rewriteRows(scope, *dm.t_task, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("recordprefix"), oldName, newName, out);
        replaceEqual(t, row, S("recordsufix"), oldName, newName, out);
    });
    // The start action follows the rename.
    Table &program = *dm.t_programmi;
    if (program.currentPhysicalRow() >= 0 && program.text(S("nome")) == prg) {
        const QString ref = program.text(S("ref"));
        if (!ref.isEmpty() && ref == dm.renamed_action_old)
            scope.set(program, S("ref"), newName);
    }
    return undoOf(scope);
}

Undo renameActionInCatch(Tdm_form &dm, const QString &prg, const QString &oldName,
                         const QString &newName)
{
    Scope scope({dm.t_azioni});
    rewriteRows(scope, *dm.t_azioni, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("fine"), oldName, newName, out);
    });
    return undoOf(scope);
}

Undo renameVariable(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName)
{
    const QString vars = programVarsView();
    const QString oldRef = fieldRef(vars, oldName);
    const QString newRef = fieldRef(vars, newName);
    Scope scope({dm.t_espressioni, dm.t_operazioni, dm.t_controlliform, dm.t_aggreg, dm.t_reportfield});
    rewriteExpressions(scope, dm, prg, [&](const QString &v) {
        return rename::variableInExpression(v, oldName, newName);
    });
    rewriteRows(scope, *dm.t_operazioni, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("q7ref"), oldRef, newRef, out);
        rewriteText(t, row, S("callparam"), out, [&](const QString &v) {
            return rename::fieldInCallParams(v, vars, oldName, newName);
        });
    });
    rewriteRows(scope, *dm.t_controlliform, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("riferimento"), oldRef, newRef, out);
    });
    rewriteRows(scope, *dm.t_aggreg, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("result_var"), oldName, newName, out);
    });
    rewriteRows(scope, *dm.t_reportfield, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("campo"), oldRef, newRef, out);
    });
    return undoOf(scope);
}

Undo renameForm(Tdm_form &dm, const QString &prg, const QString &oldName, const QString &newName)
{
    Scope scope({dm.t_controlliform, dm.t_espressioni});
    const QString oldStage = rename::designStage(oldName);
    const QString newStage = rename::designStage(newName);
    rewriteRows(scope, *dm.t_controlliform, prg, [&](const Table &t, int row, RowChanges &out) {
        if (textAt(t, row, S("nomeform")) != oldName)
            return;
        out.emplace_back(S("nomeform"), newName);
        replaceEqual(t, row, S("parent"), oldStage, newStage, out);
    });
    rewriteExpressions(scope, dm, prg, [&](const QString &v) {
        return rename::formInExpression(v, oldName, newName);
    });
    return undoOf(scope);
}

Undo renameFormInParents(Tdm_form &dm, const QString &prg, const QString &oldName,
                         const QString &newName)
{
    Scope scope({dm.t_form});
    rewriteRows(scope, *dm.t_form, prg, [&](const Table &t, int row, RowChanges &out) {
        replaceEqual(t, row, S("parentform"), oldName, newName, out);
    });
    return undoOf(scope);
}

Undo renumberParameter(Tdm_form &dm, const QString &prg, qint64 oldId, qint64 newId,
                       const QString &name)
{
    // The rewrites touch neither the program flag of the expressions nor
    // their calculated text.
    LoadingGuard loading(dm, LoadFlag::Program, {dm.t_operazioni, dm.t_espressioni});
    const QString oldText = QString::number(oldId);
    const QString newText = QString::number(newId);
    Scope scope({dm.t_espressioni, dm.t_operazioni});
    rewriteExpressions(scope, dm, prg, [&](const QString &v) {
        return rename::parameterInExpression(v, oldText, newText);
    });
    rewriteRows(scope, *dm.t_operazioni, prg, [&](const Table &t, int row, RowChanges &out) {
        if (textAt(t, row, S("operazione")) != QLatin1String(ops::kReturnParameter))
            return;
        for (const char *c : {"q7ref", "callparam"})
            rewriteText(t, row, S(c), out, [&](const QString &v) {
                return rename::parameterInReturnRef(v, oldText, newText, name);
            });
    });
    Undo inner = undoOf(scope);
    return [d = &dm, inner] {
        LoadingGuard again(*d, LoadFlag::Program, {d->t_operazioni, d->t_espressioni});
        inner();
    };
}

} // namespace cascade

// --- the hooks ------------------------------------------------------------------------------

namespace {

// True when another row of the same owner (scope columns) already holds value
// in column.
bool takenElsewhere(const Table &t, const QStringList &scope, const QString &column,
                    const QVariant &value)
{
    const int c = t.col(column);
    for (int row : rules::rowsLikeCurrent(t, scope))
        if (rules::sameValue(t.rowValue(row, c), value))
            return true;
    return false;
}

// What a rename does once the new name is stored: runs the cascade on the
// other tables and queues what is left for the post and for a cancel.
using Cascade = std::function<void(Table &, Pending &, const QString &oldName, const QString &newName)>;

struct RenameColumn {
    Table *table;
    QString column;
    QStringList uniqueScope;   // columns delimiting the rows that must not share the name
    bool skipWhileInserting;
    Cascade cascade;
};

// Wraps the set-text hook of a name column: the previous hook (normalising,
// checking and storing) runs first; when it stored a different name, the
// cascade runs. A failing cascade leaves the old name in place.
void wrapNameColumn(Tdm_form &dm, RenameState &st, const RenameColumn &rc)
{
    ColumnHooks &hooks = rc.table->columnHooks(rc.column);
    auto previous = hooks.setText;
    Tdm_form *d = &dm;
    RenameState *state = &st;
    hooks.setText = [previous, rc, d, state](Table &t, int c, const QString &text) {
        const QVariant before = t.value(c);
        const QString oldName = t.text(rc.column);
        const bool inserting = t.state() == EditState::Insert;
        if (previous)
            previous(t, c, text);
        else
            t.setValue(c, Tdm_form::formatName(text));
        // A name cleared by typing keeps the old one: an empty name would
        // leave every reference to it dangling and write an unnamed object.
        if (!oldName.isEmpty() && t.text(rc.column).isEmpty()) {
            t.setValueRaw(c, before);
            return;
        }
        if (d->program_loading || d->bulk_loading || !t.isEditing())
            return;
        if (inserting && rc.skipWhileInserting)
            return;
        const QString newName = t.text(rc.column);
        if (oldName.isEmpty() || newName.isEmpty() || oldName == newName)
            return;
        if (!rc.uniqueScope.isEmpty() && takenElsewhere(t, rc.uniqueScope, rc.column, newName))
            return;
        Pending &pending = state->pending[&t];
        pending.row = t.bookmark();
        try {
            rc.cascade(t, pending, oldName, newName);
        } catch (...) {
            if (t.isEditing())
                t.setValueRaw(c, before);
            throw;
        }
    };
}

// The parameter number: a whole number (checked before anything is rewritten).
void wrapParameterId(Tdm_form &dm, RenameState &st)
{
    Table &t0 = *dm.t_parametri;
    ColumnHooks &hooks = t0.columnHooks(S("id"));
    auto previous = hooks.setText;
    Tdm_form *d = &dm;
    RenameState *state = &st;
    hooks.setText = [previous, d, state](Table &t, int c, const QString &text) {
        const QVariant before = t.value(c);
        const QString typed = trimBlanks(text);
        qint64 number = 0;
        if (!typed.isEmpty() && (!tryScriptInt(typed, number) || number < INT_MIN || number > INT_MAX))
            throw TableError(S("'") + text + S("' is not a valid integer value"));
        if (previous)
            previous(t, c, text);
        else
            t.setValue(c, typed.isEmpty() ? QVariant() : QVariant(int(number)));
        if (d->program_loading || d->bulk_loading || !t.isEditing())
            return;
        if (!before.isValid() || t.isNull(S("id")))
            return;
        const qint64 oldId = before.toLongLong();
        const qint64 newId = t.asInt64(S("id"));
        if (oldId == newId || takenElsewhere(t, {S("prg")}, S("id"), QVariant(newId)))
            return;
        const QString prg = t.text(S("prg"));
        const QString name = t.text(S("nome"));
        Pending &pending = state->pending[&t];
        pending.row = t.bookmark();
        try {
            pending.onCancel.push_back(cascade::renumberParameter(*d, prg, oldId, newId, name));
        } catch (...) {
            if (t.isEditing())
                t.setValueRaw(c, before);
            throw;
        }
    };
}

// Ends the pending work of a table's edit: after a post the queued rewrites
// run, after a cancel the references go back; a new edit or a delete drops
// whatever an earlier edit left.
void addEditEndHooks(Tdm_form &dm, RenameState &st, Table &table)
{
    RenameState *state = &st;
    TableHooks &h = table.hooks();
    rules::addHook(h.afterPost, [state](Table &t) {
        auto it = state->pending.find(&t);
        if (it == state->pending.end())
            return;
        // Posts of other rows made by other rules while this one is posted
        // are not the end of the renamed row's edit.
        if (it->second.row >= 0 && t.bookmark() != it->second.row)
            return;
        Pending work = std::move(it->second);
        state->pending.erase(it);
        for (auto &fn : work.onPost)
            fn();
    });
    rules::addHook(h.afterCancel, [state](Table &t) {
        auto it = state->pending.find(&t);
        if (it == state->pending.end())
            return;
        Pending work = std::move(it->second);
        state->pending.erase(it);
        for (auto fn = work.onCancel.rbegin(); fn != work.onCancel.rend(); ++fn)
            (*fn)();
    });
    auto drop = [state](Table &t) { state->pending.erase(&t); };
    rules::addHook(h.afterEdit, drop);
    rules::addHook(h.beforeInsert, drop);
    rules::addHook(h.beforeDelete, drop);
}

} // namespace

RenameHooks *renameHooks(Tdm_form &dm)
{
    RenameState *st = stateOf(dm);
    return st ? &st->hooks : nullptr;
}

void installRenameCascades(Tdm_form &dm)
{
    if (stateOf(dm))
        return;
    auto *st = new RenameState(&dm);
    Tdm_form *d = &dm;

    const std::vector<RenameColumn> columns = {
        {dm.t_task, S("nome"), {S("prg")}, false,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             p.onCancel.push_back(cascade::renameView(*d, prg, o, n));
         }},
        {dm.t_select, S("con_nome"), {}, false,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             const int idtask = t.asInt(S("idtask"));
             QString view = d->t_task->lookup({S("prg"), S("id")}, {prg, idtask}, S("nome")).toString();
             if (view.isEmpty())
                 view = d->t_task->text(S("nome"));
             p.onCancel.push_back(cascade::renameViewField(*d, prg, idtask, view, o, n));
             if (t.state() == EditState::Edit)
                 p.onPost.push_back([d, prg, idtask, o, n] {
                     cascade::renameViewFieldInFormulas(*d, prg, idtask, o, n);
                 });
         }},
        {dm.t_usa_file, S("con_nome"), {S("prg"), S("idtask")}, false,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             const int idtask = t.asInt(S("idtask"));
             p.onCancel.push_back(cascade::renameViewTable(*d, prg, idtask, o, n));
         }},
        {dm.t_azioni, S("azione"), {S("prg")}, false,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             p.onCancel.push_back(cascade::renameAction(*d, prg, o, n));
             p.onPost.push_back([d, prg, o, n] { cascade::renameActionInCatch(*d, prg, o, n); });
         }},
        {dm.t_variabili_prg, S("alias"), {S("prg")}, false,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             p.onCancel.push_back(cascade::renameVariable(*d, prg, o, n));
         }},
        {dm.t_form, S("nomeform"), {}, true,
         [d](Table &t, Pending &p, const QString &o, const QString &n) {
             const QString prg = t.text(S("prg"));
             p.onCancel.push_back(cascade::renameForm(*d, prg, o, n));
             p.onPost.push_back([d, prg, o, n] { cascade::renameFormInParents(*d, prg, o, n); });
         }},
    };
    for (const RenameColumn &rc : columns) {
        wrapNameColumn(dm, *st, rc);
        addEditEndHooks(dm, *st, *rc.table);
    }
    wrapParameterId(dm, *st);
    addEditEndHooks(dm, *st, *dm.t_parametri);
}

} // namespace kv
