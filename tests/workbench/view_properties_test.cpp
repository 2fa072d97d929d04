/*
 * Works the edits, check boxes and labels of the view pages with real keys and clicks in a shown
 * main window, then compares the widgets with the rows behind them. Each test starts on the view
 * "clienti" with program_modified cleared, so the tests can tell when their own changes set it.
 * Selections come from the scripted chooser, whose empty queue counts as Cancel. What
 * ViewProperties reports through its callbacks is collected in lists and compared in order.
 */
#include "workbench/view_properties.h"

#include "platform/table.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"
#include "workbench/view_pages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

class ViewPropertiesTest : public ::testing::Test, public ViewFixture {
protected:
    // As a member of the derived class the window is destroyed before the ViewFixture base, so dm,
    // chooser and context outlive the widgets that were given them.
    Tf_work w;
    ViewProperties *props = nullptr;
    // One (read, write) pair for each report, in the order they came.
    std::vector<std::pair<bool, bool>> reported;

    void SetUp() override
    {
        addViewRows();
        // addViewRows does not rewind this table; the start action zooms read and write its
        // current row.
        dm.t_programmi->first();
        new ViewPages(w, dm, chooser, context, {});
        props = new ViewProperties(w, dm, chooser);
        // Set before the window is shown, so a report made while showing would be recorded too and
        // break the count of one in PreparedBoxesAndLabels.
        props->preparedChanged = [this](bool r, bool wr) { reported.emplace_back(r, wr); };
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Cleared last, after the rows are loaded and the widgets built, so none of that counts as
        // a change made by a test.
        dm.program_modified = false;
    }
};

// The edits show the current view and write its columns; moving to
// another view shows that one.
TEST_F(ViewPropertiesTest, EditsFollowTheCurrentView)
{
    showWorkbenchPage(w, w.ts_taskprop());
    EXPECT_EQ(props->e_task_nome->text(), "clienti");
    props->e_righevis->setFocus();
    props->e_righevis->selectAll();
    // The "x" is refused while typing: the text is already "25" before Return is pressed.
    QTest::keyClicks(props->e_righevis, "25x");
    EXPECT_EQ(props->e_righevis->text(), "25");
    // Return carries the text into the row; the value is read back here before any post.
    QTest::keyClick(props->e_righevis, Qt::Key_Return);
    EXPECT_EQ(dm.t_task->asInt("righevis"), 25);
    tick(props->cb_autoaggregate);
    EXPECT_TRUE(dm.t_task->asBool("autoaggregate"));
    dm.t_task->post();
    EXPECT_TRUE(dm.program_modified);
    dm.t_task->next();
    // The edits must refill from the new row, and the box must lose the tick set on "clienti".
    EXPECT_EQ(props->e_task_nome->text(), "righe");
    EXPECT_EQ(props->e_righevis->text(), QString::number(dm.t_task->asInt("righevis")));
    EXPECT_FALSE(props->cb_autoaggregate->isChecked());
    dm.t_task->first();
    EXPECT_EQ(props->e_righevis->text(), "25");
}

// A typed name reaches the navigator once the row is stored, not while
// it is pending, and not when the change is cancelled.
TEST_F(ViewPropertiesTest, ARenameIsReportedWhenStored)
{
    QStringList renames;
    props->viewRenamed = [&](const QString &o, const QString &n) { renames << o + ">" + n; };
    showWorkbenchPage(w, w.ts_taskprop());
    // Replaces the whole name and confirms it with Return. The row is left pending, so that the
    // caller decides between post and cancel.
    auto type = [&](const char *text) {
        props->e_task_nome->setFocus();
        props->e_task_nome->selectAll();
        QTest::keyClicks(props->e_task_nome, text);
        QTest::keyClick(props->e_task_nome, Qt::Key_Return);
    };
    // The cancelled name must leave no trace: the next rename has to start from "clienti", not
    // from "gone".
    type("gone");
    dm.t_task->cancel();
    EXPECT_EQ(dm.t_task->text("nome"), "clienti");
    type("buyers");
    EXPECT_TRUE(renames.isEmpty());
    dm.t_task->post();
    EXPECT_EQ(renames, QStringList{"clienti>buyers"});
    // Another view: its own name is the one it starts from.
    dm.t_task->next();
    type("lines2");
    dm.t_task->post();
    EXPECT_EQ(renames, QStringList({"clienti>buyers", "righe>lines2"}));
}

