// The "Servers and databases" and "Tables" editors: the zooms of every grid
// by the focused column with injected answers (Cancel and empty answers
// writing nothing, a unit not held refused naming it), the segment choice,
// the focus walk across the grids of "Tables", the password column of the
// servers grid, "&Move", "Group", F4 appending a table and the edit button
// of "Server"; screenshots of both pages.
#include "workbench/datadef_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/group_view.h"
#include "platform/table_model.h"
#include "repository/rules_test_support.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace kv;
using namespace kvtest;

namespace {

// Tests the editors of servers, databases, tables, fields and indexes at three levels: the zooms
// alone, the pages in a shown window with scripted dialogs, and the pages with their real dialogs.
// fillDefinitions() loads the same small set of definitions for each level, and answering() turns
// an Answers record into the dialog slots, so a test sets the answers, triggers a zoom and reads
// the tables. Keys go to the widget that has the focus, so the page tests must place the focus
// before they press one.
QString S(const char *s) { return QString::fromLatin1(s); }

// Two servers, two databases, two tables with fields and indexes, models.
void fillDefinitions(Tdm_form &dm)
{
    // The tables must exist and be writable before the rows are added, so creating them and
    // switching both units on comes first.
    dm.createTables();
    dm.attiva_disattiva_dbrep(true);
    dm.attiva_disattiva_tables(true);
    dm.t_modelli->setReadOnly(false);
    add(*dm.t_servers, {{"nomeserver", S("main")}, {"tiposerver", S("mysql")}, {"nomefisico", S("db.local")},
                        {"utente", S("app")}, {"password", S("s3cret!")}});
    add(*dm.t_servers, {{"nomeserver", S("spare")}, {"tiposerver", S("postgres")}, {"nomefisico", S("10.0.0.2")}});
    add(*dm.t_databases, {{"nomedb", S("sales")}, {"server", S("main")}, {"asp", S("False")}});
    add(*dm.t_databases, {{"nomedb", S("stock")}, {"server", S("spare")}, {"asp", S("Schema")}});
    // Fields and indexes are added while their table is the current record, and segments while
    // their index is, which is how they come to belong to it. Each table ends up with three
    // fields, a unique index on id and a non-unique one on name.
    for (const char *name : {"orders", "customers"}) {
        add(*dm.t_tabelle, {{"Nome", S(name)}, {"database", S("sales")}, {"folder", S("root")}});
        add(*dm.t_campi, {{"nomecampo", S("id")}, {"picture", S("num")}});
        add(*dm.t_campi, {{"nomecampo", S("name")}, {"picture", S("text")}});
        add(*dm.t_campi, {{"nomecampo", S("date")}, {"picture", S("text")}});
        add(*dm.t_indicitesta, {{"nomekey", QString(S(name) + S("_pk"))}});
        add(*dm.t_indici, {{"segmento", S("id")}});
        add(*dm.t_indicitestanu, {{"nomekey", QString(S(name) + S("_by_name"))}});
        add(*dm.t_indicinu, {{"segmento", S("name")}, {"direzione", S("D")}});
    }
    add(*dm.t_modelli, {{"idmodello", S("num")}, {"tipo_dato", S("Number")}});
    add(*dm.t_modelli, {{"idmodello", S("text")}, {"tipo_dato", S("Alpha")}});
    // The tests rely on this starting point: server main, database sales, table orders and model
    // num are the current records.
    for (Table *t : {dm.t_servers, dm.t_databases, dm.t_tabelle, dm.t_modelli})
        t->first();
    // Filling the tables counts as changing them, so the flags are lowered to let a test see only
    // its own changes.
    dm.tables_modified = dm.servers_modified = false;
}

// Answers of the dialogs, with a count of the calls.
struct Answers {
    // No value is Cancel, while a null string is the empty entry of the list being chosen, which
    // clears the column.
    std::optional<QString> engine;
    // Each flag tells whether that dialog was accepted. The chosen row is not returned but left
    // current in the dialog's table, named by the strings below.
    bool server = false, database = false, model = false;
    QString serverRow, databaseRow, modelRow;   // the row each dialog leaves current
    std::optional<QString> key;
    // An empty list stands for Cancel.
    QStringList fields;
    std::optional<MoveRowsInput> move;
    int calls = 0;
    // Holds the last text handed to a dialog: the current key, the current model or the caption of
    // the move dialog, whichever was opened last.
    QString preset;
};

// The slots keep references to the repository and to the answers, so both must outlive the object
// that receives them. In return, a test can change an answer at any time and the next dialog will
// use it.
TableDefDialogs answering(Tdm_form &dm, Answers &a)
{
    TableDefDialogs d;
    d.engine = [&a] { ++a.calls; return a.engine; };
    // The row is moved even when the answer is Cancel. The cancelled cases thereby show that a
    // changed current row alone does not make the zoom write.
    d.server = [&a, &dm] {
        ++a.calls;
        dm.t_servers->locate({S("nomeserver")}, {a.serverRow});
        return a.server;
    };
    d.database = [&a, &dm] {
        ++a.calls;
        dm.t_databases->locate({S("nomedb")}, {a.databaseRow});
        return a.database;
    };
    d.primaryKey = [&a](const QString &preset) { ++a.calls; a.preset = preset; return a.key; };
    d.model = [&a, &dm](const QString &preset) {
        ++a.calls;
        a.preset = preset;
        // Like the server and database dialogs, this one moves the current row before it answers,
        // whatever the answer is.
        dm.t_modelli->locate({S("idmodello")}, {a.modelRow});
        return a.model;
    };
    d.fields = [&a] { ++a.calls; return a.fields; };
    d.moveRows = [&a](const QString &caption) { ++a.calls; a.preset = caption; return a.move; };
    return d;
}

class TableDefZoomsTest : public RepoTest {
protected:
    // Declared before the zooms, whose slots refer to it, so it is destroyed after them.
    Answers a;
    std::unique_ptr<TableDefZooms> zooms;
    void SetUp() override
    {
        fillDefinitions(dm);
        zooms = std::make_unique<TableDefZooms>(dm, answering(dm, a));
    }
};

} // namespace

