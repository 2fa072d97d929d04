// The reference tests over a small program and application tables, one
// table of cases per test.
#include "checker_fixture.h"

#include <functional>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// One set of program rows, application rows and files serves all the tests of this class; a test
// is a list of calls with the result expected. Names missing from the set, such as "suppliers" or
// expression 8, are the faulty cases, so adding them here would turn those cases round.
class ReferenceTestsTest : public CheckerFixture {
protected:
    // Program rows come first, then load(), then the application rows and files, and the filters
    // last.
    void SetUp() override
    {
        // Expressions 8 and 13 must stay undefined, as several cases use them as missing numbers.
        // 12345 is there to show that five digits are accepted.
        expression(7, L("1"));
        expression(12, L("2"));
        expression(12345, L("3"));
        add(T::Azioni, {{"azione", L("Save")}});
        add(T::Task, {{"id", 1}, {"nome", L("orders")}});
        // Both fields belong to "orders" through idtask 1, which is the id of that view.
        add(T::Select, {{"idtask", 1}, {"idcampo", 1}, {"con_nome", L("total")}, {"tipo", L("Select")}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 2}, {"con_nome", L("code")}, {"tipo", L("Select")}});
        add(T::Parametri, {{"id", 1}, {"nome", L("p1")}});
        add(T::Parametri, {{"id", 2}, {"nome", L("p2")}});
        add(T::Variabili, {{"alias", L("counter")}});
        add(T::Variabili, {{"alias", L("hidden")}});
        add(T::InputOutput, {{"nome", L("out1")}});
        add(T::Report, {{"alias", L("prot")}});
        load();
        addApp(*dm.t_tabelle, {{"Id", 1}, {"Nome", L("customers")}});
        // A table without fields or keys. It shows that "name" and "pk" are searched within the
        // named table and not across all of them.
        addApp(*dm.t_tabelle, {{"Id", 2}, {"Nome", L("empty")}});
        addApp(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 1}, {"nomecampo", L("name")}});
        addApp(*dm.t_indicitesta, {{"id_tabella", 1}, {"id_indice", 1}, {"nomekey", L("pk")}});
        // The second key sits in t_indicitestanu, so errchiave has to look in both index tables to
        // accept "pk" and "byname".
        addApp(*dm.t_indicitestanu, {{"id_tabella", 1}, {"id_indice", 1}, {"nomekey", L("byname")}});
        addApp(*dm.t_modelli, {{"idmodello", L("money")}});
        addApp(*dm.t_variabili_app, {{"alias", L("user")}});
        addApp(*dm.t_menu, {{"id", L("m1")}, {"tipo", L("Menu")}, {"posizione", 1}});
        // An entry that exists but is no menu: errmenu must look at tipo as well as at the id.
        addApp(*dm.t_menu, {{"id", L("i1")}, {"tipo", L("Item")}, {"posizione", 2}});
        // One program in each folder, so that errprgname has to search both.
        writeFile(ctx.priv + L("private_only.prg"), "<?php");
        writeFile(ctx.shared + L("shared_one.prg"), "<?php");
        // A real file outside both program folders, for the case that tries to reach it with a
        // relative path.
        writeFile(ctx.home + L("outside.prg"), "<?php");
        // The grids' filters: the variables and the menu show nothing.
        dm.t_variabili_prg->setFilter([](const Table &, int) { return false; });
        // Both filters reject every row. Program variables and menus can then be found only by
        // look-ups that see past what a grid shows.
        dm.t_variabili_prg->setFiltered(true);
        dm.t_menu->setFilter([](const Table &, int) { return false; });
        dm.t_menu->setFiltered(true);
    }

    // The flag faulty is the value the call must return. For the err functions true means a fault,
    // but for check_field true means that the field exists.
    struct Case {
        const char *what;
        std::function<bool(const ReferenceTests &)> test;
        bool faulty;
    };
    // The tests object is built once, after SetUp has filled the tables, and shared by the cases.
    // EXPECT_EQ lets the remaining cases run after a failure, and what names the one that failed.
    void run(const std::vector<Case> &cases, const QStringList &css = {})
    {
        const ReferenceTests r = refs(css);
        for (const Case &c : cases)
            EXPECT_EQ(c.test(r), c.faulty) << c.what;
    }
};

// A field reference is the marker, the view name, the separator and the field name: F + "orders" +
// S + "total".
const QString F = QString(kFieldRefMark), S = QString(kFieldSepMark);
// The reserved view name under which the program's variables are addressed. It has no row in the
// views, yet errview accepts it.
const QString PV = QStringLiteral("prg") + kSection + QStringLiteral("_") + kSection + QStringLiteral("var");

} // namespace

