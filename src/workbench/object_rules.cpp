/*
 * Creates, copies and deletes programs, views and actions by editing rows of the tables in
 * Tdm_form and the program files on disk. Names asked from the user are trimmed, normalised by
 * formatName and checked against existing files or rows before anything is written. Rows are
 * looked up within the loaded program, whose name comes from the current t_programmi row, so a
 * program must be loaded for its views and actions to be found. Several functions move the cursor
 * of t_task or t_azioni, and later steps rely on that position. Copied rows are appended in bulk,
 * which needs the read-only checks beforehand.
 */
#include "workbench/object_rules.h"

#include <optional>

#include "platform/error.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"
#include "designer/action_factory.h"

#include <QDir>

#include <algorithm>
#include <QFileInfo>
#include <QVariant>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The loaded program's name (t_programmi.nome).
QString loadedProgram(const Tdm_form &dm)
{
    return dm.t_programmi->isEmpty() ? QString() : dm.t_programmi->text(S("nome"));
}

// Physical rows of table whose columns equal values, in the table's order.
std::vector<int> rowsWhere(const Table &t, const QStringList &columns, const QVariantList &values)
{
    // values runs parallel to columns and must be at least as long; column positions are resolved
    // once, before the scan.
    std::vector<int> cols;
    for (const QString &c : columns)
        cols.push_back(t.col(c));
    std::vector<int> out;
    for (int r : t.allRowsInOrder()) {
        bool same = true;
        for (size_t i = 0; i < cols.size() && same; ++i)
            same = rules::sameValue(t.rowValue(r, cols[i]), values[int(i)]);
        if (same)
            out.push_back(r);
    }
    return out;
}

// Asks a name; null when cancelled.
QString askName(const char *caption, const char *label, const QString &def = QString())
{
    // Cancel gives a null string, while an accepted empty text fails the callers' later isEmpty
    // test, so both end with nothing made.
    const std::optional<QString> text = prompter().askText(S(caption), S(label), def);
    return text ? *text : QString();
}

// Moves t to the physical row, looking through its visible rows.
bool gotoPhysical(Table &t, int row)
{
    return row >= 0 && t.moveToRow(row);
}

} // namespace

QString viewExistsMessage(const QString &name) { return S("View ") + name + S(" already exists!"); }
QString actionExistsMessage(const QString &name) { return S("Action ") + name + S(" already exists!"); }

QString programListDeleteMessage()
{
    return S("Programs are not deleted from the program list: select the program in the project "
             "tree and use Delete");
}

QString unsafeProgramNameMessage(const QString &name)
{
    return S("The program \"") + name + S("\" has no name that can be deleted");
}

QString programFolderPath(const QStringList &foldersFromTop)
{
    // {"Sales", "Reports"} becomes "Sales/Reports/"; an empty list gives an empty path.
    QString path;
    for (const QString &f : foldersFromTop)
        path += f + QLatin1Char('/');
    return path;
}

bool programFilesExist(const QString &sharedDir, const QString &privateDir, const QString &name)
{
    for (const QString &dir : {sharedDir, privateDir}) {
        // A side without a folder is skipped: QDir on an empty path would list the current
        // directory.
        if (dir.isEmpty())
            continue;
        for (const char *ext : {".prg", ".prf"})
            if (!findFileCaseInsensitive(dir, name + QLatin1String(ext)).isEmpty())
                return true;
        // Two spellings of one name in a folder are found by neither test above.
        const QStringList entries = QDir(dir).entryList(QDir::Files);
        for (const QString &e : entries) {
            const QString lower = e.toLower();
            // Both sides are lowered, so the name "Orders" is taken by "ORDERS.prg" as well as by
            // "orders.PRF".
            if (lower == (name + S(".prg")).toLower() || lower == (name + S(".prf")).toLower())
                return true;
        }
    }
    return false;
}

void requireHeld(Table &t)
{
    if (!t.isReadOnly())
        return;
    t.insert();   // gives the table's own read-only error
    throw TableError(QStringLiteral("Table %1 is read-only").arg(t.name()));
}

// --- programs ------------------------------------------------------------------

