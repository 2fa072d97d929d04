/*
 * Carries the current t_operazioni row to a dialog and the dialog's answer back into the row. The
 * kind of statement, or the rule that zoomStep applies to kind and column, decides which question
 * goes to the chooser, the dialogs host or the prompter. Answers pass through write, which puts
 * the table in edit state and leaves posting to others; a dismissed dialog leaves the row as it
 * was. Moving rows is the exception: it posts new ids for a whole block of rows. Tables of the
 * shared Tdm_form also carry choices, so they must be positioned before a dialog opens and read
 * right after it closes.
 */
#include "workbench/operations_editor.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/program/operations.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"
#include "repository/text/script_text.h"

#include <QFileInfo>

#include <map>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

bool is(const QString &kind, const char *name) { return kind == QLatin1String(name); }

} // namespace

OperationsEditor::OperationsEditor(Tdm_form &dm, Chooser &chooser, OperationDialogsHost &host,
                                   const ProjectContext &project)
    : dm(dm), chooser(chooser), host(host), project(project)
{
}

// A copy taken at the time of the call. After a write or a change of row it must be fetched again,
// as the page does before each rule it asks.
opsgrid::StatementView OperationsEditor::currentStatement() const
{
    const Table &t = *dm.t_operazioni;
    opsgrid::StatementView v;
    v.kind = t.text(S("operazione"));
    v.tipologia = t.text(S("tipologia"));
    v.q7ref = t.text(S("q7ref"));
    v.q7refWide = t.text(S("q7ref_wide"));
    v.exp1 = t.asInt(S("exp1"));
    v.exp2 = t.asInt(S("exp2"));
    return v;
}

// Both edit() and the assignments run inside the try, so a refusal by the table and an error from
// a field end the same way: one message and false. Nothing is posted here; on success the row
// stays in edit state with the new values.
bool OperationsEditor::write(const std::function<void()> &fn)
{
    Table &t = *dm.t_operazioni;
    try {
        t.edit();
        fn();
    } catch (const Error &e) {
        prompter().error(e.text());
        return false;
    }
    return true;
}

bool OperationsEditor::refuseReadOnly()
{
    Table &t = *dm.t_operazioni;
    if (!t.isReadOnly())
        return false;
    // Only the Error thrown by edit() is wanted, so the function passed in is empty. The result is
    // ignored because the read-only answer is already known.
    write([] {});   // the edit is refused with the table's message
    return true;
}

// The folders are joined to the name as plain text, so they must end with a separator. With name
// "12" and private folder "/p/", the file tested is "/p/12.prg" and the path returned is "/p/12",
// without the extension.
QString OperationsEditor::calledProgramPath(const QString &name, const QString &privateDir,
                                            const QString &sharedDir)
{
    // The two dots are refused anywhere in the name, so "a..b" gives an empty path too, although
    // it contains no separator.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return QString();
    if (QFileInfo::exists(privateDir + name + QStringLiteral(".prg")))
        return privateDir + name;
    return sharedDir + name;
}

// Shared by Call program (call true) and Go to a program (call false). Only a call shows and reads
// the cached flag; a Go to hides it. The focus is sent on to "Parameters" only when the choice was
// really written.
OperationsEditor::Outcome OperationsEditor::chooseProgram(bool call)
{
    Table &t = *dm.t_operazioni;
    ProgramChoiceInput in;
    const QString ref = t.text(S("q7ref"));
    if (isExpressionRef(ref)) {
        // A reference to an expression is handed over as its number as well. For a number of zero
        // or less the expression stays empty and only programValue carries the reference.
        const int n = expressionRefNumber(ref);
        if (n > 0)
            in.expression = QString::number(n);
    }
    in.programValue = ref;
    in.showCached = call;
    in.cached = call && t.text(S("service")) == QLatin1String(ops::kCached);
    const std::optional<ProgramChoiceResult> r = host.chooseProgram(in);
    if (!r)
        return {};
    Outcome o;
    o.written = write([&] {
        t.setValue(S("q7ref"), r->programValue);
        // The service column is rewritten on every choice: a Go to, or a call with the flag off,
        // clears a cached mark left by an earlier choice.
        t.setValue(S("service"), call && r->cached ? S(ops::kCached) : QString());
    });
    if (o.written)
        o.focusColumn = opsgrid::ColParameters;
    return o;
}

