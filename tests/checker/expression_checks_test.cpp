// The expression rules, the lint file with its line map, and the syntax
// check with the real php over it.
#include "checker_fixture.h"

#include "checker/expression_checks.h"
#include "checker/php_runner.h"

#include <QFileInfo>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Tests three layers of the expression check: the reference rules, the lint file built from all
// expressions, and php's verdict on that file. Each test collects rows with expression() and
// add(), turns them into tables with load(), and only then builds the reference tests and a
// CheckRun. expressionRuleFindings() gives the rule findings alone, checkExpSyntax() the php
// finding alone, and check_expressions() both, rules first. php names a line, and the line map
// leads back to the expression that owns it.
const QString PV = QStringLiteral("prg") + kSection + QStringLiteral("_") + kSection + QStringLiteral("var");

class ExpressionChecks : public CheckerFixture {
protected:
    PhpRunner php;

    // Gives the rules one known view, orders, with the field total, plus parameter 1 and the
    // program variable counter. Other names in the expressions are there to cause findings.
    void views()
    {
        add(T::Task, {{"id", 1}, {"nome", L("orders")}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 1}, {"con_nome", L("total")}, {"tipo", L("Select")}});
        add(T::Parametri, {{"id", 1}, {"nome", L("p1")}});
        add(T::Variabili, {{"alias", L("counter")}});
    }
    Findings rules()
    {
        const ReferenceTests r = refs();
        return expressionRuleFindings(CheckRun{dm, ctx, r, php, {}});
    }
    Findings all()
    {
        const ReferenceTests r = refs();
        return check_expressions(CheckRun{dm, ctx, r, php, {}});
    }
    // Reads the lint file that a syntax check left in the temp folder, so it has to be called
    // after all().
    QByteArray lintBytes() const
    {
        QFile f(PhpRunner::allExpressionsFile(ctx.temp));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ExpressionChecks, RulesGiveTheirFindingsInTheirSearchOrder)
{
    views();
    expression(0, L("1"));
    // Function names are matched without regard to case: Q7VAL is judged too, and the message
    // quotes it as written.
    expression(1, L("Q7VAL('orders', 'price') + q7val('orders','total')"));
    expression(2, L("q7view_count('nothing') . q7par(3) . q7par(1) . q7par(\n1)"));
    // The findings do not follow the text: q7par, q7view_info and q7pre stand in this order, yet
    // the field is reported first, then the view, then the parameter.
    expression(3, QString(), L("$a = q7par(x);\r\n$b = q7view_info(\"ghost\");\r\n$c = q7pre('orders','nope');"));
    // Both special names are accepted as views without a Task row. Their members are still looked
    // up: counter is a program variable, nobody is no session variable.
    expression(4, L("q7view_count('_q7SESSION') . q7view_x('") + PV + L("') . q7val('") + PV
                      + L("','counter') . q7val('_q7SESSION','nobody')"));
    expression(5, L("q7zero('") + PV + L("', 'nothing')"), L("$x = q7par(0);"));
    load();
    addApp(*dm.t_variabili_app, {{"alias", L("user")}});

    const Findings expected = {
        {"Expression 0 not allowed", "expression 0"},
        {"Expression 1: Field not found: Q7VAL('orders', 'price')", "expression 1"},
        {"Expression 2: Parameter not found: q7par(3)", "expression 2"},
        {"Expression 2: View not found: nothing", "expression 2"},
        {"Expression 3: Field not found: q7pre('orders','nope')", "expression 3"},
        {"Expression 3: View not found: ghost", "expression 3"},
        {"Expression 3: Parameter not found: q7par(x)", "expression 3"},
        {"Expression 3: Return is empty", "expression 3"},
        {"Expression 4: Field not found: q7val('_q7SESSION','nobody')", "expression 4"},
        {"Expression 5: Field not found: q7zero('" + PV + "', 'nothing')", "expression 5"},
        {"Expression 5: Parameter not found: q7par(0)", "expression 5"},
    };
    EXPECT_EQ(texts(rules()), texts(expected));
    EXPECT_EQ(rules(), expected);

    // The check adds the syntax finding of the empty return; expression 0
    // is linted as kvchex_0.
    Findings withSyntax = expected;
    withSyntax.push_back({"Expression 3: syntax error in expression", "expression 3"});
    EXPECT_EQ(texts(all()), texts(withSyntax));
    EXPECT_TRUE(lintBytes().contains("function kvchex_0() {\r\n\r\nreturn (1);\r\n}\r\n"));
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(ExpressionChecks, LintFileLayoutAndLinesAsPhpCountsThem)
{
    expression(3, L("1"));
    // A lone CR, a lone LF and a CRLF each end one line. The function therefore takes six lines, 6
    // to 11, and the next one starts at 12.
    expression(10, L("2"), L("$a = 1;\r$b = 2;\n$c = 3;"));
    expression(11, L("3"), L("$s = '") + kSection + QChar(0x7F) + L("';"));
    load();
    const LintFile lint = buildLintFile(*dm.t_espressioni);
    EXPECT_EQ(lint.bytes, QByteArray("<?php\r\n"
                                     "function kvchex_3() {\r\n\r\nreturn (1);\r\n}\r\n"
                                     "function kvchex_10() {\r\n$a = 1;\r$b = 2;\n$c = 3;\r\nreturn (2);\r\n}\r\n"
                                     "function kvchex_11() {\r\n$s = '\xA7\x7F';\r\nreturn (3);\r\n}\r\n"
                                     "?>"));
    EXPECT_EQ(lint.numbers, (std::vector<int>{3, 10, 11}));
    EXPECT_EQ(lint.firstLines, (std::vector<int>{2, 6, 12}));
    EXPECT_EQ(lint.closingLine, 16);
    for (const auto &[line, index] : std::vector<std::pair<int, int>>{
             {1, -1}, {2, 0}, {5, 0}, {6, 1}, {11, 1}, {12, 2}, {15, 2}, {16, -1}, {99, -1}})
        EXPECT_EQ(lint.expressionAt(line), index) << line;
}

TEST_F(ExpressionChecks, CleanProgramPassesThePhpCheck)
{
    ASSERT_FALSE(php.interpreter().isEmpty());
    expression(1, L("1 + 2"));
    expression(2, L("$x"), L("$x = 'a' . \"b\";\r\nif ($x) { $x .= 'c'; }"));
    expression(3, L("'") + kSection + QChar(0x7F) + QChar(0x81) + L("'"));
    load();
    EXPECT_TRUE(all().empty());
    // The marker bytes reach the file as single bytes of the code page.
    const QByteArray bytes = lintBytes();
    EXPECT_TRUE(bytes.contains("return ('\xA7\x7F\x81');")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("\xC2\xA7"));
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(ExpressionChecks, PhpBlamesTheFirstFaultyExpressionThroughTheLineMap)
{
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> expressions;   // return, expr; numbered 1, 2, ...
        int blamed;
    };
    const std::vector<Case> cases = {
        {"two faulty", {{"1", ""}, {"2 +", ""}, {"3", ""}, {"4 +", ""}}, 2},
        {"unclosed brace", {{"1", ""}, {"2", "if (true) {"}, {"3", ""}, {"4", ""}}, 2},
        {"unclosed brace in the last", {{"1", ""}, {"2", "while (1) {"}}, 2},
        {"unterminated string", {{"1", ""}, {"2", "$a = \"abc;"}, {"3", ""}}, 2},
        {"a kvchex line in the text", {{"1", ""}, {"2", "/*\r\nfunction kvchex_9() {\r\n*/\r\n$a = 1 +;"}, {"3", ""}}, 2},
        {"lone CRs before the fault", {{"1", "\r\r\r$x = ;"}, {"2", ""}}, 1},
        {"empty return", {{"1", ""}, {"", ""}, {"3 +", ""}}, 2},
    };
    ASSERT_FALSE(php.interpreter().isEmpty());
    for (const Case &c : cases) {
        // The rows live in the fixture and would carry over from the case before. Clearing them is
        // why the Programmi row is added in each pass.
        rows = {};
        add(T::Programmi, {{"nome", L("P")}});
        int n = 0;
        for (const auto &[ret, expr] : c.expressions)
            expression(++n, ret, expr);
        // A sound expression 9 ends every case, so simply blaming the last one would give 9 and
        // fail.
        add(T::Espressioni, {{"idexp", 9}, {"return", L("9")}});
        load();
        const ReferenceTests r = refs();
        const Findings f = checkExpSyntax(CheckRun{dm, ctx, r, php, {}});
        ASSERT_EQ(f.size(), 1u) << c.what;
        EXPECT_EQ(f[0].text, QStringLiteral("Expression %1: syntax error in expression").arg(c.blamed)) << c.what;
    }
}

TEST_F(ExpressionChecks, SyntaxCheckThatCannotRunSaysSo)
{
    expression(1, L("1"));
    load();
    const ReferenceTests r = refs();

    // An interpreter that does not answer is stopped at the time limit and
    // leaves no process behind.
    const QString pidFile = tmp.path() + L("/pid");
    // exec keeps the process id: the shell writes its own id, then sleep takes over under the same
    // one, so the file names the very process the time limit has to end.
    php.setInterpreter(script(L("sleepy"), "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 30\n"));
    php.setTimeLimit(300);
    Findings f = checkExpSyntax(CheckRun{dm, ctx, r, php, {}});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f[0].text.startsWith("Expression syntax not checked: ")) << f[0].text.toStdString();
    EXPECT_EQ(prompts.texts(), QStringList({kSyntaxTooLong}));
    QFile pf(pidFile);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const QByteArray pid = pf.readAll().trimmed();
    ASSERT_FALSE(pid.isEmpty());
    // A killed child that has not been waited for keeps its /proc entry, so this also demands that
    // it was reaped.
    EXPECT_FALSE(QFileInfo::exists("/proc/" + QString::fromLatin1(pid))) << "process " << pid.toStdString() << " left";

    // No interpreter: named in the finding, the same message box.
    for (const QString &missing : QStringList{QString(), tmp.path() + L("/no/php")}) {
        prompts.clear();
        php.setInterpreter(missing);
        f = checkExpSyntax(CheckRun{dm, ctx, r, php, {}});
        ASSERT_EQ(f.size(), 1u);
        EXPECT_TRUE(f[0].text.startsWith("Expression syntax not checked: ")) << f[0].text.toStdString();
        EXPECT_TRUE(f[0].text.contains(missing.isEmpty() ? L("no PHP interpreter") : missing)) << f[0].text.toStdString();
        EXPECT_EQ(prompts.texts(), QStringList({kSyntaxTooLong}));
    }

    // An interpreter whose answer names no line: not checked, no box.
    prompts.clear();
    php.setInterpreter(script(L("odd"), "echo 'Something else'\nexit 255\n"));
    f = checkExpSyntax(CheckRun{dm, ctx, r, php, {}});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].text, "Expression syntax not checked: php named no line of the lint file: Something else");
    EXPECT_TRUE(prompts.log.empty());

    // Success needs the exit code 0 and php's success text.
    php.setInterpreter(script(L("quiet"), "exit 0\n"));
    f = checkExpSyntax(CheckRun{dm, ctx, r, php, {}});
    ASSERT_EQ(f.size(), 1u);
    EXPECT_TRUE(f[0].text.startsWith("Expression syntax not checked: php gave no verdict")) << f[0].text.toStdString();
}
