// The frame of the check: the summary lines, a second run, a step that
// fails, and a check and a search that leave the repository as it was.
#include "checker_fixture.h"
#include "repository_snapshot.h"

#include <stdexcept>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Tests the frame that runs the check steps and turns their findings into lines. The small steps
// here return no, one or two findings or throw, so the summary can be tested without any real
// rule. Later tests run the standard steps: once on a repository with moved rows, a filter and an
// open edit, compared through a Snapshot from before and after, and once with an interpreter found
// beside the executable or set by the caller.
Findings none(const CheckRun &) { return {}; }
Findings one(const CheckRun &) { return {{"first", "program"}}; }
Findings two(const CheckRun &) { return {{"second", "program"}, {"third", "program"}}; }
Findings fails(const CheckRun &) { throw std::runtime_error("boom"); }

class ProgramCheckTest : public CheckerFixture {};


} // namespace

TEST_F(ProgramCheckTest, SummaryCountsTheFindings)
{
    load();
    ProgramCheck check(dm, ctx);
    struct Case {
        std::vector<CheckStep> steps;
        QStringList lines;
        bool errors;
    };
    // The count is the sum over the steps: one and two give 3. A step that throws adds one finding
    // with its name and the exception's text, and the steps after it still run, so one, fails, one
    // gives 3 as well.
    const std::vector<Case> cases = {
        {{{"a", none}}, {"", "   Program is OK."}, false},
        {{{"a", none}, {"b", one}}, {"", "   ATTENTION! One error found:", "", "first"}, true},
        {{{"a", one}, {"b", two}}, {"", "   ATTENTION! 3 errors found:", "", "first", "second", "third"}, true},
        {{{"a", two}}, {"", "   ATTENTION! 2 errors found:", "", "second", "third"}, true},
        {{{"a", one}, {"bad", fails}, {"c", one}},
         {"", "   ATTENTION! 3 errors found:", "", "first", "Check step bad failed: boom", "first"}, true},
    };
    for (const Case &c : cases) {
        check.setSteps(c.steps);
        // The second run on the same object must give the same lines, so check_globale() has to
        // drop the earlier findings; otherwise 3 would become 6.
        for (int run = 0; run < 2; ++run) {
            check.check_globale();
            EXPECT_EQ(check.lines(), c.lines) << run;
            EXPECT_EQ(check.errors_found(), c.errors);
        }
    }
}

TEST_F(ProgramCheckTest, StepsRunInTheirOrder)
{
    QStringList names;
    for (const CheckStep &s : ProgramCheck::standardSteps())
        names << QString::fromLatin1(s.name);
    EXPECT_EQ(names, QStringList({"check_property", "check_param", "check_var", "check_view", "check_form",
                                  "check_expressions", "check_azioni", "check_io", "check_protocol"}));
}

