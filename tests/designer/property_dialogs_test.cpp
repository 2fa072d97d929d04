// The four property dialogs on real widgets, each run modally and answered
// from a timer: OK gives the edits, Esc or Cancel nothing; the caption's
// caret and the return text of the expression in its edit; the list's own
// ordered rows, its zooms, Esc in the grid and its refusal at OK; and the
// inspector's "..." reaching a dialog through WorkbenchServices. Each
// dialog is saved as a screenshot.
#include "designer/property_dialogs.h"

#include "designer/areaform.h"
#include "designer/design_surface.h"
#include "designer/inspector.h"
#include "designer/workbench_services.h"
#include "designer_model/new_control.h"

#include "designer_fixture.h"
#include "repository/seams/scripted_chooser.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Swallows both action calls. WorkbenchServices takes an ActionFactory by reference when it is
// constructed, and no test here looks at actions.
struct NoActions : ActionFactory {
    void nuova_azione_prg(const QString &, bool) override {}
    void crea_azioni_default_view(const QString &, const QString &, bool, bool, bool, bool, bool) override {}
};

// The declaration order counts: scope takes prompter, services takes factory, and dialogs takes
// the model, the chooser and services, so each is built after what it refers to and destroyed
// before it.
struct Dialogs {
    ModelRepo repo;
    ScriptedChooser chooser;
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    NoActions factory;
    WorkbenchServices services{factory};
    PropertyDialogs dialogs{*repo.dm, &chooser, &services};
    // services and dialogs refer to each other, so the pointer back to dialogs can be set only
    // here, once both exist.
    Dialogs()
    {
        services.propertyDialogs = &dialogs;
        auto &e = *repo.dm->t_espressioni;
        // Two expressions of program p for the caption dialog to look up: 4 returns "four", with
        // the quotes as part of the text, and 7 returns $x > 7.
        for (auto [n, ret] : {std::pair{4, "\"four\""}, std::pair{7, "$x > 7"}})
            e.appendRows({rowOf(e, {{"prg", QStringLiteral("p")}, {"idexp", n}, {"return", QString::fromLatin1(ret)}})});
    }
};

// Runs fn on the modal dialog once it is up.
void whenModal(std::function<void(QWidget *)> fn)
{
    // A zero timer fires only when an event loop runs, which here is the loop of the modal dialog.
    // So whenModal has to be called before the call that opens the dialog, and fn has to close the
    // dialog, or that call does not return. The tests' lambdas may capture locals by reference
    // because the test function is blocked for as long as they run.
    QTimer::singleShot(0, [fn] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        fn(w);
    });
}

void screenshot(QWidget *w, const char *name)
{
    // Saving an image does not create missing folders, and mkpath also succeeds when the folder is
    // already there.
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    w->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/%1.png").arg(QLatin1String(name)));
}

// The designer window over a fixture's rows with the real services and
// property dialogs.
struct Designer {
    DesignerFixture fx;
    ScriptedChooser chooser;
    NoActions factory;
    WorkbenchServices services{factory};
    // A pointer rather than a plain member because the dialogs are built in show(), after the test
    // has added its rows.
    std::unique_ptr<PropertyDialogs> dialogs;
    // Adds the form "f" of 600 by 400 that the tests put their controls on. The window itself
    // waits for show().
    Designer()
    {
        fx.repo.dm->attiva_disattiva_prg(true);
        fx.repo.addForm("f", {{"larghezza", 600}, {"altezza", 400}});
    }
    // Call this after the last addControl and before node(), surface() or ins() are used. The
    // dialogs are registered in services first, then the form gets chooser and services, and only
    // then is it shown.
    void show()
    {
        dialogs = std::make_unique<PropertyDialogs>(*fx.repo.dm, &chooser, &services);
        services.propertyDialogs = dialogs.get();
        fx.form = std::make_unique<Tf_areaform>(*fx.repo.dm, fx.ctx, fx.host);
        fx.form->setServices(&chooser, &services);
        fx.form->FormShow();
    }
    InspectorController *ins() const { return fx.form->inspector(); }
    // Selects a control and presses "..." on one of its properties.
    void press(ControlNode *n, const char *property)
    {
        fx.form->surface()->select(n);
        // Row 0 is skipped, so -1 means that no row carries the property, and the assertion below
        // stops with its name before the grid is touched.
        int row = -1;
        for (int r = 1; r < ins()->grid()->rowCount(); ++r)
            if (ins()->grid()->propertyAt(r) == property)
                row = r;
        ASSERT_GT(row, 0) << property;
        ins()->grid()->setCurrentCell(row, 2);
        // The button belongs to the row being edited, so the editor is opened before the click.
        // The click returns only when the dialog it opens has closed, so a test that expects a
        // modal dialog arms whenModal before press().
        ins()->openEditor(row, true);
        ins()->button()->click();
    }
};

} // namespace

