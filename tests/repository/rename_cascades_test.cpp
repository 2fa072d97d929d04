// Rename cascades on a small program in a fresh data module: each rename
// rewrites every reference kind to the renamed object and nothing else.
#include "repository/load_save/rename_cascades.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/load_save/calc_columns.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "repository/tables/rules_common.h"
#include "repository/text/script_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

using namespace kv;

// Readable texts in failure messages (markers shown as \xNN).
static void PrintTo(const QString &s, std::ostream *os)
{
    // Control characters and code units from 0x7F up are escaped, so the character 0xA7 prints as
    // \xA7 and a stray marker shows in a failed comparison instead of vanishing on the terminal.
    QString out;
    for (QChar c : s)
        out += (c.unicode() < 0x20 || c.unicode() >= 0x7F) ? QString::asprintf("\\x%02X", c.unicode()) : QString(c);
    *os << '"' << out.toStdString() << '"';
}

namespace {

// Latin-1 maps each byte to the character of the same number, so "prg\xA7_\xA7var" keeps its 0xA7
// characters. Read as UTF-8, those lone bytes would be invalid.
QString S(const char *s) { return QString::fromLatin1(s); }

// Held as a QString so that it joins with S(...) and with plain literals, as in X7F +
// S("clienti::First").
const QString X7F(kFieldRefMark);
const QString VARS = programVarsView();
// Goes through fieldRef, so fixture rows and expected values follow its encoding and hold no
// second copy of the format.
QString R(const char *view, const char *field) { return fieldRef(S(view), S(field)); }

// A value of a fixture row: text (also built with +), number or variant.
struct Val {
    // The constructors are deliberately not explicit: a brace list such as {{"id", 2}, {"nome",
    // S("pname")}} can then mix numbers and texts in one Values.
    QVariant v;
    Val(const QString &s) : v(s) {}
    Val(int i) : v(i) {}
    Val(const QVariant &x) : v(x) {}
    // Where + on strings yields a QStringBuilder, going from it to Val would take two user
    // conversions, which C++ does not do implicitly. Converting here also copies the text while
    // the temporaries the builder refers to are still alive.
    template <typename A, typename B>
    Val(const QStringBuilder<A, B> &b) : v(QString(b)) {}
};
using Values = std::vector<std::pair<const char *, Val>>;

// Posts through the normal row events and sets none of the program, view, action or form keys that
// the lookups below search by. Those come from the tables themselves, so a detail row must be
// added while its master is the current row.
void add(Table &t, const Values &values)
{
    t.append();
    // setValue stores the value without acting as typed input, so filling the fixture sets off no
    // cascade.
    for (const auto &[c, v] : values)
        t.setValue(S(c), v.v);
    t.post();
}

// A row of another program, put in without row events.
void addForeign(Table &t, const Values &values)
{
    // appendRows takes rows by column position, so the row starts with one empty value for each
    // column and the named ones are filled in. No events run here, so the caller has to supply the
    // keys, prg included.
    QVariantList row;
    for (int i = 0; i < t.columnCount(); ++i)
        row << QVariant();
    for (const auto &[c, v] : values)
        row[t.col(S(c))] = v.v;
    t.appendRows({row});
}

// Value of column in the row (of any program) whose keys match.
QString valueWhere(const Table &t, const Values &keys, const char *column)
{
    // Exactly one row must match. Otherwise the result is a text such as "<0 rows>" or "<2 rows>",
    // which differs from any expected value and tells in the failure message what went wrong.
    QStringList cols;
    QVariantList vals;
    for (const auto &[c, v] : keys) {
        cols << S(c);
        vals << v.v;
    }
    const std::vector<int> rows = rules::rowsMatching(t, cols, vals);
    if (rows.size() != 1)
        return S("<") + QString::number(rows.size()) + S(" rows>");
    return t.rowValue(rows.front(), t.col(S(column))).toString();
}

// Every stored value of every per-program table, for "nothing changed" checks.
QStringList snapshot(Tdm_form &dm)
{
    // Calculated columns are left out because they are derived and not stored. Two snapshots are
    // equal when the same tables hold the same rows, whatever order the rows are in.
    QStringList out;
    for (const QString &name : Tdm_form::programGroup()) {
        const Table &t = dm.tableRef(name);
        for (int row : t.allRowsInOrder()) {
            QStringList cells;
            for (int c = 0; c < t.columnCount(); ++c)
                if (!t.column(c).isCalculated())
                    cells << t.rowValue(row, c).toString();
            // The separator 0x1F keeps neighbouring cells apart: without it the cells "ab", "c"
            // and "a", "bc" would give the same line.
            out << name + S(": ") + cells.join(QChar(0x1F));
        }
    }
    // A rename that is undone may leave rows in another order, and sorting keeps that from
    // counting as a change.
    out.sort();
    return out;
}

// Builds twelve values joined by kSection, with the action in quotes as the last one. Comparing
// the whole text after an action rename shows that the other eleven values and the separators
// survived.
QString columnOptions(const QString &action)
{
    const QString s(kSection);
    return S("\"01\"") + s + S("\"01\"") + s + S("\"02\"") + s + S("\"Title\"") + s + S("False") + s
           + S("\"\"") + s + S("0") + s + S("\"\"") + s + S("\"\"") + s + S("\"\"") + s + S("\"tip\"") + s
           + S("\"") + action + S("\"");
}

// Googletest constructs this fixture anew for each test, so every test starts from its own
// repository and no rename leaks into the next. Tests change rows through typeInto and rename,
// then read the result back by key through op, ctrl, field and the other lookups.
class RenameCascades : public ::testing::Test {
protected:
    // Declared before the scope that refers to it and before the repository, so it is destroyed
    // after both. Tests read the last message shown to the user from it.
    ScriptedPrompter prompter;
    PrompterScope prompterScope{prompter};
    std::unique_ptr<Tdm_form> repo = makeRepository();
    // Refers into repo and therefore has to be declared after it, since members are initialised in
    // declaration order.
    Tdm_form &dm = *repo;
    // Receives one "old>new" entry for each viewRenamed call, in call order, so a test can check
    // both how often and in which direction the tree was told.
    QStringList treeRenames;

    void SetUp() override
    {
        installRenameCascades(dm);   // a second install changes nothing
        // Set after the install and before any row is built. The lambda captures this and appends
        // to the fixture's own list.
        renameHooks(dm)->viewRenamed = [this](const QString &o, const QString &n) {
            treeRenames << o + S(">") + n;
        };
        buildProgram();
        buildForeignRows();
        // Cleared last, after the rows are posted, so that a true value seen in a test comes from
        // the rename under test.
        dm.program_modified = false;
    }

