/*
 * Builds the action page and turns grid events into calls on the editor and the rules. A key,
 * double click or menu item leads to the OperationsEditor, whose Outcome comes back through apply:
 * rows redrawn, focus moved, expression panel judged again. The panel shares the current row of
 * t_espressioni with its bound text field, so locating an expression there is what fills it.
 * Column positions link the grid model, the opsgrid constants and fieldOf, and must agree in all
 * three.
 */
#include "workbench/operations_page.h"

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "dataaware/grid_model.h"
#include "platform/table.h"
#include "repository/program/operations.h"
#include "repository/tables/dm_form.h"
#include "workbench/operations_editor.h"
#include "workbench/operations_rules.h"
#include "workbench/settings_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

// The form, settings and editor are kept by reference and must outlive the page. The model is set
// on the grid before the signals are connected, and the colours are loaded last, when the model
// they repaint exists.
OperationsPage::OperationsPage(Tdm_form &dm, Tf_config &config, OperationsEditor &editor,
                               std::function<void(Table *)> pointNavigator, QWidget *parent)
    : QWidget(parent), dm(dm), config(config), editor(editor), pointNavigator(std::move(pointNavigator))
{
    setObjectName(S("operations_page"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    header = new QHBoxLayout;
    header->addWidget(new QLabel(S("Action:"), this));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(S("e_azione"));
    new FieldBinder(dm.t_azioni, S("azione"), nameEdit);
    // textEdited comes from typing and not from setText, so a name loaded by the binder is not
    // reported. The callback is a public member assigned after construction, hence the test for an
    // empty one.
    connect(nameEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (nameEdit->window()->focusWidget() == nameEdit && onActionNameTyped)
            onActionNameTyped(text);
    });
    header->addWidget(nameEdit);
    header->addStretch();
    lay->addLayout(header);

    grid = new DataGrid(this);
    grid->setObjectName(S("dbgrid_operazioni"));
    // The order of these columns has to match the opsgrid constants used for the widths, the
    // lookup and fieldOf.
    model_ = new GridModel(dm.t_operazioni,
                           {{S("id"), S("#"), true},
                            {S("operazione"), S("Statement")},
                            {S("q7ref_wide"), S("Object")},
                            {S("exp1"), S("Parameters")},
                            {S("exp2"), S("Condition")}},
                           this);
    grid->setTableModel(model_);
    grid->setLookupColumn(opsgrid::ColStatement, ops::choosableKinds(), 14);
    grid->setZoomEnabled(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setColumnWidth(opsgrid::ColId, 40);
    grid->setColumnWidth(opsgrid::ColStatement, 130);
    grid->setColumnWidth(opsgrid::ColObject, 420);
    grid->setColumnWidth(opsgrid::ColParameters, 80);
    grid->setColumnWidth(opsgrid::ColCondition, 80);
    lay->addWidget(grid, 1);

    panel = new QWidget(this);
    panel->setObjectName(S("Panel_expression"));
    auto *pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(S("Expression:"), panel));
    espress = new QPlainTextEdit(panel);
    espress->setObjectName(S("DB_espress"));
    espress->setReadOnly(true);
    espress->setMaximumHeight(90);
    pl->addWidget(espress);
    new FieldBinder(dm.t_espressioni, S("estesa"), espress);
    panel->hide();
    lay->addWidget(panel);

    menu = new QMenu(this);
    QAction *zoomItem = menu->addAction(S("Zoom"));
    zoomItem->setShortcut(QKeySequence(Qt::Key_F5));   // shown; the grid routes F5
    connect(zoomItem, &QAction::triggered, this, [this] { zoom(); });
    QAction *moveItem = menu->addAction(S("Move rows"));
    moveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Limits Ctrl+M to the grid's own focus. This context works through the widget the action was
    // added to, so the action goes into the grid as well as the menu.
    moveItem->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(moveItem);
    connect(moveItem, &QAction::triggered, this, [this] { moveRows(); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });

    // this-> selects the member: the constructor's parameter of the same name has already been
    // moved from. The navigator is switched first, then the focus goes to the number column.
    connect(grid, &DataGrid::entered, this, [this] {
        if (this->pointNavigator)
            this->pointNavigator(this->dm.t_operazioni);
        grid->focusColumn(opsgrid::ColId);
    });
    // The column sent with the signal is dropped, because zoom reads the focused column itself.
    connect(grid, &DataGrid::zoomRequested, this, [this](int) { zoom(); });
    connect(grid, &DataGrid::columnEntered, this, &OperationsPage::onColumnEntered);
    connect(grid, &DataGrid::columnExited, this, &OperationsPage::onColumnExited);
    // A Qt view gets a new selection model when its model is set, so this connection must follow
    // setTableModel.
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cellRule(); });
    grid->setKeyHook([this](QKeyEvent *e) { return onKey(e); });

    // The colour is looked up by the text of the "Statement" cell whenever a row asks for it, so
    // new settings need only a refilled table of colours and a repaint.
    model_->setRowForeground([this](int row) {
        return kindColour(model_->data(model_->index(row, opsgrid::ColStatement)).toString());
    });
    connect(&config, &QDialog::accepted, this, &OperationsPage::refreshColours);
    refreshColours();
}

