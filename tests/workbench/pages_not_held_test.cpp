// The program's editors for a program the developer does not hold: every
// edit, grid and zoom writes nothing and shows the one message of the
// program's check-out state; held, typing leaves program_modified set by the
// repository's rule.
#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "workbench/controls_properties.h"
#include "workbench/form_properties.h"
#include "workbench/main_window.h"
#include "workbench/program_pages.h"
#include "workbench/view_fixture.h"
#include "workbench/view_pages.h"
#include "workbench/view_properties.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

class PagesNotHeldTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    ProgramPages *program = nullptr;
    FormProperties *form = nullptr;
    ControlsProperties *controls = nullptr;
    ViewPages *views = nullptr;
    ViewProperties *view = nullptr;
    int cssCalls = 0;

    void SetUp() override
    {
        addViewRows([this] {
            const QVariant P = q("ordini");
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f1")}, {"posizione", 1}});
            put(*dm.t_controlliform, {{"prg", P}, {"nomeform", q("f1")}, {"nomecontrollo", q("b1")},
                                      {"tipo", q("button")}, {"caption", q("Ok")}});
            put(*dm.t_report, {{"prg", P}, {"alias", q("rep")}, {"tipo", q("SPOOL")}});
            put(*dm.t_reportfield, {{"prg", P}, {"nomereport", q("rep")}, {"id", 1}, {"alias", q("a")}});
            put(*dm.t_input_output, {{"prg", P}, {"nome", q("out")}});
            put(*dm.t_aggreg, {{"prg", P}, {"idtask", 1}, {"operatore", q("SUM")}, {"campo_view", q("x")}});
        });
        for (Table *t : {dm.t_programmi, dm.t_form, dm.t_controlliform, dm.t_report, dm.t_reportfield,
                         dm.t_input_output, dm.t_parametri, dm.t_aggreg})
            t->first();
        const ProgramZooms::CssChoice css = [this](const QString &) -> std::optional<QString> {
            ++cssCalls;
            return QString("c");
        };
        program = new ProgramPages(w, dm, chooser);
        form = new FormProperties(w, dm, chooser, css);
        controls = new ControlsProperties(w, form->ts_controls, dm, chooser, css);
        views = new ViewPages(w, dm, chooser, context, {});
        view = new ViewProperties(w, dm, chooser);
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        dm.program_modified = false;
    }

    // Every line edit and memo of the program's pages.
    QList<QWidget *> edits() const
    {
        QList<QWidget *> all = {program->e_ref, program->e_modulo, program->e_folder, program->m_note,
                                view->e_task_nome, view->e_righevis, view->e_righevisexp, view->e_recordprefix,
                                view->e_recordsufix, view->e_ref_taskprop, view->e_customwhereexp,
                                view->e_ref_main, form->e_parentform};
        for (QLineEdit *e : form->ts_form_prop->findChildren<QLineEdit *>())
            if (e->objectName().startsWith("e_") && !all.contains(e) && form->edit(e->objectName().mid(2)) == e)
                all << e;
        return all;
    }
    QList<DataGrid *> grids() const
    {
        return {program->dbgrid_parametri, program->dbgrid_reports, program->dbgrid_reportfields, program->dbgrid_io,
                controls->dbgrid_controls, views->DBGrid_dbfile, views->DBGrid_select, views->dbgrid_aggreg};
    }
    void showFor(QWidget *widget)
    {
        QWidget *page = widget;
        while (page && page->parentWidget() != static_cast<QWidget *>(w.PageControl2()))
            page = page->parentWidget();
        ASSERT_TRUE(page);
        showWorkbenchPage(w, page);
        if (form->ts_controls->isAncestorOf(widget))
            form->pc_form->setCurrentWidget(form->ts_controls);
        else if (form->ts_form_prop->isAncestorOf(widget))
            form->pc_form->setCurrentIndex(0);
        widget->setFocus();
    }
    QString snapshot() const
    {
        QString s;
        for (Table *t : {dm.t_programmi, dm.t_task, dm.t_form, dm.t_controlliform, dm.t_parametri, dm.t_report,
                         dm.t_reportfield, dm.t_input_output, dm.t_usa_file, dm.t_select, dm.t_aggreg})
            for (int r : t->allRowsInOrder())
                for (const QVariant &v : t->rowValues(r))
                    s += v.toString() + QChar('|');
        return s;
    }
};

TEST_F(PagesNotHeldTest, EveryEditGridAndZoomWritesNothingWithOneMessage)
{
    dm.attiva_disattiva_prg(false);
    chooser.expressions = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    for (int i = 0; i < 20; ++i)
        chooser.actions.push_back(chosenAction("x"));
    const QString before = snapshot();
    auto expectOneMessage = [&](const QString &what) {
        ASSERT_EQ(prompter.log.size(), 1u) << what.toStdString() << ": " << prompter.texts().join('|').toStdString();
        EXPECT_TRUE(prompter.lastText().contains("The program is not checked out")) << what.toStdString();
        prompter.clear();
    };
    const QList<QWidget *> all = edits();
    EXPECT_EQ(all.size(), 39);
    for (QWidget *e : all) {
        const QString name = e->objectName();
        showFor(e);
        QTest::keyClicks(e, "7");
        expectOneMessage(name + " typed");
        QTest::keyClick(e, Qt::Key_F5);
        // Edits without a zoom say nothing.
        if (!prompter.log.empty())
            expectOneMessage(name + " F5");
    }
    for (DataGrid *g : grids()) {
        showFor(g);
        const TableModel *m = g->tableModel();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (m->columns().at(c).readOnly)
                continue;
            g->setCurrentIndex(m->index(0, c));
            QTest::keyClicks(g, "7");
            expectOneMessage(g->objectName() + " " + m->columns().at(c).name + " typed");
            QTest::keyClick(g, Qt::Key_F5);
            if (!prompter.log.empty())
                expectOneMessage(g->objectName() + " " + m->columns().at(c).name + " F5");
        }
    }
    for (QCheckBox *box : {form->cb_menu, view->cb_autoaggregate, view->cb_prepared_read, view->cb_prepared_write})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_FALSE(form->cb_vertalign->isEnabled());
    EXPECT_TRUE(chooser.calls.isEmpty()) << chooser.calls.join('|').toStdString();
    EXPECT_EQ(cssCalls, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(dm.program_modified);
}

// Held: a typed value reaches its column and program_modified comes from
// the repository's change rules; "Program name:" never takes typing.
TEST_F(PagesNotHeldTest, HeldEditsSetProgramModifiedThroughTheRepository)
{
    const QList<QWidget *> all = edits();
    for (QWidget *e : all) {
        auto *line = qobject_cast<QLineEdit *>(e);
        // "Child of form:" has its own rules (tested with the form's page).
        if (!line || e == form->e_parentform)
            continue;
        showFor(e);
        Table &t = *line->findChild<FieldBinder *>()->table();
        const QString column = line->findChild<FieldBinder *>()->column();
        dm.program_modified = false;
        line->selectAll();
        QTest::keyClicks(line, "7");
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(t.text(column), QString("7")) << column.toStdString();
        t.post();
        EXPECT_TRUE(dm.program_modified) << column.toStdString();
    }
    showFor(program->e_nome);
    QTest::keyClicks(program->e_nome, "x");
    EXPECT_EQ(dm.t_programmi->text("nome"), "ordini");
    EXPECT_TRUE(program->e_nome->isReadOnly());
    EXPECT_TRUE(prompter.log.empty()) << prompter.texts().join('|').toStdString();
}

} // namespace
