// Modified flags: for each table, insert, edit and delete set exactly the
// flags of its save unit, and the load flags switch off what they should.
#include "rules_test_support.h"

#include <map>

using namespace kv;
using namespace kvtest;

namespace {

// One bit per save unit, so that a set of flags is a single number and a test can require exactly
// that set. A flag raised by mistake fails a case just as a missing one does.
constexpr unsigned None = 0, Menu = 1, App = 2, Labels = 4, AppVars = 8, Models = 16,
                   Servers = 32, Tables = 64, Program = 128;

// Folds the separate booleans of the form into the bits above. A new modified flag has to be added
// here too, otherwise the tests would not notice it being set.
unsigned flagsOf(const Tdm_form &dm)
{
    return (dm.menu_modified ? Menu : 0) | (dm.application_modified ? App : 0)
        | (dm.labels_modified ? Labels : 0) | (dm.appvars_modified ? AppVars : 0)
        | (dm.models_modified ? Models : 0) | (dm.servers_modified ? Servers : 0)
        | (dm.tables_modified ? Tables : 0) | (dm.program_modified ? Program : 0);
}

// A case describes one row's life: inserted with values, changed in editColumn, then deleted. The
// flag sets are given in that order, first for normal work and then for work under the program
// load flag.
struct FlagCase {
    const char *table;
    // Key columns that come from a master row are left out, since the fixture keeps a master
    // current for the details.
    Values values;          // of the inserted row (besides what the rules give)
    const char *editColumn;
    QVariant editValue;
    unsigned onInsert, onEdit, onDelete;
    // The same while program_loading is set.
    unsigned loadingInsert, loadingEdit, loadingDelete;
};

const QString s(const char *t) { return QString::fromLatin1(t); }

std::vector<FlagCase> flagCases()
{
    const unsigned P = Program;
    // In most rows the loading columns repeat the normal ones. They differ for t_espressioni,
    // t_form and t_controlliform, where an insert or edit sets nothing during a load but a delete
    // still sets Program. t_applicazione and elenco_prg react to edits alone; the list row Q is
    // not the loaded program, so deleting it empties nothing. Scratch and lookup tables set no
    // flag.
    return {
        {"t_applicazione", {{"titolo", s("a")}}, "titolo", s("b"), None, App, None, None, App, None},
        {"t_servers", {{"nomeserver", s("s2")}}, "utente", s("u"), Servers, Servers, Servers, Servers, Servers, Servers},
        {"t_databases", {{"nomedb", s("d2")}}, "owner", s("o"), Servers, Servers, Servers, Servers, Servers, Servers},
        {"t_tabelle", {{"Nome", s("T2")}}, "folder", s("root"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_campi", {{"nomecampo", s("f2")}}, "picture", s("m"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_indicitesta", {{"nomekey", s("u2")}}, "nomekey", s("u3"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_indici", {{"segmento", s("f")}}, "segmento", s("g"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_indicitestanu", {{"nomekey", s("n2")}}, "nomekey", s("n3"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_indicinu", {{"segmento", s("f")}}, "segmento", s("g"), Tables, Tables, Tables, Tables, Tables, Tables},
        {"t_modelli", {{"idmodello", s("m2")}}, "maschera", s("C5"), Models, Models, Models, Models, Models, Models},
        {"t_menu", {{"id", s("m2")}}, "label", s("L"), Menu, Menu, Menu, Menu, Menu, Menu},
        {"t_variabili_app", {{"alias", s("v2")}}, "tipo", s("t"), AppVars, AppVars, AppVars, AppVars, AppVars, AppVars},
        {"elenco_prg", {{"nome", s("Q")}}, "note", s("n"), None, P, None, None, P, None},
        {"t_task", {{"nome", s("V2")}}, "righevis", 5, P, P, P, P, P, P},
        {"t_usa_file", {{"idriga", 8}, {"tabella", s("t")}}, "chiave", s("k"), P, P, P, P, P, P},
        {"t_union", {{"campo", s("c")}}, "campo", s("d"), P, P, P, P, P, P},
        {"t_select", {{"con_nome", s("x")}}, "campo", s("y"), P, P, P, P, P, P},
        {"t_aggreg", {{"operatore", s("SUM")}}, "campo_view", s("x"), P, P, P, P, P, P},
        {"t_espressioni", {{"idexp", 50}, {"return", s("1")}}, "return", s("2"), P, P, P, None, None, P},
        {"t_azioni", {{"azione", s("A2")}}, "fine", s("A"), P, P, P, P, P, P},
        {"t_operazioni", {{"id", 1}, {"operazione", s("Remark")}}, "q7ref", s("r"), P, P, P, P, P, P},
        {"t_variabili_prg", {{"alias", s("w")}}, "picture", s("m"), P, P, P, P, P, P},
        {"t_parametri", {{"id", 3}, {"nome", s("p")}}, "modello", s("m"), P, P, P, P, P, P},
        {"t_form", {{"nomeform", s("F2")}}, "dicitura", s("t"), P, P, P, None, None, P},
        {"t_controlliform", {{"nomecontrollo", s("c")}}, "caption", s("x"), P, P, P, None, None, P},
        {"t_input_output", {{"nome", s("io")}}, "tipo", s("Spool"), P, P, P, P, P, P},
        {"t_report", {{"alias", s("R2")}}, "tipo", s("SPOOL"), P, P, P, P, P, P},
        {"t_reportfield", {{"alias", s("a")}}, "model", s("m"), P, P, P, P, P, P},
        {"tab_ope", {{"operazione", s("X")}}, "operazione", s("Y"), None, None, None, None, None, None},
        {"tab_tipi_file", {{"tipo", s("X")}}, "tipo", s("Y"), None, None, None, None, None, None},
        {"t_value_list", {{"chiave", s("k")}}, "valore", s("v"), None, None, None, None, None, None},
        {"t_printdef", {{"id", s("k")}}, "prg_ref", s("v"), None, None, None, None, None, None},
        {"t_ope_x_copia", {{"operazione", s("Remark")}}, "q7ref", s("v"), None, None, None, None, None, None},
        {"tmp_postab", {{"nomepadre", s("k")}}, "left", 3, None, None, None, None, None, None},
        {"tmp_parametri", {{"id", 1}}, "testo", s("v"), None, None, None, None, None, None},
        {"tmp_callparams", {{"Field", s("f")}}, "Name", s("v"), None, None, None, None, None, None},
        {"t_formulas_sql", {{"Exp", 3}}, "Exp", 4, None, None, None, None, None, None},
        {"t_indicitesta_all", {{"nomekey", s("k")}}, "nomekey", s("j"), None, None, None, None, None, None},
        {"t_indici_all", {{"segmento", s("k")}}, "segmento", s("j"), None, None, None, None, None, None},
    };
}

class Flags : public RepoTest {
protected:
    // One row in every master table, so that each detail has a range.
    void SetUp() override
    {
        // The order matters for the index rows below, which need the table "T" to be current when
        // they are added, and for the rows after loadProgram, which belong to program P.
        add(*dm.t_applicazione, {{"titolo", s("app")}});
        add(*dm.t_tabelle, {{"Nome", s("T")}});
        add(*dm.t_indicitesta, {{"nomekey", s("u")}});
        add(*dm.t_indicitestanu, {{"nomekey", s("n")}});
        add(*dm.t_indicitesta_all, {{"nomekey", s("all")}});
        loadProgram("P");
        addView("V");
        add(*dm.t_usa_file, {{"tabella", s("t")}});
        addAction("A");
        add(*dm.t_form, {{"nomeform", s("F")}});
        add(*dm.t_report, {{"alias", s("R")}});
        // The rows just added have raised flags of several units; the tests start from none.
        dm.clearModifiedFlags();
    }

    // Runs insert, edit and delete on one row and checks the flags after each step. The row is
    // gone at the end, so the fixture's own rows remain for the next case.
    void runCase(const FlagCase &c, bool loading)
    {
        Table &t = dm.tableRef(s(c.table));
        // The pointer lets the guard be created on condition and still live until the function
        // returns. Declared inside the if, it would end there and the steps would run without the
        // load flag.
        std::unique_ptr<LoadingGuard> guard;
        if (loading)
            guard = std::make_unique<LoadingGuard>(dm, LoadFlag::Program);
        // The flags are cleared before every step. A flag stays set once raised, so one left over
        // from the insert would hide an edit or a delete that fails to set it.
        dm.clearModifiedFlags();
        add(t, c.values);
        EXPECT_EQ(flagsOf(dm), loading ? c.loadingInsert : c.onInsert) << "insert";
        dm.clearModifiedFlags();
        // Works on the current row, which is the one just added, and the delete below removes that
        // same row.
        editRow(t, c.editColumn, c.editValue);
        EXPECT_EQ(flagsOf(dm), loading ? c.loadingEdit : c.onEdit) << "edit";
        dm.clearModifiedFlags();
        t.deleteRecord();
        EXPECT_EQ(flagsOf(dm), loading ? c.loadingDelete : c.onDelete) << "delete";
        dm.clearModifiedFlags();
    }
};

} // namespace

TEST_F(Flags, EachTableSetsTheFlagsOfItsSaveUnit)
{
    // Keyed by table name, so the size counts distinct tables: a second case for a table already
    // listed does not raise it, and a table dropped from the list makes the check fail.
    std::map<QString, int> covered;
    for (const FlagCase &c : flagCases()) {
        SCOPED_TRACE(c.table);
        runCase(c, false);
        covered[s(c.table)]++;
    }
    // Every table but the read-only scratch copy and t_programmi (below).
    EXPECT_EQ(covered.size(), 39u);
}

TEST_F(Flags, ProgramLoadingSilencesFormsControlsAndExpressionsOnly)
{
    // The same cases are judged by their loading columns. runCase creates and ends a guard for
    // each case, so the check after the loop also shows that none of them left the flag set.
    for (const FlagCase &c : flagCases()) {
        SCOPED_TRACE(c.table);
        runCase(c, true);
    }
    EXPECT_FALSE(dm.program_loading);
}

TEST_F(Flags, BulkLoadingSilencesNoFlag)
{
    for (const FlagCase &c : flagCases()) {
        SCOPED_TRACE(c.table);
        // The guard is created anew in each round and covers all three steps. Passing false
        // selects the normal columns, so bulk loading has to give the very same flags as ordinary
        // work.
        LoadingGuard bulk(dm, LoadFlag::Bulk);
        runCase(c, false);
    }
    EXPECT_FALSE(dm.bulk_loading);
}

TEST_F(Flags, TheLoadedProgramRowAndStartedEdits)
{
    // Edit of t_programmi sets the flag, even when the edit is cancelled.
    dm.t_programmi->edit();
    // No value has been changed yet: starting the edit is enough to set the flag.
    EXPECT_TRUE(dm.program_modified);
    dm.t_programmi->cancel();
    // Needed because cancel leaves the flag set, and it would spoil the comparisons with None
    // below.
    dm.clearModifiedFlags();
    // Inserting or deleting an empty program sets nothing of its own.
    add(*dm.t_programmi, {{"nome", s("Empty")}});
    EXPECT_EQ(flagsOf(dm), None);
    // The row just added is current, so this deletes "Empty" and not P. It has no views, actions
    // or forms whose removal could set a flag.
    dm.t_programmi->deleteRecord();
    EXPECT_EQ(flagsOf(dm), None);
    // Deleting P deletes its views, actions and forms, which set it.
    ASSERT_TRUE(locate(*dm.t_programmi, "nome", s("P")));
    dm.t_programmi->deleteRecord();
    // Exactly the Program bit: the cascade through the program's tables must not touch the flag of
    // another unit.
    EXPECT_EQ(flagsOf(dm), unsigned(Program));
    // The read-only copy of expressions refuses rows.
    EXPECT_THROW(dm.tmp_exp->append(), TableError);
    // Labels are the workbench's own.
    EXPECT_FALSE(dm.labels_modified);
    // Set by hand, since none of the table cases raises this flag. It shows that anyModified and
    // clearModifiedFlags both take the labels into account.
    dm.labels_modified = true;
    EXPECT_TRUE(dm.anyModified());
    dm.clearModifiedFlags();
    EXPECT_FALSE(dm.anyModified());
}