// grid x focused column -> answer -> the column written (or not).
TEST_F(TableDefZoomsTest, EveryZoomWritesItsAnswerIntoTheFocusedColumn)
{
    // One case: how the answers are set, which zoom runs and which column is then read. The zooms
    // of tables and fields give a TablesFocus, so their lambdas return true to fit the common
    // signature.
    struct Case {
        const char *name;
        std::function<void()> answer;
        std::function<bool()> zoom;
        Table *table;
        const char *column;
        const char *expected;   // nullptr: unchanged
    };
    // Answers stay in the record from one case to the next, so every case sets the ones it depends
    // on itself, including the resets that mean Cancel.
    const std::vector<Case> cases = {
        {"engine", [&] { a.engine = S("oracle"); }, [&] { return zooms->zoomServers(S("tiposerver")); },
         dm.t_servers, "tiposerver", "oracle"},
        {"engine, the empty entry", [&] { a.engine = QString(); }, [&] { return zooms->zoomServers(S("tiposerver")); },
         dm.t_servers, "tiposerver", ""},
        {"engine cancelled", [&] { a.engine.reset(); }, [&] { return zooms->zoomServers(S("tiposerver")); },
         dm.t_servers, "tiposerver", nullptr},
        {"servers, another column", [&] { a.engine = S("db2"); }, [&] { return zooms->zoomServers(S("utente")); },
         dm.t_servers, "tiposerver", nullptr},
        {"server", [&] { a.server = true; a.serverRow = S("spare"); },
         [&] { return zooms->zoomDatabases(S("server")); }, dm.t_databases, "server", "spare"},
        {"server cancelled", [&] { a.server = false; a.serverRow = S("spare"); },
         [&] { return zooms->zoomDatabases(S("server")); }, dm.t_databases, "server", nullptr},
        {"databases, another column", [&] { a.server = true; a.serverRow = S("spare"); },
         [&] { return zooms->zoomDatabases(S("owner")); }, dm.t_databases, "server", nullptr},
        {"the server's edit button", [&] { a.server = true; a.serverRow = S("spare"); },
         [&] { return zooms->chooseServer(); }, dm.t_databases, "server", "spare"},
        {"database", [&] { a.database = true; a.databaseRow = S("stock"); },
         [&] { zooms->zoomTables(S("database")); return true; }, dm.t_tabelle, "database", "stock"},
        {"database cancelled", [&] { a.database = false; a.databaseRow = S("stock"); },
         [&] { zooms->zoomTables(S("database")); return true; }, dm.t_tabelle, "database", nullptr},
        {"primary key", [&] { a.key = S("orders_pk"); },
         [&] { zooms->zoomTables(S("chiaveprimaria")); return true; }, dm.t_tabelle, "chiaveprimaria", "orders_pk"},
        {"primary key cancelled", [&] { a.key.reset(); },
         [&] { zooms->zoomTables(S("chiaveprimaria")); return true; }, dm.t_tabelle, "chiaveprimaria", nullptr},
        {"model", [&] { a.model = true; a.modelRow = S("text"); },
         [&] { zooms->zoomFields(S("picture")); return true; }, dm.t_campi, "picture", "text"},
        {"model cancelled", [&] { a.model = false; a.modelRow = S("text"); },
         [&] { zooms->zoomFields(S("picture")); return true; }, dm.t_campi, "picture", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.table->first();
        // The current field is set after the table's own first(), because moving to another table
        // record changes which fields are in view.
        dm.t_campi->first();
        const QString before = c.table->text(S(c.column));
        c.answer();
        c.zoom();
        // An expected "" is a real pointer and demands an empty column, as in the case of the
        // empty engine entry. Only nullptr asks for the former text.
        EXPECT_EQ(c.table->text(S(c.column)), c.expected ? S(c.expected) : before);
        if (!c.expected) {
            EXPECT_FALSE(c.table->isModified());
        }
        // A row left in edit must not reach the next case, so the post is followed by a cancel
        // that drops whatever is still pending.
        runCancellable([&] { c.table->post(); });
        c.table->cancel();
    }
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(TableDefZoomsTest, PresetsAndTheFocusMovesOfTheTablesZooms)
{
    dm.t_tabelle->edit();
    dm.t_tabelle->setValue(S("chiaveprimaria"), S("orders_pk"));
    dm.t_tabelle->post();
    // A cancelled dialog still records the preset it was given, so the current key can be checked
    // without changing the table.
    a.key.reset();
    zooms->zoomTables(S("chiaveprimaria"));
    EXPECT_EQ(a.preset, S("orders_pk"));
    a.model = false;
    dm.t_campi->first();
    zooms->zoomFields(S("picture"));
    EXPECT_EQ(a.preset, S("num"));
    // The two dialogs above were counted, so the counter starts again to show that the columns
    // below open none.
    a.calls = 0;
    // Columns without a dialog answer with the place the focus should go: Id leads on to the
    // fields, Nome stays, and the two field columns lead to the indexes.
    EXPECT_EQ(zooms->zoomTables(S("Id")), TablesFocus::Fields);
    EXPECT_EQ(zooms->zoomTables(S("Nome")), TablesFocus::Stay);
    EXPECT_EQ(zooms->zoomFields(S("nomecampo")), TablesFocus::Indexes);
    EXPECT_EQ(zooms->zoomFields(S("id_campo")), TablesFocus::Indexes);
    EXPECT_EQ(a.calls, 0);
}

// A unit not held: the table's refusal names the unit; no dialog, no write.
TEST_F(TableDefZoomsTest, AUnitNotHeldIsRefusedNamingIt)
{
    dm.attiva_disattiva_dbrep(false);
    dm.attiva_disattiva_tables(false);
    // Every dialog is set to accept with a value different from the stored one, so any zoom that
    // got past the refusal would leave a visible change.
    a.engine = S("oracle");
    a.server = a.database = a.model = true;
    a.key = S("x");
    a.fields = list({"name"});
    a.serverRow = S("spare");
    a.databaseRow = S("stock");
    a.modelRow = S("text");
    zooms->zoomServers(S("tiposerver"));
    zooms->zoomDatabases(S("server"));
    zooms->zoomTables(S("database"));
    zooms->zoomTables(S("chiaveprimaria"));
    zooms->zoomFields(S("picture"));
    zooms->chooseSegments(*dm.t_indici);
    EXPECT_EQ(a.calls, 0);
    const QStringList texts = prompter.texts();
    // One refusal for each of the six calls, in the order of the calls: the first two belong to
    // the servers unit, the other four to the tables unit.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_TRUE(texts[0].contains(S("Servers and databases are not checked out"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(S("Servers and databases are not checked out")));
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(texts[i].contains(S("The tables are not checked out"))) << texts[i].toStdString();
    // These are the values from fillDefinitions(), untouched by the answers.
    EXPECT_EQ(dm.t_servers->text(S("tiposerver")), S("mysql"));
    EXPECT_EQ(dm.t_tabelle->text(S("database")), S("sales"));
    EXPECT_EQ(dm.t_indici->text(S("segmento")), S("id"));
    EXPECT_FALSE(dm.tables_modified);
    EXPECT_FALSE(dm.servers_modified);
}

TEST_F(TableDefZoomsTest, SegmentChoice)
{
    Table &seg = *dm.t_indici;
    dm.t_tabelle->first();
    // One field fills the current row.
    a.fields = list({"name"});
    // The index starts with the single segment id. One picked field replaces it in place, so the
    // list still has one row afterwards.
    EXPECT_TRUE(zooms->chooseSegments(seg));
    EXPECT_EQ(seg.text(S("segmento")), S("name"));
    seg.post();
    EXPECT_EQ(column(seg, "segmento"), list({"name"}));
    // Three append three, in the order picked.
    a.fields = list({"date", "id", "name"});
    EXPECT_TRUE(zooms->chooseSegments(seg));
    EXPECT_EQ(column(seg, "segmento"), list({"name", "date", "id", "name"}));
    // The numbers go on from the existing row, so the three new segments become 2, 3 and 4.
    EXPECT_EQ(column(seg, "id_segmento"), list({"1", "2", "3", "4"}));
    // Several picked fields are posted by the choice itself, and the table is back in browse state
    // without a post from the test.
    EXPECT_EQ(seg.state(), EditState::Browse);
    // A pending new row is dropped first; a posted one keeps its field.
    seg.append();
    // The pending row would have been the fifth. It vanishes, and id and date take places five and
    // six.
    seg.setValue(S("segmento"), S("pending"));
    a.fields = list({"id", "date"});
    EXPECT_TRUE(zooms->chooseSegments(seg));
    EXPECT_EQ(column(seg, "segmento"), list({"name", "date", "id", "name", "id", "date"}));
    // An edited posted row keeps its old field.
    seg.first();
    seg.edit();
    seg.setValue(S("segmento"), S("changed"));
    a.fields = list({"name", "id"});
    // The unposted text "changed" is given up, so the first segment is still name, and the two
    // picks bring the six rows to eight.
    zooms->chooseSegments(seg);
    EXPECT_EQ(column(seg, "segmento").front(), S("name"));
    EXPECT_EQ(column(seg, "segmento").size(), 8);
    // Cancelled: nothing.
    a.fields.clear();
    EXPECT_FALSE(zooms->chooseSegments(seg));
    EXPECT_EQ(column(seg, "segmento").size(), 8);
    // The other kind of index works the same.
    a.fields = list({"date", "id"});
    EXPECT_TRUE(zooms->chooseSegments(*dm.t_indicinu));
    // This index also had one segment to begin with, name, and the two picks follow it.
    EXPECT_EQ(column(*dm.t_indicinu, "segmento"), list({"name", "date", "id"}));
    EXPECT_TRUE(dm.tables_modified);
}

namespace {

// Builds the pages in a real window but keeps the dialogs scripted. The window is released in
// TearDown, while the repository and the answers that the dialog slots refer to still exist.
class DataDefPagesTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    Tdm_form dm;
    Answers a;
    std::unique_ptr<Tf_work> w;
    DataDefPages *pages = nullptr;

    void SetUp() override
    {
        fillDefinitions(dm);
        w = std::make_unique<Tf_work>();
        // The pages are attached before the window is first shown, so its first showing already
        // includes their grids.
        pages = new DataDefPages(*w, dm, answering(dm, a));
        w->resize(1100, 720);
        w->show();
        // Focus changes and key presses depend on an active window, so the set-up waits until the
        // window is exposed and then active before a test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override { w.reset(); }

    void showPage(QWidget *page) { showWorkbenchPage(*w, page); }
    // Finds a column by its name in the grid's model, so the tests do not depend on the order of
    // the columns. An unknown name gives -1, which makes an invalid index.
    static int columnOf(DataGrid *g, const char *name)
    {
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(name))
                return i;
        return -1;
    }
    static void focusCell(DataGrid *g, const char *column)
    {
        g->setFocus();
        // A grid with no current row reports a negative one, in which case the first row is used.
        const int row = std::max(0, g->tableModel()->currentRow());
        g->setCurrentIndex(g->model()->index(row, columnOf(g, column)));
        // Lets the handlers of the focus and cell change run, since a key pressed next acts on the
        // column they recorded.
        QApplication::processEvents();
    }
    // Sends the key to whichever widget has the focus at that moment, so a sequence of calls
    // follows the focus as it moves. Events are processed afterwards so that the next check or key
    // sees the result.
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QApplication::processEvents();
    }
};

} // namespace