    void buildProgram()
    {
        // Names come in near pairs on purpose: clienti with clienti2 and xclienti, cod with cod2,
        // calc with calc2, F1 with F10, parameter 2 with 21. A cascade that replaced substrings
        // instead of whole names would damage the second of each pair.
        add(*dm.t_programmi, {{"nome", S("P")}, {"ref", S("start")}});

        // Views 1 clienti, 2 clienti2, 3 ord, 4 vv (built on the view clienti).
        add(*dm.t_task, {{"nome", S("clienti")}, {"recordprefix", S("calc")}});
        add(*dm.t_task, {{"nome", S("clienti2")}, {"recordsufix", S("calc2")}});
        add(*dm.t_task, {{"nome", S("ord")}});
        // The file, field and aggregation rows from here on belong to ord, the view added last,
        // and are found later under idtask 3. Moving them past the next t_task row would attach
        // them to another view.
        add(*dm.t_usa_file, {{"tipo", S("Main")}, {"con_nome", S("o")}, {"tabella", S("ordini")}});
        add(*dm.t_usa_file, {{"tipo", S("Link")}, {"con_nome", S("o2")}, {"tabella", S("righe")}});
        add(*dm.t_select, {{"con_nome", S("cod")}, {"tabella", S("o")}, {"campo", S("cod")}});
        add(*dm.t_select, {{"con_nome", S("cod2")}, {"tabella", S("o")}, {"campo", S("cod2")}});
        // The formula is a text of several lines in which a field of the same view stands on its
        // own line behind the mark, without a view name. This field has no tabella, so a table
        // alias rename must leave that column empty.
        add(*dm.t_select, {{"con_nome", S("tot")}, {"tipo", S("SQL")}, {"campo", S("N10")},
                           {"sql", S("3\r\n") + X7F + S("cod\r\n")}});
        add(*dm.t_select, {{"con_nome", S("tot2")}, {"tipo", S("SQL")}, {"campo", S("N10")},
                           {"tabella", S("o2")}, {"sql", X7F + S("cod2\r\n")}});
        // Names a field of its own view in campo_view and a program variable in result_var, so
        // both the field cascade and the variable cascade have to reach this table.
        add(*dm.t_aggreg, {{"operatore", S("SUM")}, {"campo_view", S("cod")},
                           {"result_view", VARS}, {"result_var", S("total")}});
        add(*dm.t_aggreg, {{"operatore", S("MAX")}, {"campo_view", S("cod2")},
                           {"result_view", VARS}, {"result_var", S("total2")}});
        add(*dm.t_task, {{"nome", S("vv")}});
        add(*dm.t_usa_file, {{"tipo", S("View")}, {"con_nome", S("c")}, {"tabella", S("clienti")}});
        // Uses the same field name cod as the aggregation of ord, but in view 4. Renaming the
        // field in ord must leave campo_view here alone, while renaming the variable total must
        // change result_var in both.
        add(*dm.t_aggreg, {{"operatore", S("SUM")}, {"campo_view", S("cod")},
                           {"result_view", VARS}, {"result_var", S("total")}});

        add(*dm.t_variabili_prg, {{"alias", S("total")}});
        add(*dm.t_variabili_prg, {{"alias", S("total2")}});
        // Parameters are referred to by number, so the ids are given here. The calls q7par(2) and
        // q7par(21) in expression 6 and the statement "2::pname" depend on them.
        add(*dm.t_parametri, {{"id", 2}, {"nome", S("pname")}});
        add(*dm.t_parametri, {{"id", 3}, {"nome", S("p3")}});

        // Expressions 1..8.
        const std::vector<std::pair<QString, QString>> exps = {
            {S("$n = q7viewcount('clienti');"), S("q7val(\"clienti\", 'cod')")},
            {S(""), S("q7val('clienti2', 'cod') . q7val('xclienti', 'cod')")},
            {S(""), S("q7val('ord', 'cod') + q7val('ord','cod2') + q7val('clienti', 'cod')")},
            {S(""), S("q7val('") + VARS + S("', 'total') + q7val('") + VARS + S("', 'total2')")},
            {S(""), S("q7formshow('F1') . q7ctrlvalue('F1','e1') . q7formshow('F10')")},
            {S("$a = q7par(2);"), S("q7par(2) + q7par(21) + q7par(3)")},
            {S("// clienti cod F1 calc total"), S("'clienti' . \"cod\" . 'F1'")},
            {S(""), S("q7pre('ord', 'cod')")},
        };
        // The position in the list becomes the idexp that expReturn and expText look up, so a new
        // pair belongs at the end. Pair 7 has the names only in a comment and in bare strings,
        // which are not calls and must stay as they are in every test.
        for (const auto &[expr, ret] : exps)
            add(*dm.t_espressioni, {{"expr", expr}, {"return", ret}});

        // Actions and their statements.
        add(*dm.t_azioni, {{"azione", S("start")}, {"fine", S("calc")}});
        // The statements of start get the ids 1 to 10 in the order they are added here, and the
        // tests address them by action and id. Inserting one in the middle shifts every later
        // op("start", n, ...) check.
        add(*dm.t_operazioni, {{"operazione", S("Update")}, {"q7ref", R("ord", "cod")}});
        add(*dm.t_operazioni, {{"operazione", S("Recordset")}, {"q7ref", X7F + S("clienti::First")}});
        add(*dm.t_operazioni, {{"operazione", S("Call program")}, {"q7ref", S("X")},
                               {"callparam", R("ord", "cod") + S("\r\n") + R("ord", "cod2") + S("\r\n")
                                                 + R("clienti", "a") + S("\r\n") + R("clienti2", "a")}});
        // One text holds two references, the action calc in front and the view clienti behind the
        // mark. An action rename and a view rename each have to replace their own part and keep
        // the other.
        add(*dm.t_operazioni, {{"operazione", S("Execute action")},
                               {"q7ref", S("calc::True::") + X7F + S("clienti::Ascending")}});
        add(*dm.t_operazioni, {{"operazione", S("Execute action")}, {"q7ref", S("calc2::True::")}});
        add(*dm.t_operazioni, {{"operazione", S("Return parameter")}, {"q7ref", S("2::pname")}});
        add(*dm.t_operazioni, {{"operazione", S("Update")}, {"q7ref", R("prg\xA7_\xA7var", "total")}});
        // A remark is free text that happens to look like a call and a view reference. The action
        // cascade has to look at the operation and not at the text alone.
        add(*dm.t_operazioni, {{"operazione", S("Remark")}, {"q7ref", S("calc ") + X7F + S("clienti::")}});
        // The names in callparam carry neither mark nor view; which view they belong to follows
        // from q7ref alone. A rename of cod in ord changes this row, but not the next one, which
        // locates in clienti.
        add(*dm.t_operazioni, {{"operazione", S("Recordset")}, {"q7ref", X7F + S("ord::Locate")},
                               {"callparam", S("\"cod\"=>P_exp_3(),\"cod2\"=>P_exp_4()")}, {"exp1", 2}});
        add(*dm.t_operazioni, {{"operazione", S("Recordset")}, {"q7ref", X7F + S("clienti::Locate")},
                               {"callparam", S("\"cod\"=>P_exp_3()")}, {"exp1", 1}});
        add(*dm.t_azioni, {{"azione", S("calc")}});
        add(*dm.t_operazioni, {{"operazione", S("Remark")}, {"q7ref", S("one")}});
        add(*dm.t_operazioni, {{"operazione", S("Remark")}, {"q7ref", S("two")}});
        // This is the last action added, so it stays current after the setup and t_operazioni is
        // limited to its single statement. One test relies on that count of 1.
        add(*dm.t_azioni, {{"azione", S("calc2")}, {"fine", S("calc")}});
        add(*dm.t_operazioni, {{"operazione", S("Remark")}, {"q7ref", S("three")}});

        // Forms and controls.
        add(*dm.t_form, {{"nomeform", S("F1")}, {"closeclick_action", S("calc")}, {"refresh_action", S("calc2")}});
        // The parent of a control placed directly on a form is "_stage_" plus the form name, so a
        // form rename has to rewrite parent as well as the form key.
        add(*dm.t_controlliform, {{"nomecontrollo", S("e1")}, {"tipo", S("edit")}, {"parent", S("_stage_F1")},
                                  {"riferimento", R("ord", "cod")}, {"azione", S("calc")}});
        // Refers to two views at once: the list source reads ord while the value is bound to
        // clienti. The names in scelte_possibili are in double quotes, unlike most calls in the
        // expressions.
        add(*dm.t_controlliform, {{"nomecontrollo", S("l1")}, {"tipo", S("listbox")}, {"parent", S("_stage_F1")},
                                  {"scelte_possibili", S("q7_view2list(\"ord\", \"cod\", \"cod2\")")},
                                  {"riferimento", R("clienti", "x")}, {"ZoomAction", S("calc2")}});
        add(*dm.t_controlliform, {{"nomecontrollo", S("g1")}, {"tipo", S("table")}, {"parent", S("_stage_F1")},
                                  {"riferimento", X7F + S("clienti")},
                                  {"scelte_possibili", S("q7_view2list(\"clienti\", \"id\", \"nome\")")}});
        // Sits inside the control g1 and not on the stage, so its parent must survive a form
        // rename. Its action is stored within the option text of parent_info instead of in a
        // column of its own.
        add(*dm.t_controlliform, {{"nomecontrollo", S("c1")}, {"tipo", S("edit")}, {"parent", S("g1")},
                                  {"parent_info", columnOptions(S("calc"))},
                                  {"riferimento", R("prg\xA7_\xA7var", "total")}});
        add(*dm.t_controlliform, {{"nomecontrollo", S("n1")}, {"tipo", S("navigator")}, {"parent", S("_stage_F1")},
                                  {"riferimento", X7F + S("clienti2")}, {"InsertAction", S("calc")},
                                  {"PostAction", S("calc2")}});
        add(*dm.t_controlliform, {{"nomecontrollo", S("i1")}, {"tipo", S("imglist")}, {"parent", S("_stage_F1")},
                                  {"extra2", S("calc")}});
        add(*dm.t_form, {{"nomeform", S("F10")}});
        // The control name e1 is used on both forms, so a lookup needs the form name too. This one
        // has cod2 and calc2 and must stay unchanged when cod, calc or F1 is renamed.
        add(*dm.t_controlliform, {{"nomecontrollo", S("e1")}, {"tipo", S("edit")}, {"parent", S("_stage_F10")},
                                  {"riferimento", R("ord", "cod2")}, {"azione", S("calc2")}});
        add(*dm.t_form, {{"nomeform", S("F1child")}, {"parentform", S("F1")}});

        // A protocol.
        add(*dm.t_report, {{"alias", S("exp")}});
        // The lines get the ids 1 to 3 in this order: a field of ord, a field of clienti and a
        // program variable, one for each cascade that reaches a protocol.
        add(*dm.t_reportfield, {{"campo", R("ord", "cod")}});
        add(*dm.t_reportfield, {{"campo", R("clienti", "x")}});
        add(*dm.t_reportfield, {{"campo", R("prg\xA7_\xA7var", "total")}});
    }

