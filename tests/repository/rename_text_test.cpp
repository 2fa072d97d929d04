// Text rewrites of the rename cascades, one table of cases per rewrite.
#include "repository/load_save/rename_text.h"

#include "platform/text.h"
#include "repository/text/script_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <vector>

using namespace kv;
using namespace kv::rename;

namespace {

// These marks are held as QString so that a case can join them to plain text with +, as in X7F +
// "cod", and compare the result directly with what a rewrite returns.
const QString X7F(kFieldRefMark);
const QString X81(kFieldSepMark);
// The name carries two non-ASCII characters, so the cases join this constant into their text
// instead of spelling it out. The first test pins its exact characters.
const QString VARS = programVarsView();

// One row of a rewrite table. A row whose expected text equals its input states that the rewrite
// must leave that text alone, blanks and quotes included.
struct Case {
    const char *label;
    QString input;
    QString expected;
};

// Old and new names are not part of a row: the lambda passed as fn binds them, so all rows of one
// table share the same rename. A row needing other names belongs in another table or in a plain
// EXPECT_EQ.
void runCases(const std::vector<Case> &cases, const std::function<QString(const QString &)> &fn)
{
    // EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a mismatch, and the label
    // tells which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(fn(c.input), c.expected) << c.label;
}

} // namespace

TEST(RenameText, PseudoViewsAndReferences)
{
    // Nine characters: "prg", the mark 0xA7, "_", the mark again, then "var". That puts the marks
    // at positions 3 and 5, counted from zero.
    EXPECT_EQ(VARS.size(), 9);
    EXPECT_EQ(VARS.at(3).unicode(), 0xA7);
    EXPECT_EQ(VARS.at(5).unicode(), 0xA7);
    // Checks the encoded bytes as well as the characters: each mark must come out as the single
    // byte A7. A two-byte encoding would make the name longer than nine bytes.
    EXPECT_EQ(encodeAnsi(VARS), QByteArray("prg\xA7_\xA7var"));
    // The literal is split before "f" because f is a hex digit: written in one piece, the escape
    // would be read as \x81f instead of the byte 81 followed by a letter.
    EXPECT_EQ(encodeAnsi(fieldRef("v", "f")), QByteArray("\x7Fv\x81" "f"));
    EXPECT_EQ(designStage("F1"), "_stage_F1");
}

TEST(RenameText, ViewInExpression)
{
    // A match is written back in one form: single quotes, no blank before the paren and none
    // between the name and its comma, while text after the comma is kept. Value functions need
    // that comma, whereas q7viewcount('clienti') matches without one. In the "q7view family" row
    // the second call stays as it is; it has both an underscore in its suffix and a blank after
    // the paren, so the row does not tell which of the two prevents the match.
    runCases({
        {"q7val double quotes", "return q7val(\"clienti\", 'cod');", "return q7val('customers', 'cod');"},
        {"q7val single quotes", "q7val('clienti','cod')", "q7val('customers','cod')"},
        {"blank before paren and comma", "q7pre  ('clienti'  , 'x')", "q7pre('customers', 'x')"},
        {"each value function",
         "q7zero('clienti',1) q7isnull('clienti',1) q7nullify('clienti',1) q7record_log('clienti',1)",
         "q7zero('customers',1) q7isnull('customers',1) q7nullify('customers',1) q7record_log('customers',1)"},
        {"q7view family", "q7viewcount(\"clienti\") + q7view_eof( 'clienti')",
         "q7viewcount('customers') + q7view_eof( 'clienti')"},
        {"q7view with suffix and blank", "q7viewrows  ('clienti')", "q7viewrows('customers')"},
        {"bare q7view has no suffix", "q7view('clienti')", "q7view('clienti')"},
        {"prefix view name untouched", "q7val('clienti2', 'x') q7viewcount('clienti2')",
         "q7val('clienti2', 'x') q7viewcount('clienti2')"},
        {"suffix view name untouched", "q7val('xclienti', 'x')", "q7val('xclienti', 'x')"},
        {"name inside a string untouched", "return \"clienti\" . 'clienti';",
         "return \"clienti\" . 'clienti';"},
        {"view as second argument untouched", "q7val('other', 'clienti')", "q7val('other', 'clienti')"},
        {"other function untouched", "q7foo('clienti', 1)", "q7foo('clienti', 1)"},
        {"longer call name untouched", "myq7val('clienti', 1) q7value('clienti', 1)",
         "myq7val('clienti', 1) q7value('clienti', 1)"},
        {"method call", "$x->q7val('clienti', 1)", "$x->q7val('customers', 1)"},
        {"case-sensitive", "Q7VAL('clienti', 1) q7val('Clienti', 1)", "Q7VAL('clienti', 1) q7val('Clienti', 1)"},
        {"no comma: not a value call", "q7val('clienti')", "q7val('clienti')"},
    }, [](const QString &t) { return viewInExpression(t, "clienti", "customers"); });
}