// Walks from the tables to the fields, the indexes and the segments with F5 and back with Escape,
// checking at each stop which grid has the focus and, at several, which table the navigator
// serves.
TEST_F(DataDefPagesTest, TheTablesFocusWalkAcrossTheGrids)
{
    showPage(w->ts_tabelle());
    // Showing the page puts the focus into the tables grid.
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_tabelle);
    focusCell(pages->dbgrid_tabelle, "Id");
    EXPECT_EQ(w->find_field, S("Id"));
    EXPECT_EQ(w->dbnav()->dataSource(), dm.t_tabelle);
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), pages->DBGrid_campi);
    EXPECT_EQ(w->dbnav()->dataSource(), dm.t_campi);
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_indici);
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_segmenti);
    EXPECT_EQ(w->dbnav()->dataSource(), dm.t_indici);
    // The way back is shorter than the way in: Escape goes from the segments to the indexes and
    // from there straight to the tables, without stopping at the fields.
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_indici);
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_tabelle);
    // The same walk through the non-unique indexes when their page is shown.
    pages->IndexesPages->setCurrentWidget(pages->ts_notunique);
    focusCell(pages->dbgrid_tabelle, "Id");
    key(Qt::Key_F5);
    // The cell is put on nomecampo because F5 leads on to the indexes from there, whereas on
    // picture it would open the model dialog.
    focusCell(pages->DBGrid_campi, "nomecampo");
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_notunique);
    EXPECT_EQ(w->dbnav()->dataSource(), dm.t_indicitestanu);
    key(Qt::Key_F5);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_segmentinu);
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_notunique);
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_tabelle);
    // F5 on the segment column runs the segment choice of that grid.
    pages->IndexesPages->setCurrentWidget(pages->ts_unique);
    a.fields = list({"date", "name"});
    // The column decides what F5 does in this grid, so the cell is placed on segmento before the
    // key is pressed.
    focusCell(pages->dbgrid_segmenti, "segmento");
    key(Qt::Key_F5);
    // The existing segment id stays and the two picks are appended after it.
    EXPECT_EQ(column(*dm.t_indici, "segmento"), list({"id", "date", "name"}));
    // The count also covers the walk above, so it shows that moving between the grids opened no
    // dialog.
    EXPECT_EQ(a.calls, 1);
    // Leaving the page and coming back focuses the tables grid again.
    showPage(w->ts_database());
    showPage(w->ts_tabelle());
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_tabelle);
    pages->DBGrid_campi->setFocus();
    // Focus given to the page itself is passed on to the tables grid, even though the fields grid
    // had it a moment before.
    w->ts_tabelle()->setFocus(Qt::ShortcutFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), pages->dbgrid_tabelle);
    QApplication::processEvents();
    screenshot(*w->ts_tabelle(), "tables_page");
}

