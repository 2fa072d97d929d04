/*
 * Drives the form properties and controls grid of the main window with keys and clicks, and checks
 * what lands in the t_form and t_controlliform rows. The zooms do not open real dialogs: a fake
 * chooser supplies expressions and actions, and a callback supplies the CSS name while it records
 * the preset it was given. Both views work on the same data module, so moving to another form
 * changes the edits and also the rows of the controls grid. A test has to set the chooser's or
 * callback's answer before it sends the key that zooms.
 */
#include "workbench/form_properties.h"

#include "dataaware/data_grid.h"
#include "platform/table_model.h"
#include "workbench/controls_properties.h"

#include "platform/table.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

// Wraps UTF-8 text as a QVariant for the row lists below.
QVariant q(const char *s) { return QString::fromUtf8(s); }

// Sets up two forms, f1 and its child f2, and two controls that both belong to f1.
class FormPropertiesTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    FormProperties *props = nullptr;
    ControlsProperties *controls = nullptr;
    QStringList presets;
    // What the CSS callback returns; without a value it returns an empty optional, so a test sets
    // it before a CSS zoom.
    std::optional<QString> answer;

    void SetUp() override
    {
        addViewRows([this] {
            const QVariant P = q("ordini");
            // The css_body text carries an expression number, 15, which the CSS zoom test expects
            // as the preset.
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f1")}, {"posizione", 1}, {"css_body", q("[q7exp_15]")},
                             {"vertalign", q("Middle")}, {"orizzalign", q("Center")}});
            // The child form has alignments of its own, so a test can tell whether browsing to it
            // overwrites them.
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f2")}, {"posizione", 2}, {"parentform", q("f1")},
                             {"vertalign", q("Bottom")}, {"orizzalign", q("Right")}});
            put(*dm.t_controlliform, {{"prg", P}, {"nomeform", q("f1")}, {"nomecontrollo", q("b1")},
                                      {"tipo", q("button")}, {"riferimento", q("")}, {"taborder", 1},
                                      {"parent", q("_stage_f1")}, {"caption", q("Ok")}});
            put(*dm.t_controlliform, {{"prg", P}, {"nomeform", q("f1")}, {"nomecontrollo", q("e1")},
                                      {"tipo", q("edit")}, {"taborder", 2}, {"parent", q("_stage_f1")},
                                      {"riferimento", QVariant(QString(QChar(0x7F)) + "clienti" + QChar(0x81) + "cod")}});
        });
        dm.t_form->first();
        dm.t_controlliform->first();
        // Captures the fixture and not the answer, so each call returns the value the test has set
        // by then.
        const ProgramZooms::CssChoice css = [this](const QString &n) {
            presets << n;
            return answer;
        };
        props = new FormProperties(w, dm, chooser, css);
        // Comes after FormProperties because the grid is placed on that object's ts_controls page.
        controls = new ControlsProperties(w, props->ts_controls, dm, chooser, css);
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        showWorkbenchPage(w, w.ts_form());
        // Building and showing the views must not count as a change, so the tests start from a
        // cleared flag.
        dm.program_modified = false;
    }
};

TEST_F(FormPropertiesTest, CssZoomPresetsTheExpressionNumber)
{
    answer = QString("box");
    QLineEdit *body = props->edit("css_body");
    body->setFocus();
    QTest::keyClick(body, Qt::Key_F5);
    // From "[q7exp_15]" only the number reaches the callback, as the text "15".
    EXPECT_EQ(presets, QStringList{"15"});
    EXPECT_EQ(dm.t_form->text("css_body"), "box");
    EXPECT_EQ(body->text(), "box");
    chooser.expressions = {8};
    // A double click is the second way into the zoom, here on an expression edit that takes its
    // number from the chooser.
    QTest::mouseDClick(props->edit("top_exp"), Qt::LeftButton);
    EXPECT_EQ(dm.t_form->asInt("top_exp"), 8);
    // The letter is refused and the digit before it stays: "4a" leaves "4".
    QTest::keyClicks(props->edit("left_exp"), "4a");
    EXPECT_EQ(props->edit("left_exp")->text(), "4");
    screenshot(*w.ts_form(), "form_properties");
}