// Each branch asks one dialog and writes only after an accepted answer, so a default Outcome means
// cancelled, refused or nothing to choose. Go to is tested twice: with an empty tipologia the
// target type is asked first, and once it says program the later branch opens the program dialog
// directly.
OperationsEditor::Outcome OperationsEditor::operazioni_open()
{
    Table &t = *dm.t_operazioni;
    const QString kind = t.text(S("operazione"));
    const QString ref = t.text(S("q7ref"));
    Outcome o;
    if (is(kind, ops::kUpdate) || is(kind, ops::kConfirm)) {
        FieldChoiceRequest req;
        req.value = ref;
        req.sessionVars = true;
        req.parameters = false;
        req.programVars = true;
        req.viewFields = true;
        const FieldChoice c = chooser.call_scelta_campoprg(req);
        // An empty value counts as no choice, so an existing reference is not blanked. The Remark
        // below differs: accepting an empty text does write it.
        if (c.ok && !c.value.isEmpty())
            o.written = write([&] { t.setValue(S("q7ref"), c.value); });
    } else if (is(kind, ops::kRemark)) {
        const std::optional<QString> text = prompter().askText(S("Remark"), S("Insert text"), ref);
        if (text)
            o.written = write([&] { t.setValue(S("q7ref"), *text); });
    } else if (is(kind, ops::kGoTo) && t.text(S("tipologia")).isEmpty()) {
        const std::optional<bool> url = host.chooseGoto();
        if (!url)
            return o;
        // The type is written before the program is asked. If the program dialog is then
        // cancelled, the type remains, written stays true and the next opening goes straight to
        // the program choice.
        o.written = write([&] { t.setValue(S("tipologia"), S(*url ? ops::kGotoUrl : ops::kGotoProgram)); });
        if (o.written && !*url) {
            const Outcome p = chooseProgram(false);
            o.focusColumn = p.focusColumn;
        }
    } else if (is(kind, ops::kCallProgram)
               || (is(kind, ops::kGoTo) && t.text(S("tipologia")) == QLatin1String(ops::kGotoProgram))) {
        return chooseProgram(is(kind, ops::kCallProgram));
    } else if (is(kind, ops::kReturnParameter)) {
        // The dialog answers only yes or no; the choice itself is the current row of t_parametri.
        // The test for an empty table keeps id and name from being read where there is no row.
        if (host.chooseInputParameter() && !dm.t_parametri->isEmpty()) {
            const QString value = ops::composeReturnParameterReference(
                dm.t_parametri->asInt(S("id")), dm.t_parametri->text(S("nome")));
            o.written = write([&] { t.setValue(S("q7ref"), value); });
        }
    } else if (is(kind, ops::kInputOutput)) {
        QString alias, resource;
        splitIoRef(ref, alias, resource);
        // The dialog starts from the current rows of these two tables, so they are located before
        // it opens. The results are not checked: a reference that matches nothing still opens it.
        dm.t_report->locate({S("alias")}, {alias});
        dm.t_input_output->locate({S("nome")}, {resource});
        const std::optional<OutputChoiceResult> r = host.chooseOutput(t.asInt(S("exp3")));
        if (r)
            o.written = write([&] {
                t.setValue(S("q7ref"), r->ioRef);
                t.setValue(S("exp3"), r->ioKind);
            });
    } else if (is(kind, ops::kPrint)) {
        PrintInput in;
        // The reference holds three parts split by colons: "12:0:5" gives model "12", pdf "0" and
        // printer "5". A part that is absent comes out as an empty string.
        in.model = ref.section(u':', 0, 0);
        in.pdf = ref.section(u':', 1, 1);
        in.printer = ref.section(u':', 2, 2);
        in.q7ref = ref;
        in.callparam = t.text(S("callparam"));
        const std::optional<PrintResult> r = host.print(in);
        if (r) {
            // The dialog leaves its resources in t_printdef, so they are collected after it is
            // accepted. Rows are read by their physical number, and the list is composed before
            // the statement goes into edit state.
            std::vector<ops::PrintResource> resources;
            Table &p = *dm.t_printdef;
            for (int row : p.allRowsInOrder()) {
                auto v = [&](const char *c) { return p.rowValue(row, p.col(S(c))).toString(); };
                resources.push_back({v("id"), v("id_padre"), v("prg_ref"), v("risorsa_ref"),
                                     v("master_fields"), v("index_fields")});
            }
            const QString list = ops::composeEditorPrintResourceList(resources);
            o.written = write([&] {
                t.setValue(S("q7ref"), r->printExprs);
                // An empty or non-numeric text becomes 0 here, as toInt gives 0 on failure.
                t.setValue(S("exp4"), r->model.trimmed().toInt());
                t.setValue(S("exp5"), r->pdf.trimmed().toInt());
                t.setValue(S("exp6"), r->printer.trimmed().toInt());
                t.setValue(S("callparam"), list);
            });
        }
    } else if (is(kind, ops::kExecuteAction)) {
        ActionChoiceRequest req;
        // "True" is the end condition offered for a new reference, and also for a stored one whose
        // condition is "0"; any other stored condition is passed on unchanged.
        req.endCondition = S("True");
        if (!ref.isEmpty()) {
            const ops::ActionReference a = ops::parseActionReference(ref);
            req.currentAction = a.action;
            req.endCondition = a.endCondition == QLatin1String("0") ? S("True") : a.endCondition;
            req.loopView = a.loopView;
            req.actionOrder = a.order.left(30).trimmed();
        }
        req.operationMode = true;
        const ActionChoice c = chooser.call_scelta_azione(req);
        if (c.ok && !c.action.isEmpty()) {
            const QString value = ops::composeEditorActionReference(c.action, c.endCondition, c.loopView);
            o.written = write([&] { t.setValue(S("q7ref"), value); });
        }
    } else if (is(kind, ops::kMessage)) {
        if (const std::optional<QString> r = host.chooseMessageKind())
            o.written = write([&] { t.setValue(S("q7ref"), *r); });
    } else if (is(kind, ops::kRecordset)) {
        if (const std::optional<QString> r = host.chooseRecordset(ref))
            o.written = write([&] { t.setValue(S("q7ref"), *r); });
    } else if (is(kind, ops::kSetMenu)) {
        if (const std::optional<QString> r = host.chooseMenu())
            o.written = write([&] { t.setValue(S("q7ref"), *r); });
    }
    // Close program, Execute script, Debugger, Block, Block end and a Go to
    // a URL have nothing to choose.
    return o;
}

