// Cascading deletes, the program list, the check-out groups, the parameter
// and formula rows, and the load guard.
#include "rules_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

// Latin-1 maps each byte to the character of the same code, so mark bytes such as 0x81 written in
// a literal survive. Decoded as UTF-8, a lone 0x81 would be invalid.
const QString s(const char *t) { return QString::fromLatin1(t); }

// The rows get no master keys here: a detail row takes them from the master row that is current
// when it is added. A new detail therefore has to be added right after its own master, before the
// next master moves the position.
class Cascades : public RepoTest {
protected:
    // Program P with two views (each with a table, a join, fields, an
    // aggregation), two actions with statements, two forms with controls,
    // expressions, a protocol with lines.
    void SetUp() override
    {
        loadProgram("P");
        for (const char *v : {"V1", "V2"}) {
            addView(v);
            add(*dm.t_usa_file, {{"tabella", s(v)}});
            // The join carries its view's name in campo, so that later checks can tell from the
            // remaining value whose join was deleted.
            add(*dm.t_union, {{"campo", s(v)}});
            addField("a");
            addField("b");
            add(*dm.t_aggreg, {{"operatore", s("SUM")}});
        }
        for (const char *a : {"A1", "A2"}) {
            addAction(a);
            addStatement("x");
            addStatement("y");
        }
        for (const char *f : {"F1", "F2"}) {
            add(*dm.t_form, {{"nomeform", s(f)}});
            add(*dm.t_controlliform, {{"nomecontrollo", s("c")}});
        }
        add(*dm.t_espressioni, {{"return", s("1")}});
        add(*dm.t_report, {{"alias", s("R")}});
        add(*dm.t_reportfield, {{"alias", s("l")}});
        add(*dm.t_variabili_prg, {{"alias", s("var")}});
        add(*dm.elenco_prg, {{"nome", s("P")}});
        // A second list entry that is not loaded, needed to compare deleting a foreign program
        // with deleting the loaded one.
        add(*dm.elenco_prg, {{"nome", s("Other")}});
        // Adding the rows above has set flags. They are cleared so that a test sees just the
        // changes it makes itself.
        dm.clearModifiedFlags();
    }
};

} // namespace

TEST_F(Cascades, DeletingAViewTakesItsFieldsTablesJoinsAndAggregations)
{
    // The setup leaves V2 current. ASSERT stops the test if V1 is not found, since the delete
    // would otherwise hit whatever row is current.
    ASSERT_TRUE(locate(*dm.t_task, "nome", s("V1")));
    dm.t_task->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_task, "nome"), list({"V2"}));
    // Both fields of V2 remain, and they keep idtask 2: deleting the first view does not renumber
    // the second one.
    EXPECT_EQ(allOf(*dm.t_select, "idtask"), list({"2", "2"}));
    EXPECT_EQ(allOf(*dm.t_usa_file, "idtask"), list({"2"}));
    EXPECT_EQ(allOf(*dm.t_union, "campo"), list({"V2"}));
    EXPECT_EQ(allOf(*dm.t_aggreg, "idtask"), list({"2"}));
    EXPECT_TRUE(dm.program_modified);
    // The cascade may switch off the controls of tables it works on. A disable without its
    // matching enable would show up here, whichever table it concerns.
    for (Table *t : dm.tables())
        EXPECT_FALSE(t->controlsDisabled()) << t->name().toStdString();
}

TEST_F(Cascades, DeletingActionsFormsTablesOfViewsAndProtocols)
{
    ASSERT_TRUE(locate(*dm.t_azioni, "azione", s("A1")));
    dm.t_azioni->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_operazioni, "azione"), list({"A2", "A2"}));
    // Statement ids count per action, so the two rows left for A2 are 1 and 2, just as they were
    // before A1 was deleted.
    EXPECT_EQ(allOf(*dm.t_operazioni, "id"), list({"1", "2"}));

    ASSERT_TRUE(locate(*dm.t_form, "nomeform", s("F2")));
    dm.t_form->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_controlliform, "nomeform"), list({"F1"}));

    // Moving to V2 makes its table row the current one in t_usa_file, so the delete that follows
    // hits that row and takes the join attached to it. The join of V1 has to stay.
    ASSERT_TRUE(locate(*dm.t_task, "nome", s("V2")));
    dm.t_usa_file->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_union, "campo"), list({"V1"}));

    dm.t_report->deleteRecord();
    EXPECT_EQ(dm.t_reportfield->totalRowCount(), 0);
}

