/*
 * Builds the grids of the two pages that edit servers, databases, tables, fields and indexes, and
 * routes keyboard work between them. Each grid comes from makeGrid(), which reports the focused
 * column to columnEntered(); zoom() later reads that remembered column to decide which editor or
 * dialog to run. Zooms run inside runZoomGuarded(), and a zoom that leads to another grid hands
 * back a focus target that is applied after the guard returns. escape() walks the opposite way.
 * withDialogs() supplies the dialogs as callables, so the constructor itself depends on no dialog
 * class.
 */
#include "workbench/datadef_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "dataaware/group_view.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/selection_dialogs.h"
#include "workbench/table_move.h"
#include "workbench/view_zooms.h"
#include "workbench/zoom_grid.h"

#include <QAction>
#include <QPointer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace kv {

namespace {

using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }

// Finds a column by its field name, with case respected, and gives -1 when the grid has none.
// Column settings go through it so that reordering a column list needs no other change: in
// DBGrid_databases "asp" gives 4 and "server" gives 1.
int columnNamed(const DataGrid *g, const char *name)
{
    const auto &cols = g->tableModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].name == QLatin1String(name))
            return i;
    return -1;
}

const QVector<PickItem> kDirections{{QStringLiteral("Ascending"), QStringLiteral("A")},
                                    {QStringLiteral("Descending"), QStringLiteral("D")}};

} // namespace

