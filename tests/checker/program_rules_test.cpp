// The rules of the program row, its parameters and variables, and its
// views: each fixture holds one faulty row per rule beside clean rows, and
// the step gives exactly the findings expected, in the order of the walk.
#include "checker/rule_steps.h"
#include "checker/rule_support.h"
#include "rule_fixture.h"

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Builds on RuleFixture, whose step() runs one check function over the loaded data. The tests here
// add program rows first, then call load(), and append application rows with addApp afterwards;
// keep that order when adding a test.
class ProgramRules : public RuleFixture {
protected:
    // Two models in lower case. The spelling matters, because a parameter asking for "Money" has
    // to miss "money".
    void models()
    {
        addApp(*dm.t_modelli, {{"idmodello", L("money")}});
        addApp(*dm.t_modelli, {{"idmodello", L("text")}});
    }
};

// Three steps run over one loaded program. Each step is compared by itself, so a parameter finding
// that leaked into the variable step would fail.
TEST_F(ProgramRules, InitialActionParametersAndVariables)
{
    // Clears the program rows so that the row added next, with its initial action "start", is the
    // one being judged.
    rows[T::Programmi].clear();
    add(T::Programmi, {{"nome", L("P")}, {"ref", L("start")}});
    add(T::Azioni, {{"azione", L("Start")}});
    // Parameter 1 is clean, 2 has an empty model, and 3 differs from "money" only in its capital.
    // The third must be reported: models are matched by exact case, unlike the initial action.
    add(T::Parametri, {{"id", 1}, {"nome", L("good")}, {"modello", L("money")}});
    add(T::Parametri, {{"id", 2}, {"nome", L("nomodel")}, {"modello", L("")}});
    add(T::Parametri, {{"id", 3}, {"nome", L("badmodel")}, {"modello", L("Money")}});
    add(T::Variabili, {{"alias", L("a")}, {"picture", L("text")}});
    // This variable has no picture cell at all, while parameter 2 above has an empty one. Both
    // count as a missing model.
    add(T::Variabili, {{"alias", L("b")}});
    add(T::Variabili, {{"alias", L("c")}, {"picture", L("nothing")}});
    load();
    models();
    // The initial action differs from the action only in case.
    expectFindings(step(check_property), {{"Initial action does not exist", "program"}});
    // Text and target are compared as pairs and in sequence, so a right message on the wrong row,
    // or two findings swapped, fails too.
    expectFindings(step(check_param), {{"Missing model for parameter (2) \"nomodel\"", "parameter 2"},
                                       {"Model for parameter (3) \"badmodel\" does not exists", "parameter 3"}});
    expectFindings(step(check_var), {{"Missing model for variable \"b\"", "variable b"},
                                     {"Model in variable \"c\" does not exist", "variable c"}});
}

// Uses the program row as the fixture supplies it. The empty expected list makes any finding a
// failure.
TEST_F(ProgramRules, EmptyInitialActionIsNoFault)
{
    load();
    expectFindings(step(check_property), {});
}

