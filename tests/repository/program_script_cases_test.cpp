// Single behaviours of the program script reader and writer on small
// hand-written scripts: what each statement gives, the values that the
// scripts do not carry, and hand edits the reader still takes.
#include "repository/program/program_script.h"

#include "platform/text.h"
#include "repository/program/program_script_actions.h"

#include <gtest/gtest.h>

using namespace kv;
using T = ProgramTable;

namespace {

const QString SEC = QString(kSection);

QString prgText(const QString &decls)
{
    return "<?php\r\nq7def::prg(\"P\", \"\", \"\", __FILE__);\r\n" + decls + "?>\r\n";
}

ProgramRows read(const QString &prg, const QString &prf)
{
    ProgramReadOptions o;
    o.program = "P";
    o.prgFile = "P.prg";
    o.prfFile = "P.prf";
    return parseProgramScripts(prg, "<?php\r\n" + prf + "?>\r\n", o);
}

int col(T t, const char *c) { return programColumn(t, c); }

std::vector<ops::OperationRow> operations(const ProgramRows &rows)
{
    std::vector<ops::OperationRow> out;
    for (const QVariantList &r : rows[T::Operazioni])
        out.push_back(progscript::operationFromRow(r));
    return out;
}

} // namespace

TEST(ProgramScriptCases, ProgramTypeAndDeclarations)
{
    // "q7def::form" anywhere makes an interface program, in a comment too.
    const ProgramRows a = read(prgText("// q7def::form(\"old\", \"\", False, \"true\", false);\r\n"), "");
    EXPECT_EQ(rowText(a[T::Programmi][0], col(T::Programmi, "tipo")), "Interface");
    EXPECT_TRUE(a[T::Form].empty());   // a commented declaration declares nothing
    const ProgramRows b = read(prgText("q7def::act(\"x\");\r\n"), "");
    EXPECT_EQ(rowText(b[T::Programmi][0], col(T::Programmi, "tipo")), "Batch");

    // Views: post_auto is read but always written false; prepared and
    // aggregate flags by their codes; a missing aggregate argument counts as set.
    const ProgramRows v = read(prgText("q7def::view(\"a\", TRUE, \"\", \"\", 1, 2);\r\n"
                                       "q7def::view('b', false, 'p', 's');\r\n"), "");
    ASSERT_EQ(v[T::Task].size(), 2u);
    EXPECT_TRUE(rowBool(v[T::Task][0], col(T::Task, "post_auto")));
    EXPECT_TRUE(rowBool(v[T::Task][0], col(T::Task, "autoaggregate")));
    EXPECT_FALSE(rowBool(v[T::Task][0], col(T::Task, "prepared_read")));
    EXPECT_TRUE(rowBool(v[T::Task][0], col(T::Task, "prepared_write")));
    EXPECT_TRUE(rowBool(v[T::Task][1], col(T::Task, "autoaggregate")));
    EXPECT_EQ(rowText(v[T::Task][1], col(T::Task, "recordprefix")), "p");
    const ProgramScripts s = writeProgramScripts(v);
    EXPECT_TRUE(s.prg.contains("q7def::view(\"a\", false, \"\", \"\", 1, 2);"));
    EXPECT_FALSE(s.prg.join("").contains("prg" + SEC + "_" + SEC + "var"));   // no variables, no variables view
    EXPECT_FALSE(rowBool(read(s.prg.join("\r\n"), "")[T::Task][0], col(T::Task, "post_auto")));
}

