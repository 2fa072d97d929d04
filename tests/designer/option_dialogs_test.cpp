// The "Column options", grid options and "DBNavigator wizard" dialogs as
// real modal round trips: presets, typed keys, F5 zooms through the chooser,
// OK giving the result and Esc or Cancel none; and the wizard reached
// through the workbench's designer services by a navigator dropped on a form.
#include "designer/option_dialogs.h"
#include "designer/workbench_services.h"

#include "designer_model/model_support.h"
#include "designer_model/new_control.h"
#include "platform/prompter.h"
#include "repository/seams/scripted_chooser.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using kvtest::ModalAnswerer;

namespace {

// The character that joins the twelve fields of a stored options line. It is given by its code
// point, so the source file's encoding has no say in the comparisons.
const QString SEC(QChar(0xA7));

// KV_BUILD_DIR must be a string literal, because it is pasted to the literals beside it. The
// result of save is not looked at, so a picture that cannot be written does not fail a test.
void screenshot(QWidget *w, const char *name)
{
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    w->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/%1.png").arg(QLatin1String(name)));
}

// A click on a check box's indicator (a box stretched over its row takes
// clicks only on its indicator and text).
void clickBox(QCheckBox *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }

// findChildren searches the whole subtree, so labels nested in group boxes count too. Callers ask
// for membership and do not rely on an order.
QStringList labelTexts(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// A stored line as the dialog reads it: texts stand in double quotes, while the flag True and the
// number 0 stand bare. Field 4 is the title and field 5 the hide sort box. Tests vary the line by
// replacing "Name", so that text must stay unique in it.
QString lineThree()
{
    return QStringList{"\"03\"", "\"01\"", "\"02\"", "\"Name\"", "True", "\"\"", "0", "\"\"", "\"\"", "\"\"",
                       "\"\"", "\"\""}
        .join(SEC);
}

} // namespace

TEST(ColumnOptionsDialog, ModalRoundTripWithZooms)
{
    // The chooser, its scripted answers and the list of asked numbers are declared before the
    // dialog, which keeps a pointer or a reference to them, so they outlive it.
    ScriptedChooser chooser;
    chooser.expressions.push_back(7);
    ActionChoice action;
    action.ok = true;
    action.action = "sort_names";
    chooser.actions.push_back(action);
    QStringList cssAsked;
    // Stands in for the CSS class choice. An empty number gives the class "hdr" and another number
    // gives nothing, which is how the cancel further down comes about. The numbers are kept to
    // show what the dialog asked.
    Tf_tabdef d(&chooser, [&](const QString &number) -> std::optional<QString> {
        cssAsked << number;
        return number.isEmpty() ? std::optional<QString>("hdr") : std::nullopt;
    });
    EXPECT_EQ(d.windowTitle(), "Column options");
    for (const char *t : {"Column:", "Title:", "Line CSS class:", "Header CSS class:", "Footer:",
                          "Footer CSS class:", "Description (tooltip):", "Header action:"})
        EXPECT_TRUE(labelTexts(&d).contains(t)) << t;
    EXPECT_EQ(d.c_hidesort->text(), "Hide sort button:");
    EXPECT_EQ(d.b_ok->text(), "&Ok");

    // The answerer has to exist before columnOptions is called, because that call blocks until the
    // dialog closes and the lambda runs inside it. A failed ASSERT in the lambda leaves the lambda
    // and not the test.
    ModalAnswerer answer([&](QWidget *w) {
        ASSERT_EQ(w, &d);
        EXPECT_EQ(d.e_line->text(), "03");
        EXPECT_EQ(d.e_dacol->text(), "01");
        EXPECT_EQ(d.e_acol->text(), "02");
        for (QLineEdit *box : {d.e_line, d.e_dacol, d.e_acol})
            EXPECT_TRUE(box->isReadOnly());
        EXPECT_TRUE(d.c_hidesort->isChecked());
        // Typed commas, double quotes and section signs are refused.
        d.e_footer->setFocus();
        // Five keys are typed and three arrive: the comma and the quote are dropped, which leaves
        // "abc". The section sign typed next adds nothing. These characters delimit the stored
        // line, so one inside a field would upset its parsing.
        QTest::keyClicks(d.e_footer, "a,b\"c");
        QTest::keyClicks(d.e_footer, QString(SEC));
        EXPECT_EQ(d.e_footer->text(), "abc");
        EXPECT_EQ(d.e_title->maxLength(), 100);
        // F5 on the title: expression 7.
        d.e_title->setFocus();
        QTest::keyClick(d.e_title, Qt::Key_F5);
        // Expression 7 is shown in the edit as "[q7exp_7]" and comes back in the result as
        // P_exp_7(), with the second argument of columnOptions as its prefix.
        EXPECT_EQ(d.e_title->text(), "[q7exp_7]");
        // F5 on the header action, double click on a CSS edit.
        d.e_action->setFocus();
        QTest::keyClick(d.e_action, Qt::Key_F5);
        QTest::mouseDClick(d.e_headercss, Qt::LeftButton);
        EXPECT_EQ(d.e_headercss->text(), "hdr");
        screenshot(&d, "designer_column_options");
        QTest::keyClick(d.e_title, Qt::Key_Return);   // Enter presses "&Ok"
    });
    const std::optional<QString> got = d.columnOptions(lineThree(), "P");
    ASSERT_TRUE(got);
    // Against lineThree, fields 4, 8, 9 and 12 differ: the title, the header CSS class, the footer
    // and the action. The title has lost its quotes because it is now an expression and not a
    // text. The untouched fields must come back as they were.
    EXPECT_EQ(*got, QStringList({"\"03\"", "\"01\"", "\"02\"", "P_exp_7()", "True", "\"\"", "0", "\"hdr\"",
                                 "\"abc\"", "\"\"", "\"\"", "\"sort_names\""})
                        .join(SEC));
    EXPECT_EQ(d.column_options, *got);
    // The action field was empty in the stored line, so the chooser was told of no current action.
    EXPECT_EQ(chooser.lastActionRequest.currentAction, "");
    EXPECT_EQ(chooser.lastActionRequest.endCondition, "0");
    EXPECT_EQ(cssAsked, QStringList{""});

    // A CSS class by expression presets the selection's number; its cancel
    // keeps the edit. Esc gives nothing.
    ModalAnswerer esc([&](QWidget *) {
        // The dialog is filled again from its own result, so this also proves the way back:
        // P_exp_7() is read as "[q7exp_7]".
        EXPECT_EQ(d.e_title->text(), "[q7exp_7]");
        d.e_rowcss->setText("[q7exp_12]");
        d.zoomEdit(d.e_rowcss);
        EXPECT_EQ(d.e_rowcss->text(), "[q7exp_12]");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(d.columnOptions(*got, "P"));
    EXPECT_EQ(cssAsked.last(), "12");
}

TEST(ColumnOptionsDialog, OverLongStringRefusedAtOk)
{
    // The scope puts the scripted prompter in place for this test, so a refusal does not wait for
    // a user and its message can be read from lastText.
    ScriptedPrompter prompts;
    PrompterScope scope(prompts);
    Tf_tabdef d;
    // A stored title over 100 is shown whole, not cut.
    ModalAnswerer answer([&](QWidget *) {
        EXPECT_EQ(d.e_title->text().size(), 120);
        d.b_ok->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompts.lastText(), "Title is longer than 100 characters.");
        // Each text now keeps to its own limit, but the joined line does not. The three texts hold
        // 100 + 100 + 40 = 240 characters; with the quotes, the eleven separators and the other
        // fields the line comes to 282, over 250.
        d.e_title->setText(QString(100, 't'));
        d.e_footer->setText(QString(100, 'f'));
        d.e_tooltip->setText(QString(40, 'x'));
        d.b_ok->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(prompts.lastText().contains("at most 250 can be stored"));
        d.b_cancel->click();
    });
    QString stored = lineThree();
    stored.replace("\"Name\"", "\"" + QString(120, 'n') + "\"");
    EXPECT_FALSE(d.columnOptions(stored, "P"));
    // Both refused clicks left the same modal run open, so the answerer was called once. Cancel
    // ended that run without a result.
    EXPECT_EQ(answer.answered, 1);
}

TEST(GridOptionsDialog, ModalRoundTrip)
{
    Tf_grid_options d;
    EXPECT_EQ(d.windowTitle(), "f_grid_options");
    const QStringList texts{"User can change columns visibility:", "User can change columns order:",
                            "User can change columns size:",       "User can filter data:",
                            "User can sort data:",                 "User can change rows number:",
                            "User can export data:",               "User can delete data:"};
    // The boxes stand in the order of the comma separated flags, so box i belongs to position i of
    // the string. Changing the order here would change the meaning of stored values.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d.c_flags[size_t(i)]->text(), texts[i]);
    EXPECT_EQ(d.c_override->text(), "Override default grid options:");
    EXPECT_EQ(d.b_ok->text(), "&OK");
    EXPECT_TRUE(d.b_ok->isDefault());
    EXPECT_EQ(d.b_cancel->text(), "&Cancel");

    ModalAnswerer answer([&](QWidget *) {
        EXPECT_TRUE(d.c_override->isChecked());
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(d.c_flags[size_t(i)]->isChecked(), i % 2 == 0) << i;   // boxes 1, 3, 5, 7
            EXPECT_TRUE(d.c_flags[size_t(i)]->isEnabled());
        }
        screenshot(&d, "designer_grid_options");
        d.b_ok->click();
    });
    EXPECT_EQ(d.gridOptions("1,0,1,0,1,0,1,0"), std::optional<QString>("1,0,1,0,1,0,1,0"));

    // Default: all off and disabled; the override's click enables them and
    // unchecking it disables them with their checks kept; OK gives Default.
    ModalAnswerer off([&](QWidget *) {
        EXPECT_FALSE(d.c_override->isChecked());
        for (QCheckBox *c : d.c_flags) {
            EXPECT_FALSE(c->isChecked());
            EXPECT_FALSE(c->isEnabled());
        }
        clickBox(d.c_override);
        EXPECT_TRUE(d.c_flags[1]->isEnabled());
        clickBox(d.c_flags[1]);
        clickBox(d.c_override);
        EXPECT_FALSE(d.c_flags[1]->isEnabled());
        EXPECT_TRUE(d.c_flags[1]->isChecked());
        QTest::keyClick(&d, Qt::Key_Return);
    });
    // Box 2 is still checked when OK is pressed, yet the answer is "Default" and not
    // "0,1,0,0,0,0,0,0": with the override off, the checks do not count.
    EXPECT_EQ(d.gridOptions("Default"), std::optional<QString>("Default"));

    ModalAnswerer on([&](QWidget *) {
        clickBox(d.c_override);
        clickBox(d.c_flags[7]);
        d.b_ok->click();
    });
    // An empty string opens like "Default", with the override off, so one click turns it on.
    // Position 2 is 0 although that box was left checked by the run before, which shows that
    // opening the dialog clears old checks.
    EXPECT_EQ(d.gridOptions(""), std::optional<QString>("0,0,0,0,0,0,0,1"));

    ModalAnswerer cancel([&](QWidget *) { d.b_cancel->click(); });
    EXPECT_FALSE(d.gridOptions("1,1,1,1,1,1,1,1"));
    ModalAnswerer esc([&](QWidget *) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(d.gridOptions("Default"));
}

TEST(NavigatorWizard, ModalRoundTrip)
{
    ScriptedChooser chooser;
    ActionChoice save;
    save.ok = true;
    save.action = "save_all";
    // The choices are used up in order: F5 on the insert action meets the cancel and F5 on the
    // post action gets "save_all". Swapping the two F5 steps below would swap the results.
    chooser.actions.push_back(ActionChoice{});   // cancelled
    chooser.actions.push_back(save);
    int viewsAsked = 0;
    Tf_dbnavigator d(&chooser, [&]() -> std::optional<QString> {
        ++viewsAsked;
        return QString("orders");
    });
    EXPECT_EQ(d.windowTitle(), "DBNavigator wizard");
    EXPECT_EQ(d.c_navigation->text(), "Include navigation buttons (Fisrt,Prev,Next,Last, etc.)");
    EXPECT_EQ(d.c_recordset->text(), "Include Recordset actions buttons (Post, Insert, Delete, Undo)");
    EXPECT_EQ(d.c_detail->text(), "Include Detail button");
    EXPECT_EQ(d.c_select->text(), "Include Select button");
    EXPECT_EQ(d.g_actions->title(), "Actions");
    for (const char *t : {"View", "Insert action:", "Post action:", "Delete action:", "Undo action:",
                          "Detail action:", "Select action:"})
        EXPECT_TRUE(labelTexts(&d).contains(t)) << t;
    // The four edits are children of the group, so hiding the group takes them off the dialog
    // together.
    for (QLineEdit *e : {d.e_insert, d.e_post, d.e_delete, d.e_undo})
        EXPECT_EQ(e->parentWidget(), d.g_actions);

    ModalAnswerer answer([&](QWidget *) {
        EXPECT_TRUE(d.c_navigation->isChecked());
        EXPECT_TRUE(d.c_recordset->isChecked());
        EXPECT_TRUE(d.c_detail->isChecked());
        EXPECT_TRUE(d.c_select->isChecked());
        EXPECT_TRUE(d.e_view->isEnabled());
        d.e_view->setFocus();
        // A single typed key rewrites six names, each made of the view, an underscore and a
        // suffix: "v" gives "v_insert", "v_post" and so on.
        QTest::keyClicks(d.e_view, "v");
        EXPECT_EQ(d.e_insert->text(), "v_insert");
        EXPECT_EQ(d.e_post->text(), "v_post");
        EXPECT_EQ(d.e_delete->text(), "v_delete");
        EXPECT_EQ(d.e_undo->text(), "v_undo");
        EXPECT_EQ(d.e_detail->text(), "v_detail");
        EXPECT_EQ(d.e_select->text(), "v_select");
        screenshot(&d, "designer_navigator_wizard");

        clickBox(d.c_recordset);
        EXPECT_FALSE(d.g_actions->isVisible());
        screenshot(&d, "designer_navigator_wizard_no_actions");
        clickBox(d.c_recordset);
        EXPECT_TRUE(d.g_actions->isVisible());

        // F5 on View: "View select"; its answer rewrites the actions.
        d.e_view->setFocus();
        QTest::keyClick(d.e_view, Qt::Key_F5);
        EXPECT_EQ(d.e_view->text(), "orders");
        EXPECT_EQ(d.e_select->text(), "orders_select");
        // F5 on an action: a cancel keeps the name, OK gives the choice.
        d.e_insert->setFocus();
        QTest::keyClick(d.e_insert, Qt::Key_F5);
        EXPECT_EQ(d.e_insert->text(), "orders_insert");
        d.e_post->setFocus();
        QTest::keyClick(d.e_post, Qt::Key_F5);
        EXPECT_EQ(d.e_post->text(), "save_all");
        clickBox(d.c_detail);
        clickBox(d.c_navigation);
        d.b_ok->click();
    });
    // The first value is the view to start with and the second says whether it may be changed.
    // Here the view is empty and its edit enabled.
    NavigatorWizardAnswer a = d.run({QString(), true});
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(viewsAsked, 1);
    // The last request came from the post action, and its current name was the one derived from
    // "orders", before "save_all" replaced it.
    EXPECT_EQ(chooser.lastActionRequest.currentAction, "orders_post");
    EXPECT_EQ(chooser.lastActionRequest.endCondition, "0");
    EXPECT_EQ(a.view, "orders");
    EXPECT_FALSE(a.navigation);
    EXPECT_TRUE(a.recordset);
    EXPECT_EQ(a.insertAction, "orders_insert");
    EXPECT_EQ(a.postAction, "save_all");
    EXPECT_FALSE(a.detail);
    // The Detail box is off, but its action name is still handed over; a caller must look at the
    // flag and not at whether the name is empty.
    EXPECT_EQ(a.detailAction, "orders_detail");
    EXPECT_TRUE(a.select);

    // Inside a grid: the grid's view, not editable, no "View select". The
    // first two boxes are checked again, Detail keeps its last state; Esc
    // gives no answer.
    ModalAnswerer esc([&](QWidget *) {
        EXPECT_FALSE(d.e_view->isEnabled());
        EXPECT_EQ(d.e_view->text(), "g_view");
        EXPECT_EQ(d.e_undo->text(), "g_view_undo");
        EXPECT_TRUE(d.c_navigation->isChecked());
        EXPECT_FALSE(d.c_detail->isChecked());
        // The zoom is called directly because a disabled edit takes no keys. It must return
        // without asking for a view, so viewsAsked stays at 1.
        d.zoomEdit(d.e_view);
        EXPECT_EQ(d.e_view->text(), "g_view");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(d.run({"g_view", false}).ok);
    EXPECT_EQ(viewsAsked, 1);
}

namespace {

// Writes down the action requests instead of creating actions. The four digits are insert, post,
// delete and undo, so "0100" is a request for post alone. The unnamed last flags are not recorded.
struct RecordingFactory : ActionFactory {
    QStringList calls;
    void nuova_azione_prg(const QString &name, bool) override { calls << "nuova_azione_prg(" + name + ")"; }
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert, bool post,
                                  bool del, bool undo, bool) override
    {
        calls << QString("crea_azioni_default_view(%1,%2,%3%4%5%6)")
                     .arg(view)
                     .arg(action)
                     .arg(int(insert))
                     .arg(int(post))
                     .arg(int(del))
                     .arg(int(undo));
    }
};

} // namespace

TEST(NavigatorWizard, DroppedNavigatorAsksTheRealWizard)
{
    kvtest::ModelRepo m;
    m.dm->attiva_disattiva_prg(true);
    m.addForm("f");
    DesignDocument doc;
    doc.load(*m.dm, {1254, 768, 230});
    FormDesign *f = doc.form("f");
    ASSERT_TRUE(f);
    RecordingFactory factory;
    WorkbenchServices services(factory);
    ScriptedChooser chooser;
    services.chooser = &chooser;
    NewControlContext ctx;
    ctx.dm = m.dm.get();
    ctx.program = "p";
    ctx.programHeld = true;
    ctx.chooser = &chooser;
    ctx.services = &services;
    ctx.document = &doc;

    ModalAnswerer answer([&](QWidget *w) {
        auto *d = qobject_cast<Tf_dbnavigator *>(w);
        // The cast proves that the services opened the real wizard, and the ASSERT keeps a null
        // pointer from being used below.
        ASSERT_TRUE(d);
        QTest::keyClicks(d->e_view, "v");
        clickBox(d->c_select);
        d->b_ok->click();
    });
    // addControl has already put the node on the stage. The wizard opens inside nuovo_controllo,
    // which writes the answer into the node's properties before it returns.
    ControlNode *nav = nuovo_controllo(ctx, *f, f->addControl(Kind::Navigator, f->stage(), "n1", 10, 10, 0, 0));
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(nav->textProperty("View"), "v");
    EXPECT_EQ(nav->textProperty("InsertAction"), "v_insert");
    EXPECT_EQ(nav->textProperty("DetailAction"), "v_detail");
    EXPECT_EQ(nav->intProperty("SelectVisible"), kFalseExpression);
    // Four requests carry one flag apiece and the detail action goes through the other method.
    // Select was unchecked, so "v_select" is not asked for. The extra parentheses keep the macro
    // from splitting the list at its commas.
    EXPECT_EQ(factory.calls,
              (QStringList{"crea_azioni_default_view(v,v_insert,1000)", "crea_azioni_default_view(v,v_post,0100)",
                           "crea_azioni_default_view(v,v_delete,0010)", "crea_azioni_default_view(v,v_undo,0001)",
                           "nuova_azione_prg(v_detail)"}));

    // The same instance answers the next navigator; Esc places it without
    // actions.
    ModalAnswerer esc([&](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    ControlNode *n2 = nuovo_controllo(ctx, *f, f->addControl(Kind::Navigator, f->stage(), "n2", 10, 40, 0, 0));
    EXPECT_EQ(esc.answered, 1);
    EXPECT_TRUE(n2->textProperty("InsertAction").isEmpty());
    // Still the five calls of the first navigator: the cancelled wizard asked for no action.
    EXPECT_EQ(factory.calls.size(), 5);
}