// The main window becomes the QObject parent and so owns this object. The dialogs are moved into
// zooms_, so later code must reach them through zooms_.dialogs() and not through the parameter.
DataDefPages::DataDefPages(Tf_work &work, Tdm_form &dm, TableDefDialogs dialogs)
    : QObject(&work), w_(work), dm_(dm), zooms_(dm, std::move(dialogs))
{
    // --- "Servers and databases" ---------------------------------------------------
    QWidget *servers = w_.ts_database();
    auto *split = new QSplitter(Qt::Vertical, servers);
    dbgrid_server = makeGrid(split, "dbgrid_server",
                             new GridModel(dm.t_servers,
                                           {Col{S("nomeserver"), S("Name")}, Col{S("tiposerver"), S("Engine")},
                                            Col{S("nomefisico"), S("Physical Name")}, Col{S("utente"), S("User")},
                                            Col{S("password"), S("Password")},
                                            Col{S("chunksize"), S("Data chunk size")}},
                                           this));
    dbgrid_server->setPasswordColumn(columnNamed(dbgrid_server, "password"));
    DBGrid_databases = makeGrid(split, "DBGrid_databases",
                                new GridModel(dm.t_databases,
                                              {Col{S("nomedb"), S("Name")}, Col{S("server"), S("Server")},
                                               Col{S("nomefisicodb"), S("Physical Name")}, Col{S("owner"), S("Schema")},
                                               Col{S("asp"), S("Asp")}, Col{S("check_esist_tab"), S("Modify tables")}},
                                              this));
    DBGrid_databases->setLookupColumn(columnNamed(DBGrid_databases, "asp"),
                                      {S("False"), S("Column"), S("Schema"), S("Database")}, 4);
    DBGrid_databases->setCheckMarkColumn(columnNamed(DBGrid_databases, "check_esist_tab"));
    DBGrid_databases->setEditButtonColumn(columnNamed(DBGrid_databases, "server"), false);
    // The server is chosen under the same guard as a zoom, and the viewport is repainted
    // afterwards so the grid shows the value now in the row. The number the signal carries is not
    // used.
    connect(DBGrid_databases, &DataGrid::editButtonClicked, this, [this](int) {
        runZoomGuarded(dm_.t_databases, [this] { zooms_.chooseServer(); });
        DBGrid_databases->viewport()->update();
    });
    // The splitter is already a child of the page, so the page owns it even without a layout; the
    // layout only gives it its size and place.
    if (QLayout *l = servers->layout())
        l->addWidget(split);

    // --- "Tables" --------------------------------------------------------------------
    QWidget *tables = w_.ts_tabelle();
    auto *tablesSplit = new QSplitter(Qt::Vertical, tables);
    // The tables grid and its grouped view share this host, which takes the upper half of the
    // splitter. Only the GroupByView is put into the host's layout, as it is the one that works
    // with the grid.
    auto *tablesHost = new QWidget(tablesSplit);
    auto *hostLayout = new QVBoxLayout(tablesHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    dbgrid_tabelle = makeGrid(tablesHost, "dbgrid_tabelle",
                              new GridModel(dm.t_tabelle,
                                            {Col{S("Id"), S("Id"), true}, Col{S("Nome"), S("Table")},
                                             Col{S("Nome_fisico"), S("Physical name")},
                                             Col{S("database"), S("Database")},
                                             Col{S("chiaveprimaria"), S("Primary key")}, Col{S("folder"), S("Folder")}},
                                            this));
    dbgrid_tabelle->setIncrementalSearchColumn(columnNamed(dbgrid_tabelle, "Nome"));
    w_.dbnav()->setAppending(dm.t_tabelle);
    tables_group = new GroupByView(dbgrid_tabelle, tablesHost);
    hostLayout->addWidget(tables_group);
    // The grouped rows are read-only: the record commands act on nothing there.
    w_.bindToNavigator(tables_group->groupTree(), nullptr);

    tables_move = new QAction(S("&Move"), dbgrid_tabelle);
    tables_move->setObjectName(S("tables_move"));
    tables_move->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Ctrl+M answers only while the focus is in the tables grid or one of its child widgets, such
    // as an open cell editor, so the key stays free on the rest of the window.
    tables_move->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Being the action's parent is not enough: a shortcut works only once the action is added to a
    // widget.
    dbgrid_tabelle->addAction(tables_move);
    connect(tables_move, &QAction::triggered, this, &DataDefPages::moveTables);
    tables_group_item = new QAction(S("Group"), dbgrid_tabelle);
    tables_group_item->setObjectName(S("tables_group"));
    dbgrid_tabelle->addAction(tables_group_item);
    connect(tables_group_item, &QAction::triggered, this, [this] { tables_group->toggleBox(); });

    auto *bottom = new QSplitter(Qt::Horizontal, tablesSplit);
    DBGrid_campi = makeGrid(bottom, "DBGrid_campi",
                            new GridModel(dm.t_campi,
                                          {Col{S("id_campo"), S("#")}, Col{S("nomecampo"), S("Field")},
                                           Col{S("dbname"), S("Physical Name")}, Col{S("picture"), S("Data type"), true}},
                                          this));
    IndexesPages = new QTabWidget(bottom);
    IndexesPages->setObjectName(S("IndexesPages"));
    // Builds one inner page with index heads on the left and their segments on the right. The
    // grids are handed back through pointers to the member pointers, because both pages share this
    // code but fill different members. It captures by reference and must therefore be called only
    // inside this constructor.
    auto indexPage = [&](const char *pageName, const char *caption, Table *heads, Table *segments,
                         const char *headsName, const char *segmentsName, DataGrid **headsGrid,
                         DataGrid **segmentsGrid) {
        auto *page = new QWidget(IndexesPages);
        page->setObjectName(S(pageName));
        auto *pl = new QHBoxLayout(page);
        pl->setContentsMargins(2, 2, 2, 2);
        *headsGrid = makeGrid(page, headsName,
                              new GridModel(heads, {Col{S("id_indice"), S("#")}, Col{S("nomekey"), S("Index")}}, this));
        *segmentsGrid = makeGrid(page, segmentsName,
                                 new GridModel(segments,
                                               {Col{S("id_segmento"), S("#")}, Col{S("segmento"), S("Segment")},
                                                Col{S("direzione"), S("Asc/Desc")}},
                                               this));
        (*segmentsGrid)->setPickList(columnNamed(*segmentsGrid, "direzione"), kDirections, 2);
        pl->addWidget(*headsGrid);
        pl->addWidget(*segmentsGrid);
        IndexesPages->addTab(page, S(caption));
        return page;
    };
    ts_unique = indexPage("ts_unique", "Unique indexes", dm.t_indicitesta, dm.t_indici, "dbgrid_indici",
                          "dbgrid_segmenti", &dbgrid_indici, &dbgrid_segmenti);
    ts_notunique = indexPage("ts_notunique", "Not unique indexes", dm.t_indicitestanu, dm.t_indicinu,
                             "dbgrid_notunique", "dbgrid_segmentinu", &dbgrid_notunique, &dbgrid_segmentinu);
    // Both widgets were made with this splitter as parent; adding them again fixes their order,
    // fields on the left and index pages on the right.
    bottom->addWidget(DBGrid_campi);
    bottom->addWidget(IndexesPages);
    // Equal factors share extra height evenly between the tables grid and the panes below it.
    tablesSplit->setStretchFactor(0, 1);
    tablesSplit->setStretchFactor(1, 1);
    if (QLayout *l = tables->layout())
        l->addWidget(tablesSplit);

    // Entering "Tables" puts the focus into the tables grid (also when the
    // page itself is given the focus).
    tables->setFocusProxy(dbgrid_tabelle);
    connect(&w_, &Tf_work::pageShown, this, [this](QWidget *page) {
        // While the rows are grouped the tables grid is not given the focus: null is passed, which
        // focus() ignores, so the focus stays where it is.
        if (page == w_.ts_tabelle())
            focus(tables_group->isGrouped() ? nullptr : dbgrid_tabelle);
    });
}

// The lambdas below hold plain pointers to the dialogs. The dialogs made here are children of the
// main window, and a Tf_sceltachiave passed in by the caller must live as long as the pages do.
// The pages returned are owned by the main window too.
DataDefPages *DataDefPages::withDialogs(Tf_work &work, Tdm_form &dm, Chooser *chooser, Tf_sceltachiave *keys,
                                        std::function<bool(const QString &model)> model,
                                        std::function<QStringList()> fields,
                                        std::function<std::optional<MoveRowsInput>(const QString &caption)> moveRows)
{
    auto *engines = new Tf_sceltadbengine(&work);
    auto *servers = new Tf_sceltaserver(dm, &work);
    auto *databases = new Tf_sceltadb(dm, &work);
    // Only a dialog made here gets the window flag; one passed in keeps the flags its owner gave
    // it.
    if (!keys) {
        keys = new Tf_sceltachiave(dm, chooser, &work);
        keys->setWindowFlag(Qt::Window);
    }
    // The flag makes each dialog a window of its own although its parent is the main window.
    for (QDialog *d : std::initializer_list<QDialog *>{engines, servers, databases})
        d->setWindowFlag(Qt::Window);
    TableDefDialogs dialogs;
    // No value means that nothing was chosen. Accepting is not enough, since a list can have a
    // current item that is not selected; both are checked before the engine is read.
    dialogs.engine = [engines]() -> std::optional<QString> {
        if (engines->exec() != QDialog::Accepted)
            return std::nullopt;
        QListWidgetItem *it = engines->list()->currentItem();
        if (!it || !it->isSelected())
            return std::nullopt;
        return engines->selectedEngine();
    };
    dialogs.server = [servers] { return servers->exec() == QDialog::Accepted; };
    dialogs.database = [databases] { return databases->exec() == QDialog::Accepted; };
    // The same dialog object is used for every call and may be shared with other callers, so its
    // inputs are set anew before each exec(). Non-unique indexes are switched off because a
    // primary key is being chosen.
    dialogs.primaryKey = [keys](const QString &preset) -> std::optional<QString> {
        keys->preset_index = preset;
        keys->with_nonunique = false;
        if (keys->exec() != QDialog::Accepted)
            return std::nullopt;
        return keys->chosen_index;
    };
    dialogs.model = std::move(model);
    dialogs.fields = std::move(fields);
    dialogs.moveRows = std::move(moveRows);
    return new DataDefPages(work, dm, std::move(dialogs));
}

DataGrid *DataDefPages::makeGrid(QWidget *parent, const char *name, TableModel *model)
{
    // The zoom runs by the grid it is made for, known once it exists.
    auto self = std::make_shared<QPointer<DataGrid>>();
    // The callback is needed before the grid exists, so it holds a shared slot that is filled on
    // the next line. The slot is a QPointer: once the grid is destroyed it reads null, and zoom()
    // returns at once.
    DataGrid *grid = makeZoomGrid(w_, parent, name, model, [this, self] { zoom(self->data()); });
    *self = grid;
    // This listens to the selection model the grid has now. Giving the grid another model later
    // would replace the selection model, and column changes would no longer arrive here.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid](const QModelIndex &cur) {
                // An invalid index means there is no current cell, for example after a reset; the
                // column remembered last is kept then.
                if (cur.isValid())
                    columnEntered(grid);
            });
    // Coming back to a grid need not change its current cell, so entering it records the column as
    // well.
    connect(grid, &DataGrid::entered, this, [this, grid] { columnEntered(grid); });
    // Only a plain Esc is looked at, and the hook returns true only when escape() has moved the
    // focus.
    grid->setKeyHook([this, grid](QKeyEvent *e) {
        return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && escape(grid);
    });
    return grid;
}