TEST(PropertyDialogs, DefineCaptionRoundTrip)
{
    Dialogs d;
    Tf_caption *dlg = d.dialogs.f_caption;
    // The number that the chooser will answer to F5, different from the 4 the dialog starts with.
    d.chooser.expressions = {7};
    whenModal([&](QWidget *w) {
        EXPECT_EQ(w, dlg);
        EXPECT_EQ(w->windowTitle(), "Define Caption");
        // The caption edit has the focus with the caret at its end.
        EXPECT_EQ(dlg->focusWidget(), dlg->Edit1());
        // "Sure?" has five characters, so position 5 is behind the last one. With nothing
        // selected, the "!" typed below is appended instead of replacing the caption.
        EXPECT_EQ(dlg->Edit1()->cursorPosition(), 5);
        EXPECT_FALSE(dlg->Edit1()->hasSelectedText());
        // The return text is that of the number in the edit.
        EXPECT_TRUE(dlg->returnText()->isVisible());
        EXPECT_EQ(dlg->returnText()->text(), "\"four\"");
        // F5 is pressed in the caption edit, yet it works on the expression: the chooser is called
        // with the current 4, its answer 7 goes to Edit2, and the return text changes with it.
        QTest::keyClick(dlg->Edit1(), Qt::Key_F5);
        EXPECT_EQ(d.chooser.calls.back(), "call_scelta_exp(4)");
        EXPECT_EQ(dlg->Edit2()->text(), "7");
        EXPECT_EQ(dlg->returnText()->text(), "$x > 7");
        QTest::keyClicks(dlg->Edit1(), "!");
        screenshot(dlg, "define_caption");
        QTest::keyClick(dlg->Edit1(), Qt::Key_Return);
    });
    // Blocks until the lambda above has pressed Return, so the answer holds both edits made there.
    const auto a = d.services.defineCaption("Sure?", "4", true);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->caption, "Sure?!");
    EXPECT_EQ(a->expression, "7");

    // Without an expression edit (NoRecordMessage); Esc cancels.
    whenModal([&](QWidget *) {
        EXPECT_FALSE(dlg->Edit2()->isVisible());
        EXPECT_FALSE(dlg->returnText()->isVisible());
        // With the expression edit hidden, F5 must not reach the chooser. The call count at the
        // end proves it: it is still the 1 from the first half.
        QTest::keyClick(dlg->Edit1(), Qt::Key_F5);
        QTest::keyClick(dlg->Edit1(), Qt::Key_Escape);
    });
    EXPECT_FALSE(d.services.defineCaption("No rows", "", false).has_value());
    EXPECT_EQ(d.chooser.calls.size(), 1);
}

