/*
 * Modal dialogs that let the developer pick the operand of an operation: an input parameter, an
 * output, a recordset action or the keys of a locate. They work directly on the tables of
 * Tdm_form, and a choice is read from the current record of those tables rather than from the
 * grids. In the last three, run() takes over the old value and opens the dialog, select() composes
 * the new value in a member and accepts, and run() then returns it, or nullopt when the dialog was
 * cancelled. The locate dialog also rewrites a shared table, t_value_list, as its working list.
 */
#include "workbench/table_dialogs.h"

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "platform/table.h"
#include "repository/program/operations.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Makes the model read-only, not just the grid, so no view on it can change the table. The grid
// belongs to parent; the model keeps the owner it was created with.
DataGrid *readOnlyGrid(TableModel *model, QWidget *parent)
{
    model->setReadOnly(true);
    auto *g = new DataGrid(parent);
    g->setTableModel(model);
    return g;
}

QPushButton *button(const char *caption, QWidget *parent, QBoxLayout *lay)
{
    auto *b = new QPushButton(S(caption), parent);
    // Buttons in a QDialog are auto-default otherwise, and Enter pressed in a grid or list could
    // then trigger one of them.
    b->setAutoDefault(false);
    lay->addWidget(b);
    return b;
}

// Digits only: the value becomes an expression call in the script.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, o, i);
        // An editor that is no line edit is passed on unchanged.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            digitsOnly(e);
        return w;
    }
};

} // namespace

// --- Input Parameter -------------------------------------------------------------------

Tf_parametri_in::Tf_parametri_in(Tdm_form &dm, QWidget *parent) : OperationDialog(S("Input Parameter"), parent)
{
    setObjectName(S("f_parametri_in"));
    auto *lay = new QVBoxLayout(this);
    model = new TableModel(dm.t_parametri, {{S("id"), S("Id")}, {S("nome"), S("Name")}}, this);
    grid = readOnlyGrid(model, this);
    lay->addWidget(grid);
    b_select = button("&Select", this, lay);
    connect(b_select, &QPushButton::clicked, this, [this] { accept(); });
}

// Tells only whether the dialog was accepted; no key is copied out of t_parametri.
bool Tf_parametri_in::run() { return runModal(); }

// --- Output I/O ---------------------------------------------------------------------------

Tf_scelta_output::Tf_scelta_output(Tdm_form &dm, QWidget *parent) : OperationDialog(S("Output I/O"), parent), dm(dm)
{
    setObjectName(S("f_scelta_output"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(S("Output Protocol:"), this));
    reports = readOnlyGrid(new TableModel(dm.t_report, {{S("alias"), S("Alias")}, {S("tipo"), S("Category")}}, this), this);
    lay->addWidget(reports);
    lay->addWidget(new QLabel(S("on this I/O File"), this));
    files = readOnlyGrid(new TableModel(dm.t_input_output, {{S("nome"), S("I/O Name")}, {S("tipo"), S("Category")},
                                                            {S("direction"), S("Direction")}}, this), this);
    lay->addWidget(files);
    auto *group = new QGroupBox(S("Type"), this);
    auto *gl = new QHBoxLayout(group);
    // Both radio buttons have the group box as parent, which is what makes them exclude each
    // other.
    r_definition = new QRadioButton(S("Definition"), group);
    r_line = new QRadioButton(S("Line"), group);
    gl->addWidget(r_definition);
    gl->addWidget(r_line);
    lay->addWidget(group);
    b_ok = button("&Ok", this, lay);
    connect(b_ok, &QPushButton::clicked, this, [this] { select(); });
}

void Tf_scelta_output::select()
{
    // Combines the current records of two tables, the report's alias and the I/O file's name, so
    // both grids matter for the result.
    io_ref = ioRef(dm.t_report->text(S("alias")), dm.t_input_output->text(S("nome")));
    io_kind = r_line->isChecked() ? 1 : 0;
    accept();
}

std::optional<Tf_scelta_output::Result> Tf_scelta_output::run(const Input &in)
{
    // Only 1 selects "Line"; any other kind is shown as "Definition" and comes back from select()
    // as 0.
    io_kind = in.ioKind;
    (io_kind == 1 ? r_line : r_definition)->setChecked(true);
    if (!runModal())
        return std::nullopt;
    return Result{io_ref, io_kind};
}

// --- Recordset options ----------------------------------------------------------------------

const QStringList &Tf_sceltarecordset::items()
{
    // These texts are more than captions: select() puts them into the reference and showEvent()
    // looks them up again, so rewording one breaks the references already stored. The empty
    // strings at index 7 and 16 are separators that can't be chosen.
    static const QStringList l = {
        S("First"), S("Previous page"), S("Previous row"), S("Next row"), S("Next page"), S("Last"),
        S("Locate"), QString(), S("Prepare insert"), S("Post row"), S("Delete row"), S("Undo"),
        S("Refresh"), S("Delete all rows"), S("Lock rows"), S("Aggregate"), QString(),
        S("Prepare bulk insert"), S("Bulk end"), S("Snapshot start"), S("Snapshot attach"),
        S("Snapshot sync"), S("Snapshot clear")};
    return l;
}

Tf_sceltarecordset::Tf_sceltarecordset(Tdm_form &dm, QWidget *parent)
    : OperationDialog(S("Recordset options"), parent), dm(dm)
{
    setObjectName(S("f_sceltarecordset"));
    QAction *change = addMenuItem(S("Change list"), QKeySequence(Qt::CTRL | Qt::Key_Tab));
    connect(change, &QAction::triggered, this, [this] { changeList(); });
    auto *lay = new QHBoxLayout(this);
    model = new GridModel(dm.t_task, {{S("nome"), S("View name")}}, this);
    // Views prepared for multiple reading or writing are drawn in red.
    model->setRowForeground([this](int row) {
        // The model's row has to be translated to the table's physical row first, and a negative
        // result means there is no record to read.
        const int r = model->physicalRowAt(row);
        const Table &t = *this->dm.t_task;
        if (r >= 0 && (t.rowValue(r, t.col(S("prepared_read"))).toBool()
                       || t.rowValue(r, t.col(S("prepared_write"))).toBool()))
            return QColor(Qt::red);
        return QColor();
    });
    views = readOnlyGrid(model, this);
    lay->addWidget(views);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(S("Action on recordset"), this));
    actions = new QListWidget(this);
    actions->addItems(items());
    right->addWidget(actions);
    lay->addLayout(right);
    connect(actions, &QListWidget::itemDoubleClicked, this, [this] { select(); });
}