TEST_F(DataDefPagesTest, ZoomsFromTheGridsWriteTheFocusedColumn)
{
    showPage(w->ts_database());
    a.engine = S("sqlite3");
    focusCell(pages->dbgrid_server, "tiposerver");
    // The page remembers the column entered last, and the zoom works on that one.
    EXPECT_EQ(pages->servers_column, S("tiposerver"));
    key(Qt::Key_F5);
    EXPECT_EQ(dm.t_servers->text(S("tiposerver")), S("sqlite3"));
    a.server = true;
    a.serverRow = S("spare");
    focusCell(pages->DBGrid_databases, "server");
    key(Qt::Key_F5);
    EXPECT_EQ(dm.t_databases->text(S("server")), S("spare"));
    // The edit button of "Server" runs the same choice.
    a.serverRow = S("main");
    const QModelIndex cell = pages->DBGrid_databases->currentIndex();
    // The click lands five pixels inside the right edge of the cell, where the edit button is. As
    // the server was just set to spare, a change to main can only come from this click.
    const QRect r = pages->DBGrid_databases->visualRect(cell);
    QTest::mouseClick(pages->DBGrid_databases->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(r.right() - 5, r.center().y()));
    EXPECT_EQ(dm.t_databases->text(S("server")), S("main"));
    QApplication::processEvents();
    screenshot(*w->ts_database(), "servers_page");

    showPage(w->ts_tabelle());
    a.database = true;
    a.databaseRow = S("stock");
    focusCell(pages->dbgrid_tabelle, "database");
    key(Qt::Key_F5);
    EXPECT_EQ(dm.t_tabelle->text(S("database")), S("stock"));
    a.key = S("orders_pk");
    focusCell(pages->dbgrid_tabelle, "chiaveprimaria");
    key(Qt::Key_F5);
    EXPECT_EQ(dm.t_tabelle->text(S("chiaveprimaria")), S("orders_pk"));
    EXPECT_EQ(w->find_field, S("chiaveprimaria"));
    // A table whose unit is not held: the refusal names it.
    dm.t_tabelle->post();
    dm.attiva_disattiva_tables(false);
    a.calls = 0;
    focusCell(pages->dbgrid_tabelle, "database");
    key(Qt::Key_F5);
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(prompter.lastText().contains(S("The tables are not checked out"))) << prompter.lastText().toStdString();
}

