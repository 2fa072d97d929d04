// The operation dialogs, each shown modally for real (answered on the modal
// widget through a timer) with its inputs and results, the cases their
// rules list, and a screenshot of each.
#include "operations_host_double.h"
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "repository/program/operations.h"
#include "repository/text/script_text.h"
#include "workbench/action_select_dialog.h"
#include "workbench/choice_dialogs.h"
#include "workbench/list_dialogs.h"
#include "workbench/operation_dialogs.h"
#include "workbench/operations_page.h"
#include "workbench/operations_rules.h"
#include "workbench/table_dialogs.h"
#include "workbench/workbench_chooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>

using namespace kv;
using namespace kvtest;

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }
// The character that begins a recordset reference, as in F + "orders::Locate". A test without it
// would pass a different text to the dialog.
const QString F(QChar(0x7F));

void shot(QWidget *w, const char *name)
{
    const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    // Lets pending layout and paint events run first, so that the picture shows the dialog in its
    // final state.
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(dir + S("/") + S(name) + S(".png")));
}

// Joins text and shortcut with a tab, so one comparison checks both along with the order of the
// entries. An entry without a shortcut ends in the tab.
QStringList menuItems(OperationDialog *d)
{
    QStringList out;
    for (QAction *a : d->popupMenu()->actions())
        out << a->text() + S("\t") + a->shortcut().toString();
    return out;
}

QStringList topTexts(const QTreeWidget *t)
{
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}

// Member order matters: the dialogs are created with parent as their widget, so d is declared
// after it and is destroyed first.
class DialogsTest : public OperationsFixture {
public:
    QWidget parent;
    std::unique_ptr<OperationDialogs> d;
    void SetUp() override
    {
        // The base class must be set up first, because the dialogs are built on its tables,
        // project folders and chooser.
        OperationsFixture::SetUp();
        d = std::make_unique<OperationDialogs>(dm, project, &chooser, &parent);
    }
    // Runs fn on the dialog once it is shown modally.
    template <class Fn>
    std::unique_ptr<ModalAnswerer> answer(Fn fn)
    {
        // The answerer has to exist before the dialog opens and stay alive while it is shown,
        // since the modal call blocks until it is answered. The tests therefore keep the result in
        // a variable across the call.
        return std::make_unique<ModalAnswerer>([fn](QWidget *w) { fn(w); });
    }
    static void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // Sends the key to the widget that has the focus, as a real keyboard would, and to the
        // dialog itself if none has it.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k, m);
    }
};

} // namespace

TEST_F(DialogsTest, GotoAndMessageKind)
{
    auto a = answer([](QWidget *w) { shot(w, "dialog_goto"); clickButton(w, S("&Url")); });
    EXPECT_EQ(d->chooseGoto(), std::optional<bool>(true));
    a = answer([](QWidget *w) { clickButton(w, S("&Program")); });
    EXPECT_EQ(d->chooseGoto(), std::optional<bool>(false));
    // The choice has three outcomes: true for Url, false for Program and no value for Esc. A
    // caller that only tested for true would take a cancelled dialog for Program.
    a = answer([](QWidget *w) { key(w, Qt::Key_Escape); });
    EXPECT_EQ(d->chooseGoto(), std::nullopt);

    const std::pair<const char *, const char *> kinds[] = {
        {"Message &box", "Box"}, {"&Status bar", "Status bar"}, {"&Popup", "Popup"}, {"&Report", "Report"}};
    for (const auto &[button, kind] : kinds) {
        // The button text is copied into the lambda by an init capture, since C++17 does not allow
        // a structured binding to be captured by name. Each pass writes the same picture, so the
        // last one remains.
        a = answer([b = S(button)](QWidget *w) { shot(w, "dialog_message"); clickButton(w, b); });
        EXPECT_EQ(d->chooseMessageKind(), std::optional<QString>(S(kind)));
    }
    EXPECT_EQ(d->f_message->windowTitle(), S("Select"));
    a = answer([](QWidget *w) { key(w, Qt::Key_Escape); });
    EXPECT_EQ(d->chooseMessageKind(), std::nullopt);
}