// Helpers that write the rows of a view. The number returned by view() ties the others together:
// it goes into idtask of the table, join and field rows.
class ViewRules : public ProgramRules {
protected:
    // Incremented before use, so the first view gets 1. GoogleTest builds a new fixture object for
    // each test, so numbering starts over.
    int nextView = 0;
    // An empty prefix or suffix means that no record action is named, and nothing is reported for
    // it; view B relies on this.
    int view(const char *name, const char *prefix = "", const char *suffix = "")
    {
        add(T::Task, {{"id", ++nextView}, {"nome", L(name)}, {"recordprefix", L(prefix)}, {"recordsufix", L(suffix)}});
        return nextView;
    }
    // For a "View" row the table argument holds the name of a view model instead of a table. Cells
    // in more replace those of the same column or are added, so a test states just what differs.
    void table(int v, int row, const char *kind, const char *alias, const char *table, const char *key = "pk",
               const Cells &more = {})
    {
        add(T::UsaFile, withCells({{"idtask", v}, {"idriga", row}, {"tipo", L(kind)}, {"con_nome", L(alias)},
                                   {"tabella", L(table)}, {"chiave", L(key)}},
                                  more));
    }
    // The row must equal the row number given to table(), since idrigatab is what attaches the
    // join to its table.
    void join(int v, int row, const char *field, const Cells &more = {})
    {
        add(T::Union, withCells({{"idtask", v}, {"idrigatab", row}, {"campo", L(field)}}, more));
    }
    void field(int v, int id, const char *kind, const char *alias, const Cells &more = {})
    {
        add(T::Select, withCells({{"idtask", v}, {"idcampo", id}, {"tipo", L(kind)}, {"con_nome", L(alias)}}, more));
    }
    // Called after load(). Both tables have a "pk" index, which is the default key of table(), so
    // a row that leaves the key out passes the index rule.
    void definitions()
    {
        models();
        addApp(*dm.t_tabelle, {{"Id", 1}, {"Nome", L("customers")}});
        addApp(*dm.t_tabelle, {{"Id", 2}, {"Nome", L("orders")}});
        addApp(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 1}, {"nomecampo", L("name")}});
        addApp(*dm.t_campi, {{"id_tabella", 2}, {"id_campo", 1}, {"nomecampo", L("total")}});
        addApp(*dm.t_indicitesta, {{"id_tabella", 1}, {"id_indice", 1}, {"nomekey", L("pk")}});
        // This index is in t_indicitestanu while the two "pk" ones are in t_indicitesta. The Link
        // row that names "bydate" passes only if both are searched.
        addApp(*dm.t_indicitestanu, {{"id_tabella", 2}, {"id_indice", 1}, {"nomekey", L("bydate")}});
        addApp(*dm.t_indicitesta, {{"id_tabella", 2}, {"id_indice", 2}, {"nomekey", L("pk")}});
    }
};

TEST_F(ViewRules, TablesAndJoins)
{
    // The one expression this test defines. References to 5 pass, 6, 8 and 9 are reported, and 0
    // counts as no reference, as rangemin and dbname_exp show.
    expression(5, L("1"));
    // The prefix action exists and the suffix action "post" does not, so view A gets one finding
    // before its tables are walked.
    add(T::Azioni, {{"azione", L("pre")}});
    const int a = view("A", "pre", "post");
    // Main, View, Link: the counter message on the second and third rows;
    // the model named in another case passes.
    table(a, 1, "Main", "c", "customers");
    table(a, 2, "View", "m", "orders_MODEL");
    table(a, 3, "Link", "o", "orders", "bydate", {{"dbname_exp", 5}, {"tablename_exp", 6}});
    // Rangemin 0 is silent and rangemax 9 is reported, so this join gives one finding.
    join(a, 3, "total", {{"rangemin", 0}, {"rangemax", 9}});
    // Two faults in one join: the unknown field does not stop the range checks, and the missing
    // expression 8 follows it. Expression 5 under not is valid.
    join(a, 3, "missing", {{"not", 5}, {"like", 8}});
    const int b = view("B");
    // Two Main then two Link: the counter message three times; a missing
    // Link table gives only its table message (its index and joins are not
    // judged against whichever definition happens to be current).
    table(b, 1, "Main", "c", "customers");
    // A key written as an expression is judged by its number. Expression 7 is not defined, and the
    // result is the ordinary index message.
    table(b, 2, "Main", "d", "customers", "[q7exp_7]");
    table(b, 3, "Link", "x", "nowhere", "whatever");
    join(b, 3, "anything");
    table(b, 4, "Link", "y", "customers", "nokey");
    // An unknown kind gets the level message first and then the counter message. Its empty table
    // name gives no finding of its own.
    table(b, 5, "Other", "z", "", "", {{"dbname_exp", 0}});
    table(b, 6, "View", "w", "unknown_model");
    load();
    definitions();
    viewModels = {L("Orders_Model")};
    // Main and View rows raise the count, and the message repeats on later rows while the count is
    // above one. In view B the count runs 1, 2, 2, 2, 2, 3, so rows 2 to 6 carry it. Findings of a
    // join come after those of its table.
    expectFindings(
        step(check_view),
        {{"The record suffix action does not exist in view A", "view A"},
         {"Only one Main/View table is allowed in view \"A\"", "view A table 2"},
         {"Only one Main/View table is allowed in view \"A\"", "view A table 3"},
         {"View: A. Tablename expression not found on table orders", "view A table 3"},
         {"RangeMax Expression 9 not found in Join orders - view:A", "view A table 3 join total"},
         {"Field missing does not exist in Join orders - view:A", "view A table 3 join missing"},
         {"RangeLike Expression 8 not found in Join orders - view:A", "view A table 3 join missing"},
         {"Only one Main/View table is allowed in view \"B\"", "view B table 2"},
         {"Index does not exist for table \"customers\" in view \"B\"", "view B table 2"},
         {"Only one Main/View table is allowed in view \"B\"", "view B table 3"},
         {"Table \"nowhere\" in view \"B\" does not exist", "view B table 3"},
         {"Only one Main/View table is allowed in view \"B\"", "view B table 4"},
         {"Index does not exist for table \"customers\" in view \"B\"", "view B table 4"},
         {"Unknown level in view \"B\" for table \"z\"", "view B table 5"},
         {"Only one Main/View table is allowed in view \"B\"", "view B table 5"},
         {"Only one Main/View table is allowed in view \"B\"", "view B table 6"},
         {"View unknown_model does not exist in view B", "view B table 6"}});
}