TEST_F(Cascades, DeletingTheProgramEmptiesItsViewsActionsFormsAndExpressions)
{
    dm.t_programmi->deleteRecord();
    // These ten tables hold rows at several depths: statements hang on actions and controls on
    // forms, so a cascade that stopped at the first level would leave rows behind. totalRowCount
    // is used because a linked detail without a master row could look empty while rows remain.
    for (Table *t : {dm.t_task, dm.t_select, dm.t_usa_file, dm.t_union, dm.t_aggreg, dm.t_azioni,
                     dm.t_operazioni, dm.t_form, dm.t_controlliform, dm.t_espressioni})
        EXPECT_EQ(t->totalRowCount(), 0) << t->name().toStdString();
    EXPECT_TRUE(dm.program_modified);
}

TEST_F(Cascades, DeletingAnotherProgramFromTheListLeavesTheLoadedOneAlone)
{
    ASSERT_TRUE(locate(*dm.elenco_prg, "nome", s("Other")));
    dm.elenco_prg->deleteRecord();
    EXPECT_EQ(allOf(*dm.elenco_prg, "nome"), list({"P"}));
    EXPECT_EQ(dm.t_task->totalRowCount(), 2);
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 4);
    // Removing the entry of a program that is not loaded must not mark anything for saving,
    // neither the loaded program nor another unit.
    EXPECT_FALSE(dm.anyModified());

    // The loaded program's own row empties it, as deleting the program does.
    dm.elenco_prg->first();
    // With "Other" gone, P is the remaining row. Its name is that of the loaded program, which is
    // what makes this delete empty the program tables.
    dm.elenco_prg->deleteRecord();
    EXPECT_EQ(dm.t_task->totalRowCount(), 0);
    EXPECT_EQ(dm.t_espressioni->totalRowCount(), 0);
}

TEST_F(Cascades, CascadesWorkWhileALinkIsLifted)
{
    ASSERT_TRUE(locate(*dm.t_azioni, "azione", s("A2")));
    {
        // While the link is lifted, t_operazioni is not narrowed to the current action. The
        // cascade must pick its rows by the action's key; deleting whatever the table shows would
        // take the statements of A1 too. The inner block ends the lift before the checks.
        LinkLift lifted(*dm.t_operazioni);
        dm.t_azioni->deleteRecord();
    }
    EXPECT_TRUE(dm.t_operazioni->linkActive());
    EXPECT_EQ(allOf(*dm.t_operazioni, "azione"), list({"A1", "A1"}));
}

TEST_F(Cascades, DeletingAnIndexTakesItsSegments)
{
    // The order of these adds gives each index its own segment: "a" is added while u1 is current,
    // "b" while u2 is. Afterwards u2 is current, hence the locate before the delete.
    add(*dm.t_tabelle, {{"Nome", s("T")}});
    add(*dm.t_indicitesta, {{"nomekey", s("u1")}});
    add(*dm.t_indici, {{"segmento", s("a")}});
    add(*dm.t_indicitesta, {{"nomekey", s("u2")}});
    add(*dm.t_indici, {{"segmento", s("b")}});
    dm.clearModifiedFlags();
    ASSERT_TRUE(locate(*dm.t_indicitesta, "nomekey", s("u1")));
    dm.t_indicitesta->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_indici, "segmento"), list({"b"}));
    EXPECT_TRUE(dm.tables_modified);
}

// ---- check-out groups ------------------------------------------------------------

