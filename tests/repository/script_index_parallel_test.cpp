// Statement index built in pieces side by side: whatever the script, the
// index equals the one a single pass gives, query by query.
#include "repository/text/script_text.h"

#include "../../bench/program_generator.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace kv;

namespace {

QString fixtureText(const char *name)
{
    return readScriptText(QStringLiteral(KV_FIXTURES "/program_full/") + QLatin1String(name));
}

QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Every public query of the two indexes gives the same answer.
void expectSameIndex(const ScriptIndex &got, const ScriptIndex &want, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(got.text(), want.text());
    ASSERT_EQ(got.statements().size(), want.statements().size());
    for (size_t i = 0; i < want.statements().size(); ++i) {
        const ScriptStatement &a = got.statements()[i], &b = want.statements()[i];
        ASSERT_EQ(a.offset, b.offset) << "statement " << i;
        ASSERT_EQ(a.length, b.length) << "statement " << i;
        ASSERT_EQ(a.line, b.line) << "statement " << i;
        ASSERT_EQ(a.head, b.head) << "statement " << i;
        ASSERT_EQ(a.argsOffset, b.argsOffset) << "statement " << i;
        ASSERT_EQ(a.argsLength, b.argsLength) << "statement " << i;
        ASSERT_EQ(a.commented, b.commented) << "statement " << i;
        ASSERT_EQ(a.function, b.function) << "statement " << i;
        ASSERT_EQ(got.statementText(int(i)), want.statementText(int(i)));
        ASSERT_EQ(got.argumentText(int(i)), want.argumentText(int(i)));
        ASSERT_EQ(got.withHead(b.head), want.withHead(b.head)) << b.head.toStdString();
        ASSERT_EQ(got.withHead(upperAscii(b.head)), want.withHead(b.head));
        ASSERT_EQ(got.lineAt(b.offset), want.lineAt(b.offset));
    }
    ASSERT_EQ(got.functions().size(), want.functions().size());
    for (size_t f = 0; f < want.functions().size(); ++f) {
        const ScriptFunction &a = got.functions()[f], &b = want.functions()[f];
        ASSERT_EQ(a.name, b.name) << "function " << f;
        ASSERT_EQ(a.offset, b.offset) << "function " << f;
        ASSERT_EQ(a.line, b.line) << "function " << f;
        ASSERT_EQ(a.paramsOffset, b.paramsOffset) << "function " << f;
        ASSERT_EQ(a.paramsLength, b.paramsLength) << "function " << f;
        ASSERT_EQ(a.bodyOffset, b.bodyOffset) << "function " << f;
        ASSERT_EQ(a.bodyLength, b.bodyLength) << "function " << f;
        ASSERT_EQ(a.endOffset, b.endOffset) << "function " << f;
        ASSERT_EQ(a.trailer, b.trailer) << "function " << f;
        ASSERT_EQ(a.closed, b.closed) << "function " << f;
        ASSERT_EQ(a.firstStatement, b.firstStatement) << "function " << f;
        ASSERT_EQ(a.statementCount, b.statementCount) << "function " << f;
        ASSERT_EQ(got.function(b.name), want.function(b.name));
        ASSERT_EQ(got.function(upperAscii(b.name)), want.function(b.name));
        ASSERT_EQ(got.functionBody(int(f)), want.functionBody(int(f)));
    }
    EXPECT_EQ(got.withHead(QStringLiteral("no_such_head")).size(), 0u);
    EXPECT_EQ(got.function(QStringLiteral("no_such_function")), -1);
    // Lines: every line start, the characters around it, and the ends.
    const QString &t = want.text();
    const int n = int(t.size());
    for (int i = 0; i <= n; ++i) {
        if (!(i == 0 || i == n || t[i - 1] == u'\n' || t[i - 1] == u'\r'))
            continue;
        for (int d = -1; d <= 1; ++d) {
            if (i + d >= 0 && i + d <= n) {
                ASSERT_EQ(got.lineAt(i + d), want.lineAt(i + d)) << "offset " << i + d;
            }
        }
    }
    // And whatever the queries do not reach (the look-up tables as a whole).
    EXPECT_TRUE(got == want);
}

// The fixture program repeated, each copy with its own function names.
QString repeatedOrders(int copies)
{
    const QString base = fixtureText("orders.prf");
    QString out;
    for (int k = 0; k < copies; ++k)
        out += QString(base).replace(QStringLiteral("orders"), QStringLiteral("orders%1").arg(k));
    return out;
}

QString generatedPrf()
{
    const ProgramScripts s = writeProgramScripts(kvbench::generate(1));
    return s.prf.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Indexes text in pieces of several sizes and checks each against one pass;
// returns whether some build joined its pieces.
bool checkPieces(const QString &text, const char *what, std::initializer_list<qsizetype> sizes)
{
    const ScriptIndex one = ScriptIndex::buildInOnePass(text);
    bool joined = false;
    for (qsizetype size : sizes) {
        ScriptIndex::BuildReport r;
        const ScriptIndex ix = ScriptIndex::buildInPieces(text, size, 1000, &r);
        const std::string label = std::string(what) + ", pieces of " + std::to_string(size);
        expectSameIndex(ix, one, label.c_str());
        joined = joined || r.joined;
    }
    return joined;
}

} // namespace

TEST(ScriptIndexPieces, RepeatedFixtureEqualsOnePass)
{
    const QString text = repeatedOrders(40);
    ScriptIndex::BuildReport r;
    (void)ScriptIndex::buildInPieces(text, 1, 1000, &r);
    EXPECT_GT(r.pieces, 100);   // every top-level function a piece of its own
    EXPECT_TRUE(r.joined);
    EXPECT_TRUE(checkPieces(text, "orders x40", {1, 200, 5000, 100000}));
    // Few pieces: the last one takes what is left.
    (void)ScriptIndex::buildInPieces(text, text.size() / 3, 8, &r);
    EXPECT_EQ(r.pieces, 3);
    EXPECT_TRUE(r.joined);
}

TEST(ScriptIndexPieces, GeneratedProgramEqualsOnePass)
{
    const QString text = generatedPrf();
    ASSERT_GT(text.size(), 1000000);
    // The constructor cuts a script of this size into pieces by itself.
    expectSameIndex(ScriptIndex(text), ScriptIndex::buildInOnePass(text), "constructor");
    ScriptIndex::BuildReport r;
    const ScriptIndex eight = ScriptIndex::buildInPieces(text, text.size() / 8, 8, &r);
    EXPECT_GE(r.pieces, 7);
    EXPECT_TRUE(r.joined);
    expectSameIndex(eight, ScriptIndex::buildInOnePass(text), "eight pieces");
    EXPECT_TRUE(checkPieces(text, "generated", {20000, 300000}));
}

// Lines that look like the start of a top-level function but are not: the
// piece before them does not end in plain code, the index is made in one
// pass, and the result is the same.
TEST(ScriptIndexPieces, FunctionLinesInsideOtherTextFallBack)
{
    const char *crlf = "\r\n";
    auto lines = [&](std::initializer_list<const char *> ls) {
        QString s;
        for (const char *l : ls)
            s += QLatin1String(l) + QLatin1String(crlf);
        return s;
    };
    const QString before = lines({"<?php", "function a($x) {", "\t$task_v->usa(\"a\", \"b;c\");", "}"});
    const QString after = lines({"function z($y) {", "\t$task_v->usa(\"z\");", "\tq7def::view(1, [2, 3]);", "}",
                                 "?>"});
    struct Case {
        const char *what;
        QString middle;
    };
    const std::vector<Case> cases = {
        {"double-quoted string", lines({"$s = \"text", "function b($q) {", "\t$task_v->usa(\"b\");", "}",
                                        "still the string\";"})},
        {"single-quoted string", lines({"$s = 'text", "function b($q) {", "}", "';"})},
        {"block comment", lines({"/* old code", "function b($q) {", "\t$task_v->usa(\"b\");", "}", "*/"})},
        {"heredoc", lines({"$h = <<<EOT", "function b($q) {", "\t$task_v->usa(\"b\");", "EOT;", "}"})},
        {"nowdoc", lines({"$h = <<<'EOT'", "function b() { {", "EOT;"})},
        {"open bracket", lines({"$a = array(1,", "function b($q) {", "\t$x = 1;", "}", ");"})},
        {"expression body with an open brace",
         lines({"function P_exp_1() {", "\tif ($a) {", "\treturn 1;", "}//|q7_fine_exp|"})},
        {"function defined inside a function",
         lines({"function outer() {", "\t$a = 1;", "function inner($b) {", "\t$task_v->usa(\"i\");", "}",
                "\t$c = 2;", "}"})},
        {"open statement", lines({"$a = 1", "function b($q) {", "}"})},
        {"unterminated string in a middle piece",
         lines({"function m($q) {", "\t$task_v->usa(\"never closed);", "}", "function n() {", "\t$b = 2;", "}"})},
        {"unterminated block comment", lines({"function m() {", "}", "/* to the end"})},
        {"letter case", lines({"FUNCTION B($q) {", "\t$x = 1;", "}", "Function c() {", "}"})},
        {"lone CR line ends", QLatin1String("function m() {\r\t$a = 1;\r}\r\nfunction n() {\r\n}\r\n")},
    };
    for (const Case &c : cases) {
        const QString text = before + c.middle + after;
        checkPieces(text, c.what, {1, 7, 40});
        // Repeated, so that the odd part lands in the middle of many pieces.
        checkPieces(text + text + text, c.what, {1, 64});
    }
    // No line end at the end of the text, and a text without function lines.
    checkPieces(before + QStringLiteral("function q() { $a = \"x"), "cut at the end", {1, 10});
    checkPieces(QStringLiteral("$a = 1;\r\n$b = 2;\r\n"), "no functions", {1});
}

// Pieces that do end clean are joined, and the join is exact.
TEST(ScriptIndexPieces, CleanPiecesAreJoined)
{
    const QString text = QStringLiteral(
        "<?php\r\n"
        "function a($x) {\r\n\t$task_v->usa(\"a\");\r\n\t// $task_v->usa(\"off\");\r\n}  //|trailer|\r\n"
        "function b {\r\n\tQ7DEF::view(1);\r\n}\r\n"
        "/* closed */ $top = 1;\r\n"
        "function a($again) {\r\n\tq7def::view(2);\r\n\t$task_V->USA(\"b\");\r\n}\r\n"
        "function c() {\r\n\t$s = \"{;}\";\r\n}\r\n?>\r\n");
    ScriptIndex::BuildReport r;
    const ScriptIndex ix = ScriptIndex::buildInPieces(text, 1, 100, &r);
    EXPECT_EQ(r.pieces, 4);
    EXPECT_TRUE(r.joined);
    expectSameIndex(ix, ScriptIndex::buildInOnePass(text), "clean pieces");
    EXPECT_EQ(ix.function(QStringLiteral("A")), 0);   // the first of a name wins across pieces
    EXPECT_EQ(ix.withHead(QStringLiteral("q7def::view")).size(), 2u);
    EXPECT_EQ(ix.withHead(QStringLiteral("$task_v->usa")).size(), 3u);
}