TEST(ProgramScriptCases, OperationsTakeTheirColumnsFromTheirOwnStatementOnly)
{
    const QString prf = "function P" + SEC + SEC + "a_act($q7exe) {\r\n"
        "\t$q7exe->s(1) && True && q7act::call(\"x\", True, foo, null) && $q7exe->e();\r\n"
        "\t$q7exe->s(2) && True && q7act::report(P_exp_1(), P_exp_2(), array(), \"\", \"\") && $q7exe->e();\r\n"
        "\t$q7exe->s(3) && True && q7act::view(\"v\", \"L\", \"\") && $q7exe->e();\r\n"
        "\t$q7exe->s(4) && True && q7act::view(\"v\", \"Q\", \"\") && $q7exe->e();\r\n"
        "\t$q7exe->s(9) && true && q7act::menu('m') && $q7exe->t();\r\n"
        "\t$q7exe->s(6) && (P_exp_4() || $q7exe->e()) && q7act::exe(\"b\", \"TRUE\", \"\") && $q7exe->e();\r\n"
        "\t$q7exe->s(7) && True && q7act::gotoprg(\"p\", false, NULL, \"v" + SEC + SEC + "f\", P_exp_3(), \"lit\") && $q7exe->e();\r\n"
        "\t} //|q7_fine_act|\r\n";
    const auto ops_ = operations(read(prgText("q7def::act(\"a\");\r\n"), prf));
    ASSERT_EQ(ops_.size(), 7u);
    // A bare word that is no null and no expression call has no stored form: passed over.
    EXPECT_EQ(ops_[0].callparam, "null");
    EXPECT_EQ(ops_[0].exp1, 1);
    EXPECT_EQ(ops_[0].exp3, 1);
    EXPECT_EQ(ops_[0].service, "Cached");
    // The Print after the cached call has no service; an empty resource list keeps the expressions.
    EXPECT_EQ(ops_[1].kind, "Print");
    EXPECT_EQ(ops_[1].service, QString());
    EXPECT_EQ(ops_[1].q7ref, "1:2:0");
    EXPECT_EQ(ops_[1].exp4, 1);
    EXPECT_EQ(ops_[1].exp5, 2);
    EXPECT_EQ(ops_[1].exp6, 0);
    EXPECT_EQ(ops_[1].callparam, QString());
    // A Locate without keys; an unknown recordset code is Refresh.
    EXPECT_EQ(ops_[2].q7ref, QString(kFieldRefMark) + "v::Locate");
    EXPECT_EQ(ops_[2].callparam, QString());
    EXPECT_EQ(ops_[2].exp1, 0);
    EXPECT_EQ(ops_[3].q7ref, QString(kFieldRefMark) + "v::Refresh");
    // Statements are counted whatever id they carry; single quotes and ->t() end.
    EXPECT_EQ(ops_[4].id, 5);
    EXPECT_EQ(ops_[4].q7ref, "m");
    EXPECT_EQ(ops_[5].exp2, 4);
    EXPECT_EQ(ops_[5].q7ref, "b::True::");
    EXPECT_EQ(ops_[6].callparam, "null\r\n" + QString(kFieldRefMark) + "v" + QString(kFieldSepMark) + "f\r\n[q7exp_3]\r\nlit");
    EXPECT_EQ(ops_[6].exp1, 4);
    EXPECT_EQ(ops_[6].service, QString());
    EXPECT_EQ(ops_[6].tipologia, "program");
}