TEST(RenameText, ReplacementTextIsLiteral)
{
    // Names reach the rewrites normalised, but the rewrites never read "$" or
    // "\" of a new name as a back reference, nor a regex character of an old
    // name as a pattern.
    EXPECT_EQ(viewInExpression("q7val('a', 1)", "a", "$1\\0"), "q7val('$1\\0', 1)");
    // Read as a pattern, the dot of "a.b" would match the x of 'axb' too. The second call staying
    // put shows that the old name is taken character by character.
    EXPECT_EQ(viewInExpression("q7val('a.b', 1) q7val('axb', 1)", "a.b", "n"), "q7val('n', 1) q7val('axb', 1)");
    // After C++ unescaping the new name is \1$0, which holds both usual spellings of a back
    // reference. It has to arrive in the output unchanged.
    EXPECT_EQ(fieldInExpression("q7val('v', 'f')", "v", "f", "\\1$0"), "q7val('v', '\\1$0')");
    EXPECT_EQ(fieldInCallParams(fieldRef("v", "f"), "v", "f", "$&"), fieldRef("v", "$&"));
    EXPECT_EQ(parameterInExpression("q7par(2)", "2", "$1"), "q7par($1)");
    // The new name here is two backslashes. A replacement that treated a backslash as an escape
    // would fold them into one.
    EXPECT_EQ(formInExpression("q7formshow('F1')", "F1", "\\\\"), "q7formshow('\\\\')");
    // As a pattern, "a+b" means one or more a followed by b and would not match its own text. The
    // rename succeeds because the plus sign is taken literally.
    EXPECT_EQ(fieldInSqlFormula(X7F + "a+b", "a+b", "$x"), X7F + "$x");
}

// An empty old name is a precondition failure that the rewrites answer by returning the text
// unchanged. The inputs have the very shape that an empty name would match, so simply building the
// match from the name and replacing would insert the new name into unrelated text.
TEST(RenameText, EmptyOldNameRewritesNothing)
{
    EXPECT_EQ(viewInExpression("q7val('', 1)", "", "v"), "q7val('', 1)");
    // A lone mark equals mark plus empty view name, so a whole-string comparison would succeed
    // here and turn the binding into a reference to "v".
    EXPECT_EQ(viewInControlBinding(X7F, "", "v"), X7F);
    // The same trap in the field reference form: the part between the two marks is empty and would
    // compare equal to the old name.
    EXPECT_EQ(viewInControlBinding(X7F + X81 + "f", "", "v"), X7F + X81 + "f");
    EXPECT_EQ(fieldInCallParams(fieldRef("v", ""), "v", "", "f"), fieldRef("v", ""));
    // The mark is followed directly by the line end, which is how a whole-line match for an empty
    // alias would look.
    EXPECT_EQ(fieldInSqlFormula(X7F + "\r\n", "", "f"), X7F + "\r\n");
    // The text before the first "::" is empty, so a match on "old name plus separator" at the
    // start would produce "a::True".
    EXPECT_EQ(actionInExecuteRef("::True", "", "a"), "::True");
    EXPECT_EQ(parameterInExpression("q7par()", "", "3"), "q7par()");
}

