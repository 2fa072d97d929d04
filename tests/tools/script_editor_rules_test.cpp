/*
 * Checks the rules behind the script editor as plain function calls, with no window: what a
 * completion entry inserts, which variables are offered, where a token or bracket lies, what a
 * selector choice turns into, and how an expression check file is built and its output judged. The
 * bracket and variable rules meet in buildCompletionList, and matchingEntries then returns indexes
 * into that merged list. Tables of input and expected result carry the cases where one function
 * has several outcomes.
 */
#include "tools/script_editor_rules.h"

#include "platform/text.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(ScriptEditorRules, BracketRuleKeepsBothOneOrNone)
{
    // The rule touches only an empty "()" at the end. "count($a)" therefore stays whole under all
    // four settings, while "q7val()" becomes "q7val(" under "O" and "q7val" under "N" or an empty
    // setting.
    const QStringList inserts{"q7val()", "count($a)", "x()", "plain"};
    struct Case { const char *brackets; QStringList expected; };
    const Case cases[] = {
        {"B", {"q7val()", "count($a)", "x()", "plain"}},
        {"O", {"q7val(", "count($a)", "x(", "plain"}},
        {"N", {"q7val", "count($a)", "x", "plain"}},
        {"", {"q7val", "count($a)", "x", "plain"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyBracketRule(inserts, QString::fromLatin1(c.brackets)), c.expected) << c.brackets;
}

TEST(ScriptEditorRules, VariablesBeforeTheCaretOnceEach)
{
    const QString text = "$total = 1;\r\n$x = $total + 2;\r\n$late = 3;";
    // The caret is index 31, exactly where "$late" begins, so that name is left out; "$total"
    // occurs twice before it and is listed once.
    const int caret = int(text.indexOf("$late"));
    const CompletionList v = variablesBeforeCaret(text, caret);
    EXPECT_EQ(v.inserts, QStringList({"$total", "$x"}));
    EXPECT_EQ(v.items.first(), "\\style{+B}\\color{$000000AA}$total\\style{-B}");
    EXPECT_EQ(plainCompletionText(v.items.first()), "$total");
    // The variable being typed at the caret is not offered to itself.
    EXPECT_EQ(variablesBeforeCaret("$a = 1; $ab", 11).inserts, QStringList({"$a"}));

    // "O" shortens the function to "q7val(" and the variables follow it, so index 0 is the
    // function, 1 is "$total" and 2 is "$x". "Q7" still finds 0 because case is ignored, and an
    // empty token matches all three.
    const CompletionList all = buildCompletionList({"q7val(view,field)"}, {"q7val()"}, "O", v);
    EXPECT_EQ(all.inserts, QStringList({"q7val(", "$total", "$x"}));
    EXPECT_EQ(matchingEntries(all, "$t"), QList<int>({1}));
    EXPECT_EQ(matchingEntries(all, "Q7"), QList<int>({0}));
    EXPECT_EQ(matchingEntries(all, "").size(), 3);
}

TEST(ScriptEditorRules, TokenTriggersAndBracketAtCaret)
{
    EXPECT_EQ(tokenStart("a = $tot", 8), 4);
    EXPECT_EQ(tokenStart("f(q7v", 5), 2);
    EXPECT_EQ(tokenStart("a, ", 3), 3);
    for (QChar c : QString("az09$,"))
        EXPECT_TRUE(isCompletionTrigger(c)) << c.toLatin1();
    for (QChar c : QString("AZ .;"))
        EXPECT_FALSE(isCompletionTrigger(c)) << c.toLatin1();

    const auto code = [](int) { return true; };
    const QString t = "f(a)(b)";
    EXPECT_EQ(bracketAtCaret(t, 1, code), 1);   // after the caret first
    EXPECT_EQ(bracketAtCaret(t, 4, code), 4);   // "(" after beats ")" before
    EXPECT_EQ(bracketAtCaret(t, 7, code), 6);   // at the end: the one before
    EXPECT_EQ(bracketAtCaret(t, 3, code), 3);   // ")" after "a"
    EXPECT_EQ(bracketAtCaret("ab", 1, code), -1);
    // The callback can rule out an index: "(" at 1 is refused and the "f" before the caret is no
    // bracket, which leaves -1.
    EXPECT_EQ(bracketAtCaret(t, 1, [](int i) { return i != 1; }), -1);
}

TEST(ScriptEditorRules, SelectorAnswerInsertTexts)
{
    auto field = [](const char *caption, const char *table, const char *view, bool pre = false, bool zero = false,
                    SelectorPage page = SelectorPage::Fields) {
        FieldChoice c;
        c.ok = true;
        c.value = "x";
        c.itemField = caption;
        c.itemTable = table;
        c.itemView = view;
        c.previousValueChosen = pre;
        c.zeroValueChosen = zero;
        c.page = page;
        return c;
    };
    struct Case { FieldChoice choice; const char *program; const char *expected; };
    // The program name changes the form: under "_q7viewmodels" a view field uses clienti_q7self,
    // yet the session view keeps the quoted call. A choice from the Functions page passes its
    // value "x" through untouched.
    const Case cases[] = {
        {field("codice", "cli", "clienti"), "ordini", "q7val('clienti','codice')"},
        {field("codice", "cli", "clienti", true), "ordini", "q7pre('clienti','codice')"},
        {field("codice", "cli", "clienti", false, true), "ordini", "q7zero('clienti','codice')"},
        {field("codice", "cli", "clienti"), "_q7viewmodels", "q7val(clienti_q7self,clienti_q7self.\"_\".'codice')"},
        {field("user", "Session", "_q7SESSION"), "_q7viewmodels", "q7val('_q7SESSION','user')"},
        {field("p_anno", "Parameter", "p_anno"), "ordini", "q7par(p_anno)"},
        {field("", "", "", false, false, SelectorPage::Functions), "ordini", "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selectorInsertText(c.choice, c.program), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(selectorInsertText(FieldChoice{}, "ordini"), "");
}

TEST(ExpressionCheckRules, FileLinesAndReturnRefusal)
{
    EXPECT_EQ(checkExpressionFile("$a + 1", ""),
              QByteArray("<?php\r\nfunction kvcheckexp() {\r\n\r\nreturn ($a + 1);}\r\n?>\r\n"));
    // The script goes in as it stands, its own line ends and code-page bytes kept.
    const QString script = "$a = '" + decodeAnsi("\x80\x81") + "';\r\n$b = 2;";
    EXPECT_EQ(checkExpressionFile("$a", script),
              QByteArray("<?php\r\nfunction kvcheckexp() {\r\n$a = '\x80\x81';\r\n$b = 2;\r\nreturn ($a);}\r\n?>\r\n"));

    struct Case { const char *ret; const char *script; bool refused; };
    // The word is refused in either text and in any letter case, but only as a whole word, so
    // "$returned" and "$return_value" pass.
    const Case cases[] = {
        {"RETURN 1", "", true}, {"1", "if ($a) Return;", true}, {"$returned", "", false},
        {"$a", "$return_value = 1;", false}, {"1", "x;return", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(expressionUsesReturn(c.ret, c.script), c.refused) << c.ret << " " << c.script;

    EXPECT_TRUE(checkOutputPassed("No syntax errors detected in x", true));
    // The success message alone is not enough; the flag has to be true as well.
    EXPECT_FALSE(checkOutputPassed("No syntax errors detected in x", false));
    EXPECT_FALSE(checkOutputPassed("PHP Parse error: ...", true));
}