// Separates two ways the parent can be filled: moving to a row that already has one, which only
// disables the alignment boxes, and typing one, which also rewrites the alignments.
TEST_F(FormPropertiesTest, ChildOfFormTypedOrBrowsed)
{
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    // Browsing to a child form writes nothing and disables the alignments.
    dm.t_form->next();
    EXPECT_EQ(props->e_parentform->text(), "f1");
    EXPECT_FALSE(props->cb_vertalign->isEnabled());
    EXPECT_FALSE(props->cb_orizzalign->isEnabled());
    // The stored "Bottom" survives although the box is disabled; a reset to "Top" on browsing
    // would silently change the row.
    EXPECT_EQ(dm.t_form->text("vertalign"), "Bottom");
    EXPECT_FALSE(dm.program_modified);
    // An edit of the row that leaves the parent keeps them disabled.
    dm.t_form->edit();
    dm.t_form->setValue("dicitura", QString("t"));
    dm.t_form->post();
    EXPECT_FALSE(props->cb_vertalign->isEnabled());
    EXPECT_FALSE(props->cb_orizzalign->isEnabled());

    // Typing a parent puts the form at Top/Left at once.
    dm.t_form->first();
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    props->e_parentform->setFocus();
    QTest::keyClicks(props->e_parentform, "f2");
    // Read without a post: the typed parent has already changed the alignments of the row being
    // edited.
    EXPECT_EQ(dm.t_form->text("vertalign"), "Top");
    EXPECT_EQ(dm.t_form->text("orizzalign"), "Left");
    EXPECT_FALSE(props->cb_vertalign->isEnabled());
    EXPECT_EQ(props->cb_vertalign->currentText(), "Top");

    // Cleared: enabled again, the values stay.
    props->e_parentform->selectAll();
    QTest::keyClick(props->e_parentform, Qt::Key_Backspace);
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    EXPECT_TRUE(props->cb_orizzalign->isEnabled());
    // "Middle" does not come back: clearing the parent enables the boxes but does not restore the
    // alignments it replaced.
    EXPECT_EQ(dm.t_form->text("vertalign"), "Top");
}

// The group "Miscellaneous": each expression edit zooms on F5 and takes
// digits only, the two actions zoom into the action selection, "Menu form"
// writes the flag; the repository's rule sets program_modified.
TEST_F(FormPropertiesTest, MiscellaneousEditsZoomAndWrite)
{
    EXPECT_EQ(props->g_misc->title(), "Miscellaneous");
    EXPECT_EQ(props->pc_form->tabText(0), "Form properties");
    EXPECT_EQ(props->pc_form->tabText(1), "Controls properties");
    const char *expressions[] = {"visibile", "url", "barra_titolo", "barra_stato", "timer_refresh"};
    // Each column gets its own number, from 20 for visibile to 24 for timer_refresh, so a zoom
    // that writes to the wrong column is noticed.
    int n = 20;
    for (const char *column : expressions) {
        QLineEdit *e = props->edit(column);
        ASSERT_TRUE(e) << column;
        chooser.expressions = {n};
        e->setFocus();
        QTest::keyClick(e, Qt::Key_F5);
        EXPECT_EQ(dm.t_form->asInt(column), n) << column;
        // The letter must leave the zoomed number in the edit as it was.
        QTest::keyClicks(e, "x");
        EXPECT_EQ(e->text(), QString::number(n)) << column;
        ++n;
    }
    for (const char *column : {"closeclick_action", "refresh_action"}) {
        // The action name contains the column name, such as "a_refresh_action", so the two edits
        // cannot be mixed up unseen.
        chooser.actions = {chosenAction(QString("a_") + column)};
        props->edit(column)->setFocus();
        QTest::keyClick(props->edit(column), Qt::Key_F5);
        EXPECT_EQ(dm.t_form->text(column), QString("a_") + column);
    }
    // Closes the zoom edits and clears the flag, so that the later true value can come only from
    // ticking "Menu form".
    dm.t_form->post();
    dm.program_modified = false;
    EXPECT_EQ(props->cb_menu->text(), "Menu form");
    EXPECT_FALSE(props->cb_menu->isChecked());
    tick(props->cb_menu);
    EXPECT_TRUE(dm.t_form->asBool("menu"));
    dm.t_form->post();
    EXPECT_TRUE(dm.program_modified);
    screenshot(*w.ts_form(), "form_properties_misc");
}