TEST_F(ReferenceTestsTest, ExpressionNumbers)
{
    // A number must be plain digits: a leading zero, sign, blank or letter makes it faulty even
    // when the digits name expression 7. Zero and empty text mean no expression and are faults
    // only when the second argument, mandatory, is true. The fourteen-digit number does not fit a
    // 32-bit int and must fail instead of wrapping round to some existing number.
    run({
        {"existing", [](auto &r) { return r.errexp("7", false); }, false},
        {"five digits", [](auto &r) { return r.errexp("12345", true); }, false},
        {"leading zeros", [](auto &r) { return r.errexp("007", false); }, true},
        {"plus sign", [](auto &r) { return r.errexp("+7", false); }, true},
        {"trailing letter", [](auto &r) { return r.errexp("7a", false); }, true},
        {"blank", [](auto &r) { return r.errexp(" 7", false); }, true},
        {"missing", [](auto &r) { return r.errexp("8", false); }, true},
        {"zero", [](auto &r) { return r.errexp("0", false); }, false},
        {"zero mandatory", [](auto &r) { return r.errexp("0", true); }, true},
        {"empty", [](auto &r) { return r.errexp("", false); }, false},
        {"empty mandatory", [](auto &r) { return r.errexp("", true); }, true},
        {"far too large", [](auto &r) { return r.errexp("99999999999999", false); }, true},
    });
}

TEST_F(ReferenceTestsTest, ActionsViewsTablesModelsAndCss)
{
    // Actions and views are matched by exact case, while CSS classes are not: "BigTitle" finds
    // "bigtitle". The marker before a view name is optional. An empty table or model is a fault,
    // but an empty CSS class is allowed, and so is expression 0 in its place.
    run({
        {"action", [](auto &r) { return r.errazione("Save", true); }, false},
        {"action in other case", [](auto &r) { return r.errazione("save", false); }, true},
        {"no action optional", [](auto &r) { return r.errazione("", false); }, false},
        {"no action mandatory", [](auto &r) { return r.errazione("", true); }, true},
        {"view", [](auto &r) { return r.errview("orders"); }, false},
        {"view with marker", [](auto &r) { return r.errview(F + "orders"); }, false},
        {"view in other case", [](auto &r) { return r.errview("Orders"); }, true},
        {"session view", [](auto &r) { return r.errview("_q7SESSION"); }, false},
        {"program variables view", [](auto &r) { return r.errview(PV); }, false},
        {"table", [](auto &r) { return r.errtabella("customers"); }, false},
        {"no table", [](auto &r) { return r.errtabella(""); }, true},
        {"unknown table", [](auto &r) { return r.errtabella("suppliers"); }, true},
        {"model", [](auto &r) { return r.errmodello("money"); }, false},
        {"no model", [](auto &r) { return r.errmodello(""); }, true},
        {"css class in other case", [](auto &r) { return r.errcss("BigTitle"); }, false},
        {"css class unknown", [](auto &r) { return r.errcss("small"); }, true},
        {"css empty", [](auto &r) { return r.errcss(""); }, false},
        {"css expression", [](auto &r) { return r.errcss("[q7exp_12]"); }, false},
        {"css missing expression", [](auto &r) { return r.errcss("[q7exp_8]"); }, true},
        {"css expression 0", [](auto &r) { return r.errcss("[q7exp_0]"); }, false},
    }, {L("bigtitle"), L("body")});
}

TEST_F(ReferenceTestsTest, KeysAndFieldsOfNamedTables)
{
    // When the table is missing, a plain key or field is not a fault here; errtabella is the test
    // that reports the table. A key given as an expression is judged by its number whatever the
    // table, so "suppliers" with expression 8 is faulty. Expression 0 is a fault for a key, though
    // not for a CSS class.
    run({
        {"unique key", [](auto &r) { return r.errchiave("customers", "pk"); }, false},
        {"other key", [](auto &r) { return r.errchiave("customers", "byname"); }, false},
        {"unknown key", [](auto &r) { return r.errchiave("customers", "bycity"); }, true},
        {"key of another table", [](auto &r) { return r.errchiave("empty", "pk"); }, true},
        {"table missing", [](auto &r) { return r.errchiave("suppliers", "bycity"); }, false},
        {"expression key", [](auto &r) { return r.errchiave("customers", "[q7exp_7]"); }, false},
        {"missing expression key", [](auto &r) { return r.errchiave("customers", "[q7exp_8]"); }, true},
        {"expression key, table missing", [](auto &r) { return r.errchiave("suppliers", "[q7exp_8]"); }, true},
        {"expression key 0", [](auto &r) { return r.errchiave("customers", "[q7exp_0]"); }, true},
        {"field", [](auto &r) { return r.errcampo("customers", "name"); }, false},
        {"field of another table", [](auto &r) { return r.errcampo("empty", "name"); }, true},
        {"field, table missing", [](auto &r) { return r.errcampo("suppliers", "name"); }, false},
    });
}