TEST_F(Cascades, AReadOnlyGroupRefusesInsertsEditsAndDeletes)
{
    // A row ties a toggle method to the tables it governs and to the word that its refusal message
    // must contain, so the user learns which unit has to be checked out.
    const struct {
        void (Tdm_form::*toggle)(bool);
        QStringList tables;
        const char *unit;
    } groups[] = {
        {&Tdm_form::attiva_disattiva_prg, Tdm_form::programGroup(), "program"},
        {&Tdm_form::attiva_disattiva_dbrep, Tdm_form::dbrepGroup(), "Servers and databases"},
        {&Tdm_form::attiva_disattiva_menu, {s("t_menu")}, "menus"},
        {&Tdm_form::attiva_disattiva_models, {s("t_modelli")}, "data models"},
        {&Tdm_form::attiva_disattiva_tables, Tdm_form::tablesGroup(), "tables"},
        {&Tdm_form::attiva_disattiva_appvars, {s("t_variabili_app")}, "application variables"},
    };
    EXPECT_EQ(Tdm_form::programGroup().size(), 16);
    for (const auto &g : groups) {
        SCOPED_TRACE(g.unit);
        (dm.*g.toggle)(false);
        // Compares in both directions: tables of the group must be read-only and the others must
        // not be. tmp_exp is the exception, being read-only whatever group is switched.
        for (Table *t : dm.tables())
            EXPECT_EQ(t->isReadOnly(), g.tables.contains(t->name()) || t == dm.tmp_exp)
                << t->name().toStdString();
        for (const QString &name : g.tables) {
            Table &t = dm.tableRef(name);
            // A try block instead of EXPECT_THROW, because the text of the error is checked as
            // well. Reaching the line after append means that the insert was allowed.
            try {
                t.append();
                ADD_FAILURE() << "insert allowed in " << name.toStdString();
            } catch (const TableError &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(s(g.unit))) << e.what();
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(s("check"))) << e.what();
            }
            // Not every table of the groups has rows in this setup. Editing or deleting needs a
            // current row, so an empty table is tested with the insert alone.
            if (!t.isEmpty()) {
                EXPECT_THROW(t.edit(), TableError) << name.toStdString();
                EXPECT_THROW(t.deleteRecord(), TableError) << name.toStdString();
            }
        }
        (dm.*g.toggle)(true);
        for (const QString &name : g.tables)
            EXPECT_FALSE(dm.tableRef(name).isReadOnly());
    }
    // Still all there after the refusals.
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 4);
    // Editable again.
    addStatement("z");
    // Four statements from the setup plus the new one. The refused deletes must have removed
    // nothing for this to come out at five.
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 5);
}

// ---- parameters and formula parts ---------------------------------------------------

