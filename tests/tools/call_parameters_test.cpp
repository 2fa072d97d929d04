/*
 * Checks how parameter lines turn into rows and back, then the dialog that edits them, against
 * small scripts written to a temporary folder. The first test needs no widget: it reads one
 * declaration and sends each case through callParameterRows and composeCallParameters. The fixture
 * tests share a scripted prompter and chooser, which give the answers and keep what was asked. One
 * runs the dialog modally through edit; the other calls prepare, the cell and row actions and
 * accept in turn. Both then read param_lines and passed_count, which are compared after the dialog
 * has been accepted.
 */
#include "tools/call_parameters_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table_model.h"
#include "platform/text.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// A stored reference is 0x7F, the view, 0x81, the field: X7F + "ord" + X81 + "id" is shown as "ord
// :: id". SEC occurs inside the name of the local variables' view.
const QChar X7F(0x7F), X81(0x81), SEC(0xA7);

// A declaration script with the given lines between the program and the end.
void writePrg(const QString &path, const QString &program, const QString &body)
{
    // The notes stand inside a block comment and the program call outside it, so the reader has to
    // find text in both places.
    const QString text = "<?php\r\n//3.0\r\n/*\r\nq7def::prgnotes(\"Notes of " + program + ".\");\r\n*/\r\n"
        + "q7def::prg(\"" + program + "\", \"start\", \"\", __FILE__);\r\n" + body + "?>\r\n";
    writeFileAtomic(path, encodeAnsi(text));
}

// One string for a whole list, so that a mismatch prints every row at once. The places are id,
// name, model, type, expression and field: "2|second||Exp|4|" is row 2 with an empty model,
// expression 4 and no field.
QString rowsText(const std::vector<CallParamRow> &rows)
{
    QStringList out;
    for (const CallParamRow &r : rows)
        out << QString("%1|%2|%3|%4|%5|%6").arg(r.id).arg(r.name, r.model, r.type).arg(r.exp).arg(r.field);
    return out.join(" / ");
}

} // namespace

TEST(CallParameterRules, DeclaredAndAnonymousRowsAndBack)
{
    QTemporaryDir dir;
    // A middle parameter with an empty model keeps the later ones in place.
    writePrg(dir.path() + "/called.prg", "called",
             "q7def::par(1, \"first\", \"m1\");\r\nq7def::par(2, \"second\", \"\");\r\nq7def::par(3, \"third\", \"m3\");\r\n");
    const ProgramDeclaration d = readProgramDeclaration(dir.path() + "/called.prg");
    // Stops the test here on a wrong count, since the next checks index up to [2].
    ASSERT_EQ(d.parameters.size(), 3u);
    EXPECT_EQ(d.parameters[2].name, "third");
    EXPECT_EQ(d.parameters[1].model, "");
    EXPECT_EQ(d.notes, "Notes of called.");

    const QString local = QString("prg") + SEC + "_" + SEC + "var";
    // back holds the lines expected after composing, passed the count of those that are not
    // "null": {"null", "[q7exp_4]"} gives 1.
    struct Case { QString lines; bool declared; const char *rows; QStringList back; int passed; };
    const Case cases[] = {
        // Three declared, two lines: empty, expression 4, empty.
        {"null\r\n[q7exp_4]\r\n", true, "1|first|m1||0| / 2|second||Exp|4| / 3|third|m3||0|",
         {"null", "[q7exp_4]"}, 1},
        // Lines beyond the declaration are dropped.
        {"[q7exp_1]\r\n[q7exp_2]\r\n[q7exp_3]\r\n[q7exp_9]\r\n", true,
         "1|first|m1|Exp|1| / 2|second||Exp|2| / 3|third|m3|Exp|3|", {"[q7exp_1]", "[q7exp_2]", "[q7exp_3]"}, 3},
        // References in their display form, local and session views renamed.
        {X7F + local + X81 + "total\r\n" + X7F + "_q7SESSION" + X81 + "user\r\n" + X7F + "ord" + X81 + "id\r\n", false,
         "1|(Anonymous parameter)|(Unknown)|Ref|0|(Local) :: total / 2|(Anonymous parameter)|(Unknown)|Ref|0|(Session) :: user"
         " / 3|(Anonymous parameter)|(Unknown)|Ref|0|ord :: id",
         {X7F + local + X81 + "total", X7F + "_q7SESSION" + X81 + "user", X7F + "ord" + X81 + "id"}, 3},
        // A stored null stays when a later row has a value; trailing nulls go.
        {"null\r\n[q7exp_5]\r\nnull\r\n", false,
         "1|(Anonymous parameter)|(Unknown)||0| / 2|(Anonymous parameter)|(Unknown)|Exp|5| / 3|(Anonymous parameter)|(Unknown)||0|",
         {"null", "[q7exp_5]"}, 1},
        {"", false, "", {}, 0},
    };
    for (const Case &c : cases) {
        // A null declaration selects the anonymous rows, which take their number from the lines
        // instead of from the declared parameters.
        const std::vector<CallParamRow> rows = callParameterRows(c.lines, c.declared ? &d : nullptr);
        EXPECT_EQ(rowsText(rows), QString(c.rows)) << c.rows;
        const CallParamResult r = composeCallParameters(rows);
        EXPECT_EQ(r.lines, c.back) << c.rows;
        EXPECT_EQ(r.passedCount, c.passed) << c.rows;
        // Each line ends with CRLF, the last one too; with no lines the text is empty and not a
        // lone line break.
        EXPECT_EQ(r.callparam, c.back.isEmpty() ? QString() : c.back.join("\r\n") + "\r\n");
    }
}