void Tf_sceltarecordset::showEvent(QShowEvent *e)
{
    // The first action is the fallback, kept when the reference is empty or names an unknown
    // command.
    actions->setCurrentRow(0);
    if (!recordset_ref.isEmpty()) {
        // With "orders:Next row" the view is "orders" and the action is row 3. value() gives an
        // empty string for a part that is missing, so a short reference does no harm.
        const QStringList pieces = recordset_ref.split(u':', Qt::SkipEmptyParts);
        QString view = pieces.value(0);
        view.remove(QChar(0x7F));
        dm.t_task->locate({S("nome")}, {view});
        // An empty command would be found at index 7, the first separator, hence the extra test
        // for empty below.
        const int i = items().indexOf(pieces.value(1));
        if (i >= 0 && !pieces.value(1).isEmpty())
            actions->setCurrentRow(i);
    }
    actions->scrollToItem(actions->currentItem());
    OperationDialog::showEvent(e);
    // A new reference starts with the choice of the view, an existing one with its action.
    if (recordset_ref.isEmpty())
        views->setFocus();
    else
        actions->setFocus();
}

// Qt calls this for Tab and Shift+Tab. With two lists, forwards and backwards lead to the same
// place, so the direction is ignored; true reports that the focus has moved.
bool Tf_sceltarecordset::focusNextPrevChild(bool)
{
    changeList();
    return true;
}

void Tf_sceltarecordset::changeList()
{
    // Focus anywhere but in the views goes to the views.
    if (focusWidget() == views)
        actions->setFocus();
    else
        views->setFocus();
}

void Tf_sceltarecordset::select()
{
    const QString view = dm.t_task->isEmpty() ? QString() : dm.t_task->text(S("nome"));
    QListWidgetItem *item = actions->currentItem();
    const QString command = item ? item->text() : QString();
    // A double click on a separator ends here and the dialog stays open, as it does when there is
    // no view to act on.
    if (view.isEmpty() || command.isEmpty())
        return;
    recordset_ref = ops::composeRecordsetReference(view, command);
    accept();
}

std::optional<Tf_sceltarecordset::Result> Tf_sceltarecordset::run(const Input &in)
{
    // Has to be set before the dialog opens, because showEvent() positions both lists from it.
    recordset_ref = in.recordsetRef;
    if (!runModal())
        return std::nullopt;
    return Result{recordset_ref};
}

// --- Locate record -------------------------------------------------------------------------

