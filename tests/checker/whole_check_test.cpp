// The whole check over a program touching every rule family: clean it
// says so with the real php and asks nothing; with one fault placed in
// each family the findings come in the order of the steps; either way the
// repository is left as it was.
#include "checker_fixture.h"
#include "repository_snapshot.h"

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// program() queues the program's rows for load(), and application() writes straight into the
// tables and folders those rows refer to, so the two have to agree in names. Both tests call them
// in the order program(), load(), application().
class WholeCheck : public CheckerFixture {
protected:
    // The field total of the view orders as references store it: one byte before the view's name,
    // another between view and field.
    const QString total = B("\x7Forders\x81total");

    void program()
    {
        // The program row is replaced rather than joined by a second; its ref names the initial
        // action, added further down.
        rows[T::Programmi].clear();
        add(T::Programmi, {{"nome", L("P")}, {"ref", L("start")}});
        add(T::Parametri, {{"id", 1}, {"nome", L("cust")}, {"modello", L("money")}});
        add(T::Variabili, {{"alias", L("sum")}, {"picture", L("money")}});
        expression(1, L("true"));
        expression(2, L("1 + 1"));
        expression(3, L("'file.txt'"));
        // Needs the field total of the view orders and parameter 1, so removing either from the
        // program would break the clean case.
        expression(4, L("q7val('orders', 'total') . q7par(1)"));

        add(T::Task, {{"id", 1}, {"nome", L("orders")}, {"recordprefix", L("pre")}});
        // con_nome is the name by which the view's fields refer to this table: the fields below
        // give o and c, not orders and customers.
        add(T::UsaFile, {{"idtask", 1}, {"idriga", 1}, {"tipo", L("Main")}, {"con_nome", L("o")},
                         {"tabella", L("orders")}, {"chiave", L("bycust")}});
        add(T::UsaFile, {{"idtask", 1}, {"idriga", 2}, {"tipo", L("Link")}, {"con_nome", L("c")},
                         {"tabella", L("customers")}, {"chiave", L("pk")}, {"dbname_exp", 3}});
        // idrigatab 2 ties the join to the Link row with idriga 2, so its field id is one of
        // customers.
        add(T::Union, {{"idtask", 1}, {"idrigatab", 2}, {"campo", L("id")}, {"rangemin", 2}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 1}, {"tipo", L("Select")}, {"con_nome", L("total")},
                        {"tabella", L("o")}, {"campo", L("total")}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 2}, {"tipo", L("Select")}, {"con_nome", L("name")},
                        {"tabella", L("c")}, {"campo", L("name")}, {"like", 3}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 3}, {"tipo", L("Calculated")}, {"con_nome", L("calc")},
                        {"campo", L("money")}, {"init", 2}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 4}, {"tipo", L("SQL")}, {"con_nome", L("sqlf")},
                        {"campo", L("money")}, {"init", 2}, {"sql", B("2\r\n\x7Ftotal\r\n")}});
        add(T::Aggreg, {{"idtask", 1}, {"operatore", L("SUM")}, {"campo_view", L("total")}, {"result_var", L("sum")}});
        add(T::Task, {{"id", 2}, {"nome", L("model")}});
        // Written VM_Orders here and vm_orders in the view-models file, so the clean result needs
        // a lookup that ignores case.
        add(T::UsaFile, {{"idtask", 2}, {"idriga", 1}, {"tipo", L("View")}, {"con_nome", L("m")},
                         {"tabella", L("VM_Orders")}});

        add(T::Form, {{"nomeform", L("main")}, {"vertalign", L("Top")}, {"orizzalign", L("Center")},
                      {"css_body", L("panel")}, {"dicitura_exp", 1}, {"css_doc", L("[q7exp_1]")}});
        add(T::Controlliform, {{"nomeform", L("main")}, {"nomecontrollo", L("ed")}, {"tipo", L("edit")},
                               {"parent", L("_stage_main")}, {"riferimento", total}, {"vocecss", L("Panel")},
                               {"taborder", 1}});
        add(T::Controlliform, {{"nomeform", L("main")}, {"nomecontrollo", L("nav")}, {"tipo", L("navigator")},
                               {"parent", L("_stage_main")}, {"InsertVisible", 1}, {"InsertAction", L("pre")},
                               {"taborder", 2}});
        add(T::Controlliform, {{"nomeform", L("main")}, {"nomecontrollo", L("mp")}, {"tipo", L("multipage")},
                               {"parent", L("_stage_main")}, {"riferimento", total}, {"extra1", L("a\r\nb")},
                               {"taborder", 3}});
        add(T::Controlliform, {{"nomeform", L("main")}, {"nomecontrollo", L("lb")}, {"tipo", L("label")},
                               {"parent", L("mp")}, {"visibile", 1}});

        add(T::Azioni, {{"azione", L("start")}, {"fine", L("pre")}});
        add(T::Azioni, {{"azione", L("pre")}});
        int id = 0;
        // Numbers the operations of start from 1 in the order of the calls; the cells of each call
        // follow the three common ones.
        const auto op = [&](const char *kind, const Cells &more) {
            Cells c{{"azione", L("start")}, {"id", ++id}, {"operazione", L(kind)}};
            c.insert(c.end(), more.begin(), more.end());
            add(T::Operazioni, c);
        };
        op("Recordset", {{"q7ref", B("\x7Forders:Read")}, {"exp2", 1}});
        op("Update", {{"q7ref", total}, {"exp1", 2}});
        op("Return parameter", {{"q7ref", L("1:cust")}, {"exp1", 2}});
        // One parameter per line: a field, null, and expression 2 by reference. callee.prg has to
        // exist in the private folder, where application() writes it.
        op("Call program", {{"q7ref", L("callee")}, {"callparam", QVariant(B("\x7Forders\x81name\r\nnull\r\n[q7exp_2]"))}});
        op("Go to", {{"tipologia", L("url")}, {"exp1", 3}});
        op("I/O", {{"q7ref", B("\x8Fprot\x90out")}});
        op("Message", {{"q7ref", L("Box")}, {"exp1", 3}});
        op("Set menu", {{"q7ref", L("main")}});
        op("Print", {{"q7ref", L("3:3")}, {"callparam", L("resource")}});
        op("Execute action", {{"q7ref", B("pre:False:\x7Forders")}});
        op("Execute script", {{"exp1", 4}});
        op("Close program", {});
        add(T::InputOutput, {{"nome", L("out")}, {"outputfile", 3}});
        add(T::Report, {{"alias", L("prot")}});
        add(T::Reportfield, {{"nomereport", L("prot")}, {"id", 1}, {"campo", total}, {"model", L("money")}});
    }

    void application()
    {
        addApp(*dm.t_modelli, {{"idmodello", L("money")}});
        addApp(*dm.t_tabelle, {{"Id", 1}, {"Nome", L("customers")}});
        addApp(*dm.t_tabelle, {{"Id", 2}, {"Nome", L("orders")}});
        addApp(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 1}, {"nomecampo", L("id")}});
        addApp(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 2}, {"nomecampo", L("name")}});
        addApp(*dm.t_campi, {{"id_tabella", 2}, {"id_campo", 1}, {"nomecampo", L("total")}});
        // The keys named in program() lie in two different index tables: pk of customers here,
        // bycust of orders in the next.
        addApp(*dm.t_indicitesta, {{"id_tabella", 1}, {"id_indice", 1}, {"nomekey", L("pk")}});
        addApp(*dm.t_indicitestanu, {{"id_tabella", 2}, {"id_indice", 1}, {"nomekey", L("bycust")}});
        addApp(*dm.t_menu, {{"id", L("main")}, {"tipo", L("Menu")}, {"posizione", 1}});
        QDir().mkpath(ctx.home + L("htdocs/css"));
        writeFile(ctx.home + L("htdocs/css/default.css"), ".panel {\r\n  color: red;\r\n}\r\n");
        writeFile(ctx.shared + L("_q7viewmodels.prg"), "<?php\r\nq7def::view(\"vm_orders\", \"\");\r\n");
        writeFile(ctx.priv + L("callee.prg"), "<?php\r\n");
        // The grids' filters a check must leave alone.
        dm.t_variabili_prg->setFilter([](const Table &, int) { return false; });
        // The filter refuses every row. A check that walked only the visible rows would find
        // neither the variable sum nor the menu main and would report them as missing.
        dm.t_variabili_prg->setFiltered(true);
        dm.t_menu->setFilter([](const Table &, int) { return false; });
        dm.t_menu->setFiltered(true);
    }
};