    // Rows of another program that use the same names: never touched.
    void buildForeignRows()
    {
        // The keys are chosen to equal those of program P except for prg, for example expression 1
        // and statement 1 of calc. A cascade that forgot to filter by program would change these
        // rows.
        addForeign(*dm.t_espressioni, {{"prg", S("Q")}, {"idexp", 1},
                                       {"return", S("q7val('clienti', 'cod') . q7formshow('F1') . q7par(2)")}});
        addForeign(*dm.t_operazioni, {{"prg", S("Q")}, {"azione", S("calc")}, {"id", 1},
                                      {"operazione", S("Update")}, {"q7ref", R("ord", "cod")}});
        addForeign(*dm.t_controlliform, {{"prg", S("Q")}, {"nomeform", S("F1")}, {"nomecontrollo", S("x")},
                                         {"parent", S("_stage_F1")}, {"riferimento", X7F + S("clienti")},
                                         {"azione", S("calc")}});
        addForeign(*dm.t_reportfield, {{"prg", S("Q")}, {"nomereport", S("exp")}, {"id", 1},
                                       {"campo", R("ord", "cod")}});
    }

    QStringList foreignRows()
    {
        QStringList out;
        for (const QString &name : Tdm_form::programGroup()) {
            const Table &t = dm.tableRef(name);
            // A table without a prg column cannot tell whose row it is, so it is skipped before
            // col is asked for that column.
            if (t.columnIndex(S("prg")) < 0)
                continue;
            for (int row : t.allRowsInOrder()) {
                if (t.rowValue(row, t.col(S("prg"))).toString() != QLatin1String("Q"))
                    continue;
                QStringList cells;
                for (int c = 0; c < t.columnCount(); ++c)
                    if (!t.column(c).isCalculated())
                        cells << t.rowValue(row, c).toString();
                out << name + S(": ") + cells.join(QChar(0x1F));
            }
        }
        return out;
    }