// Remembers the field name of the current column under the grid it belongs to. The unique and
// non-unique grids share heads_column and segments_column, so these hold the value of whichever of
// the pair was entered last. The tables grid writes to the main window's find_field instead.
void DataDefPages::columnEntered(DataGrid *grid)
{
    const QString column = currentGridColumn(grid);
    if (grid == dbgrid_server)
        servers_column = column;
    else if (grid == DBGrid_databases)
        databases_column = column;
    else if (grid == dbgrid_tabelle)
        w_.find_field = column;
    else if (grid == DBGrid_campi)
        fields_column = column;
    else if (grid == dbgrid_indici || grid == dbgrid_notunique)
        heads_column = column;
    else if (grid == dbgrid_segmenti || grid == dbgrid_segmentinu)
        segments_column = column;
}

// Whatever is current other than ts_notunique, even no page at all, counts as the unique page.
DataGrid *DataDefPages::indexGridShown() const
{
    return IndexesPages->currentWidget() == ts_notunique ? dbgrid_notunique : dbgrid_indici;
}

DataGrid *DataDefPages::segmentGridShown() const
{
    return IndexesPages->currentWidget() == ts_notunique ? dbgrid_segmentinu : dbgrid_segmenti;
}

void DataDefPages::focus(DataGrid *grid)
{
    if (grid)
        grid->setFocus(Qt::OtherFocusReason);
}