TEST_F(ViewRules, FieldsAndFormulaLines)
{
    expression(5, L("1"));
    expression(6, L("2"));
    const int a = view("A");
    // A Link before a single View row leaves the count at one, so no counter message is expected
    // in this test.
    table(a, 1, "Link", "c", "customers");
    table(a, 2, "View", "m", "model");
    // Field 1 is clean. Field 2 differs in case from "name" and fails, and field 3 uses an alias
    // that no table row has, which gives the table message instead of the field message.
    field(a, 1, "Select", "name", {{"tabella", L("c")}, {"campo", L("name")}});
    field(a, 2, "Select", "bad", {{"tabella", L("c")}, {"campo", L("Name")}});
    field(a, 3, "Select", "noalias", {{"tabella", L("q")}, {"campo", L("name")}});
    // An alias naming a "View" row is never looked up among the tables.
    field(a, 4, "Select", "frommodel", {{"tabella", L("m")}, {"campo", L("anything")}});
    field(a, 5, "Formula", "odd");
    // For a Calculated field init 0 is a missing definition, whereas an SQL field with init 0
    // stays silent.
    field(a, 6, "Calculated", "calc0", {{"campo", L("money")}, {"init", 0}});
    // Two faults in one row, the model reported before the expression.
    field(a, 7, "Calculated", "calc9", {{"campo", L("nomodel")}, {"init", 9}});
    field(a, 8, "Calculated", "calc5", {{"campo", L("money")}, {"init", 5}});
    // An empty formula with init 0 is silent; with a missing init it is
    // judged as the code expression.
    field(a, 9, "SQL", "sql0", {{"campo", L("text")}, {"init", 0}, {"sql", L("")}});
    // With empty sql, init is the number of the code expression, and 7 is not defined. The field
    // after this one has text in sql, so its lines are judged and its undefined init 4 draws no
    // finding.
    field(a, 10, "SQL", "sqlcode", {{"campo", L("text")}, {"init", 7}, {"sql", L("")}});
    // An empty line between two lines, a missing alias, a missing number,
    // a final break making no empty line.
    field(a, 11, "SQL", "sqlconcat",
          {{"campo", L("text")}, {"init", 4}, {"sql", B("5\r\n\r\n\x7Fname\r\n\x7Fghost\r\n8\r\n")}});
    field(a, 12, "Select", "ranged",
          {{"tabella", L("c")}, {"campo", L("name")}, {"rangemin", 1}, {"rangemax", 5}, {"not", 2}, {"like", 3}});
    // A clean aggregation: a known operator, a field of this view and an existing variable. The
    // next one breaks all three, and its findings come in that order.
    add(T::Aggreg, {{"idtask", a}, {"operatore", L("SUM")}, {"campo_view", L("calc5")}, {"result_var", L("sum")}});
    add(T::Aggreg, {{"idtask", a}, {"operatore", L("COUNT")}, {"campo_view", L("nothing")}, {"result_var", L("nv")}});
    add(T::Variabili, {{"alias", L("sum")}, {"picture", L("money")}});
    load();
    definitions();
    // The variables' grid shows none of them: the look-up sees them all.
    dm.t_variabili_prg->setFilter([](const Table &, int) { return false; });
    // The filter rejects every row, so the result variable "sum" is found only by a look-up that
    // ignores it.
    dm.t_variabili_prg->setFiltered(true);
    viewModels = {L("model")};
    expectFindings(
        step(check_view),
        {{"Check field in select: Row 2 View:A", "view A field 2"},
         {"Check table in select: view \"A\" row 3", "view A field 3"},
         {"Missing select row type in view \"A\", line 5", "view A field 5"},
         {"Missing definition expression for formula \"calc0\" in view \"A\" row 6", "view A field 6"},
         {"Check data model in Calculated field: view \"A\" row 7", "view A field 7"},
         {"Expression 9 not found for definition of formula \"calc9\" in view \"A\" row 7", "view A field 7"},
         {"Expression 7 not found in definition of SQL-formula \"sqlcode\" in view \"A\" row 10", "view A field 10"},
         {"Expression  not found in definition of SQL-formula \"sqlconcat\" in view \"A\" row 11", "view A field 11"},
         {"Field \"ghost\" not found in definition of SQL-formula \"sqlconcat\" in view \"A\" row 11",
          "view A field 11"},
         {"Expression 8 not found in definition of SQL-formula \"sqlconcat\" in view \"A\" row 11", "view A field 11"},
         {"Range Minimum expression 1 not found for field \"ranged\" in view \"A\" row 12", "view A field 12"},
         {"Range Not expression 2 not found for field \"ranged\" in view \"A\" row 12", "view A field 12"},
         {"Range Like expression 3 not found for field \"ranged\" in view \"A\" row 12", "view A field 12"},
         {"Incorrect aggregate function: COUNT - View:A", "view A aggregation COUNT nothing"},
         {"Aggregate function: Field nothing does not exists. View:A", "view A aggregation COUNT nothing"},
         {"Aggregate function: Result var nv does not exists. View:A", "view A aggregation COUNT nothing"}});
    // The step must leave the filter on, since the grid showing these variables depends on it.
    EXPECT_TRUE(dm.t_variabili_prg->isFiltered());
}

} // namespace

namespace {

TEST(RuleSupport, MessagesAndLines)
{
    // A value holding a placeholder's text is not expanded again; unknown
    // placeholders and lone brackets stay as written.
    EXPECT_EQ(fillMessage("View <view>, <tabella> <other> a<b", {{L("<view>"), L("<tabella>")}, {L("<tabella>"), L("t")}}),
              L("View <tabella>, t <other> a<b"));
    // An empty value leaves two blanks side by side. The finding for the empty SQL line in
    // FieldsAndFormulaLines has the same gap.
    EXPECT_EQ(fillMessage("Expression <value> not found", {{L("<value>"), L("")}}), L("Expression  not found"));
    struct Case {
        const char *text;
        QStringList lines;
    };
    // A break ends a line instead of separating two: "\r\n" alone gives one empty line, and the
    // empty text gives none. The pair "\r\n" counts as one break, and a lone "\n" or "\r" counts
    // as one too.
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textLines(L(c.text)), c.lines) << c.text;
}

} // namespace