    // With prg among the keys, the row of program Q with the same number is not a second match.
    // The other short lookups below are built in the same way.
    QString expReturn(int n) { return valueWhere(*dm.t_espressioni, {{"prg", S("P")}, {"idexp", n}}, "return"); }
    QString expText(int n) { return valueWhere(*dm.t_espressioni, {{"prg", S("P")}, {"idexp", n}}, "expr"); }
    QString op(const char *action, int id, const char *column)
    {
        return valueWhere(*dm.t_operazioni, {{"prg", S("P")}, {"azione", S(action)}, {"id", id}}, column);
    }
    QString ctrl(const char *form, const char *name, const char *column)
    {
        return valueWhere(*dm.t_controlliform,
                          {{"prg", S("P")}, {"nomeform", S(form)}, {"nomecontrollo", S(name)}}, column);
    }
    QString line(int id)
    {
        return valueWhere(*dm.t_reportfield, {{"prg", S("P")}, {"nomereport", S("exp")}, {"id", id}}, "campo");
    }
    QString field(int idtask, const char *alias, const char *column)
    {
        return valueWhere(*dm.t_select, {{"prg", S("P")}, {"idtask", idtask}, {"con_nome", S(alias)}}, column);
    }

    // Makes the row current and types the new text into the column.
    void typeInto(Table &t, const char *keyColumn, const QVariant &key, const char *column, const QString &text)
    {
        // A fatal assertion leaves the function it stands in, which is why this helper returns
        // void. On success the row is left in edit mode, so the caller decides between post and
        // cancel.
        ASSERT_TRUE(t.locate({S(keyColumn)}, {key})) << t.name().toStdString() << " " << key.toString().toStdString();
        t.edit();
        // setText counts as typed input and is what starts a cascade: most references are already
        // rewritten when it returns, before the row is posted.
        t.setText(S(column), text);
    }
    // Covers both stages of a rename. References held in other rows of the edited table, such as
    // SQL formulas and catch actions, are rewritten only by the post.
    void rename(Table &t, const char *keyColumn, const QVariant &key, const char *column, const QString &text)
    {
        typeInto(t, keyColumn, key, column, text);
        t.post();
    }
    // Needed before working on t_select or t_usa_file, which show the rows of the current view; an
    // alias such as cod is looked up among those.
    void gotoView(const char *name) { ASSERT_TRUE(dm.t_task->locate({S("nome")}, {S(name)})); }
};

} // namespace

// --- views --------------------------------------------------------------------------

TEST_F(RenameCascades, ViewRenameRewritesEveryReferenceKind)
{
    // Taken before the rename, so that the comparison at the end is with the untouched rows of
    // program Q.
    const QStringList foreign = foreignRows();
    rename(*dm.t_task, "nome", S("clienti"), "nome", S("customers"));

    EXPECT_EQ(dm.t_task->text(S("nome")), "customers");
    // Expressions: value calls in single quotes, q7view family, both columns.
    EXPECT_EQ(expReturn(1), "q7val('customers', 'cod')");
    EXPECT_EQ(expText(1), "$n = q7viewcount('customers');");
    // Both names contain clienti, one at the start and one at the end, and neither is the renamed
    // view.
    EXPECT_EQ(expReturn(2), "q7val('clienti2', 'cod') . q7val('xclienti', 'cod')");
    EXPECT_EQ(expReturn(3), "q7val('ord', 'cod') + q7val('ord','cod2') + q7val('customers', 'cod')");
    EXPECT_EQ(expReturn(7), "'clienti' . \"cod\" . 'F1'");
    EXPECT_EQ(expText(7), "// clienti cod F1 calc total");
    // Controls: bound to the view alone, to a field of it, list source.
    EXPECT_EQ(ctrl("F1", "g1", "riferimento"), X7F + "customers");
    EXPECT_EQ(ctrl("F1", "l1", "riferimento"), R("customers", "x"));
    EXPECT_EQ(ctrl("F1", "g1", "scelte_possibili"), "q7_view2list(\"customers\", \"id\", \"nome\")");
    EXPECT_EQ(ctrl("F1", "n1", "riferimento"), X7F + "clienti2");
    // Operations: recordset and loop view references, call parameters.
    EXPECT_EQ(op("start", 2, "q7ref"), X7F + "customers::First");
    // The reference stands behind the action and its flag, so the cascade has to find it inside
    // the text and put the rest back unchanged.
    EXPECT_EQ(op("start", 4, "q7ref"), "calc::True::" + X7F + "customers::Ascending");
    EXPECT_EQ(op("start", 3, "callparam"), R("ord", "cod") + "\r\n" + R("ord", "cod2") + "\r\n"
                                               + R("customers", "a") + "\r\n" + R("clienti2", "a"));
    EXPECT_EQ(op("start", 1, "q7ref"), R("ord", "cod"));
    // Protocol lines.
    EXPECT_EQ(line(2), R("customers", "x"));
    EXPECT_EQ(line(1), R("ord", "cod"));
    // A view built on the renamed view names it as its table.
    EXPECT_EQ(valueWhere(*dm.t_usa_file, {{"prg", S("P")}, {"idtask", 4}}, "tabella"), "customers");
    // The project tree follows; other programs are untouched.
    EXPECT_EQ(treeRenames, QStringList{"clienti>customers"});
    EXPECT_EQ(foreignRows(), foreign);
    EXPECT_TRUE(dm.program_modified);
}

TEST_F(RenameCascades, ViewRenameNormalisesAndLeavesTablesAsTheyWere)
{
    // Remembers the position within the statements of the current action. The cascade has to visit
    // the statements of every action, so it must leave that range and return to the same row.
    dm.t_operazioni->first();
    const int opRow = dm.t_operazioni->currentPhysicalRow();
    rename(*dm.t_task, "nome", S("clienti"), "nome", S("my view"));
    // The space becomes an underscore, and the references get this cleaned name and not the text
    // as typed.
    EXPECT_EQ(dm.t_task->text(S("nome")), "my_view");
    EXPECT_EQ(op("start", 2, "q7ref"), X7F + "my_view::First");
    for (Table *t : {dm.t_espressioni, dm.t_controlliform, dm.t_operazioni, dm.t_reportfield, dm.t_usa_file}) {
        EXPECT_TRUE(t->linkActive()) << t->name().toStdString();
        EXPECT_FALSE(t->controlsDisabled()) << t->name().toStdString();
        EXPECT_FALSE(t->isEditing()) << t->name().toStdString();
    }
    EXPECT_EQ(dm.t_operazioni->currentPhysicalRow(), opRow);
    EXPECT_EQ(dm.t_operazioni->recordCount(), 1);   // the range of the current action (calc2) is back
}

