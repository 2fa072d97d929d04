// The search for unused expressions over its ten sources, and the deletion
// of what it listed.
#include "checker_fixture.h"

#include "checker/unused_expressions.h"

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

class UnusedExpressions : public CheckerFixture {
protected:
    // A program with expressions 100 and 200 and one row using 100.
    QStringList listedWith(T table, const Cells &cells)
    {
        // Tests call this many times on one fixture; without the reset the rows of earlier cases
        // would stay, and a use of 100 left by one of them would hide a place that is not
        // searched.
        rows = {};
        add(T::Programmi, {{"nome", L("P")}});
        expression(100, L("1"));
        expression(200, L("2"));
        add(table, cells);
        load();
        return unusedExpressionLines(dm);
    }
    static QStringList listing(std::initializer_list<int> numbers)
    {
        QStringList out{QString(), L("   Unused expressions:"), QString()};
        for (int n : numbers)
            out << QStringLiteral("Unused expression: %1").arg(n);
        return out;
    }
};

const QString R = QStringLiteral("[q7exp_100]");

struct Use {
    const char *what;
    T table;
    Cells cells;
};

} // namespace

TEST_F(UnusedExpressions, EveryOneOfTheTenSourcesCountsAsAUse)
{
    // Plain numbers, bracketed references and calls such as P_exp_100() all appear because the
    // columns hold their expression in different forms. For operations the kind matters too: a
    // Call program counts exp2, a Go to with the type url counts exp1.
    const std::vector<Use> uses = {
        {"operation exp1", T::Operazioni, {{"operazione", L("Update")}, {"exp1", 100}}},
        {"operation exp2", T::Operazioni, {{"operazione", L("Call program")}, {"exp2", 100}}},
        {"call program ref", T::Operazioni, {{"operazione", L("Call program")}, {"q7ref", R}}},
        {"go to ref", T::Operazioni, {{"operazione", L("Go to")}, {"q7ref", R}}},
        {"go to url", T::Operazioni, {{"operazione", L("Go to")}, {"tipologia", L("url")}, {"exp1", 100}}},
        {"view rows", T::Task, {{"id", 1}, {"righevisexp", 100}}},
        {"view where", T::Task, {{"id", 1}, {"customwhereexp", 100}}},
        {"table key", T::UsaFile, {{"chiave", R}}},
        {"table db", T::UsaFile, {{"dbname_exp", 100}}},
        {"table name", T::UsaFile, {{"tablename_exp", 100}}},
        {"io file", T::InputOutput, {{"outputfile", 100}}},
        {"field init", T::Select, {{"init", 100}}},
        {"field like", T::Select, {{"like", 100}}},
        {"sql line", T::Select, {{"tipo", L("SQL")}, {"init", 0}, {"sql", L("a = \r\n100\r\nb")}}},
        {"join not", T::Union, {{"not", 100}}},
        {"join rangemax", T::Union, {{"rangemax", 100}}},
        {"form visible", T::Form, {{"nomeform", L("f")}, {"visibile", 100}}},
        {"form timer", T::Form, {{"nomeform", L("f")}, {"timer_refresh", 100}}},
        {"form css", T::Form, {{"nomeform", L("f")}, {"css_resize", R}}},
        {"control exp2", T::Controlliform, {{"exp2", 100}}},
        {"control extra text", T::Controlliform, {{"extra2", L("100")}}},
        {"control extra ref", T::Controlliform, {{"extra3", R}}},
        {"control undo", T::Controlliform, {{"UndoEnable", 100}}},
        {"control confirm", T::Controlliform, {{"DeleteConfirmMessage", R}}},
        {"control css15", T::Controlliform, {{"css15", R}}},
        {"control parent ref", T::Controlliform, {{"parent_info", L("x[q7exp_100]y")}}},
        {"control parent call", T::Controlliform, {{"parent_info", L("P_exp_100()")}}},
        {"control tooltip", T::Controlliform, {{"TooltipExp", 100}}},
        {"operation exp8", T::Operazioni, {{"operazione", L("Update")}, {"exp8", 100}}},
        {"call parameters ref", T::Operazioni, {{"operazione", L("Update")}, {"callparam", L("a\r\n[q7exp_100]")}}},
        {"call parameters call", T::Operazioni, {{"operazione", L("Update")}, {"callparam", L("P_exp_100()")}}},
        {"reference between colons", T::Operazioni, {{"operazione", L("Update")}, {"q7ref", L("a::7::100::b")}}},
        {"another expression", T::Espressioni, {{"idexp", 300}, {"return", L("q7exp(200) + q7exp(100)")}}},
    };
    for (const Use &u : uses) {
        QStringList expected = listing({200});
        // This case adds expression 300, which uses both 100 and 200 but is named by nothing, so
        // 300 is the one left over.
        if (u.table == T::Espressioni)
            expected = listing({300});
        EXPECT_EQ(listedWith(u.table, u.cells), expected) << u.what;
    }
}