TEST_F(Cascades, CallParametersBecomeAReferenceOrAnExpression)
{
    // Input on the left, stored row on the right. A parameter ends as an expression or a
    // reference, never both, and the unused side is emptied. The type decides just when both sides
    // are given: Exp/4/f keeps 4 and drops f, Ref/4/f keeps f and sets 0. With one side filled,
    // that side sets the type, so Ref/4 with no field becomes Exp.
    const struct { const char *type; int exp; const char *field; const char *type2; int exp2; const char *field2; } cases[] = {
        {"", 0, "f", "Ref", 0, "f"},
        {"Exp", 4, "f", "Exp", 4, ""},
        {"Exp", 0, "f", "Ref", 0, "f"},
        {"Ref", 4, "f", "Ref", 0, "f"},
        {"Ref", 4, "", "Exp", 4, ""},
        {"", 4, "", "Exp", 4, ""},
        {"", 0, "", "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + std::to_string(c.exp) + "/" + c.field);
        add(*dm.tmp_callparams, {{"Type", s(c.type)}, {"Exp", c.exp}, {"Field", s(c.field)}});
        EXPECT_EQ(dm.tmp_callparams->text(s("Type")), s(c.type2));
        EXPECT_EQ(dm.tmp_callparams->asInt(s("Exp")), c.exp2);
        EXPECT_EQ(dm.tmp_callparams->text(s("Field")), s(c.field2));
    }
    // Seven inputs give seven rows numbered from 1. The last one, with neither side filled, is
    // kept here, unlike an empty formula part.
    EXPECT_EQ(column(*dm.tmp_callparams, "ID"), list({"1", "2", "3", "4", "5", "6", "7"}));
}

TEST_F(Cascades, FormulaPartsAreNumberedInOrderAndEmptyOnesDropped)
{
    add(*dm.t_formulas_sql, {{"Exp", 3}});
    EXPECT_EQ(dm.t_formulas_sql->asInt(s("ID")), 1);
    EXPECT_EQ(dm.t_formulas_sql->text(s("Type")), s("Exp"));
    // The literal is cut before the final f, a hex digit that the \x81 escape would otherwise
    // swallow. Giving a Field and no Exp makes the part a Ref.
    add(*dm.t_formulas_sql, {{"Field", s("\x7f" "V\x81" "f")}});
    EXPECT_EQ(column(*dm.t_formulas_sql, "ID"), list({"1", "2"}));
    EXPECT_EQ(dm.t_formulas_sql->text(s("Type")), s("Ref"));

    // A new part with neither is dropped silently.
    dm.t_formulas_sql->append();
    // The false result means that post was cancelled. The table has to be back in browse state and
    // not stuck in the insert, and the numbering must show no trace of the dropped row.
    EXPECT_FALSE(runCancellable([&] { dm.t_formulas_sql->post(); }));
    EXPECT_EQ(dm.t_formulas_sql->state(), EditState::Browse);
    EXPECT_EQ(column(*dm.t_formulas_sql, "ID"), list({"1", "2"}));
    // A changed part emptied keeps its previous values.
    dm.t_formulas_sql->first();
    dm.t_formulas_sql->edit();
    // This part has no Field, so setting Exp to 0 leaves it with neither side. The post is
    // cancelled and the stored 3 comes back.
    dm.t_formulas_sql->setValue(s("Exp"), 0);
    EXPECT_FALSE(runCancellable([&] { dm.t_formulas_sql->post(); }));
    EXPECT_EQ(dm.t_formulas_sql->asInt(s("Exp")), 3);
    EXPECT_TRUE(prompter.log.empty());
}

// ---- load guard ------------------------------------------------------------------------

TEST_F(Cascades, LoadingGuardPutsEverythingBackWhenAnErrorPasses)
{
    dm.bulk_loading = false;
    try {
        // The first list names the tables whose controls are disabled, the second those whose
        // links are lifted. t_select is in both, so both kinds of restore are tested on one table.
        LoadingGuard g(dm, LoadFlag::Program, {dm.t_task, dm.t_select}, {dm.t_select, dm.t_operazioni});
        EXPECT_TRUE(dm.program_loading);
        EXPECT_TRUE(dm.t_task->controlsDisabled());
        EXPECT_FALSE(dm.t_select->linkActive());
        {
            // Uses the same flag as the outer guard. On leaving, it must put back the value it
            // found, true, and not simply clear the flag.
            LoadingGuard nested(dm, LoadFlag::Program);
        }
        EXPECT_TRUE(dm.program_loading);   // the outer scope still loads
        // Leaving by an exception runs the guard's destructor before the handler is entered, so
        // the checks after the try block see the restored state.
        throw TableError(s("reader failed"));
    } catch (const TableError &) {
    }
    EXPECT_FALSE(dm.program_loading);
    EXPECT_FALSE(dm.t_task->controlsDisabled());
    EXPECT_FALSE(dm.t_select->controlsDisabled());
    EXPECT_TRUE(dm.t_select->linkActive());
    EXPECT_TRUE(dm.t_operazioni->linkActive());
}

// The read-only table lies at the lower end of the cascade, below views and program. The refusal
// has to come before the first row is removed, or a half-deleted view would remain.
TEST_F(Cascades, ACascadeIntoAReadOnlyTableDeletesNothing)
{
    dm.t_aggreg->setReadOnly(true);
    ASSERT_TRUE(locate(*dm.t_task, "nome", s("V1")));
    EXPECT_THROW(dm.t_task->deleteRecord(), TableError);
    EXPECT_THROW(dm.t_programmi->deleteRecord(), TableError);
    dm.t_aggreg->setReadOnly(false);
    EXPECT_EQ(dm.t_task->totalRowCount(), 2);
    EXPECT_EQ(dm.t_select->totalRowCount(), 4);
    // Statements do not belong to a view, so this count speaks for the program delete: it must not
    // have removed the actions before meeting the read-only table.
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 4);
}