QString newProgram(Tdm_form &dm, ProgramLoader &loader, const QString &folder,
                   const std::function<void()> &saveModified)
{
    const QString typed = askName(kNewProgramCaption, kNewProgramLabel, S(kNewProgramDefault));
    if (typed.isNull())
        return QString();
    const QString name = Tdm_form::formatName(typed.trimmed());
    if (name.isEmpty())
        return QString();
    // Refused before any table is touched, so a name already taken leaves the loaded program as it
    // was.
    if (programFilesExist(loader.sharedDir(), loader.privateDir(), name)) {
        prompter().error(S(kFileExists));
        return QString();
    }
    // The designer's edits reach the tables before their save is offered;
    // emptying the tables would drop the edits of the loaded program.
    loader.releaseTables();
    if (dm.program_modified && !loadedProgram(dm).isEmpty() && saveModified)
        saveModified();
    // Emptying comes first, then the tables are made writable, since the append below needs a
    // table that accepts a row.
    loader.svuota_tab_prg();
    dm.attiva_disattiva_prg(true);
    Table &p = *dm.t_programmi;
    p.append();
    p.setValue(S("nome"), name);
    p.setValue(S("ref"), QString());
    p.setValue(S("folder"), folder);
    p.post();
    loader.prg_exportExecute(name);
    // Cleared last: the row posted above is already in the program just written, so nothing is
    // left to save.
    dm.program_modified = false;
    return name;
}

QString copyProgram(Tdm_form &dm, ProgramLoader &loader)
{
    const QString typed = askName(kCopyProgramCaption, kNameLabel);
    if (typed.isNull())
        return QString();
    const QString name = Tdm_form::formatName(typed.trimmed());
    // A copy is written from the tables, so without a loaded program there is nothing to write.
    if (name.isEmpty() || loadedProgram(dm).isEmpty())
        return QString();
    if (programFilesExist(loader.sharedDir(), loader.privateDir(), name)) {
        prompter().error(S(kFileExists));
        return QString();
    }
    // The copy holds what the designer shows.
    loader.releaseTables();
    loader.prg_exportExecute(name);
    return name;
}

// --- views -----------------------------------------------------------------------

