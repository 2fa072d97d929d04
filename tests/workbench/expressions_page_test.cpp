/*
 * Shows the program's expressions page in a real main window and drives it with keys and menu
 * actions. The page shares the data module with an expression dialog that is never opened here:
 * its menu actions change the same t_espressioni rows the memo and grid show. The fixture sets the
 * context and the current row before it builds the dialog, then the page, and brings the page to
 * the front last.
 */
#include "workbench/expressions_page.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "tools/dialog_test_support.h"
#include "tools/expression_dialog.h"
#include "workbench/view_fixture.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

// Holds the window, the dialog and the page together, because the page is built on references to
// the other two.
class ExpressionsPageTest : public ::testing::Test, public ViewFixture {
protected:
    QTemporaryDir tmp;
    Tf_work w;
    std::unique_ptr<Tf_sceltaexpr> dlg;
    ExpressionsPage *page = nullptr;

    void SetUp() override
    {
        addViewRows();
        context.temp = tmp.path() + "/";
        // The tests start with a program that may be edited; the last one takes that state away
        // again.
        context.held = true;
        dm.t_espressioni->first();
        dlg = std::make_unique<Tf_sceltaexpr>(dm, context, chooser);
        page = new ExpressionsPage(w, dm, *dlg);
        w.resize(900, 500);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        showWorkbenchPage(w, w.ts_espressioni());
    }
    // Finds a menu action by its exact caption and gives nullptr when there is none, so callers
    // check the result before using it.
    QAction *action(const char *text)
    {
        for (QAction *a : page->m_expr->actions())
            if (a->text() == QLatin1String(text))
                return a;
        return nullptr;
    }
};

// Enter in the memo breaks a line and the text is the expression's code.
TEST_F(ExpressionsPageTest, EnterBreaksALineInTheScript)
{
    page->m_expr->setFocus();
    QTextCursor c = page->m_expr->textCursor();
    // Typing starts at the end of the existing code, which is why the check below looks only at
    // how the text ends.
    c.movePosition(QTextCursor::End);
    page->m_expr->setTextCursor(c);
    QTest::keyClicks(page->m_expr, "x");
    QTest::keyClick(page->m_expr, Qt::Key_Return);
    QTest::keyClicks(page->m_expr, "y");
    EXPECT_TRUE(page->m_expr->toPlainText().endsWith("x\ny")) << page->m_expr->toPlainText().toStdString();
    EXPECT_TRUE(page->m_expr->hasFocus());
    screenshot(*w.ts_espressioni(), "program_expressions");
}

// The pop-up menu runs the expression dialog's actions on the page's rows.
TEST_F(ExpressionsPageTest, MenuRunsTheDialogsActions)
{
    for (const char *a : {"Zoom", "New", "Delete", "Cancel", "Cross reference"})
        ASSERT_NE(action(a), nullptr) << a;
    EXPECT_EQ(action("New")->shortcut(), QKeySequence(Qt::Key_F4));
    const int before = dm.t_espressioni->recordCount();
    action("New")->trigger();
    // Stores the row that "New" opened, so that the count can be compared with the one taken
    // before.
    dm.t_espressioni->post();
    EXPECT_EQ(dm.t_espressioni->recordCount(), before + 1);
    EXPECT_FALSE(dlg->isVisible());
}

// A program not held: typing into the memo or the grid changes nothing
// and says why once per key.
TEST_F(ExpressionsPageTest, NotHeldTypingSaysWhyOnce)
{
    dm.attiva_disattiva_prg(false);
    // Cleared after the switch above, so that the last check sees only what typing did.
    dm.program_modified = false;
    const QString before = dm.t_espressioni->text("expr");
    for (QWidget *target : {static_cast<QWidget *>(page->m_expr), static_cast<QWidget *>(page->DBGrid2)}) {
        target->setFocus();
        // The log is emptied for each target: one key must give exactly one message in the memo
        // and one in the grid.
        prompter.clear();
        QTest::keyClicks(target, "z");
        ASSERT_EQ(prompter.log.size(), 1u) << target->objectName().toStdString();
        EXPECT_TRUE(prompter.lastText().contains("The program is not checked out"));
    }
    EXPECT_EQ(dm.t_espressioni->text("expr"), before);
    EXPECT_FALSE(dm.program_modified);
}

} // namespace