TEST_F(UnusedExpressions, NothingElseCountsAsAUse)
{
    // Near misses of the uses above: the same column under another kind of operation, or a text
    // that is close to a reference. 0100 is not the text 100, q7exp_1000] only begins like
    // q7exp_100, and chiave has to be the reference alone, where parent_info may have text around
    // it.
    const std::vector<Use> nonUses = {
        {"operation exp3", T::Operazioni, {{"operazione", L("Update")}, {"exp3", 100}}},
        {"call program exp1", T::Operazioni, {{"operazione", L("Call program")}, {"exp1", 100}}},
        {"go to program exp1", T::Operazioni, {{"operazione", L("Go to")}, {"tipologia", L("program")}, {"exp1", 100}}},
        {"update ref", T::Operazioni, {{"operazione", L("Update")}, {"q7ref", R}}},
        {"aggregation", T::Aggreg, {{"result_var", R}}},
        {"variable", T::Variabili, {{"alias", L("100")}}},
        {"extra with zeros", T::Controlliform, {{"extra1", L("0100")}}},
        {"parent longer number", T::Controlliform, {{"parent_info", L("q7exp_1000]")}}},
        {"call parameter without bracket", T::Operazioni, {{"operazione", L("Update")}, {"callparam", L("q7exp_100]")}}},
        {"sql line of a plain field", T::Select, {{"tipo", L("Select")}, {"sql", L("100")}}},
        {"sql line with blanks", T::Select, {{"tipo", L("SQL")}, {"sql", L(" 100")}}},
        {"key with text around", T::UsaFile, {{"chiave", L("x[q7exp_100]")}}},
    };
    for (const Use &u : nonUses)
        EXPECT_EQ(listedWith(u.table, u.cells), listing({100, 200})) << u.what;
}

TEST_F(UnusedExpressions, SelfReferenceIsAUse)
{
    // 300 names itself in expr and is therefore missing from the list, although nothing else uses
    // it.
    EXPECT_EQ(listedWith(T::Espressioni, {{"idexp", 300}, {"expr", L("$a = q7exp(300);")}, {"return", L("1")}}),
              listing({100, 200}));
    // With all three used, 100 and 200 through expr and 300 through its own return, the result is
    // an empty list, without even the heading.
    EXPECT_TRUE(listedWith(T::Espressioni, {{"idexp", 300}, {"expr", L("q7exp(100).q7exp(200)")}, {"return", L("q7exp(300)")}})
                    .isEmpty());
}

TEST_F(UnusedExpressions, ListedNumbersAreReadBackWhole)
{
    // Only lines that start with the singular prefix count: the heading, the plural and the line
    // with x in front are passed over. The numbers keep the order of the lines, 12345 before 7,
    // and are not sorted.
    EXPECT_EQ(listedUnusedNumbers({"", "   Unused expressions:", "", "Unused expression: 12345",
                                   "Unused expression: 7", "Unused expressions: 9", "x Unused expression: 8"}),
              (std::vector<int>{12345, 7}));
}

TEST_F(UnusedExpressions, DeleteRemovesExactlyTheListedOnesAndRebuildsTheList)
{
    // Each number is the start of the next, so a comparison by prefix would hit a neighbour. The
    // task uses 1234 and 123456, which leaves 12345.
    expression(1234, L("1"));
    expression(12345, L("2"));
    expression(123456, L("3"));
    add(T::Task, {{"id", 1}, {"nome", L("v")}, {"righevisexp", 1234}, {"customwhereexp", 123456}});
    load();
    ProgramCheck check(dm, ctx);
    // With no steps check_globale gives only its summary, so the lines compared below depend on
    // the unused list alone.
    check.setSteps({});
    // The cursor stands on 1234 before the delete and is expected there afterwards, though the row
    // after it went.
    dm.t_espressioni->first();
    check.check_globale();
    check.CheckExpNotUsed();
    EXPECT_EQ(check.lines(), QStringList({"", "   Program is OK.", "", "   Unused expressions:", "",
                                          "Unused expression: 12345"}));
    EXPECT_FALSE(dm.program_modified);
    ASSERT_TRUE(check.deleteListedUnused());
    // After the delete the list is built again; as nothing is unused any more, the section goes
    // with its heading and its separating blank line, and the summary stays.
    EXPECT_EQ(check.lines(), QStringList({"", "   Program is OK."}));
    QStringList left;
    for (int r : dm.t_espressioni->allRowsInOrder())
        left << dm.t_espressioni->rowValue(r, dm.t_espressioni->col("idexp")).toString();
    EXPECT_EQ(left, QStringList({"1234", "123456"}));
    EXPECT_TRUE(dm.program_modified);
    EXPECT_EQ(dm.t_espressioni->asInt("idexp"), 1234);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(UnusedExpressions, DeleteOfAProgramNotHeldIsRefusedOnce)
{
    expression(1, L("1"));
    expression(2, L("2"));
    load();
    ProgramCheck check(dm, ctx);
    check.setSteps({});
    check.check_globale();
    check.CheckExpNotUsed();
    dm.attiva_disattiva_prg(false);
    EXPECT_FALSE(check.deleteListedUnused());
    // Both expressions are listed, yet there is one error: the refusal comes once for the whole
    // delete and not per number.
    EXPECT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log.at(0).kind, "error");
    EXPECT_EQ(dm.t_espressioni->totalRowCount(), 2);
    EXPECT_FALSE(dm.program_modified);
}

TEST_F(UnusedExpressions, ListedNumberWithoutExpressionDeletesNothing)
{
    expression(1, L("1"));
    // 2 names itself, so the list holds only 1.
    expression(2, L("q7exp(2)"));
    load();
    ProgramCheck check(dm, ctx);
    check.setSteps({});
    check.check_globale();
    check.CheckExpNotUsed();
    // Expression 1 goes another way before the button is pressed.
    dm.t_espressioni->first();
    dm.t_espressioni->deleteRecord();
    // Reset so that the flag tested at the end tells only what deleteListedUnused did, not the
    // deletion just above.
    dm.program_modified = false;
    // A number with no expression behind it is passed over: the call still succeeds, asks nothing
    // and leaves expression 2 and the flag alone.
    ASSERT_TRUE(check.deleteListedUnused());
    EXPECT_EQ(dm.t_espressioni->totalRowCount(), 1);
    EXPECT_FALSE(dm.program_modified);
    EXPECT_TRUE(prompts.log.empty());
}