TEST_F(WholeCheck, CleanProgramIsOkWithTheRealPhpAndAsksNothing)
{
    program();
    load();
    application();
    dm.t_select->moveTo(2);
    dm.t_controlliform->moveTo(1);
    // Taken after the filters and cursors are set and just before the check, so any difference
    // comes from the check.
    const Snapshot before(dm);
    ProgramCheck check(dm, ctx);
    check.check_globale();
    // Without an interpreter the OK below could come from a syntax check that did not run, so the
    // test stops here.
    ASSERT_FALSE(check.php().interpreter().isEmpty());
    EXPECT_EQ(check.lines(), QStringList({"", "   Program is OK."}));
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(Snapshot(dm) == before);
}

TEST_F(WholeCheck, OneFaultInEveryFamilyInTheOrderOfTheSteps)
{
    program();
    // Listed here in the reverse of the steps' order.
    add(T::Reportfield, {{"nomereport", L("prot")}, {"id", 2}, {"campo", B("\x7Fgone\x81x")}});
    // Zero is reported as a missing expression here, not taken as an empty cell.
    add(T::InputOutput, {{"nome", L("none")}, {"outputfile", 0}});
    // Media names respect case: Box passes in program(), box is an error.
    add(T::Operazioni, {{"azione", L("pre")}, {"id", 1}, {"operazione", L("Message")}, {"q7ref", L("box")},
                        {"exp1", 1}});
    // Parameters 1 and 2 exist, 9 does not. The expression is also used by nothing, which gives no
    // finding: the unused list is not part of check_globale.
    expression(5, L("q7par(9)"));
    add(T::Controlliform, {{"nomeform", L("main")}, {"nomecontrollo", L("gb")}, {"tipo", L("groupbox")},
                           {"parent", L("_stage_main")}, {"taborder", 9}});
    // Only the vertical alignment is wrong, by its small t; Left is accepted.
    add(T::Form, {{"nomeform", L("second")}, {"posizione", 2}, {"vertalign", L("top")}, {"orizzalign", L("Left")}});
    add(T::Aggreg, {{"idtask", 1}, {"operatore", L("AVG")}, {"campo_view", L("total")}, {"result_var", L("avg")}});
    // A sql line that is only a number stands for an expression; the program has 1 to 5, so 8 is
    // missing. The row 5 in the finding is idcampo.
    add(T::Select, {{"idtask", 1}, {"idcampo", 5}, {"tipo", L("SQL")}, {"con_nome", L("bad")}, {"campo", L("money")},
                    {"sql", L("8")}});
    // Sits on table row 1, before the unknown table on row 3, and its finding is expected first.
    add(T::Union, {{"idtask", 1}, {"idrigatab", 1}, {"campo", L("nothing")}});
    add(T::UsaFile, {{"idtask", 1}, {"idriga", 3}, {"tipo", L("Link")}, {"con_nome", L("x")}, {"tabella", L("nowhere")}});
    add(T::Variabili, {{"alias", L("bad")}, {"picture", L("nomodel")}});
    add(T::Parametri, {{"id", 2}, {"nome", L("p2")}});
    // The row from program() goes first, so that the only initial action is gone, a name no action
    // has.
    rows[T::Programmi].clear();
    add(T::Programmi, {{"nome", L("P")}, {"ref", L("gone")}});
    load();
    application();
    const Snapshot before(dm);
    ProgramCheck check(dm, ctx);
    check.check_globale();
    // Thirteen faults, one finding each: no fault may set off a second one elsewhere, such as the
    // unknown table also being reported for its missing key. The control on main comes before the
    // alignment of second, as the forms are taken one after the other.
    EXPECT_EQ(check.lines(),
              QStringList({"",
                           "   ATTENTION! 13 errors found:",
                           "",
                           "Initial action does not exist",
                           "Missing model for parameter (2) \"p2\"",
                           "Model in variable \"bad\" does not exist",
                           "Field nothing does not exist in Join orders - view:orders",
                           "Table \"nowhere\" in view \"orders\" does not exist",
                           "Expression 8 not found in definition of SQL-formula \"bad\" in view \"orders\" row 5",
                           "Aggregate function: Result var avg does not exists. View:orders",
                           "Form:main Control: gb. Control type not recognized",
                           "Form:second. Incorrect Vertical align",
                           "Expression 5: Parameter not found: q7par(9)",
                           "Action: pre Line: 1. Wrong media for message.",
                           "I/O: Expression \"0\" not found on I/O \"none\"",
                           "Protocol \"prot\": Field not found in line \"2\""}));
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(Snapshot(dm) == before);
}

} // namespace