void OperationsPage::refreshColours()
{
    // Emptied first, so that a key no longer listed by the settings falls back to black instead of
    // keeping its old colour.
    colours.clear();
    for (const QString &key : config.colourBoxNames())
        colours.insert(key, config.statementColour(key));
    model_->repaintAll();
}

QColor OperationsPage::kindColour(const QString &kind) const
{
    // Black serves both a kind without a colour key and a key that has no entry.
    const QString key = opsgrid::statementColourKey(kind);
    return key.isEmpty() ? QColor(Qt::black) : colours.value(key, QColor(Qt::black));
}

// Translates a grid position into the field name the editor expects; a position outside the five
// columns gives an empty name.
QString OperationsPage::fieldOf(int column) const
{
    switch (column) {
    case opsgrid::ColId: return S("id");
    case opsgrid::ColStatement: return S("operazione");
    case opsgrid::ColObject: return S("q7ref_wide");
    case opsgrid::ColParameters: return S("exp1");
    case opsgrid::ColCondition: return S("exp2");
    default: return QString();
    }
}

// Last step after an edit. The panel is judged after the focus has moved, and explicitly, because
// a changed expression number in the same cell raises no change of current cell. A negative column
// leaves the focus alone.
void OperationsPage::apply(int focusColumn)
{
    model_->repaintAll();
    if (focusColumn >= 0)
        grid->focusColumn(focusColumn);
    cellRule();
}

void OperationsPage::zoom()
{
    // An empty table has no row to edit, except while its first row is being inserted and not yet
    // posted.
    if (dm.t_operazioni->isEmpty() && dm.t_operazioni->state() != EditState::Insert)
        return;
    apply(editor.zoom(fieldOf(grid->focusedColumn())).focusColumn);
}

void OperationsPage::actionShown()
{
    panel->hide();
}

void OperationsPage::moveRows()
{
    editor.moverow();
    // Redraws whatever moverow returned, as the ids and the order of the rows may be new.
    apply(-1);
}

void OperationsPage::cellRule()
{
    const int n = opsgrid::panelExpression(editor.currentStatement(), grid->focusedColumn());
    // Locating moves the current row of t_espressioni, and the bound field follows it. The panel
    // is hidden for a cell without an expression and also when the number matches no row.
    if (n > 0 && dm.t_espressioni->locate({S("idexp")}, {n})) {
        panel->show();
        return;
    }
    panel->hide();
}

void OperationsPage::onColumnEntered(int column)
{
    // The rule may send the focus to another column, depending on the statement. cellRule runs
    // afterwards, so it judges the column finally reached.
    const int target = opsgrid::columnOnEnter(editor.currentStatement(), column);
    if (target != column)
        grid->focusColumn(target);
    cellRule();
}

void OperationsPage::onColumnExited(int column)
{
    // Only a row being inserted opens its dialog on leaving "Statement", once its kind has been
    // picked. For an existing row the dialog is reached through zoom.
    if (column == opsgrid::ColStatement && dm.t_operazioni->state() == EditState::Insert)
        apply(editor.operazioni_open().focusColumn);
}

// Returning true consumes the key; false leaves it to the grid. The read-only test comes first and
// covers every column, so a Call program that takes no change shows the refusal and not the
// parameters dialog.
bool OperationsPage::onKey(QKeyEvent *e)
{
    // Tab, Backtab and Escape are named because Qt can give them a text, and they must go on
    // working as navigation in a read-only grid. Ctrl combinations are not typing either.
    const bool typed = !e->text().isEmpty() && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab
                    && e->key() != Qt::Key_Escape && !(e->modifiers() & Qt::ControlModifier);
    // A program the developer does not hold: typing changes nothing and
    // says why (the grid's cells are read-only then).
    if (typed && dm.t_operazioni->isReadOnly()) {
        editor.refuseReadOnly();
        return true;
    }
    // A character typed in "Parameters" of a Call program opens the call
    // parameters: the column holds their count, not a typed value.
    if (grid->focusedColumn() != opsgrid::ColParameters || e->text().isEmpty()
        || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape)
        return false;
    // For other kinds the character goes on to the grid as ordinary input.
    if (editor.currentStatement().kind != QLatin1String(ops::kCallProgram))
        return false;
    // The focused column is "Parameters" here, so zoom asks for that field; the typed character
    // itself is dropped.
    zoom();
    return true;
}

} // namespace kv
