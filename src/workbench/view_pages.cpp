/*
 * Builds the grids that edit a view's aggregates, tables, join conditions and fields, and keeps
 * them in step with the tables behind them. Entering a cell goes through columnEntered, which
 * records the field name of that column; a later zoom hands the recorded name to ViewZooms, so
 * zooming depends on the cell change having been seen first. The current row of t_usa_file decides
 * whether the join grid and its label show, and with which columns. Cells of the fields and join
 * grids also drive the expression panel, which is filled by moving t_espressioni to the matching
 * row.
 */
#include "workbench/view_pages.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/zoom_grid.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace kv {

namespace {

using Col = TableModel::Column;
// Takes the bytes as Latin-1, so the literals passed here must stay within that set: a UTF-8
// accented letter would turn into two characters.
QString S(const char *s) { return QString::fromLatin1(s); }

} // namespace

// The work form becomes the Qt parent and deletes this object with itself. dm is kept by reference
// and must outlive it.
ViewPages::ViewPages(Tf_work &work, Tdm_form &dm, Chooser &chooser, const ProjectContext &context,
                     ViewZoomDialogs dialogs)
    : QObject(&work), w_(work), dm_(dm), zooms_(dm, chooser, context, std::move(dialogs))
{
    QWidget *prop = w_.ts_taskprop();
    dbgrid_aggreg = makeGrid(prop, "dbgrid_aggreg",
                             new TableModel(dm.t_aggreg,
                                            {Col{S("operatore"), S("Function")}, Col{S("campo_view"), S("On field")},
                                             Col{S("result_var"), S("Return into variable")}},
                                            this));
    // Pick lists: only a chosen item is stored, so a key typed into the cell
    // never leaves a kind or function the script writer has no line for.
    dbgrid_aggreg->setLookupColumn(0, {S("SUM"), S("AVG"), S("MIN"), S("MAX")}, 4);
    // A page without a layout is tolerated: the grid is still made, but nothing places it.
    if (QLayout *l = prop->layout())
        l->addWidget(dbgrid_aggreg);

    QWidget *page = w_.ts_main();
    auto *split = new QSplitter(Qt::Vertical, page);
    // Being created as a child of the splitter is enough for QSplitter to take this as a pane, so
    // creation order sets the order of the panes.
    auto *top = new QWidget(split);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid_dbfile = makeGrid(top, "DBGrid_dbfile",
                             new TableModel(dm.t_usa_file,
                                            {Col{S("idriga"), S("#"), true}, Col{S("tipo"), S("Type")},
                                             Col{S("tabella"), S("Table")}, Col{S("con_nome"), S("Alias")},
                                             Col{S("chiave"), S("Order by")}, Col{S("dbname_exp"), S("DB")},
                                             Col{S("tablename_exp"), S("Table name")}},
                                            this));
    l_union = new QLabel(S("Join conditions (for selected Link):"), top);
    dbgrid_union = makeGrid(top, "dbgrid_union",
                            new TableModel(dm.t_union,
                                           {Col{S("idcampo"), S("#")}, Col{S("campo"), S("Field")},
                                            Col{S("rangemin"), S("Min")}, Col{S("rangemax"), S("Max")},
                                            Col{S("not"), S("Not")}, Col{S("like"), S("Like")},
                                            Col{S("init"), S("Init")}},
                                           this));
    // Index 1 is the position of tipo in the column list given to the model above; inserting a
    // column before it means changing this number too.
    DBGrid_dbfile->setLookupColumn(1, Tdm_form::viewTableKinds(), int(Tdm_form::viewTableKinds().size()));
    topLayout->addWidget(DBGrid_dbfile);
    topLayout->addWidget(l_union);
    topLayout->addWidget(dbgrid_union);
    DBGrid_select = makeGrid(split, "DBGrid_select",
                             new TableModel(dm.t_select,
                                            {Col{S("idcampo"), S("Id")}, Col{S("tipo"), S("Type")},
                                             Col{S("tabella"), S("From Table")}, Col{S("campo"), S("Field")},
                                             Col{S("con_nome"), S("Alias")}, Col{S("init"), S("Formula")},
                                             Col{S("rangemin"), S("Min")}, Col{S("rangemax"), S("Max")},
                                             Col{S("not"), S("Not")}, Col{S("like"), S("Like")}},
                                            this));
    DBGrid_select->setPickList(1, {{S("Select"), S("Select")}, {S("Formula"), S("Calculated")}, {S("SQL"), S("SQL")}},
                               3);
    panel_expression_view = new QWidget(page);
    panel_expression_view->setObjectName(S("panel_expression_view"));
    auto *panel = new QVBoxLayout(panel_expression_view);
    panel->setContentsMargins(0, 0, 0, 0);
    m_expression_view = new QPlainTextEdit(panel_expression_view);
    m_expression_view->setReadOnly(true);
    m_expression_view->setMaximumHeight(80);
    panel->addWidget(new QLabel(S("Expression:"), panel_expression_view));
    panel->addWidget(m_expression_view);
    // Stays hidden until showExpression finds a row to display.
    panel_expression_view->hide();
    if (QLayout *l = page->layout()) {
        l->addWidget(split);
        l->addWidget(panel_expression_view);
    }
    // The table row may move or change kind without the grid (another view
    // shown, a view with no tables): the join grid follows the table itself.
    connect(dm.t_usa_file, &Table::currentChanged, this, &ViewPages::updateJoins);
    connect(dm.t_usa_file, &Table::tableReset, this, &ViewPages::updateJoins);
    connect(dm.t_usa_file, &Table::rowChanged, this, &ViewPages::updateJoins);
    // The signals report later changes only, so the starting state is set by hand. The join grid
    // and its label are used without a null test and must exist by now.
    updateJoins();
}