TEST_F(RenameCascades, ViewRenameThatCascadesNothing)
{
    const QStringList before = snapshot(dm);
    struct Case { const char *label; const char *view; QString text; };
    // Same name, and a name another view already has (refused by the key when posted).
    for (const Case &c : {Case{"same", "clienti", S("clienti")}, Case{"taken", "clienti", S("ord")}}) {
        // Neither text throws here: typing a taken view name is accepted without a cascade, and
        // the row is cancelled before the key can object.
        typeInto(*dm.t_task, "nome", S(c.view), "nome", c.text);
        dm.t_task->cancel();
        EXPECT_EQ(snapshot(dm), before) << c.label;
    }
    typeInto(*dm.t_task, "nome", S("clienti"), "nome", S("ord"));
    // A taken view name is refused only at this point, by the key of the table. The cancel that
    // follows drops the typed name, so the snapshot compares stored rows.
    EXPECT_THROW(dm.t_task->post(), TableError);
    dm.t_task->cancel();
    EXPECT_EQ(snapshot(dm), before);
    // An empty name keeps the old one and rewrites nothing.
    typeInto(*dm.t_task, "nome", S("clienti2"), "nome", S(""));
    // The old name is back as soon as the empty text is typed, before the cancel.
    EXPECT_EQ(dm.t_task->text(S("nome")), "clienti2");
    dm.t_task->cancel();
    EXPECT_EQ(snapshot(dm), before);
    EXPECT_TRUE(treeRenames.isEmpty());
}

TEST_F(RenameCascades, CancellingTheEditPutsTheReferencesBack)
{
    const QStringList before = snapshot(dm);
    typeInto(*dm.t_task, "nome", S("clienti"), "nome", S("customers"));
    dm.t_task->setText(S("nome"), S("buyers"));
    // The references already follow the second name although the row has not been posted, so a
    // cancel has real work to undo.
    EXPECT_EQ(op("start", 2, "q7ref"), X7F + "buyers::First");
    dm.t_task->cancel();
    EXPECT_EQ(dm.t_task->text(S("nome")), "clienti");
    EXPECT_EQ(snapshot(dm), before);
    // Typing two names runs two cascades, clienti to customers and customers to buyers. The cancel
    // then plays them back in reverse order, which makes four calls to the tree hook and ends at
    // the stored name.
    EXPECT_EQ(treeRenames, (QStringList{"clienti>customers", "customers>buyers", "buyers>customers",
                                        "customers>clienti"}));
}

TEST_F(RenameCascades, NothingCascadesWhileLoading)
{
    const QStringList before = snapshot(dm);
    // Each flag is tried alone, since either one is enough to hold the cascades back.
    for (bool *flag : {&dm.program_loading, &dm.bulk_loading}) {
        *flag = true;
        typeInto(*dm.t_task, "nome", S("clienti"), "nome", S("cu stomers"));
        // Cleaning the name is not part of the cascade and still happens while a flag is set.
        EXPECT_EQ(dm.t_task->text(S("nome")), "cu_stomers");
        dm.t_task->cancel();
        typeInto(*dm.t_azioni, "azione", S("calc"), "azione", S("compute"));
        dm.t_azioni->cancel();
        *flag = false;
        EXPECT_EQ(snapshot(dm), before);
    }
    // Values set directly (as the readers do) run no cascade either.
    ASSERT_TRUE(dm.t_task->locate({S("nome")}, {S("clienti")}));
    dm.t_task->edit();
    dm.t_task->setValue(S("nome"), S("direct"));
    dm.t_task->cancel();
    EXPECT_EQ(snapshot(dm), before);
}

// --- view fields and view tables ---------------------------------------------------------

TEST_F(RenameCascades, FieldAliasRenameRewritesEveryReferenceKind)
{
    const QStringList foreign = foreignRows();
    // An alias is unique only within its view, so the view has to be current before cod can be
    // located.
    gotoView("ord");
    rename(*dm.t_select, "con_nome", S("cod"), "con_nome", S("code"));

    EXPECT_EQ(expReturn(3), "q7val('ord', 'code') + q7val('ord','cod2') + q7val('clienti', 'cod')");
    EXPECT_EQ(expReturn(8), "q7pre('ord', 'code')");
    // The same field name in a call on clienti stays, double quotes included, because a call that
    // is not rewritten keeps its exact text.
    EXPECT_EQ(expReturn(1), "q7val(\"clienti\", 'cod')");
    EXPECT_EQ(expReturn(7), "'clienti' . \"cod\" . 'F1'");
    EXPECT_EQ(op("start", 1, "q7ref"), R("ord", "code"));
    EXPECT_EQ(op("start", 3, "callparam"), R("ord", "code") + "\r\n" + R("ord", "cod2") + "\r\n"
                                               + R("clienti", "a") + "\r\n" + R("clienti2", "a"));
    // The key of the pair is renamed while the expression it is matched with stays. The view comes
    // from q7ref of this statement.
    EXPECT_EQ(op("start", 9, "callparam"), "\"code\"=>P_exp_3(),\"cod2\"=>P_exp_4()");
    EXPECT_EQ(op("start", 10, "callparam"), "\"cod\"=>P_exp_3()");   // a Locate on another view
    EXPECT_EQ(ctrl("F1", "e1", "riferimento"), R("ord", "code"));
    EXPECT_EQ(ctrl("F10", "e1", "riferimento"), R("ord", "cod2"));
    EXPECT_EQ(ctrl("F1", "l1", "scelte_possibili"), "q7_view2list(\"ord\", \"code\", \"cod2\")");
    EXPECT_EQ(line(1), R("ord", "code"));
    // Aggregations of this view only.
    EXPECT_EQ(valueWhere(*dm.t_aggreg, {{"prg", S("P")}, {"idtask", 3}, {"operatore", S("SUM")}}, "campo_view"), "code");
    // The MAX row belongs to the same view but names cod2, so it shows that the alias is compared
    // as a whole.
    EXPECT_EQ(valueWhere(*dm.t_aggreg, {{"prg", S("P")}, {"idtask", 3}, {"operatore", S("MAX")}}, "campo_view"), "cod2");
    EXPECT_EQ(valueWhere(*dm.t_aggreg, {{"prg", S("P")}, {"idtask", 4}}, "campo_view"), "cod");
    // SQL formula lines: the whole alias only; the renamed field stays current.
    EXPECT_EQ(field(3, "tot", "sql"), "3\r\n" + X7F + "code\r\n");
    EXPECT_EQ(field(3, "tot2", "sql"), X7F + "cod2\r\n");
    // The formulas are other rows of this same table, so rewriting them moves away from the
    // renamed row. The position and the link to the view have to be put back afterwards.
    EXPECT_EQ(dm.t_select->text(S("con_nome")), "code");
    EXPECT_TRUE(dm.t_select->linkActive());
    EXPECT_EQ(foreignRows(), foreign);
}

TEST_F(RenameCascades, FieldAliasFormulasWaitForThePostAndCancelRestores)
{
    const QStringList before = snapshot(dm);
    gotoView("ord");
    typeInto(*dm.t_select, "con_nome", S("cod"), "con_nome", S("code"));
    EXPECT_EQ(op("start", 1, "q7ref"), R("ord", "code"));
    // The formula is in another row of t_select, the table that is being edited, so it waits for
    // the post, while the statement checked above is in a different table and has changed already.
    EXPECT_EQ(field(3, "tot", "sql"), "3\r\n" + X7F + "cod\r\n");   // not yet
    dm.t_select->cancel();
    EXPECT_EQ(snapshot(dm), before);
}