// Runs the step that zoomStep picks for the current statement and the given field. The statement
// editor's Outcome is passed through with its focus column; the other steps leave the focus where
// it is.
OperationsEditor::Outcome OperationsEditor::zoom(const QString &field)
{
    Table &t = *dm.t_operazioni;
    Outcome o;
    switch (opsgrid::zoomStep(currentStatement(), field)) {
    case opsgrid::ZoomStep::Nothing:
        break;
    case opsgrid::ZoomStep::StatementEditor:
        return operazioni_open();
    case opsgrid::ZoomStep::CallParameters: {
        const QString path = calledProgramPath(t.text(S("q7ref")), project.privateDir(),
                                               project.sharedDir());
        const std::optional<CallParametersResult> r = host.callParameters(
            path, t.text(S("callparam")), t.text(S("operazione")) == QLatin1String(ops::kCallProgram));
        if (!r)
            break;
        // The stored form: every line ended by CR LF, trailing nulls dropped.
        const QString lines = ops::composeEditorCallParameterLines(
            ops::parseCallParameterLines(r->paramLines.join(S("\r\n"))));
        o.written = write([&] {
            t.setValue(S("callparam"), lines);
            // The count goes into exp3 and also into exp1, the field the grid shows as
            // "Parameters", so both must change together with the lines.
            t.setValue(S("exp3"), r->passedCount);
            t.setValue(S("exp1"), r->passedCount);
        });
        break;
    }
    case opsgrid::ZoomStep::LocateKeys: {
        // The host reads the keys against the current view of t_task, so the table has to stand on
        // the statement's view before the call.
        dm.t_task->locate({S("nome")}, {t.text(S("view_calc"))});
        const std::optional<QString> keys = host.chooseLocateKeys(t.text(S("callparam")));
        if (keys)
            o.written = write([&] {
                t.setValue(S("callparam"), *keys);
                // exp1 holds the number of keys, which keeps the "Parameters" cell in step with
                // the list in callparam.
                t.setValue(S("exp1"), ops::locateKeyCount(*keys));
            });
        break;
    }
    case opsgrid::ZoomStep::ParametersExpression:
    case opsgrid::ZoomStep::ConditionExpression: {
        const QString column = field == QLatin1String("exp2") ? S("exp2") : S("exp1");
        const int n = chooser.call_scelta_exp(0);
        // Zero means that no expression was chosen, so the number already in the column is kept.
        if (n != 0)
            o.written = write([&] { t.setValue(column, n); });
        break;
    }
    }
    return o;
}

