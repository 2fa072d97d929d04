/*
 * Runs the SQL formula dialog over one view field and checks what it loads and what it writes back
 * to "sql" and "init". In concatenation mode "sql" holds one line for each grid row, either an
 * expression number or X7F with a field name, and "init" holds the number of lines. In SQL code
 * mode "sql" is empty and "init" is the number of the expression. Changes stay in the grid until
 * OK; Cancel leaves the stored row as it was.
 */
#include "tools/sql_formula_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table_model.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

const QChar X7F(0x7F);

// The dialog is declared after the repository and the chooser it is given, so it is built last of
// the three and destroyed first.
class SqlFormulaTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    ScriptedChooser chooser;
    Tf_formula_sql d{f.dm, chooser};
    Table &select = *f.dm.t_select;

    // Puts the current view field on descr_sql with a formula.
    void formula(const QString &sql, int init)
    {
        // The view is chosen first because the field is then looked up as one of its fields;
        // "descr_sql" belongs to "clienti", the first view.
        f.dm.t_task->first();
        ASSERT_TRUE(select.locate({"con_nome"}, {"descr_sql"}));
        // Marks the write as made by the program, for the whole edit up to the post.
        LoadingGuard g(f.dm, LoadFlag::Program);
        select.edit();
        select.setValue("sql", sql);
        select.setValue("init", init);
        select.post();
    }

    bool edit(const std::function<void(Tf_formula_sql &)> &act)
    {
        return runModal<Tf_formula_sql>(d, act, [&] { return d.editField(); });
    }

    // Gives each grid row as number, kind, expression and field: "1|Exp|3|" is expression 3,
    // "2|Ref|0|total" a reference to the field "total".
    QStringList rows() const
    {
        QStringList out;
        const Table &t = *f.dm.t_formulas_sql;
        for (int r : t.allRowsInOrder())
            out << QString("%1|%2|%3|%4").arg(t.rowValue(r, 0).toString(), t.rowValue(r, 1).toString(),
                                             t.rowValue(r, 2).toString(), t.rowValue(r, 3).toString());
        return out;
    }

    // The current cell decides what F5 does: it opens the expression selector in one column and
    // the field selector in the other.
    void focusCell(int row, int column)
    {
        d.ParamsGrid->setFocus();
        d.ParamsGrid->setCurrentIndex(d.ParamsGrid->model()->index(row, column));
    }
};

} // namespace

TEST_F(SqlFormulaTest, OpensEachModeAndOkStoresTheSameFormula)
{
    formula("3\r\n" + X7F + "total\r\n", 2);
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        EXPECT_EQ(x.formula_mode, "C");
        EXPECT_EQ(rows(), QStringList({"1|Exp|3|", "2|Ref|0|total"}));
        EXPECT_EQ(x.pages->currentIndex(), 0);
        EXPECT_TRUE(x.g_return->isVisibleTo(&x));   // the first row is an expression
        EXPECT_EQ(x.e_return->text(), "$a");
        screenshot(x, "sql_formula_concat");
        QTest::keyClick(x.ParamsGrid, Qt::Key_Return);   // Enter = OK
    }));
    // OK on an untouched grid must rebuild the same two lines, with the X7F mark and the last line
    // end, and the count 2.
    EXPECT_EQ(select.text("sql"), "3\r\n" + X7F + "total\r\n");
    EXPECT_EQ(select.asInt("init"), 2);

    formula("", 7);
    EXPECT_TRUE(edit([](Tf_formula_sql &x) {
        // An empty "sql" with a number other than zero in "init" means SQL code, so 7 is shown as
        // the expression; with zero the dialog opens in concatenation mode instead.
        EXPECT_EQ(x.formula_mode, "S");
        EXPECT_EQ(x.CodeExp->text(), "7");
        EXPECT_EQ(x.pages->currentIndex(), 1);
        QTest::mouseClick(x.b_ok, Qt::LeftButton);
    }));
    EXPECT_EQ(select.text("sql"), "");
    EXPECT_EQ(select.asInt("init"), 7);

    // A new field: CONCAT with an empty grid; OK stores nothing.
    formula("", 0);
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        EXPECT_EQ(x.formula_mode, "C");
        EXPECT_TRUE(rows().isEmpty());
        x.accept();
    }));
    EXPECT_EQ(select.text("sql"), "");
    EXPECT_EQ(select.asInt("init"), 0);

    // An empty line opens as an empty row and is dropped on OK.
    formula("4\r\n\r\n", 2);
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        EXPECT_EQ(rows(), QStringList({"1|Exp|4|", "2|Exp|0|"}));
        x.accept();
    }));
    EXPECT_EQ(select.text("sql"), "4\r\n");
    // The count is taken from the lines kept, so "init" drops from 2 to 1 together with the empty
    // row.
    EXPECT_EQ(select.asInt("init"), 1);
}