TEST_F(RenameCascades, FieldAliasDuplicateOrEmptyChangesNothing)
{
    const QStringList before = snapshot(dm);
    gotoView("ord");
    ASSERT_TRUE(dm.t_select->locate({S("con_nome")}, {S("cod")}));
    dm.t_select->edit();
    // A duplicate alias is refused while typing, with a message and SilentAbort, and not left to
    // the key as for a view. The refusal also ends the edit, so no cancel is needed here.
    EXPECT_THROW(dm.t_select->setText(S("con_nome"), S("cod2")), SilentAbort);
    EXPECT_EQ(prompter.lastText(), "Field alias cod2 already exists!");
    EXPECT_FALSE(dm.t_select->isEditing());
    EXPECT_EQ(snapshot(dm), before);
    typeInto(*dm.t_select, "con_nome", S("cod"), "con_nome", S(""));
    EXPECT_EQ(dm.t_select->text(S("con_nome")), "cod");
    // With the old alias restored the row is valid, and posting it runs no cascade.
    dm.t_select->post();
    EXPECT_EQ(snapshot(dm), before);
}

TEST_F(RenameCascades, ViewTableAliasRenamesTheFieldsOfItsView)
{
    gotoView("ord");
    rename(*dm.t_usa_file, "con_nome", S("o"), "con_nome", S("main t"));
    EXPECT_EQ(dm.t_usa_file->text(S("con_nome")), "main_t");
    // Only fields of the current view whose tabella was exactly "o" follow: cod and cod2 do, tot
    // has no table, and tot2 uses o2.
    EXPECT_EQ(field(3, "cod", "tabella"), "main_t");
    EXPECT_EQ(field(3, "cod2", "tabella"), "main_t");
    EXPECT_EQ(field(3, "tot", "tabella"), "");
    EXPECT_EQ(field(3, "tot2", "tabella"), "o2");
}

// --- actions -----------------------------------------------------------------------------

TEST_F(RenameCascades, ActionRenameRewritesEveryReferenceKind)
{
    const QStringList foreign = foreignRows();
    rename(*dm.t_azioni, "azione", S("calc"), "azione", S("compute"));

    // The old name stays available after the rename. In a case with nothing to cascade, tested
    // further down, it remains empty.
    EXPECT_EQ(dm.renamed_action_old, "calc");
    EXPECT_EQ(ctrl("F1", "e1", "azione"), "compute");
    EXPECT_EQ(ctrl("F1", "l1", "ZoomAction"), "calc2");
    EXPECT_EQ(ctrl("F1", "n1", "InsertAction"), "compute");
    EXPECT_EQ(ctrl("F1", "n1", "PostAction"), "calc2");
    EXPECT_EQ(ctrl("F1", "i1", "extra2"), "compute");
    // Only the action at the end of the option text changes; the values before it must come
    // through with quotes and separators intact.
    EXPECT_EQ(ctrl("F1", "c1", "parent_info"), columnOptions(S("compute")));
    EXPECT_EQ(ctrl("F10", "e1", "azione"), "calc2");
    EXPECT_EQ(valueWhere(*dm.t_form, {{"prg", S("P")}, {"nomeform", S("F1")}}, "closeclick_action"), "compute");
    EXPECT_EQ(valueWhere(*dm.t_form, {{"prg", S("P")}, {"nomeform", S("F1")}}, "refresh_action"), "calc2");
    // The statements moved with the action; the calls follow.
    EXPECT_EQ(op("compute", 1, "q7ref"), "one");
    EXPECT_EQ(op("compute", 2, "q7ref"), "two");
    // The action name is part of a statement's key. No row may be left under calc, which would
    // mean that statements were copied or forgotten.
    EXPECT_EQ(rules::rowsMatching(*dm.t_operazioni, {S("prg"), S("azione")}, {S("P"), S("calc")}).size(), 0u);
    EXPECT_EQ(op("start", 4, "q7ref"), "compute::True::" + X7F + "clienti::Ascending");
    EXPECT_EQ(op("start", 5, "q7ref"), "calc2::True::");
    EXPECT_EQ(op("start", 8, "q7ref"), "calc " + X7F + "clienti::");   // a remark is no call
    EXPECT_EQ(valueWhere(*dm.t_task, {{"prg", S("P")}, {"nome", S("clienti")}}, "recordprefix"), "compute");
    EXPECT_EQ(valueWhere(*dm.t_task, {{"prg", S("P")}, {"nome", S("clienti2")}}, "recordsufix"), "calc2");
    // Catch actions of the actions, after the post.
    EXPECT_EQ(valueWhere(*dm.t_azioni, {{"prg", S("P")}, {"azione", S("start")}}, "fine"), "compute");
    EXPECT_EQ(valueWhere(*dm.t_azioni, {{"prg", S("P")}, {"azione", S("calc2")}}, "fine"), "compute");
    // The start action is another one.
    EXPECT_EQ(dm.t_programmi->text(S("ref")), "start");
    // The operations grid shows the renamed action's statements.
    EXPECT_EQ(dm.t_azioni->text(S("azione")), "compute");
    // The statements are linked by action name, so after moving them the range has to be taken
    // again with the new name. A range still on calc would show none.
    EXPECT_EQ(dm.t_operazioni->recordCount(), 2);
    EXPECT_EQ(foreignRows(), foreign);
}

TEST_F(RenameCascades, ActionRenameOfTheStartAction)
{
    rename(*dm.t_azioni, "azione", S("start"), "azione", S("begin"));
    EXPECT_EQ(dm.t_programmi->text(S("ref")), "begin");
    EXPECT_EQ(op("begin", 1, "q7ref"), R("ord", "cod"));
    // The ten statements of start move together and stay visible. The program's start action in
    // ref follows because it named the renamed action.
    EXPECT_EQ(dm.t_operazioni->recordCount(), 10);
}

TEST_F(RenameCascades, ActionRenameOnlyStoresTheNameWhenNothingToCascade)
{
    const QStringList before = snapshot(dm);
    // While a program is loading.
    dm.program_loading = true;
    typeInto(*dm.t_azioni, "azione", S("start"), "azione", S("be gin"));
    // Only the cleaned name is stored while loading; the statements stay under start, and the
    // cancel returns the name.
    EXPECT_EQ(dm.t_azioni->text(S("azione")), "be_gin");
    dm.t_azioni->cancel();
    dm.program_loading = false;
    EXPECT_EQ(snapshot(dm), before);
    EXPECT_EQ(dm.renamed_action_old, "");
    // A name given to an action that had none.
    dm.t_azioni->append();
    // With no old name there is nothing that could refer to the action, so the name is stored and
    // no reference is searched for.
    dm.t_azioni->setText(S("azione"), S("new one"));
    EXPECT_EQ(dm.t_azioni->text(S("azione")), "new_one");
    dm.t_azioni->post();
    EXPECT_EQ(dm.renamed_action_old, "");
    EXPECT_EQ(dm.t_programmi->text(S("ref")), "start");
    // The name of another action: its statements are not merged; the key refuses the row.
    typeInto(*dm.t_azioni, "azione", S("calc"), "azione", S("calc2"));
    // Typing the taken name is accepted, but the statements of calc are not moved, as they would
    // mix with those of calc2. The post then fails on the key, and each action keeps its own
    // statement 1.
    EXPECT_THROW(dm.t_azioni->post(), TableError);
    dm.t_azioni->cancel();
    EXPECT_EQ(op("calc", 1, "q7ref"), "one");
    EXPECT_EQ(op("calc2", 1, "q7ref"), "three");
}