TEST_F(ProgramCheckTest, CheckAndSearchLeaveTheRepositoryAsItWas)
{
    const QString F = QString(kFieldRefMark), S = QString(kFieldSepMark);
    const QString PV = QStringLiteral("prg") + kSection + QStringLiteral("_") + kSection + QStringLiteral("var");
    for (int v = 1; v <= 3; ++v) {
        // Through righevisexp the views v1 to v3 use expressions 1 to 3. No other row uses an
        // expression, which leaves 4 to 7 for the search for unused ones.
        add(T::Task, {{"id", v}, {"nome", QStringLiteral("v%1").arg(v)}, {"righevisexp", v}});
        add(T::UsaFile, {{"idtask", v}, {"idriga", 1}, {"tipo", L("View")}, {"con_nome", L("x")}, {"tabella", L("vm")}});
        for (int f = 1; f <= 3; ++f)
            add(T::Select, {{"idtask", v}, {"idcampo", f}, {"con_nome", QStringLiteral("f%1").arg(f)},
                            {"tipo", L("Select")}, {"tabella", L("x")}});
    }
    add(T::Variabili, {{"alias", L("a")}, {"picture", L("mod")}});
    add(T::Variabili, {{"alias", L("b")}, {"picture", L("mod")}});
    add(T::Parametri, {{"id", 1}, {"nome", L("p")}, {"modello", L("mod")}});
    add(T::Parametri, {{"id", 2}, {"nome", L("q")}, {"modello", L("mod")}});
    // (n - 1) % 3 + 1 gives 1, 2, 3, 1, 2, 3, so the field named in these six expressions exists;
    // expression 7 is the one with an error.
    for (int n = 1; n <= 6; ++n)
        expression(n, QStringLiteral("q7val('v1', 'f%1') . q7val('").arg((n - 1) % 3 + 1) + PV + L("', 'b') . q7par(2)"));
    expression(7, L("q7val('v2', 'nope')"));
    load();
    addApp(*dm.t_tabelle, {{"Id", 1}, {"Nome", L("t")}});
    addApp(*dm.t_tabelle, {{"Id", 2}, {"Nome", L("u")}});
    addApp(*dm.t_menu, {{"id", L("m")}, {"tipo", L("Menu")}, {"posizione", 1}});
    addApp(*dm.t_modelli, {{"idmodello", L("mod")}});

    // Current rows away from the first, a program-variable filter, an edit
    // in progress, a modified flag set.
    dm.t_task->moveTo(1);
    dm.t_select->moveTo(2);
    dm.t_espressioni->moveTo(3);
    dm.t_tabelle->last();
    // The filter hides b, which expressions 1 to 6 name. They must give no finding, so the lookup
    // has to see past the filter and still leave it in place.
    dm.t_variabili_prg->setFilter([](const Table &t, int row) { return t.rowValue(row, t.col("alias")) == "a"; });
    dm.t_variabili_prg->setFiltered(true);
    dm.t_parametri->last();
    dm.t_parametri->edit();
    dm.models_modified = true;
    // Has to follow the moves, the filter and the edit, since this is the state the comparison
    // further down expects.
    const Snapshot before(dm);

    ProgramCheck check(dm, ctx);
    check.viewModels = [] { return QStringList{L("VM")}; };
    check.check_globale();
    EXPECT_EQ(check.lines(), QStringList({"", "   ATTENTION! One error found:", "",
                                          "Expression 7: Field not found: q7val('v2', 'nope')"}));
    check.ripristina_posizioni();
    // Adds its lines to those of the check, which is why the comparison starts at index 4: an
    // empty line, the summary, an empty line and one finding come before.
    check.CheckExpNotUsed();
    EXPECT_EQ(check.lines().mid(4), QStringList({"", "   Unused expressions:", "", "Unused expression: 4",
                                                 "Unused expression: 5", "Unused expression: 6",
                                                 "Unused expression: 7"}));
    EXPECT_TRUE(Snapshot(dm) == before);
    EXPECT_EQ(dm.t_parametri->state(), EditState::Edit);
    // Row 3, counted from zero and set above, is expression 4.
    EXPECT_EQ(dm.t_espressioni->asInt("idexp"), 4);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(ProgramCheckTest, InterpreterBesideTheExecutableIsTakenAtEachRun)
{
    expression(1, L("1"));
    load();
    ProgramCheck check(dm, ctx);
    check.check_globale();
    EXPECT_EQ(check.lines(), QStringList({"", "   Program is OK."}));   // php on the PATH

    // A php put beside the executable afterwards answers the next run.
    const QString argsFile = tmp.path() + L("/args");
    writeFile(ctx.exe + L("php"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(argsFile)
                                      + "'\necho 'PHP Parse error: x in check_exps.tmp on line 3'\nexit 255\n");
    QFile::setPermissions(ctx.exe + L("php"), QFile::permissions(ctx.exe + L("php")) | QFileDevice::ExeOwner);
    check.check_globale();
    EXPECT_EQ(check.lines(), QStringList({"", "   ATTENTION! One error found:", "",
                                          "Expression 1: syntax error in expression"}));
    QFile f(argsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "-c\n" + ctx.exe.chopped(1) + "\n-l\n" + ctx.temp + "check_exps.tmp\n");

    // An interpreter set by the caller wins; none at all is reported.
    check.setInterpreter(QString());
    check.check_globale();
    EXPECT_EQ(check.lines().value(3), "Expression syntax not checked: " + PhpRunner::missingInterpreterText());
    // One box over all three runs: the reported parse error brings none, only the check that could
    // not run does.
    EXPECT_EQ(prompts.texts(), QStringList({"Syntax check takes too long: not checked!"}));
}