TEST(PropertyDialogs, ListOfItemsRoundTrip)
{
    Dialogs d;
    Tf_listbox *dlg = d.dialogs.f_listbox;
    ListItemsRequest req;
    // "z" stands before "a" on purpose, so that a grid sorting its rows would fail the checks
    // below.
    req.pairs = {{"z", "Zed"}, {"a", "Ay"}};
    // A field reference is 0x7F, the view, 0x81 and the field, here cust and id. The view differs
    // from the one typed below, so the test can see it being replaced.
    FieldChoice f = ScriptedChooser::field(QString(QChar(0x7F)) + "cust" + QChar(0x81) + "id");
    f.itemField = "id";
    d.chooser.fields.push_back(f);
    // Appending an "s" to the value received shows that the text of the view edit is passed on:
    // "order" comes back as "orders".
    d.services.viewSelectSlot = [](const ViewSelectRequest &r) {
        return ViewSelectAnswer{true, r.view_value + "s"};
    };
    whenModal([&](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), "List of Items");
        QTableWidget *g = dlg->grid();
        EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Value");
        EXPECT_EQ(g->horizontalHeaderItem(1)->text(), "Text");
        // Its own rows in the order given, and a blank row to type into.
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->item(0, 0)->text(), "z");
        EXPECT_EQ(g->item(1, 0)->text(), "a");
        // Typing into the blank row makes the grid add another one, so the count goes from 3 to 4.
        g->item(2, 0)->setText("m");
        g->item(2, 1)->setText("Em");
        EXPECT_EQ(g->rowCount(), 4);
        // Esc in the grid goes to "&Cancel"; the dialog stays.
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->focusWidget(), dlg->cancelButton());
        // F5 by focused edit: the view, then a field filtered on it.
        dlg->ViewName()->setText("order");
        dlg->ViewName()->setFocus();
        QTest::keyClick(dlg->ViewName(), Qt::Key_F5);
        EXPECT_EQ(dlg->ViewName()->text(), "orders");
        dlg->KeyField()->setFocus();
        QTest::keyClick(dlg->KeyField(), Qt::Key_F5);
        // The last argument is the view that the F5 before has just put into ViewName. The field
        // chosen belongs to cust, so its view then overwrites "orders".
        EXPECT_EQ(d.chooser.calls.back(), "call_scelta_campoprg(,0,0,0,1,orders)");
        EXPECT_EQ(dlg->KeyField()->text(), "id");
        EXPECT_EQ(dlg->ViewName()->text(), "cust");
        // A text PHP would read as code: refused at OK, the dialog stays.
        g->item(0, 1)->setText("Z$x");
        dlg->okButton()->click();
        EXPECT_TRUE(dlg->isVisible());
        // The message counts rows from 1, while the grid item changed is in row 0.
        EXPECT_EQ(d.prompter.lastText(), "Row 1: the text cannot hold \"$\"");
        g->item(0, 1)->setText("Zed");
        // The field and view chosen above are emptied again, so that the second OK answers with
        // the typed pairs alone.
        dlg->KeyField()->clear();
        dlg->ViewName()->clear();
        screenshot(dlg, "list_of_items");
        dlg->okButton()->click();
    });
    const auto a = d.services.listOfItems(req);
    ASSERT_TRUE(a.has_value());
    // The pairs keep the order of the grid, with the typed row last, and the blank row at the end
    // is left out.
    EXPECT_EQ(a->pairs, (std::vector<ListPair>{{"z", "Zed"}, {"a", "Ay"}, {"m", "Em"}}));
    EXPECT_EQ(listSourceOf(*a, "p").value, "\"z\" => \"Zed\",\"a\" => \"Ay\",\"m\" => \"Em\"");

    // Double click on "Expression" zooms; "&Cancel" gives nothing.
    d.chooser.expressions = {12};
    whenModal([&](QWidget *) {
        QTest::mouseDClick(dlg->Expression(), Qt::LeftButton);
        EXPECT_EQ(dlg->Expression()->text(), "12");
        dlg->cancelButton()->click();
    });
    // The same dialog object runs again with an empty request. Its expression was changed to 12,
    // but Cancel drops that too.
    EXPECT_FALSE(d.services.listOfItems({}).has_value());
}

TEST(PropertyDialogs, ListOfValuesAndTabsheetSelection)
{
    Dialogs d;
    Tf_tstrings *values = d.dialogs.f_tstrings;
    whenModal([&](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), "List of values");
        EXPECT_EQ(values->Memo1()->toPlainText(), "one\ntwo");
        // Without moving the caret to the end first, Return would split the existing text instead
        // of starting a third line.
        values->Memo1()->moveCursor(QTextCursor::End);
        QTest::keyClick(values->Memo1(), Qt::Key_Return);
        QTest::keyClicks(values->Memo1(), "three");
        screenshot(values, "list_of_values");
        // Return adds a line in this edit, so the dialog is accepted through its button.
        values->okButton()->click();
    });
    EXPECT_EQ(d.services.listOfValues({"one", "two"}, "List of values"),
              (QStringList{"one", "two", "three"}));
    whenModal([&](QWidget *) { QTest::keyClick(values->Memo1(), Qt::Key_Escape); });
    EXPECT_FALSE(d.services.listOfValues({"x"}, "List of values").has_value());

    Tf_scelta_tabsheet *tabs = d.dialogs.f_scelta_tabsheet;
    whenModal([&](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), "Tabsheet selection");
        // The second argument of the call below is the row selected at the start. Down moves from
        // 1 to 2, and Return in the list accepts, so the answer is the index 2, counted from 0.
        EXPECT_EQ(tabs->list()->currentRow(), 1);
        EXPECT_EQ(tabs->selectButton()->text(), "&Select");
        QTest::keyClick(tabs->list(), Qt::Key_Down);
        screenshot(tabs, "tabsheet_selection");
        QTest::keyClick(tabs->list(), Qt::Key_Return);
    });
    EXPECT_EQ(d.services.tabsheetSelection({"A", "B", "C"}, 1), 2);
    whenModal([&](QWidget *) { QTest::keyClick(tabs->list(), Qt::Key_Escape); });
    EXPECT_FALSE(d.services.tabsheetSelection({"A"}, 0).has_value());
}

