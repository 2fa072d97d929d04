// Text rules of the definition scripts: statement index, arguments, quoting,
// conversions and the reference encoders and decoders.
#include "repository/text/script_text.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kv;

namespace {

// Built from the single character kSection so that it can be joined to other QStrings with +. The
// byte test near the end of the file expects it as 0xA7 on disk.
const QString S(kSection);
// The doubled mark stands between program name and object name in the generated function names,
// and between view and field in the script form of a field reference. A single mark is used by
// programVarsView.
QString sec2() { return S + S; }

// Latin-1 maps each byte to the code point of the same value, so "\xa7" in a literal becomes the
// one character U+00A7. Qt's usual UTF-8 conversion would not read such a lone byte as that
// character.
QString lat(const char *s) { return QString::fromLatin1(s); }

} // namespace

// --- encoders and decoders ------------------------------------------------------

struct CodecCase {
    const char *what;
    // Computed while the case list is being built, so a conversion that throws ends the test
    // before the first comparison and no case label is printed.
    QString got;
    QString want;
};

TEST(ScriptTextCodec, EncodersAndDecoders)
{
    const QString P = lat("P");
    // The last argument of prepara_expression matters for a whole reference: "[q7exp_7]" becomes
    // the call P_exp_7() with false and the same call inside quotes with true. Other text becomes
    // a quoted literal either way, even with a reference in the middle. Decoding a number compares
    // the program name without regard to case, so p_exp_4() gives 4, but XP_exp_15() gives 0
    // because XP is another program.
    const std::vector<CodecCase> cases = {
        {"expression_num 0", prepara_expression_num(0, P), lat("null")},
        {"expression_num -2", prepara_expression_num(-2, P), lat("null")},
        {"expression_num 3", prepara_expression_num(3, P), lat("P_exp_3()")},
        {"expression ref bare", prepara_expression(lat("[q7exp_7]"), P, false), lat("P_exp_7()")},
        {"expression ref quoted", prepara_expression(lat("[q7exp_7]"), P, true), lat("\"P_exp_7()\"")},
        {"expression literal", prepara_expression(lat("abc"), P, false), lat("\"abc\"")},
        {"expression literal flag", prepara_expression(lat("abc"), P, true), lat("\"abc\"")},
        {"expression literal with ref inside", prepara_expression(lat("x [q7exp_7] y"), P, false),
         lat("\"x [q7exp_7] y\"")},
        {"expression literal escaped", prepara_expression(lat("a\"$b"), P, true), lat("\"a\\\"\\$b\"")},
        {"css empty", prepara_css(QString(), P), QString()},
        {"css ref", prepara_css(lat("[q7exp_15]"), P), lat("P_exp_15()")},
        {"css plain", prepara_css(lat("btn-main"), P), lat("\"btn-main\"")},
        {"decode css null", decodifica_css(lat("null")), QString()},
        {"decode css blank", decodifica_css(lat("  ")), QString()},
        {"decode css quoted", decodifica_css(lat(" \"btn-main\" ")), lat("btn-main")},
        {"decode css call", decodifica_css(lat("P_exp_15()")), lat("[q7exp_15]")},
        {"decode num call", decodifica_expression_num(lat("P_exp_15()"), P), lat("15")},
        {"decode num quoted call", decodifica_expression_num(lat("\"P_exp_15()\""), P), lat("15")},
        {"decode num ref", decodifica_expression_num(lat("[q7exp_15]"), P), lat("15")},
        {"decode num quoted text", decodifica_expression_num(lat("\"abc\""), P), lat("0")},
        {"decode num null", decodifica_expression_num(lat("null"), P), lat("0")},
        {"decode num other program", decodifica_expression_num(lat("XP_exp_15()"), P), lat("0")},
        {"decode num case of program", decodifica_expression_num(lat("p_exp_4()"), P), lat("4")},
        {"decode num condition", decodifica_expression_num(lat("P_exp_4() || $q7exe->e()"), P), lat("4")},
        {"decode expression call", decodifica_expression(lat("P_exp_15()"), P), lat("[q7exp_15]")},
        {"decode expression quoted call", decodifica_expression(lat("\"P_exp_15()\""), P), lat("[q7exp_15]")},
        {"decode expression quoted name", decodifica_expression(lat("\"P\""), P), lat("P")},
        {"decode expression escaped", decodifica_expression(lat("\"a\\\\b\\$c\""), P), lat("a\\b$c")},
        {"decode expression single quoted", decodifica_expression(lat("'it\\'s'"), P), lat("it's")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Text that is not a call of this program gives 0, the number that is written as null. A call with
// the right prefix but no proper number, such as P_exp_x1(), must throw instead, or a damaged
// reference would look like an absent one.
TEST(ScriptTextCodec, ExpressionNumberIsStrict)
{
    EXPECT_EQ(expressionNumber(lat("P_exp_12()"), lat("P")), 12);
    EXPECT_EQ(expressionNumber(lat("\"abc\""), lat("P")), 0);
    EXPECT_THROW(expressionNumber(lat("P_exp_x1()"), lat("P")), ScriptError);
}

TEST(ScriptTextCodec, EncodeThenDecodeKeepsReferencesAndLiterals)
{
    const QString P = lat("prog_1");
    // The values hold what could upset the script syntax: separators, a closing bracket, dollar
    // signs, backslashes and double quotes. The empty string is there because it has to survive as
    // a pair of quotes.
    const QStringList values = {lat("[q7exp_1]"), lat("[q7exp_32767]"), lat("plain"), lat("a,b;c)d"),
                                lat("pa$$word{$x}"), lat("C:\\temp\\new"), lat("say \"hi\""), QString()};
    for (const QString &v : values) {
        // Both settings of the flag must decode to the same value, since the decoder is not told
        // which one was used: a quoted call and a bare call both come back as the reference.
        EXPECT_EQ(decodifica_expression(prepara_expression(v, P, true), P), v) << v.toStdString();
        EXPECT_EQ(decodifica_expression(prepara_expression(v, P, false), P), v) << v.toStdString();
        // prepara_css writes an empty value as no text at all rather than as empty quotes. The
        // first test covers that case from both sides.
        if (!v.isEmpty()) {
            EXPECT_EQ(decodifica_css(prepara_css(v, P)), v) << v.toStdString();
        }
    }
}

TEST(ScriptTextCodec, ReferencesAndNames)
{
    EXPECT_EQ(expressionRef(9), lat("[q7exp_9]"));
    EXPECT_EQ(expressionRefNumber(lat("[q7exp_9]")), 9);
    // A reference without digits gives 0 just like plain text does, so 0 can be read as "no
    // expression" by the caller.
    EXPECT_EQ(expressionRefNumber(lat("[q7exp_]")), 0);
    EXPECT_EQ(expressionRefNumber(lat("text")), 0);
    EXPECT_TRUE(isExpressionRef(lat("[q7exp_9]")));

    const QString ref = fieldRef(lat("v1"), lat("f1"));
    // Six characters for two names of two: the opening mark at 0, "v1" at 1 and 2, the separator
    // at 3, "f1" at 4 and 5.
    ASSERT_EQ(ref.size(), 6);
    EXPECT_EQ(ref.at(0).unicode(), 0x7F);
    EXPECT_EQ(ref.at(3).unicode(), 0x81);
    QString view, field;
    ASSERT_TRUE(splitFieldRef(ref, view, field));
    EXPECT_EQ(view, lat("v1"));
    EXPECT_EQ(field, lat("f1"));
    // A reference to a view alone splits successfully too and leaves the field empty, so a caller
    // has to look at the field to tell the two kinds apart. Text without the marks makes the
    // function return false.
    ASSERT_TRUE(splitFieldRef(viewRef(lat("v2")), view, field));
    EXPECT_EQ(view, lat("v2"));
    EXPECT_TRUE(field.isEmpty());
    EXPECT_FALSE(splitFieldRef(lat("v1"), view, field));
    // The script form drops the opening mark and puts the doubled section mark where the separator
    // was. The way back rebuilds the same six characters, and text without that doubled mark
    // passes through unchanged.
    EXPECT_EQ(fieldRefScriptForm(ref), lat("v1") + sec2() + lat("f1"));
    EXPECT_EQ(fieldRefFromScriptForm(QString(lat("v1") + sec2() + lat("f1"))), ref);
    EXPECT_EQ(fieldRefFromScriptForm(lat("plain")), lat("plain"));

    const QString io = ioRef(lat("prot"), lat("res"));
    EXPECT_EQ(io.at(0).unicode(), 0x8F);
    // The separator follows the opening mark and the four letters of "prot", hence position 5.
    // These marks differ from those of a field reference.
    EXPECT_EQ(io.at(5).unicode(), 0x90);
    QString a, r;
    ASSERT_TRUE(splitIoRef(io, a, r));
    EXPECT_EQ(a, lat("prot"));
    EXPECT_EQ(r, lat("res"));

    EXPECT_EQ(programVarsView(), lat("prg") + S + lat("_") + S + lat("var"));
    EXPECT_EQ(sessionView(), lat("_q7SESSION"));
    EXPECT_EQ(viewDefName(lat("P"), lat("v")), lat("P") + sec2() + lat("v_def"));
    EXPECT_EQ(protocolDefName(lat("P"), lat("r")), lat("P") + sec2() + lat("r_protocollo_def"));
    EXPECT_EQ(actionDefName(lat("P"), lat("a")), lat("P") + sec2() + lat("a_act"));
    EXPECT_EQ(formDefName(lat("P"), lat("f")), lat("P") + sec2() + lat("f_form_def"));
    EXPECT_EQ(expressionFunctionName(lat("P"), 4), lat("P_exp_4"));
    EXPECT_EQ(expressionCall(lat("P"), 4), lat("P_exp_4()"));
    // Number 0 must not yield P_exp_0(), a call to a function that stands for no expression; null
    // is written in its place.
    EXPECT_EQ(expressionCall(lat("P"), 0), lat("null"));
}

// --- quoting --------------------------------------------------------------------

TEST(ScriptTextQuoting, OrdinaryValuesAreWrittenAsTheyStand)
{
    // None of these needs a backslash inside PHP double quotes: an apostrophe is ordinary there,
    // and a brace starts an interpolation only when a dollar sign follows it. Escaping more than
    // needed would change the text of the written scripts.
    const QStringList plain = {QString(), lat("abc"), lat("a,b;c)d}"), lat("it's"), lat("{x}"),
                               QString(QChar(0xE9)) + kFieldRefMark + kSection + kIoSepMark};
    for (const QString &v : plain)
        EXPECT_EQ(quote(v), lat("\"") + v + lat("\""));
}

TEST(ScriptTextQuoting, EscapesAndUnquoting)
{
    struct C { const char *value; const char *written; };
    // Each pair is checked in both directions. Dollar sign, backslash and double quote get a
    // backslash in front. The value ending in a backslash shows why the backslash itself is
    // escaped: left single, it would escape the closing quote and the string would run on.
    const C cases[] = {
        {"pa$$word{$x}", "\"pa\\$\\$word{\\$x}\""},
        {"C:\\temp\\new", "\"C:\\\\temp\\\\new\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"end\\", "\"end\\\\\""},
    };
    for (const C &c : cases) {
        EXPECT_EQ(quote(lat(c.value)), lat(c.written)) << c.value;
        EXPECT_EQ(unquote(lat(c.written)), lat(c.value)) << c.value;
    }
    // Older scripts wrote backslashes unescaped: sequences PHP leaves alone
    // read back as they stand.
    EXPECT_EQ(unquote(lat("\"C:\\temp\"")), lat("C:\\temp"));
    EXPECT_EQ(unquote(lat("  'a\\'b\\\\c'  ")), lat("a'b\\c"));
    EXPECT_EQ(unquote(lat("true")), lat("true"));
    EXPECT_EQ(unquote(lat(" P_exp_1() ")), lat("P_exp_1()"));
    // A string cut off before its closing quote still gives its content, without the opening
    // quote.
    EXPECT_EQ(unquote(lat("\"cut")), lat("cut"));
    EXPECT_TRUE(isQuoted(lat(" \"a\\\"\" ")));
    // A quote at both ends is not enough: the first one has to close at the very end. Here it
    // closes after a, so the text is an expression joining two strings and must not be unquoted as
    // one.
    EXPECT_FALSE(isQuoted(lat("\"a\" . \"b\"")));
    EXPECT_FALSE(isQuoted(lat("null")));
}

// The real interpreter receives exactly the stored bytes.
TEST(ScriptTextQuoting, PhpReceivesTheStoredValue)
{
    const QStringList values = {lat("pa$$word{$x}"), lat("C:\\temp\\new"), lat("say \"hi\" ${y}"),
                                lat("a,b;c)d}"), lat("end\\"), lat("\\$\\\"\\\\"), lat("\\x41\\101\\u{41}"),
                                QString(QChar(0xE9)) + kFieldRefMark + kFieldSepMark + kIoRefMark
                                    + kIoSepMark + kSection + QChar(0x20AC),
                                lat("multi\r\nline")};
    // Every value is echoed as hexadecimal digits followed by a newline. Printed raw, the value
    // that contains CR LF would itself be split into several output lines and shift the
    // comparison.
    QStringList lines = {lat("<?php")};
    for (const QString &v : values)
        lines << lat("echo bin2hex(") + quote(v) + lat("), \"\\n\";");
    lines << lat("?>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.php"));
    writeScriptFile(path, lines);
    QProcess php;
    // The -n switch makes PHP ignore php.ini, so local settings cannot alter the output. The test
    // needs a php program that can be found by that name; if it cannot be started, the wait below
    // returns false.
    php.start(QStringLiteral("php"), {QStringLiteral("-n"), path});
    ASSERT_TRUE(php.waitForFinished(20000));
    ASSERT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();
    const QList<QByteArray> out = php.readAllStandardOutput().split('\n');
    // The output ends in a newline, so the split leaves an extra empty piece after the last value;
    // hence "at least" and not "equal".
    ASSERT_GE(out.size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(out[i], encodeAnsi(values[i]).toHex()) << values[i].toStdString();
}

// --- arguments ------------------------------------------------------------------

TEST(ScriptTextArguments, Splitting)
{
    struct C { const char *text; QStringList want; };
    // A comma separates arguments only outside quotes, brackets and comments, so f(1, 2) stays
    // whole and a trailing comment stays attached to its argument. Because an empty run is
    // skipped, the arguments after it move up: "y" in the second case has index 1, not 2.
    const C cases[] = {
        {"\"a\", \"b\" ,c", {lat("\"a\""), lat("\"b\""), lat("c")}},
        {"\"x\",,\"y\"", {lat("\"x\""), lat("\"y\"")}},   // an empty run does not count
        {"\"a,b\", 'c,d', \"e\\\",f\"", {lat("\"a,b\""), lat("'c,d'"), lat("\"e\\\",f\"")}},
        {"f(1, 2), [3, 4], array(\"k\" => \"v,w\")", {lat("f(1, 2)"), lat("[3, 4]"), lat("array(\"k\" => \"v,w\")")}},
        {"", {}},
        {"  ", {}},
        {"\"a\" /* b, c */, d", {lat("\"a\" /* b, c */"), lat("d")}},
    };
    for (const C &c : cases)
        EXPECT_EQ(splitArguments(lat(c.text)), c.want) << c.text;

    // The && in "a&&b" lies inside a string and inside the brackets of the call, so it does not
    // cut. The || stays in its part because the text is split at the given separator alone. Four
    // parts remain.
    EXPECT_EQ(splitTopLevel(lat("$q7exe->s(1) && (P_exp_4() || $q7exe->e()) && q7act::set(\"a&&b\", \"f\", P_exp_1()) && $q7exe->e()"), u"&&"),
              QStringList({lat("$q7exe->s(1)"), lat("(P_exp_4() || $q7exe->e())"),
                           lat("q7act::set(\"a&&b\", \"f\", P_exp_1())"), lat("$q7exe->e()")}));
}

TEST(ScriptTextArguments, CallsAndBrackets)
{
    // The literal is broken before the f because a C++ hex escape takes in all hex digits that
    // follow, and \xa7f would be read as one number. True has no brackets and is not reported as a
    // call, and the bracket inside "p)" does not end the arguments.
    const QString t = lat("$q7exe->s(3) && True && q7act::call(\"p)\", False, \"v\xa7\xa7" "f\") && $q7exe->e()");
    const auto calls = findCalls(t);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, lat("$q7exe->s"));
    EXPECT_EQ(calls[1].name, lat("q7act::call"));
    // The argument extent starts after the opening bracket and stops before the closing one.
    EXPECT_EQ(t.mid(calls[1].argsOffset, calls[1].argsLength), lat("\"p)\", False, \"v\xa7\xa7" "f\""));
    EXPECT_EQ(calls[2].name, lat("$q7exe->e"));

    // The bracket at 5 is inside a string and the one at 11 closes (b), so the match for position
    // 0 is at 12. Without a match the result is -1, as in the next check.
    EXPECT_EQ(matchingBracket(lat("(a, \")\", (b))x"), 0), 12);
    EXPECT_EQ(matchingBracket(lat("(a, \")\""), 0), -1);
    // The semicolon at 2 is quoted and bracketed; the first one outside both is at 5.
    EXPECT_EQ(findTopLevel(lat("(\";\"); x;"), u";"), 5);
    EXPECT_EQ(findTopLevel(lat("\"a\""), u";"), -1);
}

TEST(ScriptTextConversions, StrictIntegersAndTruth)
{
    EXPECT_EQ(scriptInt(lat(" 42 ")), 42);
    EXPECT_EQ(scriptInt(lat("-7")), -7);
    EXPECT_EQ(scriptInt64(lat("9000000000")), Q_INT64_C(9000000000));
    // Surrounding blanks are accepted, but a blank text is an error and not zero. The last value
    // is beyond the range of 64 bits and must throw rather than wrap.
    for (const char *bad : {"", " ", "4x", "1.5", "0x10", "--1", "99999999999999999999"})
        EXPECT_THROW(scriptInt64(lat(bad)), ScriptError) << bad;
    // This number fits 64 bits but not the 32 of an int, whose largest value is 2147483647, so the
    // narrow conversion has to refuse it instead of cutting it.
    EXPECT_THROW(scriptInt(lat("9000000000")), ScriptError);
    // The message is part of what is tested, which needs the exception object in hand; FAIL covers
    // the case where nothing is thrown.
    try {
        scriptInt(lat("abc"));
        FAIL();
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.message(), lat("'abc' is not a valid integer value"));
    }
    EXPECT_TRUE(scriptTruth(lat(" TRUE ")));
    // Truth means the word true, in whatever case and with blanks around it. Unlike in PHP, "1"
    // does not count.
    EXPECT_FALSE(scriptTruth(lat("1")));
    EXPECT_FALSE(scriptTruth(lat("false")));
}

// --- statement index ------------------------------------------------------------

TEST(ScriptIndexTest, StatementsArgumentsAndLines)
{
    const QString text = lat("<?php\r\n"
                             "q7def::act(\"a;b\", \"c,d\");\r\n"
                             "q7def::view(\"v\", false,\r\n  \"p\", \"s\", 1, 0);\r\n"
                             "Q7DEF::ACT(\"x\",,\"y\");\r\n"
                             "?>\r\n");
    ScriptIndex ix(text);
    // The lookup ignores case and finds both spellings, while head keeps the spelling of the
    // script. The result holds positions in statements(), in script order.
    const auto &acts = ix.withHead(lat("q7def::act"));
    ASSERT_EQ(acts.size(), 2u);
    // A ";" inside a quoted name does not end the statement.
    EXPECT_EQ(ix.statementText(acts[0]), lat("q7def::act(\"a;b\", \"c,d\");"));
    EXPECT_EQ(ix.argument(acts[0], 0), lat("a;b"));
    EXPECT_EQ(ix.argument(acts[0], 1), lat("c,d"));
    EXPECT_EQ(ix.statements()[size_t(acts[0])].line, 2);
    EXPECT_EQ(ix.statements()[size_t(acts[1])].line, 5);
    EXPECT_EQ(ix.statements()[size_t(acts[1])].head, lat("Q7DEF::ACT"));
    EXPECT_EQ(ix.argument(acts[1], 1), lat("y"));   // quoted x, empty field, quoted y

    const auto &views = ix.withHead(lat("q7def::view"));
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(ix.arguments(views[0]).size(), 6);
    EXPECT_EQ(ix.argument(views[0], 2), lat("p"));
    EXPECT_EQ(ix.statements()[size_t(views[0])].line, 3);
    EXPECT_EQ(ix.lineAt(int(text.indexOf(lat("?>")))), 6);
}

TEST(ScriptIndexTest, CommentedStatements)
{
    // Statements inside comments are indexed as well and marked as commented. The apostrophe in
    // the note must not open a string that reaches into the next line, and the string in the block
    // comment may itself span lines and hold a semicolon.
    const QString text = lat("<?php\r\n"
                             "//q7def::module(\"m\");\r\n"
                             "// q7def::tab(\"t\", \"\", \"t\", \"k\"); it's a note\r\n"
                             "/*\r\nq7def::prgnotes(\"line 1\r\nline 2; still\");\r\n*/\r\n"
                             "# q7def::x(\"unterminated\r\n"
                             "q7def::tab(\"u\", \"db\", \"u\", \"k\");\r\n"
                             "?>\r\n");
    ScriptIndex ix(text);
    ASSERT_EQ(ix.withHead(lat("q7def::module")).size(), 1u);
    EXPECT_TRUE(ix.statements()[size_t(ix.withHead(lat("q7def::module"))[0])].commented);
    const auto &tabs = ix.withHead(lat("q7def::tab"));
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_TRUE(ix.statements()[size_t(tabs[0])].commented);
    EXPECT_FALSE(ix.statements()[size_t(tabs[1])].commented);
    EXPECT_EQ(ix.argument(tabs[1], 1), lat("db"));
    const auto &notes = ix.withHead(lat("q7def::prgnotes"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(ix.argument(notes[0], 0), lat("line 1\r\nline 2; still"));
    // A statement of a line comment ends with its line.
    EXPECT_TRUE(ix.withHead(lat("q7def::x")).empty());
}

TEST(ScriptIndexTest, FunctionsBodiesAndTrailers)
{
    const QString P = lat("P");
    const QString text = lat("<?php\r\n\r\nfunction P") + sec2() + lat("v_def($task_v, $_q7viewalias = \"\") {\r\n"
                             "\t$task_v->righe_vis = 10;\r\n"
                             "\t$task_v->usa(\"a\",\"t\",\"f\",null,null,null,null);\r\n"
                             "}\r\n\r\n"
                             "function P") + sec2() + lat("a_act($q7exe) {\r\n"
                             "if (True) {\r\n"
                             "\t// q7act::block(\"1\", True)/*0*/; \r\n"
                             "\t$q7exe->s(1) && True && q7act::set(\"v\", \"f\", P_exp_1()) && $q7exe->e();\r\n"
                             "}\r\n"
                             "//\t$q7exe->s(2) && True && q7act::remark(\"a && b\") && $q7exe->e();\r\n"
                             "\t} //|q7_fine_act|\r\n\r\n"
                             "function P_exp_1() {\r\n\t$x = \"}\";\nreturn ($x);\r\n\t} //|q7_fine_exp|\r\n"
                             "?>\r\n");
    ScriptIndex ix(text);
    ASSERT_EQ(ix.functions().size(), 3u);
    // The name is looked up without regard to case; the result is the position in functions(), or
    // -1 for an unknown name.
    const int v = ix.function(lat("p") + sec2() + lat("V_DEF"));
    ASSERT_EQ(v, 0);
    const ScriptFunction &fv = ix.functions()[0];
    EXPECT_TRUE(fv.closed);
    EXPECT_EQ(fv.line, 3);
    EXPECT_EQ(text.mid(fv.paramsOffset, fv.paramsLength), lat("$task_v, $_q7viewalias = \"\""));
    EXPECT_EQ(fv.statementCount, 2);
    EXPECT_EQ(ix.statements()[size_t(fv.firstStatement)].head, lat("$task_v->righe_vis"));
    // An assignment is no call, so it has no argument extent and its head is the text left of the
    // equals sign. Code that uses argsOffset has to check for -1 first.
    EXPECT_EQ(ix.statements()[size_t(fv.firstStatement)].argsOffset, -1);
    EXPECT_EQ(ix.statements()[size_t(fv.firstStatement + 1)].function, 0);

    const int a = ix.function(actionDefName(P, lat("a")));
    ASSERT_EQ(a, 1);
    const ScriptFunction &fa = ix.functions()[1];
    // The trailer is the comment that follows the closing brace on the same line. The brace of the
    // inner if block must be counted, or the function would end there and lose the remark after
    // it.
    EXPECT_EQ(fa.trailer, lat("//|q7_fine_act|"));
    EXPECT_EQ(fa.statementCount, 3);   // block marker, the set, the remark
    const ScriptStatement &block = ix.statements()[size_t(fa.firstStatement)];
    EXPECT_TRUE(block.commented);
    EXPECT_EQ(block.head, lat("q7act::block"));
    const ScriptStatement &remark = ix.statements()[size_t(fa.firstStatement + 2)];
    EXPECT_TRUE(remark.commented);
    EXPECT_EQ(remark.head, lat("$q7exe->s"));
    // The quoted && does not cut, so the parts are the s call, True, the remark and the e call.
    EXPECT_EQ(splitTopLevel(ix.statementText(fa.firstStatement + 2), u"&&").size(), 4);

    const int e = ix.function(lat("P_exp_1"));
    ASSERT_EQ(e, 2);
    // The body is the exact text between the braces, with its lone LF kept as it is. The brace in
    // the string "}" does not end it.
    EXPECT_EQ(ix.functionBody(e), lat("\r\n\t$x = \"}\";\nreturn ($x);\r\n\t"));
    EXPECT_EQ(ix.functions()[2].trailer, lat("//|q7_fine_exp|"));
    EXPECT_EQ(ix.function(lat("missing")), -1);
}

TEST(ScriptIndexTest, BrokenValueDoesNotSwallowTheRestOfTheFile)
{
    // An expression left with an open string and an unbalanced block: the
    // functions after it are still found.
    const QString text = lat("<?php\r\n"
                             "function P_exp_1() {\r\n\t$x = \"open;\r\nreturn ($x);\r\n\t} //|q7_fine_exp|\r\n"
                             "function P_exp_2() {\r\n\tif ($a) {\r\nreturn (1);\r\n\t} //|q7_fine_exp|\r\n"
                             "function P_exp_3() {\r\n\t\r\nreturn (3);\r\n\t} //|q7_fine_exp|\r\n"
                             "?>\r\n");
    ScriptIndex ix(text);
    ASSERT_EQ(ix.functions().size(), 3u);
    // The two are broken in different ways: the first has a string without its closing quote, and
    // in the second the single brace closes the if block and leaves the function itself open. The
    // closed flag tells a caller that the extent could not be confirmed.
    EXPECT_FALSE(ix.functions()[0].closed);
    EXPECT_FALSE(ix.functions()[1].closed);
    EXPECT_TRUE(ix.functions()[2].closed);
    const int f3 = ix.function(lat("P_exp_3"));
    ASSERT_EQ(f3, 2);
    EXPECT_EQ(ix.functions()[2].statementCount, 1);
    EXPECT_EQ(ix.functions()[2].trailer, lat("//|q7_fine_exp|"));
}

TEST(ScriptIndexTest, TokenizerKinds)
{
    const QString t = lat("f('a\\'b', \"c\") // x\r\n/* y */ #z\r\n\"open");
    const auto toks = tokenize(t);
    std::vector<TokenKind> kinds;
    // Blanks are tokens too and are left out here so that the list of kinds stays readable. The
    // index 2 used in the last check is into the full list, which has no blank that early.
    for (const auto &k : toks)
        if (k.kind != TokenKind::Blank)
            kinds.push_back(k.kind);
    const std::vector<TokenKind> want = {TokenKind::Word, TokenKind::Open, TokenKind::SingleQuoted,
                                         TokenKind::Punct, TokenKind::DoubleQuoted, TokenKind::Close,
                                         TokenKind::LineComment, TokenKind::BlockComment,
                                         TokenKind::LineComment, TokenKind::DoubleQuoted};
    EXPECT_EQ(kinds, want);
    EXPECT_FALSE(toks.back().closed);
    // The unclosed string runs to the end of the text and is marked as not closed.
    EXPECT_EQ(toks.back().offset + toks.back().length, t.size());
    EXPECT_EQ(t.mid(toks[2].offset, toks[2].length), lat("'a\\'b'"));
}

// Scripts made of random pieces (calls, strings with separators in them,
// comments, braces, tags, cut strings, line ends of every kind): the index
// gives each statement the line lineAt finds, the argument extent that
// matchingBracket finds over the statement, and the arguments and values of
// the plain splitter and unquoting.
TEST(ScriptIndexTest, GeneratedScriptsAgreeWithTheBracketAndArgumentRules)
{
    // Brackets and braces occur twice as pieces of their own, which makes them more frequent and
    // gives deeper and more badly balanced nesting.
    static const char *const pieces[] = {
        "q7act::set", "$q7exe->s", "$task_v->usa", "f", "(", ")", "[", "]", "{", "}", ";", ",", " ", "\t",
        "\r\n", "\n", "\r", "\"a;b,c)\"", "'x\\'y'", "\"e\\\\\"", "\"$\\$x\"", "\"open", "'open", "//c;d\r\n",
        "/* g(h); */", "# k;\r\n", "#[", "<?php", "?>", "&&", "function p() {", "\r\nfunction q($a) {", "=",
        "null", "P_exp_1()", "\xA7", "\x7F", "1", "->", "::", "g(", "h(", "(", "{", ")", "}", " x"};
    const int count = int(sizeof(pieces) / sizeof(pieces[0]));
    // The seed is fixed, so each run makes the same scripts and a failing one can be reproduced.
    quint32 seed = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps without undefined behaviour. The higher bits are used, giving
        // 0 to 32767, so a script below has 3 to 62 pieces.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 32768u);
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int len = 3 + next() % 60;
        for (int k = 0; k < len; ++k)
            text += QString::fromLatin1(pieces[next() % count]);
        const ScriptIndex ix(text);
        for (int i = 0; i < int(ix.statements().size()); ++i) {
            const ScriptStatement &s = ix.statements()[size_t(i)];
            ASSERT_EQ(s.line, ix.lineAt(s.offset)) << text.toStdString();
            if (s.argsOffset >= 0) {
                const int end = s.offset + s.length;
                // The opening bracket stands just before argsOffset. The view is cut at the end of
                // the statement so that a bracket further on cannot count as the match.
                const int close = matchingBracket(QStringView(text).mid(0, end), s.argsOffset - 1);
                // With no closing bracket the arguments run up to the last character of the
                // statement, which is left out. A statement at 0 of length 4 with arguments from 2
                // gives 4 - 1 - 2 = 1. The lower limit of 0 covers a statement that ends right at
                // its bracket.
                const int want = close < 0 ? std::max(0, end - 1 - s.argsOffset) : close - s.argsOffset;
                ASSERT_EQ(s.argsLength, want) << text.toStdString();
            }
            const QStringList args = ix.arguments(i);
            ASSERT_EQ(args, splitArguments(ix.argumentText(i)));
            for (int n = 0; n < args.size(); ++n) {
                QString plain;
                const QString &a = args[n];
                // For whole double-quoted arguments the expected value is worked out here by hand,
                // independently of unquote; other arguments are compared with unquote itself.
                if (a.size() >= 2 && a.front() == u'"' && a.back() == u'"' && isQuoted(a)) {
                    for (int c = 1; c < a.size() - 1; ++c) {
                        // A backslash is dropped before a backslash, a double quote or a dollar
                        // sign and kept otherwise: "$\$x" gives $$x. The bound keeps the closing
                        // quote from being taken as the escaped character.
                        if (a[c] == u'\\' && c + 1 < a.size() - 1
                            && (a[c + 1] == u'\\' || a[c + 1] == u'"' || a[c + 1] == u'$'))
                            ++c;
                        plain += a[c];
                    }
                    ASSERT_EQ(ix.argument(i, n), plain) << a.toStdString();
                } else {
                    ASSERT_EQ(ix.argument(i, n), unquote(a));
                }
            }
        }
    }
}

// --- files ------------------------------------------------------------------------

TEST(ScriptTextFiles, LinesBytesAndLineEnds)
{
    const QStringList lines = {lat("<?php"), lat("a\nb"), QString(kSection) + kFieldRefMark, lat("?>")};
    const QByteArray bytes = scriptBytes(lines);
    // CR LF is put after each list entry, the last included, but the LF inside "a\nb" is left
    // alone. The two marks take one byte each.
    EXPECT_EQ(bytes, QByteArray("<?php\r\na\nb\r\n\xa7\x7f\r\n?>\r\n"));
    QTemporaryDir dir;
    // The folder sub does not exist yet, so writing has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/x.inc"));
    writeScriptFile(path, lines);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    // Reading joins the lines with CR LF, whatever line ends the file has.
    EXPECT_EQ(readScriptText(path), lat("<?php\r\na\r\nb\r\n\xa7\x7f\r\n?>\r\n"));
    writeFileAtomic(path, QByteArray("x\ry\nz"));
    EXPECT_EQ(readScriptText(path), lat("x\r\ny\r\nz\r\n"));
    EXPECT_THROW(readScriptText(dir.filePath(QStringLiteral("none.inc"))), ScriptError);
}

// Texts from bytes: every mix of line ends (and a high byte and a NUL among
// them) comes out with CR LF only, the text otherwise byte for byte.
TEST(ScriptTextFiles, BytesToTextMakesEveryLineEndCrLf)
{
    // CR followed by LF is one line end, while LF followed by CR is two. So "\r\r\n\n" counts as
    // CR, CR LF and LF, three in all. A text that lacks a final line end gets one, except the
    // empty text, which stays empty.
    const struct {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {QByteArray(""), ""},
        {QByteArray("a"), "a\r\n"},
        {QByteArray("a\r\nb\r\n"), "a\r\nb\r\n"},
        {QByteArray("\r"), "\r\n"},
        {QByteArray("\n"), "\r\n"},
        {QByteArray("\n\r"), "\r\n\r\n"},
        {QByteArray("\r\r\n\n"), "\r\n\r\n\r\n"},
        {QByteArray("a\rb\nc\r\nd\r"), "a\r\nb\r\nc\r\nd\r\n"},
        {QByteArray("\t\nreturn 1;\r\n\x81\x90\xa7\r\n"), "\t\r\nreturn 1;\r\n\x81\x90\xa7\r\n"},
        {QByteArray("x\0y\nz", 5), nullptr},
    };
    for (const auto &c : cases) {
        // The null text marks the case with a NUL byte: a C string would stop at it, so the
        // expected value is put together from characters.
        const QString want = c.text ? lat(c.text) : QString(QChar(u'x')) + QChar(0) + lat("y\r\nz\r\n");
        EXPECT_EQ(scriptTextFromBytes(c.bytes), want) << c.bytes.toHex().toStdString();
        // The same result is also compared with the two-step way, decoding first and converting
        // line ends after, plus the missing final CR LF.
        EXPECT_EQ(scriptTextFromBytes(c.bytes), toCrLf(decodeAnsi(c.bytes)) + (c.bytes.isEmpty() || c.bytes.endsWith('\n') || c.bytes.endsWith('\r') ? "" : "\r\n"));
    }
}

TEST(ScriptTextFiles, ErrorNamesFileLineAndStatement)
{
    // The place is added to an existing error through at(), so the conversion that throws need not
    // know its file or line.
    const ScriptError e = ScriptError(lat("'x' is not a valid integer value"))
                              .at(lat("/p/db_repository.inc"), 7, lat("q7def::server(\"s\", \"x\");"));
    const QString t = e.text();
    EXPECT_TRUE(t.contains(lat("db_repository.inc"))) << t.toStdString();
    EXPECT_TRUE(t.contains(lat("line 7")));
    EXPECT_TRUE(t.contains(lat("q7def::server(\"s\", \"x\");")));
    EXPECT_EQ(e.line(), 7);
}