bool OperationsEditor::moverow()
{
    const std::optional<MoveRowsInput> in = host.chooseMoveRows(S("Select row to move"));
    if (!in)
        return false;
    Table &t = *dm.t_operazioni;
    // The entered limits are checked against the number of rows in the current range and the id of
    // the current row. A silent failure returns false without a message.
    const int count = int(rules::rowsInRange(t).size());
    const opsgrid::MoveRowsCheck c =
        opsgrid::checkMoveRows(in->from, in->to, t.asInt(S("id")), count);
    if (!c.ok) {
        if (!c.silent)
            prompter().error(c.message);
        return false;
    }
    return muovi_istruzione(c.from, c.to);
}

// Treats ids as positions 1 to n. order[i] is the old id that lands at position i + 1, so
// {1,4,2,3,5} yields the changes 4 to 2, 2 to 3 and 3 to 4, while rows 1 and 5 are not touched.
bool OperationsEditor::muovi_istruzione(int from, int to)
{
    Table &t = *dm.t_operazioni;
    try {
        if (refuseReadOnly())
            return false;
        // A row still being inserted is posted first, so that it takes part in the count and in
        // the numbering.
        if (t.state() == EditState::Insert)
            t.post();
        const int current = t.asInt(S("id"));
        const std::vector<int> rows = rules::rowsInRange(t);
        const std::vector<int> order =
            opsgrid::movedOrder(int(rows.size()), from, to, current);
        // old id -> new id, for the rows that change.
        std::map<int, int> target;
        for (int i = 0; i < int(order.size()); ++i)
            if (order[std::size_t(i)] != i + 1)
                target[order[std::size_t(i)]] = i + 1;
        if (target.empty())
            return true;
        const int idCol = t.col(S("id"));
        // Rows are fixed by physical number before any id changes: after the first pass the old
        // ids are gone and could no longer be used to find them.
        std::vector<std::pair<int, int>> moves;   // physical row, new id
        for (int row : rows) {
            const int id = t.rowValue(row, idCol).toInt();
            if (auto it = target.find(id); it != target.end())
                moves.push_back({row, it->second});
        }
        const int currentRow = t.currentPhysicalRow();
        RefreshSuspend quiet(t);
        rules::FlagSnapshot flags(dm);
        rules::UndoList undo;
        // Out of the numbered range first (ids stay below 10000), then each
        // to its place: two rows never share an id.
        for (const auto &[row, id] : moves) {
            rules::gotoRow(t, row);
            // In the example above, ids 4, 2 and 3 become 10004, 10002 and 10003 before 2, 3 and 4
            // are handed out. Writing 2 directly would clash with the row that still holds it.
            undo.setAndPost(t, S("id"), t.asInt(S("id")) + 10000);
        }
        for (const auto &[row, id] : moves) {
            rules::gotoRow(t, row);
            undo.setAndPost(t, S("id"), id);
        }
        // Both commits come after the last post, so an Error in either pass leaves the block
        // before they are reached.
        undo.commit();
        flags.commit();
        // Returns by physical row, since the id of the current statement may itself have changed.
        rules::gotoRow(t, currentRow);
    } catch (const Error &e) {
        prompter().error(e.text());
        return false;
    }
    return true;
}

} // namespace kv