TEST(PropertyDialogs, InspectorButtonOpensTheListOfItems)
{
    Designer d;
    // The stored source is PHP array text; the dialog has to show it as one grid row with the
    // value b and the text B.
    d.fx.repo.addControl("f", "lb", "listbox", {}, {{"scelte_possibili", QStringLiteral("\"b\" => \"B\"")}});
    d.show();
    whenModal([&](QWidget *w) {
        ASSERT_EQ(w, d.dialogs->f_listbox.data());
        Tf_listbox *dlg = d.dialogs->f_listbox;
        EXPECT_EQ(dlg->grid()->item(0, 1)->text(), "B");
        dlg->Expression()->setText("3");
        // The only pair is emptied, which leaves the expression as the sole source. The property
        // then becomes the reference [q7exp_3] instead of a list.
        dlg->grid()->item(0, 0)->setText(QString());
        dlg->grid()->item(0, 1)->setText(QString());
        dlg->okButton()->click();
    });
    d.press(d.fx.node("lb"), "Scelte");
    EXPECT_EQ(d.fx.node("lb")->textProperty("Scelte"), "[q7exp_3]");
    // The inspector's own edit has to show the new value as well, not just the control.
    EXPECT_EQ(d.ins()->edit()->text(), "[q7exp_3]");
}

TEST(PropertyDialogs, FieldThroughTheInspectorBindsAnEditInAGrid)
{
    Designer d;
    d.fx.repo.addControl("f", "grid", "table", {},
                         {{"larghezza", 300}, {"altezza", 150}, {"riferimento", QVariant(QString(QChar(0x7F)) + "orders")}});
    d.fx.repo.addControl("f", "ed", "edit", "grid", {{"left", 10}, {"top", 30}, {"larghezza", 100}, {"altezza", 20}});
    FieldChoice c = ScriptedChooser::field(QString(QChar(0x7F)) + "orders" + QChar(0x81) + "code");
    c.itemField = "code";
    d.chooser.fields.push_back(c);
    d.show();
    ControlNode *ed = d.fx.node("ed");
    DesignControl *w = d.fx.form->surface()->widgetOf(ed);
    ASSERT_NE(w, nullptr);
    // Four pixels in from the bottom right corner, so the probe reads the fill of the edit instead
    // of its border.
    const QPoint probe(w->width() - 4, w->height() - 4);
    EXPECT_EQ(w->grab().toImage().pixel(probe), kUnboundColour);

    // No whenModal is needed here, because the scripted chooser answers without opening a dialog.
    d.press(ed, "Field");
    // The edit has no view of its own yet, so the filter comes from the grid that holds it.
    EXPECT_EQ(d.chooser.lastFieldRequest.viewFilter, "orders");
    EXPECT_EQ(ed->textProperty("Field"), "code");
    EXPECT_EQ(ed->textProperty("View"), "orders");
    EXPECT_EQ(d.ins()->edit()->text(), "code");
    EXPECT_EQ(w->grab().toImage().pixel(probe), qRgb(255, 255, 255));
    // Saved, the edit is bound to the grid's view.
    ASSERT_TRUE(d.fx.form->salva_form());
    const Table &t = *d.fx.repo.dm->t_controlliform;
    QString ref;
    // If no row is named "ed", ref stays empty and the comparison below fails.
    for (int r : t.allRowsInOrder())
        if (t.rowValue(r, t.col("nomecontrollo")).toString() == "ed")
            ref = t.rowValue(r, t.col("riferimento")).toString();
    // The property shows just "code", but the stored reference carries the view and the field.
    EXPECT_EQ(ref, QString(QChar(0x7F)) + "orders" + QChar(0x81) + "code");
}

TEST(PropertyDialogs, TabsOfAFlowboxThroughTheInspectorBuildItsPanels)
{
    Designer d;
    d.fx.repo.addControl("f", "flow", "flowbox", {},
                         {{"larghezza", 300}, {"altezza", 200}, {"extra2", QStringLiteral("0")}});
    d.show();
    ControlNode *flow = d.fx.node("flow");
    whenModal([&](QWidget *) {
        // Each line of the memo becomes one tab, so this gives two.
        d.dialogs->f_tstrings->Memo1()->setPlainText("First\nSecond");
        d.dialogs->f_tstrings->okButton()->click();
    });
    d.press(flow, "Tabs");
    EXPECT_EQ(flow->property("Tabs").toStringList(), (QStringList{"First", "Second"}));
    // Both panels must exist as nodes before their widgets are asked for.
    ASSERT_NE(pageFrame(flow, 0), nullptr);
    ASSERT_NE(pageFrame(flow, 1), nullptr);
    DesignControl *p0 = d.fx.form->surface()->widgetOf(pageFrame(flow, 0));
    DesignControl *p1 = d.fx.form->surface()->widgetOf(pageFrame(flow, 1));
    ASSERT_TRUE(p0 && p1);
    // Both panels have widgets, but only the first one is shown.
    EXPECT_TRUE(p0->isVisible());
    EXPECT_FALSE(p1->isVisible());
}