// "Controls properties": the controls of the current form; "Type" and
// "q7Ref" take no typing; the zoom by column.
TEST_F(FormPropertiesTest, ControlsGridZoomsByColumn)
{
    props->pc_form->setCurrentWidget(props->ts_controls);
    DataGrid *g = controls->dbgrid_controls;
    ASSERT_TRUE(g->isVisible());
    // The order matters beyond the captions: the column numbers used below are positions in this
    // list, for example 6 for "Action" and 9 for "CSS Class".
    const QStringList captions = {"Taborder", "Control Name", "Parent", "Type", "q7Ref",
                                  "Caption", "Action", "Visible", "Enabled", "CSS Class"};
    ASSERT_EQ(g->model()->columnCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(g->model()->headerData(i, Qt::Horizontal).toString(), captions[i]);
    EXPECT_EQ(g->model()->rowCount(), 2);
    for (int i = 0; i < captions.size(); ++i) {
        const bool editable = g->model()->flags(g->model()->index(0, i)) & Qt::ItemIsEditable;
        // Columns 3 and 4, "Type" and "q7Ref", are the two that must not be editable.
        EXPECT_EQ(editable, i != 3 && i != 4) << captions[i].toStdString();
    }
    // Makes a cell of the first control current and presses F5. The focus is set again each time,
    // since a zoom before may have moved it.
    auto zoomAt = [&](int column) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, column));
        QTest::keyClick(g, Qt::Key_F5);
    };
    chooser.actions = {chosenAction("a_ok")};
    zoomAt(6);
    EXPECT_EQ(dm.t_controlliform->text("azione"), "a_ok");
    // The answers are used in order: the zoom on "Visible" takes 7 and the one on "Enabled" takes
    // 8.
    chooser.expressions = {7, 8};
    zoomAt(7);
    zoomAt(8);
    EXPECT_EQ(dm.t_controlliform->asInt("visibile"), 7);
    EXPECT_EQ(dm.t_controlliform->asInt("abilitato"), 8);
    answer = QString("btn");
    zoomAt(9);
    EXPECT_EQ(dm.t_controlliform->text("vocecss"), "btn");
    // The control had no CSS class yet, so the preset is empty; the single entry also shows that
    // the other zooms did not ask for CSS.
    EXPECT_EQ(presets, QStringList{""});
    // Other columns: nothing opens.
    chooser.calls.clear();
    for (int column : {0, 1, 2, 3, 4, 5})
        zoomAt(column);
    EXPECT_TRUE(chooser.calls.isEmpty());
    // Still the one call from column 9, so columns 0 to 5 opened neither the chooser nor the CSS
    // choice.
    EXPECT_EQ(presets.size(), 1);
    // Stores the edited control before the form changes beneath it.
    dm.t_controlliform->post();
    // The controls follow the form.
    dm.t_form->next();
    // Form f2 has no controls, so the grid empties; it does not keep the rows of f1.
    EXPECT_EQ(g->model()->rowCount(), 0);
    dm.t_form->first();
    screenshot(*w.ts_form(), "controls_properties");
}

} // namespace