namespace {

bool viewNameUsed(const Tdm_form &dm, const QString &name)
{
    const Table &t = *dm.t_task;
    const int c = t.col(S("nome"));
    // Only the loaded program's views count: "Orders" blocks "ORDERS" here, but the same name in
    // another program does not.
    for (int r : rowsWhere(t, {S("prg")}, {loadedProgram(dm)}))
        if (t.rowValue(r, c).toString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Asks a view name, normalised; null when cancelled, empty or in use.
QString askViewName(const Tdm_form &dm)
{
    const QString typed = askName(kNewViewCaption, kNameLabel);
    if (typed.isNull())
        return QString();
    const QString name = Tdm_form::formatName(typed.trimmed());
    if (name.isEmpty())
        return QString();
    if (viewNameUsed(dm, name)) {
        prompter().error(viewExistsMessage(name));
        return QString();
    }
    return name;
}

// Either flag alone gives 34; newView skips this call because both flags start false and ViewMade
// already holds 2.
int viewImageOf(bool preparedRead, bool preparedWrite) { return preparedRead || preparedWrite ? 34 : 2; }

} // namespace

ViewMade newView(Tdm_form &dm)
{
    ViewMade made;
    const QString name = askViewName(dm);
    if (name.isEmpty())
        return made;
    Table &t = *dm.t_task;
    t.append();
    t.setValue(S("nome"), name);
    t.setValue(S("autoaggregate"), false);
    t.setValue(S("prepared_read"), false);
    t.setValue(S("prepared_write"), false);
    t.post();
    made.name = name;
    // id and prg are not set here, so the id is read back after the post, while t_task still
    // stands on the new row.
    made.id = t.asInt(S("id"));
    return made;
}

bool locateView(Tdm_form &dm, int id)
{
    return dm.t_task->locate({S("prg"), S("id")}, {loadedProgram(dm), id});
}

ViewMade copyView(Tdm_form &dm, int sourceId)
{
    // Checked before the question, so nobody types a name for a copy that cannot be stored.
    requireHeld(*dm.t_task);
    const QString name = askViewName(dm);
    if (name.isEmpty())
        return ViewMade();
    return copyViewAs(dm, sourceId, name);
}

ViewMade copyViewAs(Tdm_form &dm, int sourceId, const QString &name)
{
    // These tables hold a view's dependent rows, tied to it by idtask. All are checked before the
    // first append, so a read-only one cannot leave a partial copy.
    const std::vector<Table *> parts = {dm.t_usa_file, dm.t_select, dm.t_union, dm.t_aggreg};
    for (Table *t : parts)
        requireHeld(*t);
    requireHeld(*dm.t_task);
    const QString prg = loadedProgram(dm);
    Table &task = *dm.t_task;
    const std::vector<int> src = rowsWhere(task, {S("prg"), S("id")}, {prg, sourceId});
    if (src.empty())
        throw Error(QStringLiteral("View %1 not found").arg(sourceId));

    // A fresh id, taken once, for the view row and every copied row.
    const int used = [&] {
        int h = 0;
        const int c = task.col(S("id"));
        for (int r : rowsWhere(task, {S("prg")}, {prg}))
            h = std::max(h, task.rowValue(r, c).toInt());
        return h;
    }();
    // The larger of the two wins: last_view_id 7 with a highest stored id of 9 gives 10, while 12
    // with 9 gives 13, so an id handed out earlier is not reused even if its view is gone.
    const int newId = std::max(dm.last_view_id, used) + 1;

    // Each source row once, as it stood before the copy.
    std::vector<std::vector<QVariantList>> copies(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        Table &t = *parts[i];
        const int cIdtask = t.col(S("idtask"));
        // Matching on prg too matters because ids count per program, and another program's view
        // may have the same number.
        for (int r : rowsWhere(t, {S("prg"), S("idtask")}, {prg, sourceId})) {
            QVariantList v = t.storedValues(r);
            v[cIdtask] = newId;
            copies[i].push_back(v);
        }
    }
    // Everything but id and nome is taken over from the source, the prepared flags included.
    QVariantList view = task.storedValues(src.front());
    view[task.col(S("id"))] = newId;
    view[task.col(S("nome"))] = name;

    {
        LoadingGuard bulk(dm, LoadFlag::Bulk, {dm.t_task, dm.t_usa_file, dm.t_select, dm.t_union,
                                               dm.t_aggreg});
        task.appendRows({view});
        for (size_t i = 0; i < parts.size(); ++i)
            if (!copies[i].empty())
                parts[i]->appendRows(copies[i]);
    }
    dm.last_view_id = newId;
    dm.program_modified = true;
    locateView(dm, newId);

    ViewMade made;
    made.name = name;
    made.id = newId;
    // Reads the flags from the current row, which locateView has just made the new view.
    made.image = viewImageOf(task.asBool(S("prepared_read")), task.asBool(S("prepared_write")));
    return made;
}

bool deleteView(Tdm_form &dm, int id)
{
    if (!locateView(dm, id))
        return false;
    dm.t_task->deleteRecord();
    return true;
}

bool deleteViewNamed(Tdm_form &dm, const QString &name)
{
    if (!dm.t_task->locate({S("prg"), S("nome")}, {loadedProgram(dm), name}))
        return false;
    dm.t_task->deleteRecord();
    return true;
}

// --- actions ---------------------------------------------------------------------

QString findAction(const Tdm_form &dm, const QString &name)
{
    const Table &t = *dm.t_azioni;
    const int c = t.col(S("azione"));
    for (int r : rowsWhere(t, {S("prg")}, {loadedProgram(dm)})) {
        const QString a = t.rowValue(r, c).toString();
        // Returns the stored spelling, not the one asked for, so callers can use it as a key.
        if (a.compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return QString();
}

void insertAction(Tdm_form &dm, const QString &name)
{
    Table &a = *dm.t_azioni;
    a.append();
    a.setValue(S("azione"), name);
    a.post();
}

QString newAction(Tdm_form &dm, bool showNew)
{
    const QString typed = askName(kNewActionCaption, kNewActionLabel);
    if (typed.isNull())
        return QString();
    const QString name = Tdm_form::formatName(typed.trimmed());
    if (name.isEmpty())
        return QString();
    Table &a = *dm.t_azioni;
    Table &o = *dm.t_operazioni;
    // A pending operation is posted first, while its action is still current; inserting an action
    // moves t_azioni away from it.
    if (o.state() == EditState::Insert)
        o.post();
    // Taken after that post and before the insert, which leaves t_azioni on the new row.
    const int actionRow = a.currentPhysicalRow();
    const int operationRow = o.currentPhysicalRow();
    if (!findAction(dm, name).isEmpty()) {
        prompter().error(actionExistsMessage(name));
        return QString();
    }
    insertAction(dm, name);
    if (!showNew) {
        // The action goes back first, so the operation row is looked up with the earlier action
        // already current.
        gotoPhysical(a, actionRow);
        gotoPhysical(o, operationRow);
    }
    return name;
}

namespace {

// The ten columns an operation copy carries besides prg and azione.
const QStringList &copiedOperationColumns()
{
    static const QStringList c = {S("id"), S("operazione"), S("callparam"), S("exp1"), S("exp2"),
                                  S("exp3"), S("q7ref"), S("deferred"), S("tipologia"),
                                  S("service")};
    return c;
}

} // namespace

void copyOperations(Tdm_form &dm, const QString &source, const QString &target)
{
    Table &ops = *dm.t_operazioni;
    Table &scratch = *dm.t_ope_x_copia;
    requireHeld(ops);
    const QString prg = loadedProgram(dm);
    const QStringList &cols = copiedOperationColumns();

    std::vector<int> opsCols, scratchCols;
    for (const QString &c : cols) {
        opsCols.push_back(ops.col(c));
        scratchCols.push_back(scratch.col(c));
    }
    const int sPrg = scratch.col(S("prg")), sAz = scratch.col(S("azione"));
    const int oPrg = ops.col(S("prg")), oAz = ops.col(S("azione"));
    // A short row leaves the later columns null: only the copied ones are
    // read and written.
    const int sWidth = 1 + std::max({sPrg, sAz, *std::max_element(scratchCols.begin(), scratchCols.end())});
    // Width is the highest used position plus one: with prg at 0, azione at 1 and the last copied
    // column at 9, a row has 10 values. The two tables may order their columns differently, so
    // each has its own width.
    const int oWidth = 1 + std::max({oPrg, oAz, *std::max_element(opsCols.begin(), opsCols.end())});
    // The scratch table takes the copied operations as they are (it has no
    // rules that change a value), so the new operations are built in the
    // same pass rather than read back from it.
    const std::vector<int> found = rowsWhere(ops, {S("prg"), S("azione")}, {prg, source});
    std::vector<QVariantList> staged, rows;
    staged.reserve(found.size());
    rows.reserve(found.size());
    for (int r : found) {
        QVariantList v(sWidth), o(oWidth);
        // The copy belongs to target rather than source; target must already exist as an action,
        // since none is made here.
        v[sPrg] = prg;
        v[sAz] = target;
        o[oPrg] = prg;
        o[oAz] = target;
        for (int i = 0; i < int(cols.size()); ++i) {
            const QVariant value = ops.rowValue(r, opsCols[i]);
            v[scratchCols[i]] = value;
            o[opsCols[i]] = value;
        }
        staged.push_back(std::move(v));
        rows.push_back(std::move(o));
    }
    scratch.appendRows(staged);
    // A source without operations leaves program_modified alone.
    if (!rows.empty()) {
        ops.appendRows(rows);
        dm.program_modified = true;
    }
}

QString copyAction(Tdm_form &dm, const QString &source, bool showNew)
{
    requireHeld(*dm.t_azioni);
    requireHeld(*dm.t_operazioni);
    // Held until return, so the question, the new action and the appended operations all run under
    // it; an early return releases it as well.
    LoadingGuard bulk(dm, LoadFlag::Bulk, {dm.t_operazioni});
    dm.t_ope_x_copia->emptyTable();
    const QString name = newAction(dm, showNew);
    if (name.isEmpty())
        return name;
    copyOperations(dm, source, name);
    return name;
}

CatchChange setCatchAction(Tdm_form &dm, const QString &action, bool ticked)
{
    CatchChange change;
    change.catchName = action + S(kCatchSuffix);
    Table &a = *dm.t_azioni;
    requireHeld(a);
    const QString prg = loadedProgram(dm);
    if (ticked) {
        // For action "save" this looks for "save_catch_"; if "Save_Catch_" is already stored, that
        // spelling is kept and goes into fine.
        const QString existing = findAction(dm, change.catchName);
        if (existing.isEmpty()) {
            insertAction(dm, change.catchName);
            change.created = true;
        } else {
            change.catchName = existing;
        }
    }
    // The insert above leaves t_azioni on the catch action, so the cursor has to return to the
    // action before fine is edited.
    if (!a.locate({S("prg"), S("azione")}, {prg, action}))
        throw Error(QStringLiteral("Action %1 not found").arg(action));
    a.edit();
    a.setValue(S("fine"), ticked ? change.catchName : QString());
    a.post();
    return change;
}

bool deleteAction(Tdm_form &dm, const QString &name)
{
    if (!dm.t_azioni->locate({S("prg"), S("azione")}, {loadedProgram(dm), name}))
        return false;
    dm.t_azioni->deleteRecord();
    return true;
}

// --- program files -----------------------------------------------------------------

QStringList deleteProgramFiles(const QString &sharedDir, const QString &privateDir,
                               const QString &program)
{
    // An empty name would make "__source__/" every program's cache.
    if (!isSafeName(program) || program.startsWith(QLatin1Char('.')))
        throw Error(unsafeProgramNameMessage(program));
    // Failures are collected rather than thrown at once, so one locked file does not keep the
    // others from being deleted.
    QStringList deleted;
    QStringList failures;
    for (const QString &dir : {sharedDir, privateDir}) {
        if (dir.isEmpty())
            continue;
        for (const char *ext : {".prg", ".prf"}) {
            const QString path = joinPath(dir, program + QLatin1String(ext));
            // A missing file is normal, as a program need not have both files on both sides; it
            // counts neither as deleted nor as failed.
            if (!QFileInfo::exists(path))
                continue;
            if (QFile::remove(path))
                deleted << path;
            else
                failures << path;
        }
        const QString cache = joinPath(dir, S("__source__"), program);
        if (QFileInfo(cache).isDir()) {
            try {
                deleteFolder(cache);
                deleted << cache + QLatin1Char('/');
            } catch (const FileError &) {
                failures << cache + QLatin1Char('/');
            }
        }
    }
    // Thrown after both sides were tried, so files that did not fail are already gone; the list of
    // deleted paths is then not returned.
    if (!failures.isEmpty())
        throw FileError(S("Cannot delete ") + failures.join(S(", ")));
    return deleted;
}

// --- the designer's actions -----------------------------------------------------------

void nuova_azione_prg(Tdm_form &dm, const QString &name)
{
    insertAction(dm, name);
}

QStringList crea_azioni_default_view(Tdm_form &dm, const QString &view, const QString &action,
                                     bool insert, bool post, bool del, bool undo)
{
    QStringList made;
    const QString prg = loadedProgram(dm);
    std::vector<DefaultViewActionDef> defs = defaultViewActions(view, insert, post, del, undo);
    // Replaced before the loop, so the test for an existing action sees the name that would be
    // stored.
    if (!defs.empty() && !action.isEmpty())
        defs.front().action = action;
    for (const DefaultViewActionDef &def : defs) {
        // An existing action is left as it is: it gets no further operation and is absent from the
        // result.
        if (dm.t_azioni->locate({S("prg"), S("azione")}, {prg, def.action}))
            continue;
        insertAction(dm, def.action);
        Table &o = *dm.t_operazioni;
        // Appended while t_azioni stands on the action just made; prg and azione are not set here.
        o.append();
        o.setValue(S("operazione"), S("Recordset"));
        o.setValue(S("q7ref"), def.q7ref);
        o.post();
        made << def.action;
    }
    return made;
}

} // namespace kv