TEST(RenameText, ViewInControlsOperationsAndProtocols)
{
    // Binding: the view alone is replaced whole; a field reference by its view part.
    EXPECT_EQ(viewInControlBinding(X7F + "clienti", "clienti", "customers"), X7F + "customers");
    // In a field reference the view name runs from the first mark to the second, so the field part
    // "cod" has to come through untouched.
    EXPECT_EQ(viewInControlBinding(fieldRef("clienti", "cod"), "clienti", "customers"),
              fieldRef("customers", "cod"));
    // "clienti" is a prefix of "clienti2". Without a check that the name ends there, the result
    // would be "customers2".
    EXPECT_EQ(viewInControlBinding(X7F + "clienti2", "clienti", "customers"), X7F + "clienti2");
    EXPECT_EQ(viewInControlBinding(fieldRef("clienti2", "cod"), "clienti", "customers"),
              fieldRef("clienti2", "cod"));
    // Here the old name stands in the field part, behind the second mark. A field that shares its
    // name with the view is not renamed along with it.
    EXPECT_EQ(viewInControlBinding(fieldRef("x", "clienti"), "clienti", "customers"), fieldRef("x", "clienti"));

    // The list source keeps its double quotes, unlike viewInExpression, which writes single
    // quotes.
    EXPECT_EQ(viewInListSource("q7_view2list(\"clienti\", \"cod\", \"nome\")", "clienti", "customers"),
              "q7_view2list(\"customers\", \"cod\", \"nome\")");
    EXPECT_EQ(viewInListSource("q7_view2list(\"clienti2\", \"cod\", \"nome\")", "clienti", "customers"),
              "q7_view2list(\"clienti2\", \"cod\", \"nome\")");
    // An array source may hold the view name as ordinary data; the name counts as a view just as
    // the first argument of q7_view2list.
    EXPECT_EQ(viewInListSource("array(\"clienti\")", "clienti", "customers"), "array(\"clienti\")");

    // Operation reference: Update/Confirm form and Recordset form.
    EXPECT_EQ(viewInOperationRef(fieldRef("clienti", "cod"), "clienti", "c"), fieldRef("c", "cod"));
    EXPECT_EQ(viewInOperationRef(X7F + "clienti::First", "clienti", "c"), X7F + "c::First");
    // The reference does not have to open the text: an execute reference carries its loop view
    // after the action and a flag. The mark before the name is what identifies it, and the parts
    // on both sides are kept.
    EXPECT_EQ(viewInOperationRef("act::True::" + X7F + "clienti::Ascending", "clienti", "c"),
              "act::True::" + X7F + "c::Ascending");
    EXPECT_EQ(viewInOperationRef(X7F + "clienti2::First", "clienti", "c"), X7F + "clienti2::First");
    // Without the leading mark the same word could be an action name, so the text stays as it is.
    EXPECT_EQ(viewInOperationRef("clienti::First", "clienti", "c"), "clienti::First");

    // Three lines with different outcomes: a reference to rename, a "null" placeholder, and a
    // reference whose view merely begins with the old name. Line ends must survive so that the
    // lines keep their positions.
    const QString lines = fieldRef("clienti", "a") + "\r\n" + "null\r\n" + fieldRef("clienti2", "b") + "\r\n";
    EXPECT_EQ(viewInFieldRefs(lines, "clienti", "c"),
              fieldRef("c", "a") + "\r\n" + "null\r\n" + fieldRef("clienti2", "b") + "\r\n");
    // A Recordset-style reference is not a field reference for call parameters.
    EXPECT_EQ(viewInFieldRefs(X7F + "clienti::First", "clienti", "c"), X7F + "clienti::First");
}

TEST(RenameText, FieldInExpression)
{
    // The view and the field must both match, as first and second argument, before anything
    // changes. The pair is written back as 'view', 'field' with one blank after the comma, so
    // q7set('ord','cod', 5) gains a blank. The function name needs at least one character after
    // q7.
    runCases({
        {"plain", "q7val('ord', 'cod')", "q7val('ord', 'code')"},
        {"double quotes and blanks", "q7pre( \"ord\" ,  \"cod\" ) + 1", "q7pre('ord', 'code') + 1"},
        {"any q7 function", "q7set('ord','cod', 5)", "q7set('ord', 'code', 5)"},
        {"prefix field untouched", "q7val('ord', 'cod2')", "q7val('ord', 'cod2')"},
        {"suffix field untouched", "q7val('ord', 'xcod')", "q7val('ord', 'xcod')"},
        {"other view untouched", "q7val('ord2', 'cod') q7val('other', 'cod')", "q7val('ord2', 'cod') q7val('other', 'cod')"},
        {"bare q7 is not a call", "q7('ord', 'cod')", "q7('ord', 'cod')"},
        {"string literal untouched", "return 'cod';", "return 'cod';"},
    }, [](const QString &t) { return fieldInExpression(t, "ord", "cod", "code"); });
}