TEST(ProgramScriptCases, OperationLinesOfTheWriter)
{
    auto lines = [](ops::OperationRow o) { return progscript::operationLines(o, "P"); };
    ops::OperationRow o;
    o.id = 3;
    o.kind = "Set menu";
    o.q7ref = "m";
    o.exp2 = 4;
    EXPECT_EQ(lines(o), QStringList{"\t$q7exe->s(3) && (P_exp_4() || $q7exe->e()) && q7act::menu(\"m\") && $q7exe->e();"});
    o.exp2 = 0;
    o.kind = "Go to";
    o.tipologia = "";   // neither program nor url: no line
    EXPECT_TRUE(lines(o).isEmpty());
    o.kind = "No such kind";
    EXPECT_TRUE(lines(o).isEmpty());
    o.kind = "Execute action";
    o.q7ref = "x::0::";
    EXPECT_EQ(lines(o), QStringList{"\t$q7exe->s(3) && True && q7act::exe(\"x\", True, \"\") && $q7exe->e();"});
    o.q7ref = "x::False::" + QString(kFieldRefMark) + "v::Ascending";   // the order is not written
    EXPECT_EQ(lines(o), QStringList{"\t$q7exe->s(3) && True && q7act::exe(\"x\", False, \"v\") && $q7exe->e();"});
    o.kind = "Remark";
    o.q7ref = "ends */ here ?> and\r\nthere";
    EXPECT_EQ(lines(o), QStringList{"//\t$q7exe->s(3) && True && q7act::remark(\"ends *\\/ here ?\\> and\\r\\nthere\") && $q7exe->e();"});
    o.kind = "Block";
    o.exp2 = 7;
    EXPECT_EQ(lines(o), (QStringList{"if (P_exp_7()) {", "\t// q7act::block(\"3\", P_exp_7())/*7*/; "}));
    o.kind = "Block end";
    o.exp2 = 0;
    EXPECT_EQ(lines(o), (QStringList{"\t// q7act::block_end(\"3\")/*0*/; ", "}"}));
}

TEST(ProgramScriptCases, HandEditedViewLinesAreRead)
{
    // Blanks around the arguments, single quotes, a line outside the view's
    // function, other letter case in the object name.
    const QString prf = "function P" + SEC + SEC + "v_def($task_v, $_q7viewalias = \"\") {\r\n"
        "\t$task_v->righe_vis=5;\r\n"
        "\t$task_v->usa_file( 'tab' , 'a' , 'k' , null , P_exp_2() ) ;\r\n"
        "}\r\n"
        "$TASK_V->usa( 'f' , 'a' , 'c' , null , null , \"P_exp_3()\" , null ) ;\r\n";
    const ProgramRows rows = read(prgText("q7def::view(\"v\", false, \"\", \"\", 0, 0);\r\n"), prf);
    EXPECT_EQ(rowInt(rows[T::Task][0], col(T::Task, "righevis")), 5);
    ASSERT_EQ(rows[T::UsaFile].size(), 1u);
    EXPECT_EQ(rowText(rows[T::UsaFile][0], col(T::UsaFile, "chiave")), "k");
    EXPECT_EQ(rowInt(rows[T::UsaFile][0], col(T::UsaFile, "tablename_exp")), 2);
    ASSERT_EQ(rows[T::Select].size(), 1u);
    EXPECT_EQ(rowText(rows[T::Select][0], col(T::Select, "campo")), "c");
    EXPECT_EQ(rowInt(rows[T::Select][0], col(T::Select, "not")), 3);
}

// A function ends at its end marker, a '}' in code followed by the marker
// comment. One that does not end is refused, naming file, line and function:
// loading it without its operations or its expression would lose them at
// the next save.
TEST(ProgramScriptCases, FunctionsWithoutTheirEndMarkersAreRefused)
{
    struct Case {
        const char *what;
        QString prf;
        const char *function;
        int line;
    };
    const QString act = "function P" + SEC + SEC + "a_act($q7exe) {\r\n";
    const Case cases[] = {
        {"action without marker", act + "\t$q7exe->s(1) && True && q7act::menu(\"m\") && $q7exe->e();\r\n\t}\r\n",
         "a_act", 2},
        {"action marker only in a string",
         act + "\t$q7exe->s(1) && True && q7act::menu(\"} //|q7_fine_act|\") && $q7exe->e();\r\n\t}\r\n", "a_act", 2},
        {"action marker after code on the brace's line", act + "\t} $x = '//|q7_fine_act|';\r\n", "a_act", 2},
        {"expression without marker", "\r\nfunction P_exp_1() {\r\n\t$x = 1;\nreturn ($x);\r\n\t}\r\n", "P_exp_1", 3},
        {"expression marker only in a string",
         "\r\nfunction P_exp_1() {\r\n\t$x = \"} //|q7_fine_exp|\";\nreturn ($x);\r\n\t}\r\n", "P_exp_1", 3},
        {"expression marker only in a comment",
         "\r\nfunction P_exp_1() {\r\n\t/* } //|q7_fine_exp| */\nreturn (1);\r\n\t}\r\n", "P_exp_1", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read(prgText("q7def::act(\"a\");\r\n"), c.prf);
            ADD_FAILURE() << "read without an error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.file(), "P.prf");
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.message().contains(QLatin1String(c.function))) << e.text().toStdString();
            EXPECT_TRUE(e.message().contains("does not end")) << e.text().toStdString();
        }
    }
}

