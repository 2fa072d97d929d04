/*
 * Builds the grids of three definition pages and connects their zooms to DataDefZooms, along with
 * F5 and double click on three application edits. The grid pages follow one path: a GridModel over
 * a table of the data module goes to makeZoomGrid with a zoom callback, and the grid is added to
 * the page's layout. Zooms run inside guarded, so a table's refusal ends as a message instead of
 * leaving the handler as an exception. DataDefinitionPages creates the helpers over its one zooms
 * object, which has to outlive their use of it.
 */
#include "workbench/model_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/group_view.h"
#include "dataaware/grid_model.h"
#include "platform/error.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/record_navigator.h"
#include "workbench/zoom_grid.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QAction>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace kv {

namespace {

using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }

void addToPage(QWidget *page, QWidget *grid)
{
    if (!page->layout())
        page->setLayout(new QVBoxLayout);
    page->layout()->addWidget(grid);
}

// Positions come from the field names, so the column list of a model can be reordered without
// touching the callers. An unknown name gives -1.
int columnOf(const DataGrid *grid, const char *name)
{
    const auto &cols = grid->tableModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).name == QLatin1String(name))
            return i;
    return -1;
}

// Runs a zoom; a refusal of the table (a value it does not take) is shown.
template <typename Fn>
void guarded(Fn fn)
{
    // Handlers called by Qt must not let these exceptions out. SilentAbort ends the zoom without a
    // message; exceptions of other types are not caught here.
    try {
        fn();
    } catch (const Error &e) {
        prompter().error(e.text());
    } catch (const SilentAbort &) {
    }
}

} // namespace

// --- Data models ----------------------------------------------------------------------

ModelsPage::ModelsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms) : QObject(&work), zooms_(zooms)
{
    auto *model = new GridModel(dm.t_modelli,
                                 {Col{S("idmodello"), S("Alias")}, Col{S("tipo_dato"), S("Type")},
                                  Col{S("maschera"), S("Mask")}, Col{S("nomeprgscelta"), S("Selection program")}},
                                 this);
    dbgrid_models = makeZoomGrid(work, work.ts_models(), "dbgrid_models", model, [this] { zoom(); });
    dbgrid_models->setEditButtonColumn(columnOf(dbgrid_models, "nomeprgscelta"), true);
    connect(dbgrid_models, &DataGrid::editButtonClicked, this, [this](int) { editButton(); });
    dbgrid_models->setColumnWidth(columnOf(dbgrid_models, "nomeprgscelta"), 160);
    dbgrid_models->setIncrementalSearchColumn(columnOf(dbgrid_models, "idmodello"));
    work.dbnav()->setAppending(dm.t_modelli);
    // "Group" shows the grid's group-by box; the grouped rows are read-only.
    models_group = new GroupByView(dbgrid_models, work.ts_models());
    work.bindToNavigator(models_group->groupTree(), nullptr);
    models_group_item = new QAction(S("Group"), dbgrid_models);
    models_group_item->setObjectName(S("models_group"));
    dbgrid_models->addAction(models_group_item);
    connect(models_group_item, &QAction::triggered, models_group, &GroupByView::toggleBox);
    addToPage(work.ts_models(), models_group);
}

void ModelsPage::zoom()
{
    guarded([this] { zooms_.zoomModels(currentGridColumn(dbgrid_models)); });
}

void ModelsPage::editButton()
{
    guarded([this] { zooms_.zoomModels(S("nomeprgscelta")); });
}

// --- Application variables --------------------------------------------------------------

AppVarsPage::AppVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms) : QObject(&work)
{
    auto *model = new GridModel(dm.t_variabili_app,
                                 {Col{S("alias"), S("Variable")}, Col{S("tipo"), S("Data type"), true}}, this);
    // The lambda keeps only the reference to zooms, since this page stores none; zooms must live
    // as long as the grid can call it.
    dbgrid_appvars = makeZoomGrid(work, work.ts_appvars(), "dbgrid_appvars", model, [&zooms] {
        guarded([&zooms] { zooms.zoomAppVars(); });
    });
    addToPage(work.ts_appvars(), dbgrid_appvars);
}

// --- program variables ------------------------------------------------------------------

ProgramVarsPage::ProgramVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms)
    : QObject(&work), dm_(dm), zooms_(zooms)
{
    auto *model = new GridModel(dm.t_variabili_prg,
                                 {Col{S("alias"), S("Alias")}, Col{S("picture"), S("Model"), true}}, this);
    dbgrid_varprg = makeZoomGrid(work, work.ts_variabili_prg(), "dbgrid_varprg", model, [this] { zoom(); });
    addToPage(work.ts_variabili_prg(), dbgrid_varprg);
    // focusChanged reports focus moves anywhere in the application, so focusMoved has to sort out
    // those that leave this grid.
    connect(qApp, &QApplication::focusChanged, this, &ProgramVarsPage::focusMoved);
}

void ProgramVarsPage::zoom()
{
    guarded([this] { zooms_.zoomProgramVars(currentGridColumn(dbgrid_varprg)); });
}

void ProgramVarsPage::focusMoved(QWidget *old, QWidget *now)
{
    // A cell editor is a child widget of the grid, so moving between a cell and its editor counts
    // as staying inside and does not post a half-entered row. When the application loses the
    // focus, now is null, which counts as outside and posts.
    const auto inGrid = [this](const QWidget *w) { return w && (w == dbgrid_varprg || dbgrid_varprg->isAncestorOf(w)); };
    if (!inGrid(old) || inGrid(now))
        return;
    Table &t = *dm_.t_variabili_prg;
    if (!t.isEditing())
        return;
    try {
        t.post();
    } catch (const Error &e) {
        prompter().error(e.text());
    } catch (const SilentAbort &) {
    }
}

// --- Application properties -------------------------------------------------------------

ApplicationZoomKeys::ApplicationZoomKeys(Tf_work &work, DataDefZooms &zooms)
    : QObject(&work), w_(work), zooms_(zooms)
{
    // An edit that the window returns as null gets no filter.
    for (QLineEdit *e : {work.db_startprg(), work.db_reqprg(), work.db_default_menu()})
        if (e)
            e->installEventFilter(this);
}

bool ApplicationZoomKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The cast to QKeyEvent is valid only after the type test, which the short circuit of && puts
    // first.
    const bool f5 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5;
    if (!f5 && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    if (watched == w_.db_default_menu())
        guarded([this] { zooms_.zoomDefaultMenu(); });
    else if (watched == w_.db_startprg())
        guarded([this] { zooms_.zoomApplicationProgram(S("startprg"), w_.db_startprg()->text()); });
    else if (watched == w_.db_reqprg())
        guarded([this] { zooms_.zoomApplicationProgram(S("reqprg"), w_.db_reqprg()->text()); });
    else
        return QObject::eventFilter(watched, event);
    // The event is consumed, so the edit's own double click selection or key handling does not
    // follow the zoom, even when the zoom was refused.
    return true;
}

DataDefinitionPages::DataDefinitionPages(Tf_work &work, Tdm_form &dm, Chooser &chooser, WorkbenchHost &host,
                                         DataDefDialogs dialogs)
    : zooms(dm, chooser, host, std::move(dialogs))
{
    // The pages take the main window as their QObject parent, which owns them; the pointers here
    // are only for access.
    models = new ModelsPage(work, dm, zooms);
    appVars = new AppVarsPage(work, dm, zooms);
    programVars = new ProgramVarsPage(work, dm, zooms);
    applicationKeys = new ApplicationZoomKeys(work, zooms);
}

} // namespace kv
