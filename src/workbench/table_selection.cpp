/*
 * Builds the selection dialogs over the tables of the data module and runs them modally. A dialog
 * has no result of its own: after exec the caller reads the current row of the table behind the
 * grid, or the rows picked in it. TableSelections creates the dialogs once and reuses them, so
 * what must not carry over from one run to the next is reset on show or set before exec. Through
 * plugInto the runs become callbacks of the view editors.
 */
#include "workbench/table_selection.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "workbench/zoom_grid.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace kv {

namespace {

using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }

// The picked rows' values of column, or the current row's with fewer than
// two picked.
QStringList chosenValues(const Table &t, const QList<int> &picked, const QString &column)
{
    // One picked row does not count as a choice: with picks {7} and current row 3 the result is
    // the value of row 3. With fewer than two picks and no current row the list is empty.
    QStringList out;
    const int c = t.col(column);
    if (picked.size() >= 2) {
        for (int row : picked)
            out << t.rowValue(row, c).toString();
    } else if (t.currentPhysicalRow() >= 0) {
        out << t.rowValue(t.currentPhysicalRow(), c).toString();
    }
    return out;
}

} // namespace

// --- several rows and the incremental search ------------------------------------------

MultiSelectDialog::MultiSelectDialog(Table *table, const QVector<Col> &columns, const QString &caption,
                                     int searchColumn, QWidget *parent)
    : GridSelectDialog(table, columns, caption, S("&Select"), false, parent)
{
    grid()->setMultiSelect(true);
    // searchColumn counts from 0 in the order of columns, so the 1 passed by the table and field
    // selections is the second column.
    grid()->setIncrementalSearchColumn(searchColumn, true);
}

QList<int> MultiSelectDialog::pickedRows() const { return grid()->pickedTableRows(); }

QString MultiSelectDialog::searchText() const { return grid()->searchText(); }

// Clearing on show, not on close, keeps the picks readable after exec has returned, which
// chosenTables and chosenFields depend on.
void MultiSelectDialog::showEvent(QShowEvent *event)
{
    grid()->clearSelection();
    grid()->clearSearch();
    GridSelectDialog::showEvent(event);
}

// --- the three dialogs ----------------------------------------------------------------

Tf_sceltatabella::Tf_sceltatabella(Tdm_form &data, QWidget *parent)
    : MultiSelectDialog(data.t_tabelle,
                        {Col{S("Id"), S("Id")}, Col{S("Nome"), S("Name")}, Col{S("Nome_fisico"), S("Physical name")},
                         Col{S("database"), S("Database")}, Col{S("folder"), S("Folder")}},
                        S("Table selection"), 1, parent),
      dm(data)
{
    setObjectName(S("f_sceltatabella"));
}

QStringList Tf_sceltatabella::chosenTables() const { return chosenValues(*dm.t_tabelle, pickedRows(), S("Nome")); }

Tf_sceltafiletask::Tf_sceltafiletask(Tdm_form &dm, QWidget *parent)
    : GridSelectDialog(dm.t_usa_file,
                       {Col{S("tipo"), S("Type")}, Col{S("con_nome"), S("Alias")}, Col{S("tabella"), S("Table name")}},
                       S("Table selection"), S("&Ok"), true, parent)
{
    setObjectName(S("f_sceltafiletask"));
}

Tf_sceltacampotab::Tf_sceltacampotab(Tdm_form &data, Chooser *ch, QWidget *parent)
    : MultiSelectDialog(data.t_campi,
                        {Col{S("id_campo"), S("#")}, Col{S("nomecampo"), S("Field alias")},
                         Col{S("dbname"), S("Physical name")}, Col{S("picture"), S("Datatype")}},
                        S("Field selection"), 1, parent),
      dm(data), chooser(ch)
{
    setObjectName(S("f_sceltacampotab"));
    auto *zoomAction = new QAction(S("Zoom"), grid());
    zoomAction->setShortcut(Qt::Key_F5);
    // The shortcut answers only while the grid itself has the focus, not from another widget of
    // the dialog.
    zoomAction->setShortcutContext(Qt::WidgetShortcut);
    grid()->addAction(zoomAction);
    connect(zoomAction, &QAction::triggered, this, &Tf_sceltacampotab::zoom);
}