TEST(RenameText, FieldInCallParamsAndSql)
{
    // All rows below vary this one reference. It may be repeated on several lines, and the alias
    // must end at a non-word character or at the end of the text: "cod|x" is renamed, "cod2" is
    // not.
    const QString r = fieldRef("ord", "cod");
    runCases({
        {"single line", r, fieldRef("ord", "code")},
        {"line ends", r + "\r\n" + r + "\r\n", fieldRef("ord", "code") + "\r\n" + fieldRef("ord", "code") + "\r\n"},
        {"prefix alias untouched", fieldRef("ord", "cod2") + "\r\n", fieldRef("ord", "cod2") + "\r\n"},
        {"followed by a non-word char", r + "|x", fieldRef("ord", "code") + "|x"},
        {"other view untouched", fieldRef("ord2", "cod"), fieldRef("ord2", "cod")},
        {"null lines untouched", "null\r\n[q7exp_3]\r\n", "null\r\n[q7exp_3]\r\n"},
    }, [](const QString &t) { return fieldInCallParams(t, "ord", "cod", "code"); });

    // In a SQL formula a mark and its alias have to fill the whole line, from its start to a CRLF,
    // a lone LF or the end of the text. The line end found is written back as it was, so a text
    // with lone LF does not turn into CRLF.
    runCases({
        {"whole alias at the end", "3\r\n" + X7F + "cod", "3\r\n" + X7F + "code"},
        {"whole alias with line end", X7F + "cod\r\n4\r\n", X7F + "code\r\n4\r\n"},
        {"longer alias untouched", X7F + "cod2\r\n" + X7F + "cod\r\n", X7F + "cod2\r\n" + X7F + "code\r\n"},
        {"lone LF", X7F + "cod\n", X7F + "code\n"},
        {"number lines untouched", "12\r\n", "12\r\n"},
        {"alias not at a line start untouched", "x" + X7F + "cod\r\n", "x" + X7F + "cod\r\n"},
    }, [](const QString &t) { return fieldInSqlFormula(t, "cod", "code"); });
}

TEST(RenameText, FieldInLocateKeys)
{
    // Keys are matched with both of their double quotes. The opening quote keeps "xcod" out and
    // the closing one keeps "cod2" out, while the expression after the arrow is carried along
    // unchanged.
    runCases({
        {"first key", "\"cod\"=>P_exp_3(),\"cod2\"=>P_exp_4()", "\"code\"=>P_exp_3(),\"cod2\"=>P_exp_4()"},
        {"prefix key untouched", "\"cod2\"=>P_exp_4()", "\"cod2\"=>P_exp_4()"},
        {"suffix key untouched", "\"xcod\"=>P_exp_4()", "\"xcod\"=>P_exp_4()"},
        {"empty", "", ""},
    }, [](const QString &t) { return fieldInLocateKeys(t, "cod", "code"); });
}

TEST(RenameText, FieldInListSource)
{
    // The view in first place decides whether the call is looked at; then the key field and the
    // text field are judged separately, so one call can have either of them renamed, or both.
    runCases({
        {"key field", "q7_view2list(\"ord\", \"cod\", \"desc\")", "q7_view2list(\"ord\", \"code\", \"desc\")"},
        {"text field", "q7_view2list(\"ord\", \"id\", \"cod\")", "q7_view2list(\"ord\", \"id\", \"code\")"},
        {"both", "q7_view2list(\"ord\", \"cod\", \"cod\")", "q7_view2list(\"ord\", \"code\", \"code\")"},
        {"with filter expression: text field not closed by paren",
         "q7_view2list(\"ord\", \"id\", \"cod\", P_exp_3())", "q7_view2list(\"ord\", \"id\", \"cod\", P_exp_3())"},
        {"other view", "q7_view2list(\"ord2\", \"cod\", \"cod\")", "q7_view2list(\"ord2\", \"cod\", \"cod\")"},
        {"prefix field", "q7_view2list(\"ord\", \"cod2\", \"cod2\")", "q7_view2list(\"ord\", \"cod2\", \"cod2\")"},
    }, [](const QString &t) { return fieldInListSource(t, "ord", "cod", "code"); });
}

TEST(RenameText, VariableInExpression)
{
    // Program variables are addressed as fields of the pseudo view, so a match needs that view as
    // first argument; 'tot' under 'ord' is a real field and stays. The pair is written back
    // without a blank after the comma, unlike the output of fieldInExpression.
    runCases({
        {"plain", "q7val('" + VARS + "', 'tot')", "q7val('" + VARS + "','total')"},
        {"double quotes, blanks", "q7set ( \"" + VARS + "\" , \"tot\" , 1)", "q7set('" + VARS + "','total', 1)"},
        {"prefix variable", "q7val('" + VARS + "', 'tot2')", "q7val('" + VARS + "', 'tot2')"},
        {"a view named like the variable", "q7val('ord', 'tot')", "q7val('ord', 'tot')"},
    }, [](const QString &t) { return variableInExpression(t, "tot", "total"); });
}