TEST_F(SqlFormulaTest, SwitchingToSqlCodeWithTheZoom)
{
    formula("3\r\n", 1);
    chooser.expressions = {3};
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        QTest::mouseClick(x.b_sqlcode, Qt::LeftButton);
        EXPECT_EQ(x.formula_mode, "S");
        x.CodeExp->setFocus();
        // The code field is still empty after the switch, so the selector is called with 0; the 3
        // in the grid is not carried over.
        QTest::keyClick(x.CodeExp, Qt::Key_F5);
        EXPECT_EQ(x.CodeExp->text(), "3");
        // Shows the script of expression 3 and its return part on separate lines; both go as soon
        // as the number is deleted.
        EXPECT_EQ(x.codeScriptText(), "$a = 1;\r\n$a");
        QTest::keyClick(x.CodeExp, Qt::Key_Backspace);
        EXPECT_EQ(x.CodeExp->text(), "");
        EXPECT_EQ(x.codeScriptText(), "");
        QTest::keyClicks(x.CodeExp, "a1b");   // digits only
        EXPECT_EQ(x.CodeExp->text(), "1");
        screenshot(x, "sql_formula_code");
        x.accept();
    }));
    EXPECT_EQ(chooser.calls, QStringList({"call_scelta_exp(0)"}));
    EXPECT_EQ(select.text("sql"), "");
    // The 1 is now the typed expression number and no longer a count of lines; the grid's line is
    // dropped from "sql".
    EXPECT_EQ(select.asInt("init"), 1);
}

TEST_F(SqlFormulaTest, GridZoomsKeysAndMenu)
{
    formula("3\r\n", 1);
    chooser.expressions = {1};
    // The selector answers with a whole reference, view included, but the grid keeps only the
    // field name "codice".
    chooser.fields.push_back(ScriptedChooser::field(X7F + QString("clienti") + QChar(0x81) + "codice"));
    prompter.answers = {Answer::No, Answer::Yes};
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        // The expression zoom: F5 on "Expression".
        focusCell(0, Tf_formula_sql::ColExpression);
        // The selector receives the present number 3, as the call log shows, and its answer 1
        // replaces it in the same row.
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        EXPECT_EQ(rows(), QStringList({"1|Exp|1|"}));
        EXPECT_EQ(x.e_return->text(), "true");
        // "creazione" (F4): a new row, the focus on its "Expression" cell.
        QTest::keyClick(x.ParamsGrid, Qt::Key_F4);
        EXPECT_EQ(x.ParamsGrid->currentIndex().column(), Tf_formula_sql::ColExpression);
        EXPECT_EQ(x.ParamsGrid->currentIndex().row(), 1);
        // The field zoom: only the view fields of the field's own view.
        focusCell(1, Tf_formula_sql::ColField);
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        // Choosing a field turns the new row into "Ref" and sets its expression to 0; the return
        // box is hidden because the current row is no longer an expression.
        EXPECT_EQ(rows(), QStringList({"1|Exp|1|", "2|Ref|0|codice"}));
        EXPECT_FALSE(x.g_return->isVisibleTo(&x));
        // "View field" is not typable; a zero expression is drawn empty.
        const QModelIndex field = x.ParamsGrid->model()->index(1, Tf_formula_sql::ColField);
        EXPECT_FALSE(x.ParamsGrid->model()->flags(field) & Qt::ItemIsEditable);
        auto *zero = qobject_cast<QStyledItemDelegate *>(
            x.ParamsGrid->itemDelegateForColumn(Tf_formula_sql::ColExpression));
        ASSERT_TRUE(zero);
        EXPECT_EQ(zero->displayText(0, QLocale()), "");
        EXPECT_EQ(zero->displayText(5, QLocale()), "5");
        // "eliminazione" (F3): No keeps the row, Yes deletes it.
        QTest::keyClick(x.ParamsGrid, Qt::Key_F3);
        EXPECT_EQ(rows().size(), 2);
        x.a_delete->trigger();
        EXPECT_EQ(rows(), QStringList({"1|Exp|1|"}));
        // "annullamento" drops a pending new row.
        x.a_create->trigger();
        QTest::keyClick(x.ParamsGrid, Qt::Key_F6);
        EXPECT_EQ(rows(), QStringList({"1|Exp|1|"}));
        x.accept();
    }));
    // The field selector gets only the last flag, for view fields, and is limited to "clienti".
    EXPECT_EQ(chooser.calls, QStringList({"call_scelta_exp(3)", "call_scelta_campoprg(,0,0,0,1,clienti)"}));
    EXPECT_EQ(prompter.texts(), QStringList({"Delete record?", "Delete record?"}));
    EXPECT_EQ(select.text("sql"), "1\r\n");
}