void Tf_sceltacampotab::showEvent(QShowEvent *event)
{
    // The base class runs first because it resets picks and search; the focus then goes to "Field
    // alias", the column that the incremental search uses.
    MultiSelectDialog::showEvent(event);
    grid()->setFocus();
    grid()->focusColumn(1);
}

QStringList Tf_sceltacampotab::chosenFields() const
{
    return chosenValues(*dm.t_campi, pickedRows(), S("nomecampo"));
}

void Tf_sceltacampotab::zoom()
{
    // Without a chooser nothing can decode the picture, so F5 is then silent on every column.
    if (!chooser || currentGridColumn(grid()) != QLatin1String("picture") || dm.t_campi->currentPhysicalRow() < 0)
        return;
    prompter().inform(chooser->decodifica_datatype(dm.t_campi->text(S("picture")), QString(), QString()));
}

// --- the instances --------------------------------------------------------------------

TableSelections::TableSelections(Tdm_form &data, Chooser *chooser, QWidget *parent) : dm(data)
{
    f_sceltatabella = new Tf_sceltatabella(dm, parent);
    f_sceltafiletask = new Tf_sceltafiletask(dm, parent);
    f_sceltacampotab = new Tf_sceltacampotab(dm, chooser, parent);
    f_sceltachiave = new Tf_sceltachiave(dm, chooser, parent);
    for (QDialog *d : std::initializer_list<QDialog *>{f_sceltatabella, f_sceltafiletask, f_sceltacampotab,
                                                       f_sceltachiave})
        d->setWindowFlag(Qt::Window);
}

QString TableSelections::chooseTable(const QString &current)
{
    // The result of locate is not tested: a name that is not found still lets the dialog open.
    if (!current.isEmpty())
        dm.t_tabelle->locate({S("Nome")}, {current});
    // OK alone is not enough, since an empty table has no current row to read; that case gives the
    // same empty answer as Cancel.
    if (f_sceltatabella->exec() != QDialog::Accepted || dm.t_tabelle->currentPhysicalRow() < 0)
        return {};
    return dm.t_tabelle->text(S("Nome"));
}

QStringList TableSelections::chooseFields()
{
    if (f_sceltacampotab->exec() != QDialog::Accepted)
        return {};
    // An empty list can also follow OK, when no field was picked and there is no current row.
    return f_sceltacampotab->chosenFields();
}

QString TableSelections::chooseViewTable()
{
    if (f_sceltafiletask->exec() != QDialog::Accepted || dm.t_usa_file->currentPhysicalRow() < 0)
        return {};
    return dm.t_usa_file->text(S("con_nome"));
}

ViewZoomDialogs::IndexChoice TableSelections::chooseIndex(const ViewZoomDialogs::IndexRequest &request)
{
    Tf_sceltachiave &box = *f_sceltachiave;
    // The request is copied into the box before exec and the answer read back after it. On Cancel
    // only ok is set, and index and expression keep their initial values.
    box.preset_index = request.key;
    box.with_nonunique = request.nonUnique;
    box.e_expr()->setText(request.expression);
    ViewZoomDialogs::IndexChoice choice;
    choice.ok = box.exec() == QDialog::Accepted;
    if (choice.ok) {
        choice.index = box.chosen_index;
        choice.expression = box.e_expr()->text();
    }
    return choice;
}

// A slot that is already filled keeps its function. The lambdas hold this object's pointer, so it
// must outlive any use of the slots it filled.
void TableSelections::plugInto(ViewZoomDialogs &dialogs)
{
    if (!dialogs.table)
        dialogs.table = [this](const QString &current) { return chooseTable(current); };
    if (!dialogs.fields)
        dialogs.fields = [this] { return chooseFields(); };
    if (!dialogs.viewTable)
        dialogs.viewTable = [this] { return chooseViewTable(); };
    if (!dialogs.index)
        dialogs.index = [this](const ViewZoomDialogs::IndexRequest &r) { return chooseIndex(r); };
}

} // namespace kv
