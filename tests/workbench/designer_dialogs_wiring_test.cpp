// The dialogs a new control opens, as the workbench wires them: a grid
// drawn on the design surface opens the real "View select" dialog, an edit
// dropped into it the real Selector; each is answered while it runs modally.
#include "project_fixture.h"

#include "../designer/mouse_helper.h"
#include "designer/areaform.h"
#include "designer/design_surface.h"
#include "designer/form_designer.h"
#include "designer/inspector.h"
#include "designer/option_dialogs.h"
#include "designer_model/control_kinds.h"
#include "designer_model/design_model.h"
#include "tools/selector_dialog.h"
#include "workbench/list_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

class DesignerDialogsWiring : public ProjectFixture {
protected:
    DesignSurface *surface() const { return session().formDesigner().window().surface(); }
    // Runs act on the modal dialog of type D once it is up.
    template <class D>
    void answerModal(QStringList &seen, std::function<void(D &)> act)
    {
        QTimer::singleShot(0, [&seen, act] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                seen << QStringLiteral("no dialog");
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            seen << d->windowTitle();
            act(*d);
        });
    }
    // The project_nav copy open, its program "cycle" held and loaded and
    // its forms on the design surface; stage is that of cycle_main.
    void designCycle(DesignStage *&stage)
    {
        const QString main = copyProject("project_nav", "nav");
        start();
        openThroughRecentPage(main);
        zoomOn(programNode("cycle"));
        ASSERT_TRUE(state().editable);
        work().showPage(work().ts_form());
        session().formDesigner().design();
        ASSERT_TRUE(surface());
        stage = surface()->stageOf("cycle_main");
        ASSERT_TRUE(stage);
    }
    // Presses "..." on the inspector's row of property for the selection.
    void pressDots(const QString &property)
    {
        InspectorController *ins = session().formDesigner().window().inspector();
        ASSERT_TRUE(ins);
        ins->refresh();
        int row = -1;
        for (int r = 1; r < ins->grid()->rowCount() && row < 0; ++r)
            if (ins->grid()->propertyAt(r) == property)
                row = r;
        ASSERT_GT(row, 0) << property.toStdString();
        ins->grid()->setCurrentCell(row, 2);
        ins->openEditor(row, true);
        ins->pressButton();
    }
};

} // namespace

TEST_F(DesignerDialogsWiring, AGridOpensViewSelectAndAnEditInItTheSelector)
{
    DesignStage *stage = nullptr;
    ASSERT_NO_FATAL_FAILURE(designCycle(stage));

    // A grid: "View select" lists the program's views; "totals" is chosen.
    QStringList seen, views;
    answerModal<Tf_sceltaview>(seen, [&views](Tf_sceltaview &d) {
        for (int i = 0; i < d.list->topLevelItemCount(); ++i)
            views << d.list->topLevelItem(i)->text(0);
        const auto found = d.list->findItems(QStringLiteral("totals"), Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1);
        d.list->setCurrentItem(found.first());
        d.b_select->click();
    });
    surface()->setCreateTool(Kind::Table);
    click(stage, QPoint(20, 90));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_NE(seen.value(0), QStringLiteral("no dialog"));
    EXPECT_TRUE(views.contains(QStringLiteral("orders")) && views.contains(QStringLiteral("lines")))
        << views.join('|').toStdString();
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *grid = surface()->selection().front();
    EXPECT_EQ(grid->kind, Kind::Table);
    EXPECT_EQ(grid->textProperty("View"), QStringLiteral("totals"));

    // An edit dropped into it: the Selector shows that view's fields; the
    // first field chosen binds the edit.
    FormDesign *form = session().formDesigner().window().document()->form("cycle_main");
    form->setProperty(grid, "View", QStringLiteral("orders"));
    form->setGeometry(grid, grid->left, grid->top, 300, 150);
    surface()->refresh();
    seen.clear();
    QString field;
    answerModal<Tf_sceltacampiprg>(seen, [&field](Tf_sceltacampiprg &d) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < d.ListView1->topLevelItemCount() && !first; ++i)
            if (d.ListView1->topLevelItem(i)->text(2) == QStringLiteral("orders"))
                first = d.ListView1->topLevelItem(i);
        ASSERT_TRUE(first);
        field = first->text(0);
        d.ListView1->setCurrentItem(first);
        d.b_select->click();
    });
    surface()->setCreateTool(Kind::Edit);
    click(stage, surface()->stagePos(grid) + QPoint(40, 60));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_NE(seen.value(0), QStringLiteral("no dialog"));
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *edit = surface()->selection().front();
    EXPECT_EQ(edit->kind, Kind::Edit);
    EXPECT_EQ(edit->parent, grid);
    EXPECT_FALSE(field.isEmpty());
    EXPECT_EQ(edit->textProperty("Field"), field);
    EXPECT_EQ(edit->textProperty("View"), QStringLiteral("orders"));
    EXPECT_FALSE(surface()->widgetOf(edit)->unbound());

    prompts.answers = {Answer::No};
    EXPECT_TRUE(session().formDesigner().closeDesigner());
}