Tf_locate::Tf_locate(Tdm_form &dm, QWidget *parent) : OperationDialog(S("Locate record"), parent), dm(dm)
{
    setObjectName(S("f_locate"));
    QAction *zoomItem = addMenuItem(S("Zoom"), QKeySequence(Qt::Key_F5));
    connect(zoomItem, &QAction::triggered, this, [this] { zoom(); });
    auto *lay = new QVBoxLayout(this);
    model = new TableModel(dm.t_value_list, {{S("chiave"), S("Field"), true}, {S("valore"), S("Expression")}}, this);
    grid = new DataGrid(this);
    grid->setTableModel(model);
    // Column 1 is the expression number; the field name in column 0 keeps the normal editor.
    grid->setItemDelegateForColumn(1, new DigitsDelegate(grid));
    grid->setZoomEnabled(true);
    // The grid's zoom request and the F5 menu item end in the same zoom().
    connect(grid, &DataGrid::zoomRequested, this, [this](int) { zoom(); });
    lay->addWidget(grid);
    b_select = button("Select", this, lay);
    connect(b_select, &QPushButton::clicked, this, [this] { select(); });
}

// Rebuilds t_value_list in two passes: first a row with an empty expression for each selected
// field of the main table, then the stored keys laid over these rows. Whatever the table held
// before is lost.
void Tf_locate::fill(const QString &keys)
{
    Table &v = *dm.t_value_list;
    v.emptyTable();
    // The alias of the view's main table: the first Main row of t_usa_file.
    const Table &uses = *dm.t_usa_file;
    QString alias;
    bool found = false;
    // Walks the rows in their visible order and stops at the first match, so further Main rows
    // have no effect.
    for (int p = 0; p < uses.visibleRowCount() && !found; ++p) {
        const int r = uses.physicalRow(p);
        if (uses.rowValue(r, uses.col(S("tipo"))).toString() == QLatin1String("Main")) {
            alias = uses.rowValue(r, uses.col(S("con_nome"))).toString();
            found = true;
        }
    }
    if (found) {
        const Table &sel = *dm.t_select;
        for (int p = 0; p < sel.visibleRowCount(); ++p) {
            const int r = sel.physicalRow(p);
            if (sel.rowValue(r, sel.col(S("tabella"))).toString() == alias)
                v.appendRecord({sel.rowValue(r, sel.col(S("con_nome"))).toString(), QString()});
        }
    }
    // The stored keys read back; a key that is no field stays as a row of
    // its own, so Select does not drop it.
    for (const ops::LocateKey &k : ops::parseLocateKeys(keys)) {
        // A key without an expression is written as "0" and not left empty, because select() drops
        // rows with an empty value. Expression 12 gives "12"; 0 or a negative number gives "0".
        const QString value = k.expression > 0 ? QString::number(k.expression) : S("0");
        // locate() also makes the row found the current one, which is what edit() then changes. If
        // a field occurs twice in the keys, the later expression replaces the earlier one.
        if (v.locate({S("chiave")}, {k.field})) {
            v.edit();
            v.setValue(S("valore"), value);
            v.post();
        } else {
            v.appendRecord({k.field, value});
        }
    }
    // The edits and appends above move the current record, so the dialog is put back on the first
    // row.
    v.first();
}

void Tf_locate::zoom()
{
    if (!chooser || dm.t_value_list->isEmpty())
        return;
    // The present number goes along as the starting choice; an empty cell counts as 0. An answer
    // of 0 leaves the row as it is.
    const int n = chooser->call_scelta_exp(dm.t_value_list->text(S("valore")).trimmed().toInt());
    if (n != 0) {
        dm.t_value_list->edit();
        dm.t_value_list->setValue(S("valore"), QString::number(n));
        dm.t_value_list->post();
    }
}

void Tf_locate::select()
{
    Table &v = *dm.t_value_list;
    // Posts a value still being edited, so that the loop below, which reads the stored rows,
    // doesn't miss it.
    if (v.isEditing())
        v.post();
    std::vector<ops::LocateKey> keys;
    for (int p = 0; p < v.visibleRowCount(); ++p) {
        const int r = v.physicalRow(p);
        const QString value = v.rowValue(r, v.col(S("valore"))).toString().trimmed();
        // Rows left empty are fields the locate doesn't use. "0" is not empty, so such a key stays
        // in the result.
        if (!value.isEmpty())
            keys.push_back({v.rowValue(r, v.col(S("chiave"))).toString(), value.toInt()});
    }
    locate_keys = ops::composeLocateKeys(keys, dm.t_programmi->text(S("nome")));
    accept();
}

std::optional<Tf_locate::Result> Tf_locate::run(const Input &in)
{
    locate_keys = in.locateKeys;
    // The list must be filled before the dialog opens; select() later reads the keys back from
    // these rows.
    fill(locate_keys);
    if (!runModal())
        return std::nullopt;
    return Result{locate_keys};
}

} // namespace kv