// --- program variables --------------------------------------------------------------------

TEST_F(RenameCascades, VariableRenameRewritesEveryReferenceKind)
{
    rename(*dm.t_variabili_prg, "alias", S("total"), "alias", S("sum"));
    // The changed call is written anew without a space after the comma, whereas the untouched
    // total2 call keeps its space. A view or field rename, in contrast, keeps the spacing of the
    // call.
    EXPECT_EQ(expReturn(4), "q7val('" + VARS + "','sum') + q7val('" + VARS + "', 'total2')");
    EXPECT_EQ(expText(7), "// clienti cod F1 calc total");
    EXPECT_EQ(op("start", 7, "q7ref"), fieldRef(VARS, S("sum")));
    EXPECT_EQ(ctrl("F1", "c1", "riferimento"), fieldRef(VARS, S("sum")));
    EXPECT_EQ(line(3), fieldRef(VARS, S("sum")));
    // Aggregations of every view of the program.
    QStringList results;
    // Reads past the current view's range, since aggregations of ord and of vv both put their
    // result into this variable.
    for (int row : dm.t_aggreg->allRowsInOrder())
        results << dm.t_aggreg->rowValue(row, dm.t_aggreg->col(S("result_var"))).toString();
    results.sort();
    EXPECT_EQ(results, (QStringList{"sum", "sum", "total2"}));
}

TEST_F(RenameCascades, VariableRenameLeavesUnchangedRowsUnedited)
{
    // Only the rows that change are edited: an expression edit otherwise sets the flag.
    dm.program_modified = false;
    rename(*dm.t_variabili_prg, "alias", S("total2"), "alias", S("t2"));
    // The reverse of the previous test: the shorter name total must survive a rename of total2,
    // and its call keeps the space because it is not rewritten.
    EXPECT_EQ(expReturn(4), "q7val('" + VARS + "', 'total') + q7val('" + VARS + "','t2')");
    EXPECT_EQ(expReturn(1), "q7val(\"clienti\", 'cod')");
}

// --- forms ------------------------------------------------------------------------------

TEST_F(RenameCascades, FormRenameMovesControlsAndRewritesCalls)
{
    const QStringList foreign = foreignRows();
    rename(*dm.t_form, "nomeform", S("F1"), "nomeform", S("F2"));
    for (const char *name : {"e1", "l1", "g1", "n1", "i1"}) {
        EXPECT_EQ(ctrl("F2", name, "parent"), "_stage_F2") << name;
    }
    // This control is held by another control, so only its form key changes and its parent remains
    // g1.
    EXPECT_EQ(ctrl("F2", "c1", "parent"), "g1");
    EXPECT_EQ(ctrl("F10", "e1", "parent"), "_stage_F10");
    EXPECT_EQ(expReturn(5), "q7formshow('F2') . q7ctrlvalue('F2','e1') . q7formshow('F10')");
    EXPECT_EQ(expReturn(7), "'clienti' . \"cod\" . 'F1'");
    EXPECT_EQ(valueWhere(*dm.t_form, {{"prg", S("P")}, {"nomeform", S("F1child")}}, "parentform"), "F2");
    // Counts e1, l1, g1, c1, n1 and i1. The controls are linked by form name, so a range still on
    // F1 would be empty.
    EXPECT_EQ(dm.t_controlliform->recordCount(), 6);   // the form's controls follow it
    EXPECT_EQ(foreignRows(), foreign);
}

TEST_F(RenameCascades, FormRenameRefusedOrInsertedChangesNothing)
{
    const QStringList before = snapshot(dm);
    ASSERT_TRUE(dm.t_form->locate({S("nomeform")}, {S("F1")}));
    dm.t_form->edit();
    // A form name is checked while typing, and each refusal has its own message. The empty name is
    // refused as well, where a view or a field alias quietly takes back the old one.
    EXPECT_THROW(dm.t_form->setText(S("nomeform"), S("F10")), SilentAbort);
    EXPECT_EQ(prompter.lastText(), "Form name F10 already exists!");
    EXPECT_THROW(dm.t_form->setText(S("nomeform"), S("")), SilentAbort);
    EXPECT_EQ(prompter.lastText(), "Insert a valid name for the form!");
    EXPECT_EQ(dm.t_form->text(S("nomeform")), "F1");
    dm.t_form->cancel();
    EXPECT_EQ(snapshot(dm), before);
    // A new form gets a default name; naming it runs no cascade.
    dm.t_form->append();
    // No control or call can refer to a form that was never posted, so the default name is
    // replaced without a cascade and the cancel leaves no trace.
    dm.t_form->setText(S("nomeform"), S("F1x"));
    dm.t_form->cancel();
    EXPECT_EQ(snapshot(dm), before);
}

// --- parameters --------------------------------------------------------------------------

TEST_F(RenameCascades, ParameterRenumberRewritesCallsAndReturnStatements)
{
    const QStringList foreign = foreignRows();
    rename(*dm.t_parametri, "id", 2, "id", S("5"));
    EXPECT_EQ(dm.t_parametri->asInt(S("id")), 5);
    // The number is compared as a whole: q7par(2) becomes q7par(5), while q7par(21), which starts
    // with the same digit, stays.
    EXPECT_EQ(expReturn(6), "q7par(5) + q7par(21) + q7par(3)");
    EXPECT_EQ(expText(6), "$a = q7par(5);");
    EXPECT_EQ(op("start", 6, "q7ref"), "5::pname");
    // A flag left set would silence every later cascade, so it has to be down after a renumbering.
    EXPECT_FALSE(dm.program_loading);
    EXPECT_EQ(foreignRows(), foreign);
}

