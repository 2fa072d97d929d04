// The statement editor, the zoom and "Move rows" over a real repository,
// answered by a scripted chooser, a scripted dialogs host and the scripted
// prompter: what each kind writes into the row, what a cancel leaves, and
// that a program the developer does not hold gets nothing written.
#include "operations_host_double.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/program/operations.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "repository/text/script_text.h"
#include "workbench/operations_editor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kv;
using namespace kvtest;

namespace {

// Each byte of the literal becomes one character, so the control and section characters are built
// from their code points below instead of being typed into literals.
QString S(const char *s) { return QString::fromLatin1(s); }
// F stands before the view name in a recordset reference and in the loop view part of an action
// reference. SEC closes each resource entry in the callparam of a Print statement.
const QString F(QChar(0x7F));
const QString SEC(QChar(0xA7));

// Copies the table's current row into a plain struct so that a whole statement can be compared
// with ==. The tests call it before the row is posted, so it has to see values that are still in
// edit.
ops::OperationRow current(const Table &t)
{
    ops::OperationRow r;
    r.id = t.asInt(S("id"));
    r.q7ref = t.text(S("q7ref"));
    r.callparam = t.text(S("callparam"));
    r.exp1 = t.asInt(S("exp1"));
    r.exp2 = t.asInt(S("exp2"));
    r.exp3 = t.asInt(S("exp3"));
    // The field kind is stored in the column operazione; the other fields have the name of their
    // column.
    r.kind = t.text(S("operazione"));
    r.tipologia = t.text(S("tipologia"));
    r.service = t.text(S("service"));
    r.exp4 = t.asInt(S("exp4"));
    r.exp5 = t.asInt(S("exp5"));
    r.exp6 = t.asInt(S("exp6"));
    return r;
}

// The members are public because the Case lambdas further down reach host, chooser and prompts
// through a reference to this class. Access through such a reference from a derived test class
// would be refused for protected members.
class OperationsEditorTest : public OperationsFixture {
public:
    // Shares its name with the namespace ops. A name before :: is looked up among namespaces and
    // types only, so ops::OperationRow still resolves inside the class.
    Table &ops() { return *dm.t_operazioni; }

    // One statement of the kind, the other columns as given, posted and
    // current, the modified flag cleared.
    void statement(const ops::OperationRow &r)
    {
        // r.id is not passed on. The tests find rows by the ids 1 to 8 after eightRows, so the
        // numbering has to come from the repository when the row is added.
        append(ops(), {{"operazione", r.kind}, {"q7ref", r.q7ref}, {"callparam", r.callparam},
                       {"exp1", r.exp1}, {"exp2", r.exp2}, {"exp3", r.exp3},
                       {"tipologia", r.tipologia}, {"service", r.service}, {"exp4", r.exp4},
                       {"exp5", r.exp5}, {"exp6", r.exp6}});
        // Cleared after the post, so a flag found set later comes from the editor call under test
        // and not from preparing the row.
        dm.program_modified = false;
    }

    QStringList refs() const
    {
        // Walks the visible positions and maps each one to its physical row, which leaves the
        // current row alone. A test can therefore check the order first and the current row
        // afterwards.
        QStringList out;
        const Table &t = *dm.t_operazioni;
        for (int p = 0; p < t.visibleRowCount(); ++p)
            out << t.rowValue(t.physicalRow(p), t.col(S("q7ref"))).toString();
        return out;
    }
    QList<int> column(const char *c) const
    {
        // Reads in the same visible order as refs, so index p in both lists means the same
        // statement. A value that does not convert to a number counts as 0.
        QList<int> out;
        const Table &t = *dm.t_operazioni;
        for (int p = 0; p < t.visibleRowCount(); ++p)
            out << t.rowValue(t.physicalRow(p), t.col(S(c))).toInt();
        return out;
    }
    void eightRows()
    {
        // Row i gets the text "s" plus i and exp2 = 100 + i, so s5 carries 105. The pair shows
        // whether a moved row took its other columns along.
        for (int i = 1; i <= 8; ++i) {
            ops::OperationRow r;
            r.kind = S("Remark");
            r.q7ref = S("s%1").arg(i);
            r.exp2 = 100 + i;
            statement(r);
        }
    }
};

ops::OperationRow of(const char *kind, const QString &q7ref = QString())
{
    // Fields other than the kind and the reference keep the struct's defaults; a test sets further
    // ones on the result before passing it to statement.
    ops::OperationRow r;
    r.kind = S(kind);
    r.q7ref = q7ref;
    return r;
}

} // namespace