namespace {

// The members are built in this order, so the prompter precedes its scope, and the repository and
// chooser exist before the dialog that is constructed from them.
class CallParametersTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    ScriptedChooser chooser;
    QTemporaryDir dir;
    Tf_parametri d{f.dm, chooser};

    void SetUp() override
    {
        writePrg(dir.path() + "/called.prg", "called",
                 "q7def::par(1, \"first\", \"m1\");\r\nq7def::par(2, \"second\", \"m2\");\r\n");
    }
};

} // namespace

TEST_F(CallParametersTest, DeclaredCaseModalRoundTrip)
{
    // Queued before the dialog opens: the zoom in row 1 receives expression 3, the one in row 2
    // the field clienti.codice.
    chooser.expressions = {3};
    FieldChoice field = ScriptedChooser::field(X7F + "clienti" + X81 + "codice");
    chooser.fields = {field};
    // The first lambda works on the open dialog, the second opens it. Clicking b_ok at the end
    // lets edit return, and its result arrives in ok.
    const bool ok = runModal<Tf_parametri>(d, [&](Tf_parametri &x) {
        EXPECT_TRUE(x.declared());
        EXPECT_EQ(x.m_notes->toPlainText(), "Notes of called.");
        EXPECT_FALSE(x.ParamsGrid->isColumnHidden(Tf_parametri::ColField));
        EXPECT_FALSE(x.ParamsGrid->actions().contains(x.a_create));   // no rows added or deleted
        // Row 1: expression 3 through the zoom; the return text shows.
        x.ParamsGrid->setFocus();
        // F5 works on the current cell, so the row and column are set before each key press.
        x.ParamsGrid->setCurrentIndex(x.ParamsGrid->model()->index(0, Tf_parametri::ColExpression));
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        EXPECT_TRUE(x.g_return->isVisibleTo(&x));
        EXPECT_EQ(x.e_return->text(), "$a");
        // Row 2: a view field, shown in its display form.
        x.ParamsGrid->setCurrentIndex(x.ParamsGrid->model()->index(1, Tf_parametri::ColField));
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        // The grid shows the readable form only; param_lines below must still carry the 0x7F and
        // 0x81 marks.
        EXPECT_EQ(x.ParamsGrid->model()->index(1, Tf_parametri::ColField).data().toString(), "clienti :: codice");
        // Backspace on "Parameter" does nothing.
        x.ParamsGrid->setCurrentIndex(x.ParamsGrid->model()->index(1, Tf_parametri::ColName));
        QTest::keyClick(x.ParamsGrid, Qt::Key_Backspace);
        EXPECT_EQ(x.ParamsGrid->model()->index(1, Tf_parametri::ColName).data().toString(), "second");
        screenshot(x, "call_parameters");
        QTest::mouseClick(x.b_ok, Qt::LeftButton);
    }, [&] { return d.edit(dir.path() + "/called", "", true); });
    EXPECT_TRUE(ok);
    // The request kept by the chooser shows that neither session variables nor parameters were
    // asked for in the field choice.
    EXPECT_EQ(chooser.lastFieldRequest.sessionVars, false);
    EXPECT_EQ(chooser.lastFieldRequest.parameters, false);
    EXPECT_EQ(d.param_lines, QStringList({"[q7exp_3]", X7F + "clienti" + X81 + "codice"}));
    EXPECT_EQ(d.passed_count, 2);
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(CallParametersTest, AnonymousCaseAndGoTo)
{
    // A program given by an expression: the message, anonymous rows, no reference column.
    EXPECT_FALSE(d.prepare(dir.path() + "/[q7exp_7]", "[q7exp_1]\r\n" + X7F + "ord" + X81 + "id\r\n", false));
    // The message names only the last part of the path, without the folder.
    EXPECT_EQ(prompter.texts(), QStringList({"Can't find program \"[q7exp_7]\""}));
    EXPECT_TRUE(d.ParamsGrid->isColumnHidden(Tf_parametri::ColField));
    EXPECT_TRUE(d.ParamsGrid->actions().contains(d.a_create));
    // Clearing the expression; the Go to's stored reference is kept.
    d.ParamsGrid->setCurrentIndex(d.ParamsGrid->model()->index(0, Tf_parametri::ColExpression));
    // Acts on the current cell, set just before to the expression of row 1.
    d.clearCell();
    // The No answers the question of deleteRow, so both rows are still there when accept composes
    // the lines.
    prompter.answers = {Answer::No};
    d.deleteRow();
    d.accept();
    // The cleared row 1 is written as "null" because row 2 still has a value and must stay second;
    // only row 2 counts as passed.
    EXPECT_EQ(d.param_lines, QStringList({"null", X7F + "ord" + X81 + "id"}));
    EXPECT_EQ(d.passed_count, 1);

    // A missing program file.
    prompter.clear();
    // The blank at the end of "gone " is gone from the name in the message.
    d.prepare(dir.path() + "/gone ", "", true);
    EXPECT_EQ(prompter.texts(), QStringList({"Can't find program \"gone\""}));
    // The new row has no value, and trailing nulls are dropped, so accepting yields no lines at
    // all.
    d.createRow();
    d.accept();
    EXPECT_TRUE(d.param_lines.isEmpty());
    EXPECT_EQ(d.passed_count, 0);
}