TEST_F(DialogsTest, MoveRowsEmptiesItsEditsAndHasNoEsc)
{
    // Leaves text from an earlier use in the edit, so that the check inside the answer shows the
    // dialog clears it when it opens.
    d->f_copymove->move_da->setText(S("old"));
    auto a = answer([](QWidget *w) {
        auto *m = static_cast<Tf_copymove *>(w);
        EXPECT_TRUE(m->move_da->text().isEmpty());
        EXPECT_TRUE(m->move_a->text().isEmpty());
        EXPECT_EQ(m->focusWidget(), m->move_da);
        EXPECT_EQ(m->windowTitle(), S("Select row to move"));
        key(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());   // no Esc
        // The keys go to each edit directly, without depending on how the focus moves between the
        // two.
        QTest::keyClicks(m->move_da, S("5"));
        QTest::keyClicks(m->move_a, S("6"));
        shot(w, "dialog_copymove");
        clickButton(w, S("&Move"));
    });
    const auto r = d->chooseMoveRows(S("Select row to move"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->from, S("5"));
    EXPECT_EQ(r->to, S("6"));
    EXPECT_EQ(menuItems(d->f_copymove), QStringList{S("Select\tReturn")});
    // As Esc does nothing here, closing the window is the way out without a choice, and it must
    // give no value.
    a = answer([](QWidget *w) { w->close(); });
    EXPECT_FALSE(d->chooseMoveRows(S("x")));
}

TEST_F(DialogsTest, ViewSelect)
{
    append(*dm.t_task, {{"id", 1}, {"nome", S("orders")}});
    append(*dm.t_task, {{"id", 2}, {"nome", S("lines")}});
    Tf_sceltaview &v = *d->f_sceltaview;
    const QString local = QString::fromLatin1("prg\xA7_\xA7var");
    // "---" is refused and the dialog stays; a view is taken.
    auto a = answer([&](QWidget *w) {
        // The views come first in table order, followed by "---" and the entry for the program's
        // own variables. These last two are present because the call passes false for views only.
        EXPECT_EQ(topTexts(v.list), (QStringList{S("orders"), S("lines"), S("---"), local}));
        EXPECT_EQ(v.list->currentItem()->text(0), S("---"));
        shot(w, "dialog_sceltaview");
        key(w, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(prompts.lastText(), S("Invalid selection"));
        v.list->setCurrentItem(v.list->topLevelItem(1));
        key(w, Qt::Key_Return);
    });
    // Opens with "---" already selected, so the first Return tests the refusal without any other
    // step.
    auto r = v.run({S("---"), false});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->viewValue, S("lines"));
    // views_only stays as the last caller set it; an empty value selects the top.
    a = answer([&](QWidget *w) {
        EXPECT_EQ(topTexts(v.list), (QStringList{S("orders"), S("lines")}));
        EXPECT_EQ(v.list->currentItem()->text(0), S("orders"));
        key(w, Qt::Key_Return);
    });
    v.run({QString(), true});
    a = answer([&](QWidget *w) {
        EXPECT_EQ(v.list->topLevelItemCount(), 2);
        key(w, Qt::Key_Escape);
    });
    // With no value for the second argument, the true of the previous call still applies, which is
    // why the list has two entries and not four.
    EXPECT_FALSE(v.run({S("orders"), std::nullopt}));
    EXPECT_TRUE(v.view_value.isEmpty());   // Exit empties it
    EXPECT_EQ(menuItems(&v), (QStringList{S("Select\tReturn"), S("Exit\tEsc")}));
}

TEST_F(DialogsTest, ProgramSelection)
{
    for (const char *f : {"c.prg", "a.prg", "b.prg", "_q7viewmodels.prg", "notes.txt"})
        writeFile(project.shared + S(f), "");
    writeFile(project.priv + S("mine.prg"), "");
    Tf_sceltaprogramma &p = *d->f_sceltaprogramma;
    auto listed = [&] { QStringList l; for (int i = 0; i < p.prgs->count(); ++i) l << p.prgs->item(i)->text(); return l; };
    auto a = answer([&](QWidget *w) {
        EXPECT_EQ(listed(), (QStringList{S("a"), S("b"), S("c")}));
        EXPECT_EQ(p.prgs->currentItem()->text(), S("b"));
        EXPECT_TRUE(p.cb_persistent->isVisible());
        EXPECT_TRUE(p.cb_persistent->isChecked());
        shot(w, "dialog_sceltaprogramma");
        p.prgs->setCurrentRow(2);
        key(w, Qt::Key_Return);
    });
    // Opens on b with both flags true, so the check box is shown and ticked. The answer moves to
    // row 2, which is c, and the tick comes back in cached.
    auto r = d->chooseProgram({S("b"), QString(), true, true});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->programValue, S("c"));
    EXPECT_TRUE(r->cached);

    // Only in the private folder: no entry selected; Select then is no choice.
    a = answer([&](QWidget *w) {
        EXPECT_FALSE(p.cb_persistent->isVisible());
        EXPECT_EQ(p.prgs->selectedItems().size(), 0);
        key(w, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        // An expression: digits only, written as its reference.
        QTest::keyClicks(p.e_expr, S("1x2"));
        EXPECT_EQ(p.e_expr->text(), S("12"));
        key(w, Qt::Key_Return);
    });
    r = d->chooseProgram({S("mine"), QString(), false, false});
    ASSERT_TRUE(r);
    // A typed expression takes the place of a program name. The x of "1x2" is dropped by the edit,
    // so number 12 is wrapped as [q7exp_12].
    EXPECT_EQ(r->programValue, S("[q7exp_12]"));

    // F5 in the expression edit asks the expression dialog with its number.
    chooser.expressions.push_back(31);
    a = answer([&](QWidget *w) {
        p.e_expr->setFocus();
        QTest::keyClick(p.e_expr, Qt::Key_F5);
        EXPECT_EQ(p.e_expr->text(), S("31"));
        key(w, Qt::Key_Escape);
    });
    // Leaving with Esc gives no choice even though the expression edit had been changed to 31.
    EXPECT_FALSE(d->chooseProgram({S("a"), S("4"), false, false}));
    EXPECT_EQ(chooser.calls, QStringList{S("call_scelta_exp(4)")});
    EXPECT_EQ(menuItems(&p), (QStringList{S("Select\tReturn"), S("Exit\tEsc"), S("Expr\tF5")}));
}

TEST_F(DialogsTest, RecordsetOptions)
{
    append(*dm.t_task, {{"id", 1}, {"nome", S("lines")}});
    append(*dm.t_task, {{"id", 2}, {"nome", S("orders")}, {"prepared_read", true}});
    // Puts the table on lines, so finding orders current inside the dialog shows that the
    // reference moved it there.
    dm.t_task->first();
    Tf_sceltarecordset &r = *d->f_sceltarecordset;
    // Both numbers are fixed because the tests choose items by row: an item added or removed would
    // shift what rows 3 and 7 stand for.
    EXPECT_EQ(Tf_sceltarecordset::items().size(), 23);
    EXPECT_EQ(Tf_sceltarecordset::items().count(QString()), 2);
    auto a = answer([&](QWidget *w) {
        EXPECT_EQ(dm.t_task->text(S("nome")), S("orders"));
        EXPECT_EQ(r.actions->currentItem()->text(), S("Locate"));
        EXPECT_EQ(r.focusWidget(), r.actions);
        // Tab moves between the list and the grid.
        key(w, Qt::Key_Tab);
        EXPECT_EQ(r.focusWidget(), r.views);
        shot(w, "dialog_sceltarecordset");
        r.actions->setCurrentRow(7);   // an empty item: Select is ignored
        key(w, Qt::Key_Return);
        EXPECT_TRUE(w->isVisible());
        // Row 3 is "Next row". The view stays orders, so the result differs from the reference
        // passed in only in the part after "::".
        r.actions->setCurrentRow(3);
        key(w, Qt::Key_Return);
    });
    EXPECT_EQ(d->chooseRecordset(F + S("orders::Locate")), std::optional<QString>(F + S("orders::Next row")));
    // The prepared view is drawn red.
    auto *m = static_cast<GridModel *>(r.views->tableModel());
    // The second row is orders, which has prepared_read set. The first row, lines, must give no
    // colour at all, so that the grid draws it as usual.
    EXPECT_EQ(m->data(m->index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::ForegroundRole).isValid());
    // With no reference the grid has the focus and First is selected.
    a = answer([&](QWidget *w) {
        EXPECT_EQ(r.focusWidget(), r.views);
        EXPECT_EQ(r.actions->currentRow(), 0);
        key(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(d->chooseRecordset(QString()));
    EXPECT_EQ(menuItems(&r), (QStringList{S("Select\tReturn"), S("Exit\tEsc"), S("Change list\tCtrl+Tab")}));
}

TEST_F(DialogsTest, InputParameterOutputAndMenu)
{
    append(*dm.t_parametri, {{"id", 1}, {"nome", S("first")}});
    append(*dm.t_parametri, {{"id", 2}, {"nome", S("second")}});
    // Starts on the first parameter, so that Down in the grid leads to the second.
    dm.t_parametri->first();
    auto a = answer([&](QWidget *w) {
        d->f_parametri_in->grid->setFocus();
        QTest::keyClick(d->f_parametri_in->grid, Qt::Key_Down);
        shot(w, "dialog_parametri_in");
        key(w, Qt::Key_Return);
    });
    EXPECT_TRUE(d->chooseInputParameter());
    // The method returns only whether a choice was made. The chosen parameter is read from the
    // current row of t_parametri, so the caller must not move that table in between.
    EXPECT_EQ(dm.t_parametri->text(S("nome")), S("second"));

    append(*dm.t_report, {{"alias", S("exp")}});
    append(*dm.t_input_output, {{"nome", S("file1")}});
    a = answer([&](QWidget *w) {
        EXPECT_TRUE(d->f_scelta_output->r_line->isChecked());
        shot(w, "dialog_scelta_output");
        d->f_scelta_output->r_definition->setChecked(true);
        clickButton(w, S("&Ok"));
    });
    // The argument 1 opens the dialog with the line button checked. After the switch to the
    // definition button ioKind is 0.
    const auto out = d->chooseOutput(1);
    ASSERT_TRUE(out);
    // The reference is the character 0x8F, the report alias, the character 0x90 and the output
    // name, here exp and file1.
    EXPECT_EQ(out->ioRef, QString(QChar(0x8F)) + S("exp") + QChar(0x90) + S("file1"));
    EXPECT_EQ(out->ioKind, 0);

    append(*dm.t_menu, {{"id", S("main")}, {"tipo", S("Menu")}, {"posizione", 1}});
    append(*dm.t_menu, {{"id", S("item1")}, {"tipo", S("Item")}, {"posizione", 2}});
    append(*dm.t_menu, {{"id", S("side")}, {"tipo", S("Menu")}, {"posizione", 3}});
    // This filter hides both menus and leaves only item1 visible. The tree must list main and side
    // all the same, so it cannot depend on the filter it finds.
    dm.t_menu->setFilter([](const Table &t, int row) { return t.rowValue(row, t.col(S("id"))).toString() == S("item1"); });
    dm.t_menu->setFiltered(true);
    a = answer([&](QWidget *w) {
        EXPECT_EQ(topTexts(d->f_sceltamenu->tree), (QStringList{S("main"), S("side")}));
        key(w, Qt::Key_Return);   // no node selected: no choice
        EXPECT_TRUE(w->isVisible());
        d->f_sceltamenu->tree->setCurrentItem(d->f_sceltamenu->tree->topLevelItem(1));
        shot(w, "dialog_sceltamenu");
        key(w, Qt::Key_Return);
    });
    EXPECT_EQ(d->chooseMenu(), std::optional<QString>(S("side")));
    // The filter is switched off after the dialog, not put back, so code that needs it has to set
    // it again.
    EXPECT_FALSE(dm.t_menu->isFiltered());
}

TEST_F(DialogsTest, LocateRecord)
{
    dm.t_programmi->first();
    append(*dm.t_task, {{"id", 1}, {"nome", S("orders")}});
    // The joined table comes before the main one on purpose. The fields offered must be those of
    // the row of type Main, not of the first row, so z of other does not appear.
    append(*dm.t_usa_file, {{"idriga", 1}, {"tipo", S("Join")}, {"con_nome", S("other")}});
    append(*dm.t_usa_file, {{"idriga", 2}, {"tipo", S("Main")}, {"con_nome", S("ord")}});
    for (const char *f : {"a", "b", "c"})
        append(*dm.t_select, {{"con_nome", S(f)}, {"tabella", S("ord")}, {"campo", S(f)}});
    append(*dm.t_select, {{"con_nome", S("z")}, {"tabella", S("other")}, {"campo", S("z")}});
    chooser.expressions.push_back(8);
    auto a = answer([&](QWidget *w) {
        QStringList rows;
        const Table &v = *dm.t_value_list;
        // Goes by visible position and maps each to its physical row, so the texts are in the
        // order in which the grid shows them.
        for (int p = 0; p < v.visibleRowCount(); ++p)
            rows << v.rowValue(v.physicalRow(p), 0).toString() + S("=") + v.rowValue(v.physicalRow(p), 1).toString();
        // The stored key that is no field stays as a row of its own.
        EXPECT_EQ(rows, (QStringList{S("a="), S("b=4"), S("c="), S("x=2")}));
        shot(w, "dialog_locate");
        // F5 on c gives it expression 8.
        d->f_locate->grid->setFocus();
        // Row 2 is c, after a and b, and column 1 holds the expression number.
        d->f_locate->grid->setCurrentIndex(d->f_locate->grid->tableModel()->index(2, 1));
        QTest::keyClick(d->f_locate->grid, Qt::Key_F5);
        key(w, Qt::Key_Return);
    });
    const auto r = d->chooseLocateKeys(S("\"b\"=>P_exp_4(),\"x\"=>P_exp_2()"));
    ASSERT_TRUE(r);
    // The result follows the order of the rows and leaves out keys without an expression: a has
    // none and disappears, b keeps 4, c gets 8, and x is kept although it is no field.
    EXPECT_EQ(*r, S("\"b\"=>P_exp_4(),\"c\"=>P_exp_8(),\"x\"=>P_exp_2()"));
    // c had no expression yet, so the expression dialog is asked with 0.
    EXPECT_EQ(chooser.calls, QStringList{S("call_scelta_exp(0)")});

    // Only b holds an expression: one item.
    a = answer([&](QWidget *w) { key(w, Qt::Key_Return); });
    EXPECT_EQ(d->chooseLocateKeys(S("\"b\"=>P_exp_4()")), std::optional<QString>(S("\"b\"=>P_exp_4()")));
    EXPECT_EQ(menuItems(d->f_locate), (QStringList{S("Select\tReturn"), S("Exit\tEsc"), S("Zoom\tF5")}));
}

TEST_F(DialogsTest, ActionSelectionAlone)
{
    // Together with the action A, already there from the fixture, this makes three entries, so a
    // fourth added later lands at index 3.
    append(*dm.t_azioni, {{"azione", S("B")}});
    append(*dm.t_azioni, {{"azione", S("C")}});
    // Puts t_azioni on B while the dialog is opened on C, so that a list tied to the table's
    // current row would be noticed.
    ASSERT_TRUE(dm.t_azioni->locate({S("azione")}, {S("B")}));
    Tf_sceltaazione &s = *d->f_sceltaazione;
    // End condition 7: "By expression" with 7; switched to True, OK gives "True".
    auto a = answer([&](QWidget *w) {
        EXPECT_EQ(s.cb_repeat->currentText(), S("By expression"));
        EXPECT_EQ(s.end_expr->text(), S("7"));
        EXPECT_TRUE(s.end_expr->isEnabled());
        EXPECT_EQ(s.list->currentItem()->text(), S("C"));
        EXPECT_EQ(s.loop_task->text(), S("orders"));
        shot(w, "dialog_sceltaazione");
        s.cb_repeat->setCurrentText(S("True"));
        EXPECT_FALSE(s.end_expr->isEnabled());
        clickButton(w, S("&Ok"));
    });
    // The arguments are the action, the loop view, the loop order, the end condition and the
    // operation mode. An end condition that is a number, here "7", is shown as "By expression"
    // with the number in the edit.
    ActionChoice c = s.run({S("C"), S("orders"), S("Ascending"), S("7"), true});
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.action, S("C"));
    EXPECT_EQ(c.endCondition, S("True"));
    EXPECT_EQ(c.loopView, S("orders"));
    EXPECT_FALSE(s.operation_mode);   // cleared on close
    EXPECT_EQ(dm.t_azioni->text(S("azione")), S("B"));   // the list did not move it

    // Not in operation mode: both edits empty and disabled, end "0"; the
    // loop view toggles True/False.
    a = answer([&](QWidget *w) {
        EXPECT_FALSE(s.loop_task->isEnabled());
        EXPECT_EQ(s.end_expr->text(), S("0"));
        EXPECT_EQ(s.list->currentItem()->text(), S("A"));   // the first
        s.cb_repeat->setCurrentText(S("True"));
        s.loop_task->setText(S("v"));
        // The end condition had just been set to True. Entering a loop view turns it to False, and
        // clearing the view turns it back to True.
        EXPECT_EQ(s.cb_repeat->currentText(), S("False"));
        s.loop_task->clear();
        EXPECT_EQ(s.cb_repeat->currentText(), S("True"));
        key(w, Qt::Key_Escape);
    });
    EXPECT_FALSE(s.run({QString(), QString(), QString(), S("True"), false}).ok);

    // "&New action" adds the name to the list; the selection stays.
    s.setNewAction([] { return S("N"); });
    a = answer([&](QWidget *w) {
        clickButton(w, S("&New action"));
        EXPECT_EQ(s.list->count(), 4);
        EXPECT_EQ(s.list->item(3)->text(), S("N"));
        EXPECT_EQ(s.list->currentItem()->text(), S("B"));
        key(w, Qt::Key_Escape);
    });
    s.run({S("B"), QString(), QString(), S("False"), true});

    // F5 on the loop view asks View select with views only; F5 on the end
    // expression asks the expression dialog with its number.
    append(*dm.t_task, {{"id", 1}, {"nome", S("orders")}});
    append(*dm.t_task, {{"id", 2}, {"nome", S("lines")}});
    chooser.expressions.push_back(12);
    bool viewAsked = false;
    a = answer([&](QWidget *w) {
        // The second answerer must exist before F5 is sent, since keyClick does not return until
        // the inner dialog is closed.
        ModalAnswerer inner([&](QWidget *v) {
            auto *view = qobject_cast<Tf_sceltaview *>(v);
            ASSERT_TRUE(view);
            viewAsked = true;
            EXPECT_EQ(topTexts(view->list), (QStringList{S("orders"), S("lines")}));
            view->list->setCurrentItem(view->list->topLevelItem(1));
            QTest::keyClick(view->list, Qt::Key_Return);
        });
        s.loop_task->setFocus();
        QTest::keyClick(s.loop_task, Qt::Key_F5);
        // The choice made in the inner dialog is written into the edit, which can be checked as
        // soon as the key press returns.
        EXPECT_EQ(s.loop_task->text(), S("lines"));
        s.cb_repeat->setCurrentText(S("By expression"));
        s.end_expr->setText(S("3"));
        s.end_expr->setFocus();
        QTest::keyClick(s.end_expr, Qt::Key_F5);
        EXPECT_EQ(s.end_expr->text(), S("12"));
        clickButton(w, S("&Ok"));
    });
    c = s.run({S("B"), QString(), QString(), S("True"), true});
    // Checked outside the answer: if the view dialog had never opened, none of the checks inside
    // the inner answerer would have run.
    EXPECT_TRUE(viewAsked);
    EXPECT_EQ(c.loopView, S("lines"));
    EXPECT_EQ(c.endCondition, S("12"));
    // value(0) gives an empty text if no call was recorded, so the test fails with a message where
    // an index out of range would stop the run.
    EXPECT_EQ(chooser.calls.value(0), S("call_scelta_exp(3)"));
    EXPECT_EQ(menuItems(&s), (QStringList{S("Select\tReturn"), S("Zoom\tF5"), S("Exit\tEsc")}));
}

// The dialog behind the workbench's chooser: OK in operation mode replaces
// the child of the edited action's node.
class ActionSelectionNavigatorTest : public ProjectFixture {};

TEST_F(ActionSelectionNavigatorTest, OkReplacesTheChildUnderTheActionNode)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    QTreeWidgetItem *start = nodeAt({"Programs", "cycle", "Actions", "start"});
    ASSERT_TRUE(start);
    ASSERT_TRUE(Navigator::childNamed(start, S("a")));
    // The node of the edited action must be current, because it is the one whose child the chooser
    // replaces after OK.
    nav().setCurrentNode(start);
    ModalAnswerer a([](QWidget *w) {
        auto *s = qobject_cast<Tf_sceltaazione *>(w);
        ASSERT_TRUE(s);
        const QList<QListWidgetItem *> b = s->list->findItems(S("b"), Qt::MatchExactly);
        ASSERT_FALSE(b.isEmpty());
        s->list->setCurrentItem(b.first());
        clickButton(w, S("&Ok"));
    });
    // Goes through the workbench's chooser and not through the dialog alone, since the change in
    // the tree is made there. The request opens on a, and the answer selects b.
    const ActionChoice c = wb->chooser().call_scelta_azione({S("a"), QString(), QString(), S("True"), true});
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.action, S("b"));
    // The old child must be gone as well, or the action would seem to call both a and b.
    EXPECT_FALSE(Navigator::childNamed(start, S("a")));
    QTreeWidgetItem *added = Navigator::childNamed(start, S("b"));
    ASSERT_TRUE(added);
    EXPECT_EQ(Navigator::imageOf(added), 29);
}

TEST_F(ActionSelectionNavigatorTest, TheActionsPageShowsTheActionAndItsNameEditRenamesTheNode)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    QTreeWidgetItem *node = nodeAt({"Programs", "cycle", "Actions", "all", "a"});
    ASSERT_TRUE(node);
    zoomOn(node);
    auto *page = work().ts_azioni()->findChild<OperationsPage *>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->e_azione()->text(), S("a"));
    // The page has to list as many rows as t_operazioni shows for the action, not the operations
    // of the whole program.
    EXPECT_EQ(page->model()->rowCount(), dm().t_operazioni->visibleRowCount());
    EXPECT_FALSE(page->Panel_expression()->isVisible());
    page->e_azione()->setFocus();
    // Lets the events from the change of focus run before the text is selected, so that they
    // cannot undo the selection.
    QApplication::processEvents();
    page->e_azione()->selectAll();
    QTest::keyClicks(page->e_azione(), S("renamed"));
    // The node follows the typing itself: neither Return nor a change of focus has been sent at
    // this point.
    EXPECT_EQ(node->text(0), S("renamed"));
    shot(&work(), "actions_page_in_window");
}

