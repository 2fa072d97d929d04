/*
 * Builds the pick-one dialogs over repository tables and fixed lists, and turns the user's gesture
 * into an accepted choice. Enter, the button, the pop-up item and, in some dialogs, a double click
 * lead to the dialog's select step, which checks what is current, stores the result if there is a
 * field for it, and accepts. The instances are reused, so the model and index dialogs load their
 * state in showEvent() and reset their per-run options in done(). A caller therefore sets those
 * options before each run and reads the result after it.
 */
#include "workbench/selection_dialogs.h"

#include "workbench/index_selection.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace kv {

namespace {

using Col = TableModel::Column;

// Enter on a watched widget runs the dialog's select. A filter rather than
// a shortcut: it works whether or not the window is active yet, and before
// the grid's own Enter handling.
class EnterSelects : public QObject {
public:
    EnterSelects(QObject *parent, std::function<void()> select) : QObject(parent), select(std::move(select)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The main Enter key and the one on the numeric pad have different codes, so both are
        // tested. Returning true ends the event here; otherwise the grid or QDialog would handle
        // the same key press again. Other keys pass through, which keeps QDialog's own Esc
        // handling working.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                select();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> select;
};

// Enter selects on `on` and the dialog's line edits; the pop-up menu of
// `on` offers "Select" and "Exit".
template <typename Select>
void installSelectKeys(QDialog *dialog, QWidget *on, Select select)
{
    // One filter, owned by the dialog, serves all the widgets below. On the dialog itself it
    // catches an Enter that a focused child, such as a button, left unhandled.
    auto *enter = new EnterSelects(dialog, select);
    on->installEventFilter(enter);
    dialog->installEventFilter(enter);
    // Finds only the line edits that exist at this moment: call this after creating them, or
    // install a filter on a later one separately.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        edit->installEventFilter(enter);
    on->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *sel = new QAction(QStringLiteral("Select"), on);
    QObject::connect(sel, &QAction::triggered, dialog, select);
    auto *exit = new QAction(QStringLiteral("Exit"), on);
    QObject::connect(exit, &QAction::triggered, dialog, &QDialog::reject);
    on->addAction(sel);
    on->addAction(exit);
}

// Digits only: another text would become a broken expression call.
void digitsOnly(QLineEdit *edit)
{
    // The pattern also matches an empty text, so the user can clear the edit to give up an
    // expression.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// Builds a grid that can move the table's current row but not change its data: the model is
// read-only and the view opens no editor. The model is a child of the grid and goes with it; the
// table is only referred to and must outlive both.
DataGrid *readOnlyGrid(QWidget *parent, Table *table, const QVector<Col> &columns, const char *name)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    auto *model = new TableModel(table, columns, grid);
    model->setReadOnly(true);
    grid->setTableModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// A double click on a row of the grid selects it. Watched on the viewport:
// the view's own doubleClicked needs the press on the same index, which a
// press that moves the table's current row (and resets the rows) loses.
class DoubleClickSelects : public QObject {
public:
    DoubleClickSelects(QAbstractItemView *view, std::function<void()> select)
        : QObject(view), view(view), select(std::move(select))
    {
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The watched object is the viewport, so the event position is already in the
            // coordinates that indexAt() expects.
            const QModelIndex at = view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            // A double click below the last row hits no index and falls through to the normal
            // handling, so it can't accept the row that happened to be current.
            if (at.isValid()) {
                // The clicked row is made current first, because select() works from the current
                // row.
                view->setCurrentIndex(at);
                select();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *view;
    std::function<void()> select;
};

} // namespace

// --- grid dialogs ---------------------------------------------------------------------

GridSelectDialog::GridSelectDialog(Table *table, const QVector<Col> &columns, const QString &caption,
                                   const QString &selectCaption, bool doubleClickSelects, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    grid_ = readOnlyGrid(this, table, columns, "grid");
    select_ = new QPushButton(selectCaption, this);
    select_->setObjectName(QStringLiteral("bt_select"));
    // Push buttons in a QDialog are auto-default, which would give them an Enter handling of their
    // own beside the filter's.
    select_->setAutoDefault(false);
    body_ = new QVBoxLayout(this);
    body_->addWidget(grid_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select_);
    body_->addLayout(buttons);
    // The lambda calls the virtual selectChosen() at click time, so a derived dialog's override
    // runs even though the connection is made in the base constructor. The double click and Enter
    // hooks below rely on the same.
    connect(select_, &QPushButton::clicked, this, [this] { selectChosen(); });
    if (doubleClickSelects)
        new DoubleClickSelects(grid_, [this] { selectChosen(); });
    installSelectKeys(this, grid_, [this] { selectChosen(); });
    resize(520, 320);
}

// Keeps the base selectChosen(), which accepts without looking at the table: an accepted result
// alone does not tell that t_servers has a current row.
Tf_sceltaserver::Tf_sceltaserver(Tdm_form &dm, QWidget *parent)
    : GridSelectDialog(dm.t_servers,
                       {Col{QStringLiteral("nomeserver"), QStringLiteral("Nome")},
                        Col{QStringLiteral("tiposerver"), QStringLiteral("Tipo")},
                        Col{QStringLiteral("nomefisico"), QStringLiteral("Host")}},
                       QStringLiteral("Server selection"), QStringLiteral("&Ok"), true, parent)
{
    setObjectName(QStringLiteral("f_sceltaserver"));
}

// The false argument leaves out the double click hook, so here a double click does not accept; the
// button, Enter and the pop-up item do.
Tf_sceltadb::Tf_sceltadb(Tdm_form &dm, QWidget *parent)
    : GridSelectDialog(dm.t_databases,
                       {Col{QStringLiteral("nomedb"), QStringLiteral("Database")},
                        Col{QStringLiteral("server"), QStringLiteral("Server")},
                        Col{QStringLiteral("nomefisicodb"), QStringLiteral("Physical name")}},
                       QStringLiteral("Database selection"), QStringLiteral("&Select"), false, parent)
{
    setObjectName(QStringLiteral("f_sceltadb"));
}

// --- lists ----------------------------------------------------------------------------

Tf_selecttype::Tf_selecttype(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_selecttype"));
    setWindowTitle(QStringLiteral("Select type"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lv_type"));
    list_->addItems({QStringLiteral("Alpha"), QStringLiteral("Number"), QStringLiteral("Date"),
                     QStringLiteral("Time"), QStringLiteral("Logical"), QStringLiteral("Structured")});
    auto *select = new QPushButton(QStringLiteral("&Select"), this);
    select->setAutoDefault(false);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Type"), this));
    lay->addWidget(list_);
    lay->addWidget(select);
    connect(select, &QPushButton::clicked, this, &Tf_selecttype::selectChosen);
    installSelectKeys(this, list_, [this] { selectChosen(); });
}

void Tf_selecttype::selectChosen()
{
    // An entry can be current without being selected, for instance when the list has just taken
    // the focus. Only a selected one counts; otherwise the dialog stays open.
    QListWidgetItem *it = list_->currentItem();
    if (!it || !it->isSelected())
        return;
    // Stored before accept(), so it is ready when the dialog reports its result. A cancelled run
    // leaves the previous text in place, so check the result before reading it.
    selected_type = it->text();
    accept();
}

Tf_sceltadbengine::Tf_sceltadbengine(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_sceltadbengine"));
    setWindowTitle(QStringLiteral("Db engine selection"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lb_gateways"));
    list_->addItems({QStringLiteral("as400"), QStringLiteral("db2"), QStringLiteral("kvsdb"), QStringLiteral("mssql"),
                     QStringLiteral("mysql"), QStringLiteral("oracle"), QStringLiteral("postgres"),
                     QStringLiteral("sqlite3"), QString()});
    auto *select = new QPushButton(QStringLiteral("&Select"), this);
    select->setAutoDefault(false);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Gateways"), this));
    lay->addWidget(list_);
    lay->addWidget(select);
    // Accepts with or without a selected entry, unlike the type dialog.
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    installSelectKeys(this, list_, [this] { accept(); });
}

QString Tf_sceltadbengine::selectedEngine() const
{
    // The blank last entry and no selection both give an empty string, and a cancelled dialog
    // still returns whatever is selected. Only the dialog's result tells a choice from a cancel.
    QListWidgetItem *it = list_->currentItem();
    return it && it->isSelected() ? it->text() : QString();
}

// --- Select model ---------------------------------------------------------------------

Tf_sceltamodel::Tf_sceltamodel(Tdm_form &data, Chooser *ch, QWidget *parent)
    : GridSelectDialog(data.t_modelli,
                       {Col{QStringLiteral("idmodello"), QStringLiteral("Alias")},
                        Col{QStringLiteral("tipo_dato"), QStringLiteral("Type")},
                        Col{QStringLiteral("maschera"), QStringLiteral("Mask")},
                        Col{QStringLiteral("nomeprgscelta"), QStringLiteral("Zoom program")}},
                       QStringLiteral("Select model"), QStringLiteral("&Select"), false, parent),
      dm(data), chooser(ch)
{
    setObjectName(QStringLiteral("f_sceltamodel"));
    exprLabel_ = new QLabel(QStringLiteral("Expression"), this);
    expr_ = new QLineEdit(this);
    expr_->setObjectName(QStringLiteral("e_expr"));
    digitsOnly(expr_);
    exprButton_ = new QToolButton(this);
    exprButton_->setText(QStringLiteral("..."));
    auto *row = new QHBoxLayout;
    row->addWidget(exprLabel_);
    row->addWidget(expr_);
    row->addWidget(exprButton_);
    // Position 1 lies between the grid at 0 and the button row, which moves down to 2.
    body()->insertLayout(1, row);
    // The base constructor looked for line edits before this one existed, so it gets its filter
    // here.
    expr_->installEventFilter(new EnterSelects(this, [this] { selectChosen(); }));
    connect(exprButton_, &QToolButton::clicked, this, &Tf_sceltamodel::chooseExpression);
}

// Turns model_value into the starting state: an expression reference fills the edit, anything else
// is looked up as a model id in the table. Both model_value and allow_expression must therefore be
// set before the dialog is shown.
void Tf_sceltamodel::showEvent(QShowEvent *event)
{
    exprLabel_->setVisible(allow_expression);
    expr_->setVisible(allow_expression);
    exprButton_->setVisible(allow_expression);
    // A hidden edit must not decide the choice: it holds a number only
    // where the developer can see and change it.
    if (allow_expression && isExpressionRef(model_value)) {
        // With number 5 the edit shows "5"; zero or less leaves it empty. The table's current row
        // is not moved in this branch.
        const int n = expressionRefNumber(model_value);
        expr_->setText(n > 0 ? QString::number(n) : QString());
    } else {
        // A number left from an earlier run would win over the row in selectChosen(), so it goes
        // first.
        expr_->clear();
        dm.t_modelli->locate({QStringLiteral("idmodello")}, {model_value});
    }
    GridSelectDialog::showEvent(event);
}

// A number in the edit wins over the grid: with "12" typed, model_value becomes the reference to
// expression 12 whatever row is current. With the edit empty, the current row's idmodello is
// taken. With neither, the dialog stays open and model_value is unchanged.
void Tf_sceltamodel::selectChosen()
{
    if (!expr_->text().isEmpty() && isExpressionNumberText(expr_->text()))
        model_value = expressionRef(expr_->text().toInt());
    else if (dm.t_modelli->currentPhysicalRow() >= 0)
        model_value = dm.t_modelli->text(QStringLiteral("idmodello"));
    else
        return;
    accept();
}

// accept() and reject() both end in done(), so the option is reset on either way out. model_value
// is kept, since the callers read it after exec() returns.
void Tf_sceltamodel::done(int result)
{
    allow_expression = false;
    GridSelectDialog::done(result);
}

bool Tf_sceltamodel::runFor(const QString &model)
{
    model_value = model;
    // The flag is public and may have been set from outside, so it is cleared here and not left to
    // the last done().
    allow_expression = false;
    return exec() == QDialog::Accepted;
}

std::optional<QString> Tf_sceltamodel::runWithExpression(const QString &value)
{
    model_value = value;
    // Must come before exec(), because showEvent() reads it; done() clears it again before exec()
    // returns.
    allow_expression = true;
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return model_value;
}

void Tf_sceltamodel::chooseExpression()
{
    if (!chooser)
        return;
    // An empty edit converts to 0, so the chooser is then called with 0. Only a positive answer
    // replaces the text; any other leaves it as it was.
    const int n = chooser->call_scelta_exp(expr_->text().toInt());
    if (n > 0)
        expr_->setText(QString::number(n));
}

// --- Index Selection ------------------------------------------------------------------

Tf_sceltachiave::Tf_sceltachiave(Tdm_form &data, Chooser *ch, QWidget *parent)
    : QDialog(parent), dm(data), chooser(ch)
{
    setObjectName(QStringLiteral("f_sceltachiave"));
    setWindowTitle(QStringLiteral("Index Selection"));
    heads_ = readOnlyGrid(this, dm.t_indicitesta_all,
                          {Col{QStringLiteral("id_indice"), QStringLiteral("#")},
                           Col{QStringLiteral("nomekey"), QStringLiteral("Index name")},
                           Col{QStringLiteral("unique"), QStringLiteral("Unique")}},
                          "dbgrid_heads");
    segments_ = readOnlyGrid(this, dm.t_indici_all,
                             {Col{QStringLiteral("id_segmento"), QStringLiteral("#")},
                              Col{QStringLiteral("segmento"), QStringLiteral("Field")},
                              Col{QStringLiteral("direzione"), QStringLiteral("Direction")}},
                             "dbgrid_segments");
    exprLabel_ = new QLabel(QStringLiteral("Index name by expression:"), this);
    expr_ = new QLineEdit(this);
    expr_->setObjectName(QStringLiteral("e_expr"));
    digitsOnly(expr_);
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("bt_ok"));
    ok->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(heads_, 1);
    lay->addWidget(new QLabel(QStringLiteral("Index segments:"), this));
    lay->addWidget(segments_, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(exprLabel_);
    row->addWidget(expr_);
    row->addStretch();
    row->addWidget(ok);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &Tf_sceltachiave::selectChosen);
    new DoubleClickSelects(heads_, [this] { selectChosen(); });
    // Called after expr_ is created, so Enter in the expression edit selects too.
    installSelectKeys(this, heads_, [this] { selectChosen(); });
    // The widget context limits F5 to the time when the expression edit itself has the focus.
    auto *zoom = new QShortcut(QKeySequence(Qt::Key_F5), expr_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(zoom, &QShortcut::activated, this, &Tf_sceltachiave::zoomExpression);
    resize(480, 420);
}

// Prepares a run from with_nonunique and preset_index, which the caller sets beforehand. The heads
// are filled before the preset is located, since the lookup needs the rows to be there.
void Tf_sceltachiave::showEvent(QShowEvent *event)
{
    // Drops the choice of the previous run.
    chosen_index.clear();
    fillIndexSelection(dm, with_nonunique);
    exprLabel_->setVisible(with_nonunique);
    expr_->setVisible(with_nonunique);
    if (!with_nonunique)
        expr_->clear();
    if (!preset_index.isEmpty())
        dm.t_indicitesta_all->locate({QStringLiteral("nomekey")}, {preset_index});
    QDialog::showEvent(event);
    heads_->setFocus();
}

// Takes the name from the current head row and stays open when there is none. The expression edit
// has no part in this; its text can be read through e_expr().
void Tf_sceltachiave::selectChosen()
{
    if (dm.t_indicitesta_all->currentPhysicalRow() < 0)
        return;
    // Copied before accept(), because done() then runs clearIndexSelection() on the data the name
    // comes from.
    chosen_index = dm.t_indicitesta_all->text(QStringLiteral("nomekey"));
    accept();
}

// Runs for OK and Cancel alike. Only an accepted result keeps chosen_index; the options return to
// their defaults, so a caller who wants non-unique indexes or a preset must ask again for each
// run.
void Tf_sceltachiave::done(int result)
{
    if (result != QDialog::Accepted)
        chosen_index.clear();
    clearIndexSelection(dm);
    with_nonunique = false;
    preset_index.clear();
    QDialog::done(result);
}

// Same exchange with the chooser as in the model dialog: 0 goes in for an empty edit, and only a
// positive number comes back into it.
void Tf_sceltachiave::zoomExpression()
{
    if (!chooser)
        return;
    const int n = chooser->call_scelta_exp(expr_->text().toInt());
    if (n > 0)
        expr_->setText(QString::number(n));
}

} // namespace kv