TEST_F(DesignerDialogsWiring, GridOptionsAndColumnOptionsOfTheInspectorAreTheRealDialogs)
{
    DesignStage *stage = nullptr;
    ASSERT_NO_FATAL_FAILURE(designCycle(stage));
    FormDesign *form = session().formDesigner().window().document()->form("cycle_main");

    QStringList seen;
    answerModal<Tf_sceltaview>(seen, [](Tf_sceltaview &d) {
        const auto found = d.list->findItems(QStringLiteral("orders"), Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1);
        d.list->setCurrentItem(found.first());
        d.b_select->click();
    });
    surface()->setCreateTool(Kind::Table);
    click(stage, QPoint(20, 90));
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *grid = surface()->selection().front();
    form->setGeometry(grid, grid->left, grid->top, 300, 150);
    surface()->refresh();

    // "Options": the override and the first flag checked, OK.
    seen.clear();
    answerModal<Tf_grid_options>(seen, [](Tf_grid_options &d) {
        d.c_override->click();
        d.c_flags[0]->setChecked(true);
        d.b_ok->click();
    });
    pressDots(QStringLiteral("Options"));
    ASSERT_EQ(seen, QStringList{QStringLiteral("f_grid_options")});
    EXPECT_EQ(grid->textProperty("Options"), QStringLiteral("1,0,0,0,0,0,0,0"));

    // Cancel leaves it.
    seen.clear();
    answerModal<Tf_grid_options>(seen, [](Tf_grid_options &d) { d.b_cancel->click(); });
    pressDots(QStringLiteral("Options"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(grid->textProperty("Options"), QStringLiteral("1,0,0,0,0,0,0,0"));

    // A label in the grid: "Parentinfo" opens "Column options" (its cell
    // fields are the grid's to compute at the save); the title typed comes
    // back as the fourth of twelve fields.
    seen.clear();
    surface()->setCreateTool(Kind::Label);
    click(stage, surface()->stagePos(grid) + QPoint(40, 60));
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *label = surface()->selection().front();
    ASSERT_EQ(label->parent, grid);
    answerModal<Tf_tabdef>(seen, [](Tf_tabdef &d) {
        d.e_title->setText(QStringLiteral("Amount"));
        d.b_ok->click();
    });
    pressDots(QStringLiteral("Parentinfo"));
    ASSERT_EQ(seen, QStringList{QStringLiteral("Column options")});
    const QStringList fields = label->textProperty("Parentinfo").split(QChar(0xA7));
    ASSERT_EQ(fields.size(), 12) << label->textProperty("Parentinfo").toStdString();
    EXPECT_EQ(fields[3], QStringLiteral("\"Amount\""));

    prompts.answers = {Answer::No};
    EXPECT_TRUE(session().formDesigner().closeDesigner());
}