TEST_F(ActionSelectionNavigatorTest, PrintAndCallParametersOpenTheToolsDialogs)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    zoomOn(programNode("cycle"));
    zoomOn(nodeAt({"Programs", "cycle", "Actions", "all", "b"}));
    auto *page = work().ts_azioni()->findChild<OperationsPage *>();
    ASSERT_TRUE(page);
    Table &ops = *dm().t_operazioni;
    ops.append();
    ops.setValue(S("operazione"), S("Print"));
    // The three numbers are parted by colons. After the dialog is confirmed the first is found in
    // exp4 and the third in exp6, while the reference itself is unchanged.
    ops.setValue(S("q7ref"), S("5:0:7"));
    ops.post();
    const int row = page->model()->currentRow();
    // The column decides what zoom opens. For a Print operation the object column leads to the
    // print dialog.
    page->dbgrid_operazioni()->setCurrentIndex(page->model()->index(row, opsgrid::ColObject));
    QString shown;
    ModalAnswerer a([&](QWidget *w) {
        shown = QString::fromLatin1(w->metaObject()->className());
        shot(w, "dialog_print_from_actions");
        // At least one resource is needed to confirm.
        Table &def = *dm().t_printdef;
        def.append();
        def.setValue(S("id"), S("r1"));
        def.setValue(S("prg_ref"), S("batchy"));
        def.post();
        // The dialog may refuse to be accepted and stay open. The visibility test then rejects it,
        // so that the modal loop ends and the test fails instead of hanging.
        static_cast<QDialog *>(w)->accept();
        if (w->isVisible())
            static_cast<QDialog *>(w)->reject();
    });
    page->zoom();
    EXPECT_EQ(shown, S("kv::Tf_print"));
    EXPECT_EQ(ops.text(S("q7ref")), S("5:0:7"));
    EXPECT_EQ(ops.asInt(S("exp4")), 5);
    EXPECT_EQ(ops.asInt(S("exp6")), 7);
    // The resource added in the answer is stored in callparam, with its id r1 first and its
    // program batchy in the third place, and the entry is closed by the character 0xA7.
    EXPECT_EQ(ops.text(S("callparam")), S("r1| |batchy||||") + QChar(0xA7));

    ops.append();
    ops.setValue(S("operazione"), S("Call program"));
    ops.setValue(S("q7ref"), S("batchy"));
    ops.post();
    // Again the column decides: on a Call program operation the parameters column opens the
    // parameter dialog.
    page->dbgrid_operazioni()->setCurrentIndex(page->model()->index(page->model()->currentRow(), opsgrid::ColParameters));
    ModalAnswerer b([&](QWidget *w) {
        shown = QString::fromLatin1(w->metaObject()->className());
        // Only the kind of dialog matters here, so it is rejected at once and the operation is not
        // checked further.
        static_cast<QDialog *>(w)->reject();
    });
    page->zoom();
    EXPECT_EQ(shown, S("kv::Tf_parametri"));
}