TEST_F(ReferenceTestsTest, FieldReferences)
{
    // One character more than the 200 the case names as the limit.
    const QString longField = QString(201, QLatin1Char('t'));
    // Blanks around the field name are ignored, but the marker and the separator are both
    // required. The session view resolves to the application variables and PV to the program's
    // own. The "exists" cases use check_field, where true is the good result. The calls check the
    // view and field inside q7val, q7pre or q7zero, with the function name in either case.
    run({
        {"view field", [](auto &r) { return r.errctrlref(F + "orders" + S + "total"); }, false},
        {"view field blanks", [](auto &r) { return r.errctrlref(F + "orders" + S + " total "); }, false},
        {"unknown field", [](auto &r) { return r.errctrlref(F + "orders" + S + "price"); }, true},
        {"unknown view", [](auto &r) { return r.errctrlref(F + "clients" + S + "total"); }, true},
        {"no separator", [](auto &r) { return r.errctrlref(F + "orders"); }, true},
        {"no marker", [](auto &r) { return r.errctrlref("orders" + S + "total"); }, true},
        {"empty", [](auto &r) { return r.errctrlref(""); }, true},
        {"field over 200", [longField](auto &r) { return r.errctrlref(F + "orders" + S + longField); }, true},
        {"session variable", [](auto &r) { return r.errctrlref(F + "_q7SESSION" + S + "user"); }, false},
        {"session unknown", [](auto &r) { return r.errctrlref(F + "_q7SESSION" + S + "role"); }, true},
        {"program variable behind filter", [](auto &r) { return r.errctrlref(F + PV + S + "hidden"); }, false},
        {"program variable unknown", [](auto &r) { return r.errctrlref(F + PV + S + "nothing"); }, true},
        {"exists: view field", [](auto &r) { return r.check_field(F + "orders" + S + "code"); }, true},
        {"exists: not", [](auto &r) { return r.check_field(F + "orders" + S + "price"); }, false},
        {"exists: program variable", [](auto &r) { return r.check_field(F + PV + S + "counter"); }, true},
        {"exists: session", [](auto &r) { return r.check_field(F + "_q7SESSION" + S + "user"); }, true},
        {"exists: unknown view", [](auto &r) { return r.check_field(F + "x" + S + "code"); }, false},
        {"call", [](auto &r) { return r.check_q7expvalore("q7val('orders', 'total')"); }, false},
        {"call in capitals", [](auto &r) { return r.check_q7expvalore("Q7VAL( 'orders', 'code')"); }, false},
        {"call unknown field", [](auto &r) { return r.check_q7expvalore("q7pre('orders', 'price')"); }, true},
        {"call program variable", [](auto &r) { return r.check_q7expvalore("q7zero('" + PV + "', 'counter')"); }, false},
        {"call empty view", [](auto &r) { return r.check_q7expvalore("q7val('', 'total')"); }, true},
    });
}

TEST_F(ReferenceTestsTest, ParametersProgramsResourcesAndMenus)
{
    // A parameter is named by its id, and 0 or empty text is always a fault, unlike an optional
    // expression. A program must be a bare name: "dev/../private_only" is refused although
    // private_only itself is accepted. An expression in its place is judged by number, so 12
    // passes and 13 does not. Protocol names are matched by exact case.
    run({
        {"parameter", [](auto &r) { return r.err_q7par("2"); }, false},
        {"parameter missing", [](auto &r) { return r.err_q7par("3"); }, true},
        {"parameter x", [](auto &r) { return r.err_q7par("x"); }, true},
        {"parameter 0", [](auto &r) { return r.err_q7par("0"); }, true},
        {"parameter empty", [](auto &r) { return r.err_q7par(""); }, true},
        {"program private only", [](auto &r) { return r.errprgname("private_only"); }, false},
        {"program shared", [](auto &r) { return r.errprgname("shared_one"); }, false},
        {"program missing", [](auto &r) { return r.errprgname("nothing"); }, true},
        {"program empty", [](auto &r) { return r.errprgname(""); }, true},
        {"program outside the folders", [](auto &r) { return r.errprgname("../../outside"); }, true},
        {"program in a sub-folder", [](auto &r) { return r.errprgname("dev/../private_only"); }, true},
        {"program expression", [](auto &r) { return r.errprgname("[q7exp_12]"); }, false},
        {"program missing expression", [](auto &r) { return r.errprgname("[q7exp_13]"); }, true},
        {"io", [](auto &r) { return r.errio("out1"); }, false},
        {"io missing", [](auto &r) { return r.errio("out2"); }, true},
        {"protocol", [](auto &r) { return r.errprotocol("prot"); }, false},
        {"protocol missing", [](auto &r) { return r.errprotocol("Prot"); }, true},
        {"menu behind the filter", [](auto &r) { return r.errmenu("m1"); }, false},
        {"menu item not a menu", [](auto &r) { return r.errmenu("i1"); }, true},
        {"menu missing", [](auto &r) { return r.errmenu("m2"); }, true},
    });
}

TEST(CheckerWords, SplittingSkipsEmptyWords)
{
    // The empty word between the two colons is dropped, so doubled separators do not shift the
    // words after them.
    EXPECT_EQ(splitWords("a::b", QLatin1Char(':')), QStringList({"a", "b"}));
    EXPECT_EQ(ReferenceTests::secondWordNumber("[q7exp_12]"), "12");
    // The doubled underscore makes an empty word that is skipped, leaving 12 as the second word,
    // and the closing bracket is not part of the result. Text without a second word, such as "x",
    // gives an empty string.
    EXPECT_EQ(ReferenceTests::secondWordNumber("[q7exp__12]"), "12");
    EXPECT_EQ(ReferenceTests::secondWordNumber("x"), "");
}