TEST(RenameText, ActionInColumnOptions)
{
    const QString S(kSection);
    // Builds an options text of twelve parts joined by the section separator, with the action as
    // the twelfth. The caller passes the action with its quotes, so that blanks around them and an
    // empty name can be tried as well.
    auto options = [&](const QString &action) {
        return QString("\"01\"" + S + "\"01\"" + S + "\"02\"" + S + "\"Title\"" + S + "False" + S + "\"\"" + S
                       + "0" + S + "\"\"" + S + "\"\"" + S + "\"\"" + S + "\"tip\"" + S + action);
    };
    EXPECT_EQ(actionInColumnOptions(options("\"go\""), "go", "run"), options("\"run\""));
    // Blanks around the quoted name do not prevent the match, and they are gone from the result.
    EXPECT_EQ(actionInColumnOptions(options(" \"go\" "), "go", "run"), options("\"run\""));
    EXPECT_EQ(actionInColumnOptions(options("\"go2\""), "go", "run"), options("\"go2\""));
    EXPECT_EQ(actionInColumnOptions(options("\"\""), "go", "run"), options("\"\""));
    // A text with a single part has no action to rename. It must come back as it is, without
    // reaching for a twelfth part that does not exist.
    EXPECT_EQ(actionInColumnOptions("2", "go", "run"), "2");
    // Fields after the twelfth are kept.
    EXPECT_EQ(actionInColumnOptions(options("\"go\"") + S + "extra", "go", "run"), options("\"run\"") + S + "extra");
}

TEST(RenameText, ActionInExecuteRef)
{
    // The action is the text from the start up to the first "::". Both limits matter: "go2::" and
    // "xgo::" are other actions, and a plain "go" without separator is not a reference. What
    // follows the separator is kept, including a loop view.
    runCases({
        {"with loop view", "go::True::" + X7F + "v::Ascending", "run::True::" + X7F + "v::Ascending"},
        {"short", "go::False::", "run::False::"},
        {"prefix action untouched", "go2::True::", "go2::True::"},
        {"not at the start", "xgo::True::", "xgo::True::"},
        {"no separator", "go", "go"},
    }, [](const QString &t) { return actionInExecuteRef(t, "go", "run"); });
}

TEST(RenameText, FormInExpression)
{
    // The function name has to be q7form or q7ctrl plus a suffix, with the form as its first
    // argument. The closing quote ends the name, which keeps F1 from matching inside F10, and no
    // second argument is required.
    runCases({
        {"q7form call", "q7formshow(\"F1\")", "q7formshow('F2')"},
        {"q7ctrl call with more args", "q7ctrlvalue('F1', 'edit1')", "q7ctrlvalue('F2', 'edit1')"},
        {"blank before paren", "q7formclose  ('F1')", "q7formclose('F2')"},
        {"prefix form untouched", "q7formshow('F10')", "q7formshow('F10')"},
        {"form in second argument untouched", "q7ctrlvalue('F3', 'F1')", "q7ctrlvalue('F3', 'F1')"},
        {"bare q7form untouched", "q7form('F1')", "q7form('F1')"},
        {"other prefix", "q7val('F1', 1)", "q7val('F1', 1)"},
    }, [](const QString &t) { return formInExpression(t, "F1", "F2"); });
}

TEST(RenameText, Parameters)
{
    // Parameter numbers are passed as text. The closing paren must follow the old number directly,
    // so renumbering 2 to 5 changes q7par(2) but neither q7par(21) nor q7par(25), where a plain
    // text replace would give q7par(51) and q7par(55).
    runCases({
        {"plain", "return q7par(2);", "return q7par(5);"},
        {"several", "q7par(2)+q7par(2)", "q7par(5)+q7par(5)"},
        {"longer number", "q7par(21) q7par(12)", "q7par(21) q7par(12)"},
        {"number that begins alike", "q7par(25) + q7par(2)", "q7par(25) + q7par(5)"},
        {"longer name", "myq7par(2)", "myq7par(2)"},
    }, [](const QString &t) { return parameterInExpression(t, "2", "5"); });

    // A return reference pairs the number with the parameter name, and both must match in full. A
    // number that now belongs to a parameter of another name is left alone, as "2::other" shows.
    runCases({
        {"reference", "2::name", "5::name"},
        {"longer number", "12::name", "12::name"},
        {"longer name", "2::name2", "2::name2"},
        {"other name", "2::other", "2::other"},
    }, [](const QString &t) { return parameterInReturnRef(t, "2", "5", "name"); });
}