// name is captured as a bare pointer and read again at each zoom, so it must live as long as the
// grid; the string literals passed by the constructor do.
DataGrid *ViewPages::makeGrid(QWidget *page, const char *name, TableModel *model)
{
    // The grid's members are set once makeGrid returns: the zoom finds it by name.
    DataGrid *grid = makeZoomGrid(w_, page, name, model, [this, name] { zoom(findGrid(name)); });
    // The connection belongs to the selection model the grid has now. Giving the grid another
    // model later would create a new selection model and lose this link.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid](const QModelIndex &cur, const QModelIndex &prev) { columnEntered(grid, cur, prev); });
    grid->installEventFilter(this);
    return grid;
}

DataGrid *ViewPages::findGrid(const char *name) const
{
    // The null test matters while the constructor runs, when some of these members are not set
    // yet.
    for (DataGrid *g : {DBGrid_dbfile, dbgrid_union, DBGrid_select, dbgrid_aggreg})
        if (g && g->objectName() == QLatin1String(name))
            return g;
    return nullptr;
}

QString ViewPages::columnOf(DataGrid *grid) const { return currentGridColumn(grid); }

// An invalid index, as when the grid loses its current cell, leaves the last recorded column in
// place, so a zoom still has one to work with.
void ViewPages::columnEntered(DataGrid *grid, const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid())
        return;
    const QString column = columnOf(grid);
    if (grid == DBGrid_dbfile) {
        view_table_column = column;
        updateJoins();
    } else if (grid == dbgrid_union) {
        join_column = column;
        updatePreview(grid);
    } else if (grid == dbgrid_aggreg) {
        aggreg_column = column;
    } else if (grid == DBGrid_select) {
        const TableModel *m = grid->tableModel();
        // The previous column counts only within the same row. Going from tipo to tabella on one
        // row gives "tipo"; arriving at tabella from another row gives an empty string, so the
        // skip rule sees no direction of travel.
        const QString prev = previous.isValid() && previous.row() == current.row()
            ? m->columns().at(previous.column()).name
            : QString();
        const QString to = fieldsColumnSkip(dm_.t_select->text(S("tipo")), column, prev);
        if (to != column && !skipping_) {
            for (int i = 0; i < m->columnCount(); ++i)
                if (m->columns().at(i).name == to) {
                    // setCurrentIndex calls columnEntered again before it returns. The flag stops
                    // that inner call from skipping further, and the inner call records the column
                    // and refreshes the preview, which is why the outer one returns at once. If no
                    // column bears the name, the loop ends and the entered column stands.
                    skipping_ = true;
                    grid->setCurrentIndex(m->index(current.row(), i));
                    skipping_ = false;
                    return;
                }
        }
        view_field_column = columnOf(grid);
        updatePreview(grid);
    }
}

// Uses the column recorded on entry rather than the live one; it is empty until a cell has been
// entered. A null grid, which findGrid gives for an unknown name, is ignored.
void ViewPages::zoom(DataGrid *grid)
{
    if (!grid)
        return;
    if (grid == DBGrid_dbfile)
        zooms_.zoomTables(view_table_column);
    else if (grid == dbgrid_union)
        zooms_.zoomJoins(join_column);
    else if (grid == DBGrid_select)
        zooms_.zoomFields(view_field_column);
    else if (grid == dbgrid_aggreg)
        zooms_.zoomAggregates(aggreg_column);
}

void ViewPages::updateJoins()
{
    // With no table row the kind is an empty string, and the same two rules decide on that.
    const QString kind = dm_.t_usa_file->isEmpty() ? QString() : dm_.t_usa_file->text(S("tipo"));
    const bool visible = joinGridVisible(kind);
    dbgrid_union->setVisible(visible);
    l_union->setVisible(visible);
    const TableModel *m = dbgrid_union->tableModel();
    for (int i = 0; i < m->columnCount(); ++i)
        dbgrid_union->setColumnHidden(
            i, !joinColumnVisible(kind, m->columns().at(i).name));
}

// Both preview rules return an expression number; 0 hides the panel, as is done here for no column
// or no row. Any grid other than the fields grid is treated as the join grid.
void ViewPages::updatePreview(DataGrid *grid)
{
    Table &t = *grid->table();
    const QString column = columnOf(grid);
    if (column.isEmpty() || t.isEmpty()) {
        showExpression(0);
        return;
    }
    const QString value = t.text(column);
    showExpression(grid == DBGrid_select ? fieldsPreviewExpression(t.text(S("tipo")), column, value)
                                         : joinsPreviewExpression(column, value));
}

void ViewPages::showExpression(int number)
{
    // The order matters: locate has to land on the row first, because the text read below takes no
    // row and uses the current one. Zero and negative numbers never reach the lookup.
    if (number <= 0 || !dm_.t_espressioni->locate({S("idexp")}, {number})) {
        panel_expression_view->hide();
        return;
    }
    m_expression_view->setPlainText(dm_.t_espressioni->text(S("estesa")));
    panel_expression_view->show();
}

bool ViewPages::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Esc toggles between the two grids, and returning true keeps the key from the grid that
        // had it.
        if (key->key() == Qt::Key_Escape && watched == DBGrid_dbfile) {
            DBGrid_select->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape && watched == DBGrid_select) {
            DBGrid_dbfile->setFocus();
            return true;
        }
    }
    // enterJoins is called last in this test, so only when the join grid gains focus. When it
    // refuses, focus goes to the tables grid, while the event itself is still passed on.
    if (event->type() == QEvent::FocusIn && watched == dbgrid_union && !zooms_.enterJoins()) {
        DBGrid_dbfile->setFocus();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kv