// The marker text inside a string of the code is a value, not the end.
TEST(ProgramScriptCases, EndMarkerTextInsideStringsIsKept)
{
    const QString prf = "function P" + SEC + SEC + "a_act($q7exe) {\r\n"
        "\t$q7exe->s(1) && True && q7act::menu(\"} //|q7_fine_act|\") && $q7exe->e();\r\n"
        "\t} //|q7_fine_act|\r\n"
        "\r\nfunction P_exp_1() {\r\n\t$x = \"} //|q7_fine_exp|\"; // } //|q7_fine_exp|\nreturn ($x . '} //|q7_fine_exp|');\r\n"
        "\t} //|q7_fine_exp|\r\n";
    const ProgramRows rows = read(prgText("q7def::act(\"a\");\r\n"), prf);
    ASSERT_EQ(operations(rows).size(), 1u);
    EXPECT_EQ(operations(rows)[0].q7ref, "} //|q7_fine_act|");
    ASSERT_EQ(rows[T::Espressioni].size(), 1u);
    EXPECT_EQ(rowText(rows[T::Espressioni][0], col(T::Espressioni, "expr")), "$x = \"} //|q7_fine_exp|\"; // } //|q7_fine_exp|");
    EXPECT_EQ(rowText(rows[T::Espressioni][0], col(T::Espressioni, "return")), "$x . '} //|q7_fine_exp|'");
    // And a save writes them so that they read back the same.
    const ProgramScripts s = writeProgramScripts(rows);
    ProgramReadOptions o;
    o.program = "P";
    EXPECT_TRUE(sameRows(parseProgramScripts(scriptTextFromBytes(s.prgBytes()), scriptTextFromBytes(s.prfBytes()), o),
                         rows));
}

// The returned value of a hand-edited expression: the last "return (" that
// begins a line, in any letter case, else the last one anywhere that is a
// word of its own; the text before it is the expression.
TEST(ProgramScriptCases, ExpressionReturnWordInAnyCaseAndPlace)
{
    struct Case {
        const char *body;
        const char *expr;
        const char *ret;
    };
    const Case cases[] = {
        {"\t$a = 1;\nreturn ($a);", "$a = 1;", "$a"},
        {"\t$a = 1;\r\nRETURN ($a + 1);", "$a = 1;", "$a + 1"},
        {"\t$r = f(); return  ($r);", "$r = f();", "$r"},
        {"\t$x = 'return (1)';\nreturn (2);", "$x = 'return (1)';", "2"},
        {"\t$noreturn (1);\nReTuRn (3);", "$noreturn (1);", "3"},
        {"return (4);", "", "4"},
    };
    const int cExpr = col(T::Espressioni, "expr"), cRet = col(T::Espressioni, "return");
    for (const Case &c : cases) {
        const QString prf = "\r\nfunction P_exp_1() {\r\n" + QString::fromLatin1(c.body) + "\r\n\t} //|q7_fine_exp|\r\n";
        const ProgramRows rows = read(prgText(""), prf);
        ASSERT_EQ(rows[T::Espressioni].size(), 1u) << c.body;
        EXPECT_EQ(rowText(rows[T::Espressioni][0], cExpr), QString::fromLatin1(c.expr)) << c.body;
        EXPECT_EQ(rowText(rows[T::Espressioni][0], cRet), QString::fromLatin1(c.ret)) << c.body;
    }
}