// Each zoom of the two pages: value written (posted for the view's own
// columns, left in edit for the start action); 0 or Cancel change nothing.
TEST_F(ViewPropertiesTest, ZoomTable)
{
    // One zoom to try. The type of written also picks the case: an int marks an expression zoom,
    // which gets the extra answer 0, and a string marks an action.
    struct Place {
        const char *name;
        QLineEdit *edit;
        bool doubleClick;
        const char *table, *column;
        std::function<void()> answer;
        QVariant written;
        bool posted;
    };
    // Each answer refills its queue when called, because a queued choice serves one zoom and the
    // double click needs another.
    const std::vector<Place> places = {
        {"By expression", props->e_righevisexp, true, "t_task", "righevisexp", [&] { chooser.expressions = {3}; }, 3,
         true},
        {"Custom WHERE", props->e_customwhereexp, true, "t_task", "customwhereexp",
         [&] { chooser.expressions = {4}; }, 4, true},
        {"Prefix action", props->e_recordprefix, false, "t_task", "recordprefix",
         [&] { chooser.actions = {chosenAction("a_pre")}; }, QString("a_pre"), true},
        {"Suffix action", props->e_recordsufix, false, "t_task", "recordsufix",
         [&] { chooser.actions = {chosenAction("a_suf")}; }, QString("a_suf"), true},
        {"Start action (View Property)", props->e_ref_taskprop, true, "t_programmi", "ref",
         [&] { chooser.actions = {chosenAction("a_start")}; }, QString("a_start"), false},
        {"Start action (View fields)", props->e_ref_main, true, "t_programmi", "ref",
         [&] { chooser.actions = {chosenAction("a_main")}; }, QString("a_main"), false},
    };
    for (const Place &p : places) {
        // The edit's own page, "View Property" or "View fields".
        showWorkbenchPage(w, p.edit->parentWidget());
        Table &t = dm.tableRef(p.table);
        // Read anew for each place: both start actions share the column ref, so the last one
        // starts from the "a_start" stored by the one before it.
        const QVariant before = t.value(p.column);
        auto zoom = [&] {
            p.edit->setFocus();
            QTest::keyClick(p.edit, Qt::Key_F5);
        };
        zoom();   // the queues are empty: Cancel
        if (p.written.typeId() == QMetaType::Int) {
            chooser.expressions = {0};
            zoom();
        }
        EXPECT_EQ(t.value(p.column), before) << p.name;
        EXPECT_FALSE(t.isEditing()) << p.name;
        p.answer();
        zoom();
        EXPECT_EQ(t.value(p.column).toString(), p.written.toString()) << p.name;
        EXPECT_EQ(p.edit->text(), p.written.toString()) << p.name;
        EXPECT_EQ(t.isEditing(), !p.posted) << p.name;
        if (p.doubleClick) {
            // A start action chosen by F5 is still pending; cancelling it brings the old value
            // back, so the value seen next comes from the double click.
            t.cancel();
            p.answer();
            QTest::mouseDClick(p.edit, Qt::LeftButton);
            EXPECT_EQ(t.value(p.column).toString(), p.written.toString()) << p.name << " (double click)";
        }
        // The next place expects a row that is not in edit after its cancelled zooms.
        if (t.isEditing())
            t.post();
    }
    EXPECT_TRUE(dm.program_modified);
}

// The prepared boxes are reported with the view's two flags and the label
// follows; the navigator's labels arrive through viewShown.
TEST_F(ViewPropertiesTest, PreparedBoxesAndLabels)
{
    // The text arrives with the ampersand doubled, and the label has to hold it single.
    props->viewShown("Tables in view clienti", " Optimized for multiple reading && writing ");
    EXPECT_EQ(props->l_tables->text(), "Tables in view clienti");
    EXPECT_EQ(props->l_prepared->text(), " Optimized for multiple reading & writing ");
    EXPECT_FALSE(props->l_prepared->isHidden());
    props->viewShown("Tables in view clienti", "");
    EXPECT_TRUE(props->l_prepared->isHidden());

    showWorkbenchPage(w, w.ts_taskprop());
    tick(props->cb_prepared_write);
    // Both flags are reported each time, not just the one clicked: write alone gives (false,
    // true), and adding read gives (true, true).
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.back(), std::make_pair(false, true));
    EXPECT_TRUE(dm.t_task->asBool("prepared_write"));
    EXPECT_EQ(props->l_prepared->text(), " Optimized for multiple writing ");
    tick(props->cb_prepared_read);
    EXPECT_EQ(reported.back(), std::make_pair(true, true));
    tick(props->cb_prepared_write);
    tick(props->cb_prepared_read);
    EXPECT_EQ(reported.back(), std::make_pair(false, false));
    // With both flags off there is nothing to say, so the label hides, while the tables label
    // keeps the text viewShown gave it.
    EXPECT_TRUE(props->l_prepared->isHidden());
    EXPECT_EQ(props->l_tables->text(), "Tables in view clienti");
    screenshot(*w.ts_taskprop(), "view_property");
    props->viewShown("Tables in view clienti", " Optimized for multiple reading ");
    showWorkbenchPage(w, w.ts_main());
    screenshot(*w.ts_main(), "view_fields");
}

} // namespace