// Looks for the password in the texts the page exposes, then opens and leaves its editor to see
// that the stored value survives.
TEST_F(DataDefPagesTest, ThePasswordIsMaskedOnThePageAndKeptByAnEdit)
{
    showPage(w->ts_database());
    DataGrid *g = pages->dbgrid_server;
    const int pw = columnOf(g, "password");
    const QModelIndex cell = g->model()->index(0, pw);
    // The text must not show up through any of these roles either, since tool tips and
    // accessibility tools read the model directly.
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                     int(Qt::AccessibleDescriptionRole), int(Qt::StatusTipRole)})
        EXPECT_FALSE(cell.data(role).toString().contains(S("s3cret"))) << role;
    // The mask has eight characters while the stored password has seven, so its length does not
    // mirror the real one.
    EXPECT_EQ(g->cellText(0, pw), S("********"));
    // Accessibility is switched on explicitly, so that the grid's accessible interface can be
    // queried without a screen reader running.
    QAccessible::setActive(true);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(g);
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleInterface *acc = table->tableInterface()->cellAt(0, pw);
    ASSERT_NE(acc, nullptr);
    for (auto t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        EXPECT_FALSE(acc->text(t).contains(S("s3cret")));
    // An edit round trip: the entry opened and left as it is.
    focusCell(g, "password");
    key(Qt::Key_F2);
    EXPECT_TRUE(g->isEditingCell());
    key(Qt::Key_Tab);
    QApplication::processEvents();
    // Leaving the editor unchanged must not write the mask back. The stored text therefore has to
    // be the same after the post, and the unit must not count as modified.
    runCancellable([&] { dm.t_servers->post(); });
    EXPECT_EQ(dm.t_servers->text(S("password")), S("s3cret!"));
    EXPECT_FALSE(dm.servers_modified);
}