void DataDefPages::zoom(DataGrid *grid)
{
    if (!grid)
        return;
    Table *t = grid->table();
    // The column is read again right before the zoom, so the dispatch below works with the current
    // cell and not with an older value.
    columnEntered(grid);
    // The target stays at Stay unless the guarded code sets it, so a zoom that does not run to
    // that point leaves the focus alone.
    TablesFocus next = TablesFocus::Stay;
    runZoomGuarded(t, [&] {
        if (grid == dbgrid_server)
            zooms_.zoomServers(servers_column);
        else if (grid == DBGrid_databases)
            zooms_.zoomDatabases(databases_column);
        else if (grid == dbgrid_tabelle)
            next = zooms_.zoomTables(w_.find_field);
        else if (grid == DBGrid_campi)
            next = zooms_.zoomFields(fields_column);
        else if (grid == dbgrid_indici || grid == dbgrid_notunique)
            next = TablesFocus::Segments;
        else if ((grid == dbgrid_segmenti || grid == dbgrid_segmentinu) && segments_column == QLatin1String("segmento"))
            zooms_.chooseSegments(*t);
    });
    // The focus moves only after the guarded work has ended. For example, F5 in dbgrid_notunique
    // sets Segments and lands in dbgrid_segmentinu.
    switch (next) {
    case TablesFocus::Fields:
        focus(DBGrid_campi);
        break;
    case TablesFocus::Indexes:
        focus(indexGridShown());
        break;
    case TablesFocus::Segments:
        // The choice follows the grid the zoom came from and not the inner page shown.
        focus(grid == dbgrid_notunique ? dbgrid_segmentinu : dbgrid_segmenti);
        break;
    case TablesFocus::Stay:
        break;
    }
}

// Goes one level up: segments to their own index heads, and index heads or fields to the tables
// grid. From dbgrid_segmentinu, two presses pass through dbgrid_notunique to dbgrid_tabelle.
bool DataDefPages::escape(DataGrid *grid)
{
    if (grid == dbgrid_indici || grid == dbgrid_notunique || grid == DBGrid_campi) {
        focus(dbgrid_tabelle);
        return true;
    }
    if (grid == dbgrid_segmenti) {
        focus(dbgrid_indici);
        return true;
    }
    if (grid == dbgrid_segmentinu) {
        focus(dbgrid_notunique);
        return true;
    }
    // The tables, servers and databases grids have no level above them, so Esc is reported as not
    // handled.
    return false;
}

void DataDefPages::moveTables()
{
    // A unit not held is refused with the table's own message before the
    // dialog is shown.
    if (!zooms_.dialogs().moveRows || !tableHeld(*dm_.t_tabelle))
        return;
    // An empty result means the dialog gave no range, and nothing is moved.
    const std::optional<MoveRowsInput> rows = zooms_.dialogs().moveRows(S("Select rows to move"));
    if (!rows)
        return;
    // The kv:: prefix is required: inside this class the plain name finds the member without
    // parameters and hides the free function that does the move.
    runZoomGuarded(dm_.t_tabelle, [&] { kv::moveTables(dm_, rows->from, rows->to); });
    dbgrid_tabelle->viewport()->update();
}

} // namespace kv