// --- move rows ---------------------------------------------------------------------

TEST_F(OperationsEditorTest, MoveRowsPutsTheBlockAfterTheCurrentRow)
{
    // from and to are strings because the dialog returns what was typed. They count rows from 1,
    // and current is an id, which equals the row's position in a fresh set of eight.
    struct Case { const char *from, *to; int current; QStringList order; };
    // The first case moves a block up: without s5 and s6 the rest is s1 s2 s3 s4 s7 s8, and the
    // block goes in after s2. The second moves one down: s6 has risen to position 4 once s2 and s3
    // are out, and the block still has to land behind s6, not behind position 6.
    const Case cases[] = {
        {"5", "6", 2, {"s1", "s2", "s5", "s6", "s3", "s4", "s7", "s8"}},
        {"2", "3", 6, {"s1", "s4", "s5", "s6", "s2", "s3", "s7", "s8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        dm.t_operazioni->first();
        // The second case starts from an empty table, because it locates its current row by id and
        // so needs the numbering to begin at 1 again.
        while (!dm.t_operazioni->isEmpty())
            dm.t_operazioni->deleteRecord();
        eightRows();
        ASSERT_TRUE(ops().locate({S("id")}, {c.current}));
        host.moveAnswer = MoveRowsInput{S(c.from), S(c.to)};
        EXPECT_TRUE(editor.moverow());
        EXPECT_EQ(host.lastMoveCaption, S("Select row to move"));
        EXPECT_EQ(refs(), c.order);
        // The ids are numbered anew in the new order, so an id keeps matching the row's position
        // after the move.
        EXPECT_EQ(column("id"), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        // Each row's other columns travel with it.
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(column("exp2")[p], 100 + c.order[p].mid(1).toInt());
        EXPECT_TRUE(dm.program_modified);
        // The same statement stays current although its id may change: in the second case s6 goes
        // from id 6 to id 4. That is why the check uses the text and not the id.
        EXPECT_EQ(ops().text(S("q7ref")), S("s%1").arg(c.current));
        EXPECT_TRUE(prompts.log.empty());
    }
}

TEST_F(OperationsEditorTest, MoveRowsRefusedChangesNothingAndSaysWhy)
{
    eightRows();
    const QStringList before = refs();
    struct Case { const char *from, *to; int current; const char *message; };
    // Each row breaks one rule: a number that does not parse, a reversed range, a start below 1,
    // an end beyond the eight rows, and a current row within the block, since a block cannot go
    // after one of its own rows. An empty field is refused without a message, which nullptr stands
    // for.
    const Case cases[] = {
        {"abc", "3", 6, "'abc' is not a valid integer value"},
        {"4", "3", 6, "\"From row\" must not be greater than \"To row\"."},
        {"0", "3", 6, "The rows to move must lie between 1 and 8."},
        {"7", "9", 2, "The rows to move must lie between 1 and 8."},
        {"3", "6", 4, "The current row lies inside the rows to move."},
        {"", "6", 2, nullptr},
    };
    for (const Case &c : cases) {
        // The log is emptied for each case so that the size check below counts this case's message
        // alone.
        prompts.clear();
        ASSERT_TRUE(ops().locate({S("id")}, {c.current}));
        host.moveAnswer = MoveRowsInput{S(c.from), S(c.to)};
        EXPECT_FALSE(editor.moverow()) << c.from;
        EXPECT_EQ(refs(), before);
        // The flag is still clear from eightRows, so a refused move must not have posted anything.
        EXPECT_FALSE(dm.program_modified);
        if (c.message) {
            ASSERT_EQ(prompts.log.size(), 1u) << c.from;
            EXPECT_EQ(prompts.lastText(), S(c.message));
        } else {
            EXPECT_TRUE(prompts.log.empty());
        }
    }
    host.moveAnswer.reset();   // closed without OK
    EXPECT_FALSE(editor.moverow());
    EXPECT_EQ(refs(), before);
}

TEST_F(OperationsEditorTest, ProgramNotHeldWritesNothingAndSaysSoOnce)
{
    eightRows();
    // Two steps make s2 the current row, which the later checks rely on: its q7ref is s2 and its
    // exp2 is 102.
    ops().first();
    ops().next();
    dm.attiva_disattiva_prg(false);
    const QStringList before = refs();

    // Rows 5 to 6 with row 2 current would be a valid move, so the refusal can only come from the
    // state of the program.
    host.moveAnswer = MoveRowsInput{S("5"), S("6")};
    EXPECT_FALSE(editor.moverow());
    EXPECT_EQ(refs(), before);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_TRUE(prompts.lastText().contains(S("The program is not checked out"))) << prompts.lastText().toStdString();

    // The dialog opens to look; its answer is not written.
    prompts.clear();
    prompts.textAnswers.push_back(S("changed"));
    const OperationsEditor::Outcome o = editor.operazioni_open();
    EXPECT_FALSE(o.written);
    // The current row is still s2 after the refused move, and the typed text has not reached it.
    EXPECT_EQ(ops().text(S("q7ref")), S("s2"));
    ASSERT_EQ(prompts.log.size(), 2u);   // the question, then the refusal
    EXPECT_EQ(prompts.log[0].kind, S("text"));
    EXPECT_TRUE(prompts.lastText().contains(S("The program is not checked out")));

    prompts.clear();
    // Expression 4 would replace the 102 in exp2 if the write went through. The chooser does not
    // log to the prompter, so the one entry counted below is the refusal.
    chooser.expressions.push_back(4);
    EXPECT_FALSE(editor.zoom(S("exp2")).written);
    EXPECT_EQ(ops().asInt(S("exp2")), 102);
    EXPECT_EQ(prompts.log.size(), 1u);
    EXPECT_FALSE(dm.program_modified);
}

// --- the statement editor, kind by kind -------------------------------------------------

TEST_F(OperationsEditorTest, StatementEditorWritesTheStoredFormOfEachKind)
{
    // A case is the stored row, a step that scripts the dialogs, and a step that applies the
    // expected changes to a copy of the row. Columns that the last step does not touch must stay
    // as they were.
    struct Case {
        const char *name;
        ops::OperationRow row;
        std::function<void(OperationsEditorTest &)> answer;
        std::function<void(ops::OperationRow &)> expected;   // changes to the row
        // -1 means that the editor asks for no focus change. The cases in which a program is
        // chosen expect column 3.
        int focus = -1;
    };
    // The flag in ProgramChoiceResult becomes service "Cached" for Call program, while Go to gets
    // the same true and leaves service empty. The action case scripts no loop view and no order:
    // after "B::False::" come F, an empty view name and "::Ascending". A dialog confirmed with an
    // empty field or an empty action counts as no choice, so the last two cases keep their row.
    const Case cases[] = {
        {"message", of("Message"), [](auto &t) { t.host.messageAnswer = S("Popup"); },
         [](auto &r) { r.q7ref = S("Popup"); }},
        {"remark", of("Remark", S("old")), [](auto &t) { t.prompts.textAnswers.push_back(S("a note")); },
         [](auto &r) { r.q7ref = S("a note"); }},
        {"set menu", of("Set menu"), [](auto &t) { t.host.menuAnswer = S("main"); },
         [](auto &r) { r.q7ref = S("main"); }},
        {"recordset", of("Recordset", F + S("orders::Locate")),
         [](auto &t) { t.host.recordsetAnswer = F + S("orders::Next row"); },
         [](auto &r) { r.q7ref = F + S("orders::Next row"); }},
        {"update", of("Update"), [](auto &t) { t.chooser.fields.push_back(ScriptedChooser::field(fieldRef(S("v"), S("f")))); },
         [](auto &r) { r.q7ref = fieldRef(S("v"), S("f")); }},
        {"confirm", of("Confirm", S("x")), [](auto &t) { t.chooser.fields.push_back(ScriptedChooser::field(S("_q7SESSION"))); },
         [](auto &r) { r.q7ref = S("_q7SESSION"); }},
        {"goto url", of("Go to"), [](auto &t) { t.host.gotoAnswer = true; },
         [](auto &r) { r.tipologia = S("url"); }},
        {"goto program", of("Go to"),
         [](auto &t) { t.host.gotoAnswer = false; t.host.programAnswer = ProgramChoiceResult{S("other"), true}; },
         [](auto &r) { r.tipologia = S("program"); r.q7ref = S("other"); }, 3},
        {"call cached", of("Call program", S("[q7exp_12]")),
         [](auto &t) { t.host.programAnswer = ProgramChoiceResult{S("prgB"), true}; },
         [](auto &r) { r.q7ref = S("prgB"); r.service = S("Cached"); }, 3},
        {"execute action", of("Execute action"),
         [](auto &t) { ActionChoice c; c.ok = true; c.action = S("B"); c.endCondition = S("False"); t.chooser.actions.push_back(c); },
         [](auto &r) { r.q7ref = S("B::False::") + F + S("::Ascending"); }},
        {"close program", of("Close program"), [](auto &) {}, [](auto &) {}},
        {"execute script", of("Execute script"), [](auto &) {}, [](auto &) {}},
        {"debugger", of("Debugger", S("x")), [](auto &) {}, [](auto &) {}},
        {"block", of("Block"), [](auto &) {}, [](auto &) {}},
        {"block end", of("Block end"), [](auto &) {}, [](auto &) {}},
        // Cancelled dialogs leave the row identical.
        {"message cancelled", of("Message", S("Box")), [](auto &) {}, [](auto &) {}},
        {"remark cancelled", of("Remark", S("old")), [](auto &) {}, [](auto &) {}},
        {"update empty", of("Update", S("x")), [](auto &t) { t.chooser.fields.push_back(ScriptedChooser::field(QString())); },
         [](auto &) {}},
        {"action none", of("Execute action", S("A::True::")), [](auto &t) { ActionChoice c; c.ok = true; t.chooser.actions.push_back(c); },
         [](auto &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The editor was built over these very objects, so they are given a fresh state in place.
        // Without this an answer scripted for one case would still be there for the next, and the
        // cancelled cases would write something.
        host = ScriptedDialogsHost();
        chooser = ScriptedChooser();
        prompts.clear();
        statement(c.row);
        // Read back from the table instead of taken from c.row, because the table's row has an id
        // that c.row lacks.
        const ops::OperationRow before = current(ops());
        c.answer(*this);
        const OperationsEditor::Outcome o = editor.operazioni_open();
        ops::OperationRow want = before;
        c.expected(want);
        EXPECT_EQ(current(ops()), want);
        // written has to be true exactly when the row differs from before. A cancelled dialog and
        // a kind without a dialog both report false.
        EXPECT_EQ(o.written, !(want == before) );
        EXPECT_EQ(o.focusColumn, c.focus);
        // A written row can still be in edit here. It is posted before the flag is checked and
        // before the next case appends its own row.
        if (ops().isEditing())
            ops().post();
        EXPECT_EQ(dm.program_modified, !(want == before));
    }
}

TEST_F(OperationsEditorTest, StatementEditorPreparesItsDialogs)
{
    // Remark: caption, prompt and preset.
    statement(of("Remark", S("old")));
    // No text answer is queued, so the dialog counts as cancelled. Here and in most steps below
    // only what the editor handed to the dialog matters.
    editor.operazioni_open();
    // Stops the test if nothing was asked, since back() on an empty log is undefined.
    ASSERT_FALSE(prompts.log.empty());
    EXPECT_EQ(prompts.log.back().text, S("Remark: Insert text"));
    EXPECT_EQ(prompts.lastPreset, S("old"));

    // Update/Confirm: the Selector's switches.
    statement(of("Update", S("q")));
    editor.operazioni_open();
    EXPECT_EQ(chooser.lastFieldRequest.value, S("q"));
    EXPECT_TRUE(chooser.lastFieldRequest.sessionVars);
    EXPECT_FALSE(chooser.lastFieldRequest.parameters);
    EXPECT_TRUE(chooser.lastFieldRequest.programVars);
    EXPECT_TRUE(chooser.lastFieldRequest.viewFields);
    EXPECT_TRUE(chooser.lastFieldRequest.viewFilter.isEmpty());

    // Call program on an expression reference: 12 in the expression edit,
    // the Cached box shown and ticked from service.
    ops::OperationRow call = of("Call program", S("[q7exp_12]"));
    call.service = S("Cached");
    statement(call);
    editor.operazioni_open();
    EXPECT_EQ(host.lastProgramInput.expression, S("12"));
    EXPECT_EQ(host.lastProgramInput.programValue, S("[q7exp_12]"));
    EXPECT_TRUE(host.lastProgramInput.showCached);
    EXPECT_TRUE(host.lastProgramInput.cached);

    // Go to a program read with a service: the box hidden and unticked, and
    // re-choosing the program empties service.
    ops::OperationRow go = of("Go to", S("prgA"));
    go.tipologia = S("program");
    go.service = S("svc");
    statement(go);
    // The answer names the same program with the flag set. service still goes from "svc" to empty,
    // as the flag has no effect on Go to.
    host.programAnswer = ProgramChoiceResult{S("prgA"), true};
    editor.operazioni_open();
    EXPECT_TRUE(host.lastProgramInput.expression.isEmpty());
    EXPECT_FALSE(host.lastProgramInput.showCached);
    EXPECT_FALSE(host.lastProgramInput.cached);
    EXPECT_EQ(ops().text(S("service")), QString());

    // Go to a URL: nothing shown.
    ops::OperationRow url = of("Go to");
    url.tipologia = S("url");
    statement(url);
    // The list still holds the dialogs opened by the statements above, so it is emptied to show
    // that this one opens none. A tipologia that is already set also skips the question whether to
    // go to a URL or a program.
    host.shown.clear();
    editor.operazioni_open();
    EXPECT_TRUE(host.shown.isEmpty());

    // Execute action: the reference split into the dialog's inputs.
    statement(of("Execute action"));
    editor.operazioni_open();
    EXPECT_EQ(chooser.lastActionRequest.endCondition, S("True"));
    EXPECT_TRUE(chooser.lastActionRequest.currentAction.isEmpty());
    EXPECT_TRUE(chooser.lastActionRequest.operationMode);
    // The reference is split at "::" into action B, end condition 0, view and order. The 0 reaches
    // the dialog as True, and F is taken off, so the view arrives as plain orders.
    statement(of("Execute action", S("B::0::") + F + S("orders::Ascending")));
    editor.operazioni_open();
    EXPECT_EQ(chooser.lastActionRequest.currentAction, S("B"));
    EXPECT_EQ(chooser.lastActionRequest.endCondition, S("True"));
    EXPECT_EQ(chooser.lastActionRequest.loopView, S("orders"));
    EXPECT_EQ(chooser.lastActionRequest.actionOrder, S("Ascending"));
    // Another number is not translated: 7 reaches the dialog as 7, in contrast to the 0 above. The
    // view and order parts may be missing.
    statement(of("Execute action", S("B::7::")));
    editor.operazioni_open();
    EXPECT_EQ(chooser.lastActionRequest.endCondition, S("7"));

    // Recordset: the reference goes in as it is.
    statement(of("Recordset", F + S("orders::Locate")));
    editor.operazioni_open();
    EXPECT_EQ(host.lastRecordsetRef, F + S("orders::Locate"));
}

TEST_F(OperationsEditorTest, InputOutputAndReturnParameterTakeTheDialogsRows)
{
    // Each append leaves its row current, so imp and file2 are current when the statement is
    // opened.
    append(*dm.t_report, {{"alias", S("exp")}});
    append(*dm.t_report, {{"alias", S("imp")}});
    append(*dm.t_input_output, {{"nome", S("file1")}});
    append(*dm.t_input_output, {{"nome", S("file2")}});
    ops::OperationRow io = of("I/O", ioRef(S("exp"), S("file1")));
    // exp3 goes to the dialog as the I/O kind, and the second value of the answer comes back into
    // it, so it changes from 1 to 0.
    io.exp3 = 1;
    statement(io);
    host.outputAnswer = OutputChoiceResult{ioRef(S("imp"), S("file2")), 0};
    editor.operazioni_open();
    EXPECT_EQ(host.lastIoKind, 1);
    // The stored form is spelled out here instead of calling ioRef, so a change in its two marker
    // characters would be noticed.
    EXPECT_EQ(ops().text(S("q7ref")), QString(QChar(0x8F)) + S("imp") + QChar(0x90) + S("file2"));
    EXPECT_EQ(ops().asInt(S("exp3")), 0);
    // The dialog opened on the stored protocol and file.
    host.outputAnswer.reset();
    // Both tables are put on their last rows, imp and file2, so that finding exp and file1 current
    // afterwards proves the editor moved them.
    dm.t_report->last();
    dm.t_input_output->last();
    // The value written by the first dialog is posted before the row goes back to the exp and
    // file1 reference.
    ops().post();
    ops().edit();
    ops().setValue(S("q7ref"), ioRef(S("exp"), S("file1")));
    ops().post();
    editor.operazioni_open();
    EXPECT_EQ(dm.t_report->text(S("alias")), S("exp"));
    EXPECT_EQ(dm.t_input_output->text(S("nome")), S("file1"));

    append(*dm.t_parametri, {{"id", 1}, {"nome", S("first")}});
    append(*dm.t_parametri, {{"id", 2}, {"nome", S("second")}});
    statement(of("Return parameter"));
    // The dialog only answers yes or no; the choice is the current row of t_parametri. The second
    // append left row 2 current, so the reference is its id and name, "2::second".
    host.parameterAnswer = true;
    editor.operazioni_open();
    EXPECT_EQ(ops().text(S("q7ref")), S("2::second"));
}

TEST_F(OperationsEditorTest, PrintWritesReferenceNumbersAndTheResourceList)
{
    // The three parts of the reference are model, pdf and printer, so the dialog must open with 5,
    // 0 and 7.
    statement(of("Print", S("5:0:7")));
    append(*dm.t_printdef, {{"id", S("r1")}, {"id_padre", S("")}, {"prg_ref", S("prgA")},
                            {"risorsa_ref", S("res1")}, {"index_fields", S("k1")}});
    // r2 names r1 as its parent and fills master_fields where r1 fills index_fields, so the list
    // below shows which place each of the two takes.
    append(*dm.t_printdef, {{"id", S("r2")}, {"id_padre", S("r1")}, {"prg_ref", S("[q7exp_3]")},
                            {"risorsa_ref", S("res2")}, {"master_fields", S("m1;m2")}});
    // The first value becomes the reference and the other three go to exp4, exp5 and exp6. The
    // resource list is not part of the answer; it is built from the rows of t_printdef.
    host.printAnswer = PrintResult{S("5:2:7"), S("5"), S("2"), S("7")};
    EXPECT_TRUE(editor.operazioni_open().written);
    EXPECT_EQ(host.lastPrintInput.model, S("5"));
    EXPECT_EQ(host.lastPrintInput.pdf, S("0"));
    EXPECT_EQ(host.lastPrintInput.printer, S("7"));
    EXPECT_EQ(ops().text(S("q7ref")), S("5:2:7"));
    EXPECT_EQ(ops().asInt(S("exp4")), 5);
    EXPECT_EQ(ops().asInt(S("exp5")), 2);
    EXPECT_EQ(ops().asInt(S("exp6")), 7);
    // A blank before the bar after every parent id, other empty values empty.
    EXPECT_EQ(ops().text(S("callparam")),
              S("r1| |prgA|res1||k1|") + SEC + S("r2|r1 |[q7exp_3]|res2|m1;m2||") + SEC);
}

// --- the zoom -----------------------------------------------------------------------------

TEST_F(OperationsEditorTest, ZoomOnParametersOfACallGivesTheCallLines)
{
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The path depends on the file being there, not on its content.
    QFile(project.shared + S("prgB.prg")).open(QIODevice::WriteOnly);
    statement(of("Call program", S("prgB")));
    // The null at the end is dropped, while the one in front keeps its line so that the values
    // after it stay in place. Four values thus give three lines, each ended by a carriage return
    // and line feed.
    host.callAnswer = CallParametersResult{{S("null"), S("[q7exp_4]"), F + S("v") + QChar(0x81) + S("f"), S("null")}, 3};
    EXPECT_TRUE(editor.zoom(S("exp1")).written);
    // Only the shared .prg exists: the shared path.
    EXPECT_EQ(host.lastCalledPath, project.shared + S("prgB"));
    EXPECT_EQ(ops().text(S("callparam")),
              S("null\r\n[q7exp_4]\r\n") + F + S("v") + QChar(0x81) + S("f\r\n"));
    EXPECT_EQ(ops().asInt(S("exp1")), 3);
    EXPECT_EQ(ops().asInt(S("exp3")), 3);

    // A private copy is read first.
    QFile(project.priv + S("prgB.prg")).open(QIODevice::WriteOnly);
    editor.zoom(S("exp1"));
    EXPECT_EQ(host.lastCalledPath, project.priv + S("prgB"));

    // Cancel leaves the row.
    const ops::OperationRow before = current(ops());
    host.callAnswer.reset();
    EXPECT_FALSE(editor.zoom(S("exp1")).written);
    EXPECT_EQ(current(ops()), before);
}

TEST_F(OperationsEditorTest, CalledProgramNamesThatLeaveTheFoldersAreNotFound)
{
    // A separator of either kind or the parent folder name gives an empty path, whichever folders
    // are passed in.
    for (const char *name : {"../x", "a/b", "a\\b", ".."})
        EXPECT_TRUE(OperationsEditor::calledProgramPath(S(name), S("/p/"), S("/s/")).isEmpty()) << name;
    // No private copy can exist in the first folder, so the shared path comes back, without the
    // .prg ending. The shared file need not exist for that.
    EXPECT_EQ(OperationsEditor::calledProgramPath(S("x"), S("/nonexistent/"), S("/s/")), S("/s/x"));
}

TEST_F(OperationsEditorTest, ZoomOnParametersOfALocateGivesTheKeys)
{
    append(*dm.t_task, {{"nome", S("orders")}});
    // This append leaves lines current, so the check for orders below shows that the zoom moved
    // t_task to the view named in the reference.
    append(*dm.t_task, {{"nome", S("lines")}});
    ops::OperationRow r = of("Recordset", F + S("orders::Locate"));
    // A call's zoom writes exp3 as well; the 5 shows that a Locate leaves it alone.
    r.exp3 = 5;
    r.callparam = S("\"a\"=>P_exp_1()");
    statement(r);
    host.locateAnswer = S("\"a\"=>P_exp_1(),\"b\"=>P_exp_2()");
    EXPECT_TRUE(editor.zoom(S("exp1")).written);
    EXPECT_EQ(host.lastLocateKeys, S("\"a\"=>P_exp_1()"));
    EXPECT_EQ(dm.t_task->text(S("nome")), S("orders"));
    EXPECT_EQ(ops().text(S("callparam")), S("\"a\"=>P_exp_1(),\"b\"=>P_exp_2()"));
    // exp1 takes the number of keys, and the answer holds two, "a" and "b".
    EXPECT_EQ(ops().asInt(S("exp1")), 2);
    EXPECT_EQ(ops().asInt(S("exp3")), 5);   // kept
}

TEST_F(OperationsEditorTest, ZoomOnExpressionsAndTheStops)
{
    // answer is the expression number queued in the chooser, asked says whether the chooser may
    // open, and column names the field that receives the number.
    struct Case { ops::OperationRow row; const char *field; int answer; bool asked; const char *column; };
    ops::OperationRow url = of("Go to");
    url.tipologia = S("url");
    ops::OperationRow prog = of("Go to");
    prog.tipologia = S("program");
    // Of the three Recordset operations here the two Snapshot ones take an expression, while First
    // stops before the chooser. A field that holds no expression, such as operazione, stops as
    // well.
    const Case cases[] = {
        {of("Recordset", F + S("v::Snapshot start")), "exp1", 9, true, "exp1"},
        {of("Recordset", F + S("v::Snapshot attach")), "exp1", 9, true, "exp1"},
        {of("Recordset", F + S("v::First")), "exp1", 9, false, "exp1"},
        {url, "exp1", 9, true, "exp1"},
        {of("Update"), "exp1", 9, true, "exp1"},
        {of("Message"), "exp1", 9, true, "exp1"},
        {of("Update"), "exp1", 0, true, "exp1"},      // 0 leaves it
        {of("Call program"), "exp2", 6, true, "exp2"},
        {of("Message"), "operazione", 6, false, "exp1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.kind.toStdString() + " " + c.row.q7ref.toStdString());
        chooser = ScriptedChooser();
        // Queued even where no question is expected, so a chooser opened by mistake would change
        // the row and fail the comparison.
        chooser.expressions.push_back(c.answer);
        statement(c.row);
        const ops::OperationRow before = current(ops());
        editor.zoom(S(c.field));
        EXPECT_EQ(chooser.calls.size() == 1, c.asked);
        ops::OperationRow want = before;
        // Without a question, or with 0 as the answer, want stays equal to before. Otherwise the
        // conditional picks the member itself, so the assignment goes into exp1 or exp2 of want.
        if (c.asked && c.answer) {
            (QString::fromLatin1(c.column) == S("exp1") ? want.exp1 : want.exp2) = c.answer;
        }
        EXPECT_EQ(current(ops()), want);
        if (c.asked) {
            EXPECT_EQ(chooser.calls.value(0), S("call_scelta_exp(0)"));
        }
    }
}