TEST_F(DataDefPagesTest, MoveGroupAndF4OnTheTablesGrid)
{
    showPage(w->ts_tabelle());
    // The digit in each name is the Id the row gets, as orders and customers already hold 1 and 2.
    for (const char *name : {"c3", "d4", "e5", "f6", "g7"})
        add(*dm.t_tabelle, {{"Nome", S(name)}});
    // The current row is the target of the move: rows 5 to 7 end up directly behind customers,
    // which pushes c3 and d4 to the end.
    ASSERT_TRUE(dm.t_tabelle->locate({S("Id")}, {2}));
    focusCell(pages->dbgrid_tabelle, "Nome");
    // Ctrl+M: "Move rows" captioned "Select rows to move", then the move.
    a.move = MoveRowsInput{S("5"), S("7")};
    key(Qt::Key_M, Qt::ControlModifier);
    // The move dialog receives its caption through the same field as the presets of the other
    // dialogs.
    EXPECT_EQ(a.preset, S("Select rows to move"));
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), list({"orders", "customers", "e5", "f6", "g7", "c3", "d4"}));
    // Cancelled: nothing moves.
    a.move.reset();
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), list({"orders", "customers", "e5", "f6", "g7", "c3", "d4"}));
    // Not held: refused naming the unit, ids unchanged.
    dm.attiva_disattiva_tables(false);
    a.move = MoveRowsInput{S("1"), S("2")};
    ASSERT_TRUE(dm.t_tabelle->locate({S("Id")}, {5}));
    a.calls = 0;
    key(Qt::Key_M, Qt::ControlModifier);
    // The refusal comes before the dialog, so the prepared range is never asked for.
    EXPECT_EQ(a.calls, 0);
    EXPECT_TRUE(prompter.lastText().contains(S("The tables are not checked out")));
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), list({"orders", "customers", "e5", "f6", "g7", "c3", "d4"}));
    // Typing still searches while the tables take no changes.
    const int refusals = int(prompter.log.size());
    focusCell(pages->dbgrid_tabelle, "Nome");
    QTest::keyClicks(pages->dbgrid_tabelle, S("f"));
    EXPECT_EQ(dm.t_tabelle->text(S("Nome")), S("f6"));
    EXPECT_EQ(int(prompter.log.size()), refusals);
    dm.attiva_disattiva_tables(true);

    // F4 appends a table at the end.
    ASSERT_TRUE(dm.t_tabelle->locate({S("Id")}, {2}));
    focusCell(pages->dbgrid_tabelle, "Nome");
    // The record commands are enabled by hand here, so that createRecord() can be called directly
    // instead of through its key.
    w->setRecordCommandsEnabled(true);
    w->createRecord();
    EXPECT_EQ(dm.t_tabelle->state(), EditState::Insert);
    // Seven tables occupy rows 0 to 6, so the new one is row 7 although the second record was
    // current.
    EXPECT_EQ(pages->dbgrid_tabelle->tableModel()->currentRow(), 7);
    // The empty row is dropped again, so that the search below starts from browse state.
    dm.t_tabelle->cancel();

    // Typing in "Table" searches.
    focusCell(pages->dbgrid_tabelle, "Nome");
    QTest::keyClicks(pages->dbgrid_tabelle, S("g"));
    EXPECT_EQ(dm.t_tabelle->text(S("Nome")), S("g7"));

    // "Group" shows the group-by box; grouped, the rows are read-only.
    pages->tables_group_item->trigger();
    // The first trigger only shows the box. The grid stays until a column is actually grouped by,
    // and the tree then takes its place.
    EXPECT_TRUE(pages->tables_group->boxShown());
    pages->tables_group->groupBy(columnOf(pages->dbgrid_tabelle, "database"));
    EXPECT_TRUE(pages->dbgrid_tabelle->isHidden());
    pages->tables_group->groupTree()->setFocus();
    QApplication::processEvents();
    // With the focus in the group tree the navigator has no table, so its commands cannot act on
    // the hidden grid.
    EXPECT_EQ(w->dbnav()->dataSource(), nullptr);
    QApplication::processEvents();
    screenshot(*w->ts_tabelle(), "tables_page_grouped");
    // The second trigger undoes both steps: it hides the box and brings the grid back.
    pages->tables_group_item->trigger();
    EXPECT_FALSE(pages->tables_group->boxShown());
    EXPECT_FALSE(pages->dbgrid_tabelle->isHidden());
}