TEST_F(SqlFormulaTest, CancelAndRefusedLinesLeaveTheRow)
{
    formula("3\r\n", 1);
    chooser.expressions = {1};
    EXPECT_FALSE(edit([this](Tf_formula_sql &x) {
        focusCell(0, Tf_formula_sql::ColExpression);
        // The grid already holds 1 when Escape is pressed, so the stored 3 proves that edits reach
        // the field only through OK.
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        QTest::keyClick(x.ParamsGrid, Qt::Key_Escape);
    }));
    EXPECT_EQ(select.text("sql"), "3\r\n");

    // A cancelled zoom changes nothing.
    EXPECT_FALSE(edit([this](Tf_formula_sql &x) {
        focusCell(0, Tf_formula_sql::ColExpression);
        // The single scripted expression was used up by the first dialog, so this zoom comes back
        // without a choice.
        QTest::keyClick(x.ParamsGrid, Qt::Key_F5);
        EXPECT_EQ(rows(), QStringList({"1|Exp|3|"}));
        QTest::mouseClick(x.b_cancel, Qt::LeftButton);
    }));

    // A line that is neither a number nor a field: named, and no dialog.
    formula("3\r\ntotal\r\n", 2);
    // Called without runModal because no dialog opens: "total" lacks the X7F mark and is no
    // number, so the formula is refused while loading and the field keeps its text.
    EXPECT_FALSE(d.editField());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(prompter.lastText(), "Invalid SQL formula line 'total': neither an expression number nor a field");
    EXPECT_EQ(select.text("sql"), "3\r\ntotal\r\n");
}

TEST_F(SqlFormulaTest, OkEndsTheInPlaceEditingFirst)
{
    formula("3\r\n", 1);
    EXPECT_TRUE(edit([this](Tf_formula_sql &x) {
        focusCell(0, Tf_formula_sql::ColExpression);
        x.ParamsGrid->edit(x.ParamsGrid->currentIndex());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && x.ParamsGrid->isAncestorOf(editor));
        // Selects the old number first, so the typed 12 replaces the 3 and is not added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, "12");
        x.accept();   // no focus change: the dialog itself ends the editing
    }));
    // The number still being typed has reached the grid before the lines were built; otherwise the
    // old 3 would be stored.
    EXPECT_EQ(select.text("sql"), "12\r\n");
    EXPECT_EQ(select.asInt("init"), 1);
}