TEST_F(RenameCascades, ParameterNumberCheckedBeforeAnythingIsRewritten)
{
    const QStringList before = snapshot(dm);
    ASSERT_TRUE(dm.t_parametri->locate({S("id")}, {2}));
    dm.t_parametri->edit();
    // The text must be a whole number from end to end. "5x" is refused too, and not read as 5,
    // before any call is rewritten.
    EXPECT_THROW(dm.t_parametri->setText(S("id"), S("abc")), TableError);
    EXPECT_THROW(dm.t_parametri->setText(S("id"), S("5x")), TableError);
    EXPECT_EQ(dm.t_parametri->asInt(S("id")), 2);
    // A number another parameter has: nothing rewritten, the key refuses the row.
    dm.t_parametri->setText(S("id"), S("3"));
    // Typing 3 passes the number check but starts no cascade. Had it done so, calls to parameter 2
    // and to parameter 3 could no longer be told apart.
    EXPECT_THROW(dm.t_parametri->post(), TableError);
    dm.t_parametri->cancel();
    EXPECT_EQ(snapshot(dm), before);
}

// --- failures half-way ---------------------------------------------------------------------

TEST_F(RenameCascades, FailureHalfWayRestoresLinksRefreshAndRows)
{
    const QStringList before = snapshot(dm);
    bool fail = true;
    // Makes the first control that the cascade posts fail. The variable lets the same hook pass
    // later, for the cancel and for the second rename.
    rules::addHook(dm.t_controlliform->hooks().beforePost, [&fail](Table &) {
        if (fail)
            throw TableError("disk full");
    });
    ASSERT_TRUE(dm.t_task->locate({S("nome")}, {S("clienti")}));
    dm.t_task->edit();
    // The error leaves setText itself, so the caller learns of it before the post and the undo has
    // to be finished by then.
    EXPECT_THROW(dm.t_task->setText(S("nome"), S("customers")), TableError);
    fail = false;
    // The expressions rewritten before the failure are back; the name too.
    EXPECT_EQ(dm.t_task->text(S("nome")), "clienti");
    dm.t_task->cancel();
    EXPECT_EQ(snapshot(dm), before);
    // A table left unlinked, with its controls disabled or in edit mode would break the next
    // action of the user, even with all values restored.
    for (Table *t : {dm.t_espressioni, dm.t_controlliform, dm.t_operazioni, dm.t_reportfield, dm.t_usa_file}) {
        EXPECT_TRUE(t->linkActive()) << t->name().toStdString();
        EXPECT_FALSE(t->controlsDisabled()) << t->name().toStdString();
        EXPECT_FALSE(t->isEditing()) << t->name().toStdString();
    }
    // The tree is told only once the tables have been rewritten, so a failed rename must not reach
    // it.
    EXPECT_TRUE(treeRenames.isEmpty());
    // The next rename works.
    rename(*dm.t_task, "nome", S("clienti"), "nome", S("customers"));
    EXPECT_EQ(ctrl("F1", "g1", "riferimento"), X7F + "customers");
}

TEST_F(RenameCascades, ParameterFailureHalfWayClearsTheLoadFlag)
{
    // Fails on the statement "2::pname", after the expressions have been rewritten. The hook does
    // not touch t_espressioni, so the way back for the expressions stays open.
    rules::addHook(dm.t_operazioni->hooks().beforePost, [](Table &) { throw TableError("no"); });
    ASSERT_TRUE(dm.t_parametri->locate({S("id")}, {2}));
    dm.t_parametri->edit();
    EXPECT_THROW(dm.t_parametri->setText(S("id"), S("5")), TableError);
    // The flag has to be cleared on the error path too, or the module would go on behaving as if a
    // program were loading.
    EXPECT_FALSE(dm.program_loading);
    EXPECT_EQ(dm.t_parametri->asInt(S("id")), 2);
    EXPECT_EQ(expReturn(6), "q7par(2) + q7par(21) + q7par(3)");
    EXPECT_FALSE(dm.t_espressioni->controlsDisabled());
    EXPECT_FALSE(dm.t_operazioni->controlsDisabled());
}

// --- names that are taken or empty -----------------------------------------------------------

TEST_F(RenameCascades, TakenOrEmptyNameRewritesNothing)
{
    // One row for each kind of object renamed by text. Parameters are numbers with checks of their
    // own and are tested separately.
    struct Case {
        const char *label;
        Table *table;
        const char *column;
        const char *old;
        const char *taken;
        const char *view;   // current view for a field alias ("" for none)
    };
    const std::vector<Case> cases = {
        {"view", dm.t_task, "nome", "clienti", "ord", ""},
        {"view field", dm.t_select, "con_nome", "cod", "cod2", "ord"},
        {"action", dm.t_azioni, "azione", "calc", "calc2", ""},
        {"variable", dm.t_variabili_prg, "alias", "total", "total2", ""},
        {"form", dm.t_form, "nomeform", "F1", "F10", ""},
    };
    // Every table but the one typed into: what a cascade would rewrite.
    auto others = [this](const Table *edited) {
        // The colon after the table name belongs to the comparison: it keeps a table whose name
        // merely begins with the edited table's name in the result.
        QStringList out;
        for (const QString &row : snapshot(dm))
            if (!row.startsWith(edited->name() + S(": ")))
                out << row;
        return out;
    };
    const QStringList before = snapshot(dm);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (*c.view)
            gotoView(c.view);
        const QStringList rest = others(c.table);
        // A name another object has: refused or left to the key, and in
        // either case nothing is rewritten while the row is edited.
        ASSERT_TRUE(c.table->locate({S(c.column)}, {S(c.old)}));
        // The kinds refuse a taken name at different moments. A field alias or a form throws
        // SilentAbort from setText, while a view or an action takes the text and fails on the
        // post.
        c.table->edit();
        bool refused = false;
        try {
            c.table->setText(S(c.column), S(c.taken));
        } catch (const SilentAbort &) {
            refused = true;
        }
        // Checked before the post or cancel, because a cascade that ran and was undone later would
        // leave equal snapshots at the end.
        EXPECT_EQ(others(c.table), rest);
        if (!refused) {
            EXPECT_THROW(c.table->post(), TableError);
        }
        // Some refusals have already ended the edit, as the field alias does, and then there is
        // nothing left to cancel.
        if (c.table->isEditing())
            c.table->cancel();
        EXPECT_EQ(snapshot(dm), before);
        // An empty name keeps the old one.
        ASSERT_TRUE(c.table->locate({S(c.column)}, {S(c.old)}));
        c.table->edit();
        // A form answers an empty name with SilentAbort; a view or a field alias restores the old
        // name without an error. Both are accepted here, as the checks below ask only for the
        // outcome.
        try {
            c.table->setText(S(c.column), S(""));
        } catch (const SilentAbort &) {
        }
        if (c.table->isEditing()) {
            EXPECT_EQ(c.table->text(S(c.column)), S(c.old));
            // The post has to succeed, as the row holds its old name again, and must not start a
            // cascade of its own.
            c.table->post();
        }
        EXPECT_EQ(snapshot(dm), before);
    }
}