// The pages with their real dialogs: one modal round trip each for the
// engine, the server and the primary key.
TEST(TableDefDialogsTest, RealModalRoundTrips)
{
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    Tdm_form dm;
    fillDefinitions(dm);
    Tf_work w;
    // The real dialogs are used here, so every zoom below blocks in a modal loop until the helper
    // that follows has answered it.
    DataDefPages *pages = DataDefPages::withDialogs(w, dm, nullptr, nullptr, {}, {}, {});
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    showWorkbenchPage(w, w.ts_database());
    // Answers the next modal dialog once it is up; closes it after 5 s.
    auto answer = [](std::function<void(QWidget *)> fn) {
        // The timer is started before the dialog opens and keeps firing inside its modal loop,
        // which is the only way to act while the zoom is blocked. It deletes itself once it has
        // answered or given up.
        auto *poll = new QTimer;
        // The counter is shared because the lambda is copied into the connection and outlives this
        // function. At 10 ms a tick, more than 500 ticks make up the five seconds.
        auto ticks = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, ticks, fn] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (d && d->isVisible()) {
                // Polling stops before the answer runs, since the answer may process events and a
                // further tick would then answer the same dialog twice.
                poll->stop();
                poll->deleteLater();
                fn(d);
                // An answer that did not close the dialog would leave the zoom blocked, so the
                // dialog is rejected here and the checks after the zoom can report the failure.
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            } else if (++*ticks > 500) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "no dialog";
            }
        });
        poll->start(10);
    };
    // Puts the cell on the named column and calls the zoom directly instead of pressing F5, so
    // this test does not need an active window. It returns after the dialog is closed, so an
    // answer must be set up beforehand.
    auto zoomAt = [&](DataGrid *g, const char *column) {
        g->setFocus();
        const auto &cols = g->tableModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name == QLatin1String(column))
                g->setCurrentIndex(g->model()->index(std::max(0, g->tableModel()->currentRow()), i));
        pages->zoom(g);
        QApplication::processEvents();
    };
    // Db engine selection: "kvsdb" chosen with Enter.
    answer([](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), S("Db engine selection"));
        auto *list = d->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 9);
        // Row 2 of the nine entries is kvsdb, the text expected in the column afterwards.
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Return);
    });
    zoomAt(pages->dbgrid_server, "tiposerver");
    EXPECT_EQ(dm.t_servers->text(S("tiposerver")), S("kvsdb"));
    // The record is posted so that the cancelled zoom that follows starts from a stored value.
    runCancellable([&] { dm.t_servers->post(); });
    // Esc: nothing written.
    answer([](QWidget *d) { QTest::keyClick(d, Qt::Key_Escape); });
    zoomAt(pages->dbgrid_server, "tiposerver");
    EXPECT_EQ(dm.t_servers->text(S("tiposerver")), S("kvsdb"));
    // Server selection: "spare" chosen with Enter.
    answer([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), S("Server selection"));
        auto *g = d->findChild<DataGrid *>();
        ASSERT_NE(g, nullptr);
        // The second row is spare, because the servers are listed in the order fillDefinitions()
        // added them.
        g->setCurrentIndex(g->model()->index(1, 0));
        QTest::keyClick(g, Qt::Key_Return);
    });
    zoomAt(pages->DBGrid_databases, "server");
    EXPECT_EQ(dm.t_databases->text(S("server")), S("spare"));
    runCancellable([&] { dm.t_databases->post(); });
    // Index Selection preset with the current key, "&Ok".
    showWorkbenchPage(w, w.ts_tabelle());
    answer([&](QWidget *d) {
        EXPECT_EQ(d->windowTitle(), S("Index Selection"));
        // The dialog has already moved to the unique index of the current table orders, so
        // confirming at once gives that key.
        EXPECT_EQ(dm.t_indicitesta_all->text(S("nomekey")), S("orders_pk"));
        for (auto *b : d->findChildren<QPushButton *>())
            if (b->text() == S("&Ok"))
                b->click();
    });
    zoomAt(pages->dbgrid_tabelle, "chiaveprimaria");
    EXPECT_EQ(dm.t_tabelle->text(S("chiaveprimaria")), S("orders_pk"));
    // The table behind the index list is open only while the dialog needs it and must be closed
    // again afterwards.
    EXPECT_EQ(dm.t_indicitesta_all->isActive(), false);
}
