/*
 * Edits the formula of one view field, either as a list of parts or as the number of an expression
 * that returns SQL code. editField reads sql and init from the current t_select row, prepare
 * decodes them into t_formulas_sql or CodeExp, and after OK accept gathers what was entered and
 * result turns it back into the two columns. The page shown sets formula_mode, so the page visible
 * at OK decides what is stored. The grid's parts live in t_formulas_sql, reached through dm_, and
 * a successful decode in prepare replaces them. Changes to a part go through changeRow, so a
 * refused post ends in a cancel.
 */
#include "tools/sql_formula_dialog.h"
#include "tools/dialog_buttons.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"
#include "tools/grid_editing.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <climits>
#include <functional>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Runs a change of the current part: a refusal is shown and the pending
// change cancelled, a silent one (a part with neither expression nor field)
// just cancelled.
void changeRow(Table &t, const std::function<void()> &change)
{
    // Neither exception leaves this function, so callers go on to cellRule after a refusal too. A
    // caller that needs the change to have worked must look at the table, as createRow does with
    // its state.
    try {
        change();
    } catch (const TableError &e) {
        prompter().error(e.message());
        runCancellable([&] { t.cancel(); });
    } catch (const SilentAbort &) {
        runCancellable([&] { t.cancel(); });
    }
}

} // namespace

// The grid, able to end its in-place editing from outside.
class FormulaGrid : public DataGrid {
public:
    using DataGrid::DataGrid;
    // eventFilter asks this so that Backspace and Delete clear a whole cell only while no cell
    // editor is open. The view's state() is protected, hence the subclass.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    void endEditing()
    {
        if (state() != QAbstractItemView::EditingState)
            return;
        // The open editor is found through the keyboard focus. The isAncestorOf test keeps a
        // focused widget outside the grid from being committed as if it were a cell editor.
        QWidget *editor = QApplication::focusWidget();
        if (editor && isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// Builds both pages and wires their signals. The order of the pages in the stack and of the
// columns in the model is relied on by other methods, so neither can be changed here alone.
Tf_formula_sql::Tf_formula_sql(Tdm_form &dm, Chooser &chooser, QWidget *parent)
    : QDialog(parent), dm_(dm), chooser_(chooser)
{
    setObjectName(S("f_formula_sql"));
    setWindowTitle(S("SQL Concat"));
    resize(520, 420);
    auto *v = new QVBoxLayout(this);
    auto *tabs = new QHBoxLayout;
    b_concat = new QPushButton(S("CONCAT"), this);
    b_sqlcode = new QPushButton(S("SQL Code"), this);
    for (QPushButton *b : {b_concat, b_sqlcode}) {
        b->setFlat(true);
        b->setCheckable(true);
        // Without this, Qt would let Enter press one of these buttons as the dialog's default and
        // switch the page.
        b->setAutoDefault(false);
        tabs->addWidget(b);
    }
    tabs->addStretch(1);
    v->addLayout(tabs);
    connect(b_concat, &QPushButton::clicked, this, [this] { showPage(true); });
    connect(b_sqlcode, &QPushButton::clicked, this, [this] { showPage(false); });

    pages = new QStackedWidget(this);
    v->addWidget(pages, 1);

    // CONCAT
    auto *concat = new QWidget(pages);
    auto *cv = new QVBoxLayout(concat);
    grid_ = new FormulaGrid(concat);
    ParamsGrid = grid_;
    ParamsGrid->setObjectName(S("ParamsGrid"));
    // The columns must stay in the order of ColId, ColExpression and ColField, since zoomCell and
    // clearCell choose the table column by the grid's column index.
    model_ = new TableModel(dm_.t_formulas_sql,
                            {{S("ID"), S("#"), true}, {S("Exp"), S("Expression"), false},
                             {S("Field"), S("View field"), true}},
                            this);
    ParamsGrid->setTableModel(model_);
    ParamsGrid->setItemDelegateForColumn(ColExpression, new ZeroAsEmptyDelegate(ParamsGrid));
    ParamsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    ParamsGrid->installEventFilter(this);
    ParamsGrid->viewport()->installEventFilter(this);
    cv->addWidget(ParamsGrid, 1);
    g_return = new QGroupBox(S("Expression return"), concat);
    auto *gl = new QHBoxLayout(g_return);
    e_return = new QLineEdit(g_return);
    e_return->setReadOnly(true);
    gl->addWidget(e_return);
    cv->addWidget(g_return);
    pages->addWidget(concat);
    connect(ParamsGrid, &QAbstractItemView::clicked, this, [this] { cellRule(); });
    connect(ParamsGrid, &QAbstractItemView::doubleClicked, this, [this] { zoomCell(); });
    connect(model_, &TableModel::currentRowChanged, this, [this] { cellRule(); });

    a_delete = new QAction(S("eliminazione"), this);
    a_delete->setShortcut(QKeySequence(Qt::Key_F3));
    a_create = new QAction(S("creazione"), this);
    a_create->setShortcut(QKeySequence(Qt::Key_F4));
    a_undo = new QAction(S("annullamento"), this);
    a_undo->setShortcut(QKeySequence(Qt::Key_F6));
    for (QAction *a : {a_delete, a_create, a_undo}) {
        // The keys work only while the focus is in the grid or a child of it, so F3 on the SQL
        // code page deletes no part. The same three actions also form the grid's context menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ParamsGrid->addAction(a);
    }
    ParamsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(a_delete, &QAction::triggered, this, &Tf_formula_sql::deleteRow);
    connect(a_create, &QAction::triggered, this, &Tf_formula_sql::createRow);
    connect(a_undo, &QAction::triggered, this, &Tf_formula_sql::undoRow);

    // SQL code
    auto *code = new QWidget(pages);
    auto *sv = new QVBoxLayout(code);
    auto *ch = new QHBoxLayout;
    ch->addWidget(new QLabel(S("Code Expression:"), code));
    CodeExp = new QLineEdit(code);
    CodeExp->setObjectName(S("CodeExp"));
    // Digits and the empty text pass, a sign does not. The length is not limited, which is why
    // accept still checks the upper bound.
    CodeExp->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), CodeExp));
    CodeExp->installEventFilter(this);
    ch->addWidget(CodeExp);
    ch->addStretch(1);
    sv->addLayout(ch);
    CodeScript = new QPlainTextEdit(code);
    CodeScript->setObjectName(S("CodeScript"));
    CodeScript->setReadOnly(true);
    sv->addWidget(CodeScript, 1);
    pages->addWidget(code);
    // textChanged is also sent for setText, so the script follows when prepare or zoomCode puts a
    // number in.
    connect(CodeExp, &QLineEdit::textChanged, this, &Tf_formula_sql::codeChanged);

    addOkCancelRow(this, v, b_ok, b_cancel);
    showPage(true);
}

void Tf_formula_sql::showPage(bool concat)
{
    // Index 0 is the CONCAT page and 1 the code page, in the order of the addWidget calls. A click
    // on the button already checked unchecks it, so both check marks are set again here each time.
    pages->setCurrentIndex(concat ? 0 : 1);
    b_concat->setChecked(concat);
    b_sqlcode->setChecked(!concat);
    formula_mode = concat ? S("C") : S("S");
}

bool Tf_formula_sql::prepare(const QString &sql, int init)
{
    // Decoding comes before anything is cleared: a bad line leaves the dialog and t_formulas_sql
    // untouched.
    SqlFormula f;
    try {
        f = decodeSqlFormula(sql, init);
    } catch (const SqlFormulaError &e) {
        prompter().error(e.message());
        return false;
    }
    formula_lines.clear();
    CodeExp->clear();
    clearCode();
    Table &t = *dm_.t_formulas_sql;
    // An edit still pending from an earlier use is dropped before the table is emptied.
    runCancellable([&] { t.cancel(); });
    t.emptyTable();
    if (f.mode == QLatin1Char('S')) {
        // In this mode the stored init carries the expression's number. Setting CodeExp runs
        // codeChanged, which fills CodeScript.
        part_count = f.partCount;
        CodeExp->setText(QString::number(f.codeExpression));
        showPage(false);
    } else {
        part_count = f.partCount;
        std::vector<QVariantList> rows;
        // Parts are numbered from 1 in stored order. An expression followed by a field gives the
        // rows 1 "Exp" and 2 "Ref", and an expression row gets an empty field.
        int id = 0;
        for (const SqlFormulaPart &p : f.parts)
            rows.push_back({++id, p.reference ? S("Ref") : S("Exp"), p.expression,
                            p.reference ? p.field : QString()});
        t.appendRows(rows);
        t.first();
        showPage(true);
    }
    cellRule();
    return true;
}

void Tf_formula_sql::endEditing()
{
    // The cell editor goes first, because committing it can put the table into edit state. Testing
    // isEditing before that could leave the typed value unposted.
    grid_->endEditing();
    Table &t = *dm_.t_formulas_sql;
    if (t.isEditing())
        changeRow(t, [&] { t.post(); });
}

void Tf_formula_sql::done(int result)
{
    // QDialog's accept and reject both end here, so Cancel settles a pending row as well. That
    // touches only t_formulas_sql: editField writes to t_select after an accepted close alone.
    endEditing();
    QDialog::done(result);
}

void Tf_formula_sql::accept()
{
    // The rows are read straight from the table below, so a value still in a cell editor has to be
    // posted first.
    endEditing();
    part_count = 0;
    formula_lines.clear();
    if (formula_mode == QLatin1String("S")) {
        if (!CodeExp->text().isEmpty()) {
            qint64 n = 0;
            // The number is parsed wider than int so that a too large one is noticed: 3000000000
            // fits in qint64 but exceeds INT_MAX, so the error is shown and the dialog stays open.
            if (!tryScriptInt(CodeExp->text(), n) || n > INT_MAX) {
                prompter().error(S("'%1' is not a valid integer value").arg(CodeExp->text()));
                return;
            }
            part_count = int(n);
        }
    } else {
        const Table &t = *dm_.t_formulas_sql;
        const int type = t.col(S("Type")), exp = t.col(S("Exp")), field = t.col(S("Field"));
        // Expression rows without a positive number are skipped and not counted. Expression 12
        // followed by field "a" gives the lines "12" and "a" with the character 0x7F before it,
        // and part_count 2.
        for (int row : t.allRowsInOrder()) {
            const QString kind = t.rowValue(row, type).toString();
            const int n = t.rowValue(row, exp).toInt();
            if (kind == QLatin1String("Exp") && n > 0)
                formula_lines << QString::number(n);
            else if (kind == QLatin1String("Ref"))
                formula_lines << QChar(0x7F) + t.rowValue(row, field).toString();
            else
                continue;
            ++part_count;
        }
    }
    QDialog::accept();
}

SqlFormulaColumns Tf_formula_sql::result() const
{
    // init has two meanings: the number of parts in CONCAT mode, the expression's number in SQL
    // code mode. Two parts give two lines, each ended by CR LF, and init 2; code expression 12
    // gives an empty sql and init 12.
    SqlFormulaColumns c;
    if (formula_mode == QLatin1String("C"))
        for (const QString &line : formula_lines)
            c.sql += line + S("\r\n");
    c.init = part_count;
    return c;
}

bool Tf_formula_sql::editField()
{
    Table &select = *dm_.t_select;
    // Pending changes of the row are posted before sql and init are read from it, and the row is
    // put into edit again only after OK.
    if (select.isEditing())
        select.post();
    // Kept for fieldView, which limits the field choice to the view this row belongs to.
    fieldTask_ = select.asInt(S("idtask"));
    if (!prepare(select.text(S("sql")), select.asInt(S("init"))))
        return false;
    if (exec() != QDialog::Accepted)
        return false;
    const SqlFormulaColumns c = result();
    select.edit();
    select.setValue(S("sql"), c.sql);
    select.setValue(S("init"), c.init);
    select.post();
    return true;
}

QString Tf_formula_sql::fieldView() const
{
    const Table &t = *dm_.t_task;
    const int id = t.col(S("id")), nome = t.col(S("nome"));
    for (int row : t.allRowsInOrder())
        if (t.rowValue(row, id).toInt() == fieldTask_)
            return t.rowValue(row, nome).toString();
    return {};
}

// --- the grid ------------------------------------------------------------------------------

void Tf_formula_sql::cellRule()
{
    // Hidden first, so that every early return below leaves no return value of another row on
    // show.
    g_return->hide();
    const Table &t = *dm_.t_formulas_sql;
    if (t.currentPhysicalRow() < 0 && !t.isEditing())
        return;
    if (t.text(S("Type")) != QLatin1String("Exp"))
        return;
    TableCursor c(*dm_.t_espressioni);
    // An expression number that is not found still shows the box, with an empty text.
    e_return->setText(c.locate({S("idexp")}, {t.asInt(S("Exp"))}) ? c.value(S("return")).toString()
                                                                   : QString());
    g_return->show();
}

void Tf_formula_sql::zoomCell()
{
    Table &t = *dm_.t_formulas_sql;
    const QModelIndex cell = ParamsGrid->currentIndex();
    if (!cell.isValid())
        return;
    // Closes an open cell editor before the chooser comes up, so its value reaches the table
    // before t is read for the chooser.
    grid_->endEditing();
    if (cell.column() == ColExpression) {
        const int n = chooser_.call_scelta_exp(t.asInt(S("Exp")));
        // 0 stands for no choice and leaves the part as it is. Otherwise type, number and field
        // are set together, so that a part never keeps a field beside its new expression.
        if (n != 0) {
            changeRow(t, [&] {
                t.edit();
                t.setValue(S("Type"), S("Exp"));
                t.setValue(S("Exp"), n);
                t.setValue(S("Field"), QString());
                t.post();
            });
        }
    } else if (cell.column() == ColField) {
        FieldChoiceRequest r;
        r.sessionVars = r.parameters = r.programVars = false;
        r.viewFields = true;
        r.viewFilter = fieldView();
        const FieldChoice c = chooser_.call_scelta_campoprg(r);
        if (c.ok && !c.value.isEmpty()) {
            // The alias is what follows the first 0x81 in the chosen value; without that character
            // it is empty. Exp is set to 0 in the same change, the counterpart of clearing Field
            // above.
            const qsizetype sep = c.value.indexOf(QChar(0x81));
            const QString alias = sep >= 0 ? c.value.mid(sep + 1) : QString();
            changeRow(t, [&] {
                t.edit();
                t.setValue(S("Type"), S("Ref"));
                t.setValue(S("Field"), alias);
                t.setValue(S("Exp"), 0);
                t.post();
            });
        }
    }
    cellRule();
}

void Tf_formula_sql::clearCell()
{
    Table &t = *dm_.t_formulas_sql;
    const QModelIndex cell = ParamsGrid->currentIndex();
    if (!cell.isValid() || (t.currentPhysicalRow() < 0 && !t.isEditing()))
        return;
    const QString column = cell.column() == ColExpression ? S("Exp")
                         : cell.column() == ColField      ? S("Field")
                                                          : QString();
    if (column.isEmpty())
        return;   // the position is the repository's
    // Type is not changed here. When the post is refused, changeRow cancels and the cell has its
    // former value again.
    changeRow(t, [&] {
        t.edit();
        t.setValue(column, QVariant());
        t.post();
    });
    cellRule();
}

void Tf_formula_sql::createRow()
{
    Table &t = *dm_.t_formulas_sql;
    changeRow(t, [&] { t.append(); });
    // A refused append has been cancelled by changeRow, so there is no new row to move to.
    // Otherwise the new row is taken as the model's last one.
    if (t.state() != EditState::Insert)
        return;
    const int row = model_->rowCount() - 1;
    ParamsGrid->setCurrentIndex(model_->index(row, ColExpression));
    ParamsGrid->setFocus();
    cellRule();
}

void Tf_formula_sql::deleteRow()
{
    Table &t = *dm_.t_formulas_sql;
    if (prompter().askYesNo(S("Delete record?")) == Answer::No)
        return;
    // A row still being inserted was never posted, so it is cancelled instead of deleted.
    if (t.isEditing() && t.state() == EditState::Insert) {
        runCancellable([&] { t.cancel(); });
    } else if (!t.isEmpty()) {
        changeRow(t, [&] { t.deleteRecord(); });
    }
    cellRule();
}

void Tf_formula_sql::undoRow()
{
    // This is the grid's endEditing, not the dialog's, which would post the row. The typed value
    // only reaches the pending change, and the cancel drops both.
    grid_->endEditing();
    runCancellable([this] { dm_.t_formulas_sql->cancel(); });
    cellRule();
}

// --- "Code Expression:" -----------------------------------------------------------------

void Tf_formula_sql::zoomCode()
{
    const int n = chooser_.call_scelta_exp(CodeExp->text().toInt());
    if (n != 0)
        CodeExp->setText(QString::number(n));
}

void Tf_formula_sql::clearCode()
{
    CodeExp->clear();
    codeScript_.clear();
    CodeScript->clear();
}

void Tf_formula_sql::codeChanged(const QString &text)
{
    // clearCode empties the script itself, so the text change it causes has nothing to look up.
    if (text.isEmpty())
        return;
    TableCursor c(*dm_.t_espressioni);
    codeScript_.clear();
    if (c.locate({S("idexp")}, {text.toInt()}))
        codeScript_ = c.value(S("expr")).toString() + S("\r\n") + c.value(S("return")).toString();
    CodeScript->setPlainText(codeScript_);
}

bool Tf_formula_sql::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // F5 zooms, Backspace and Delete clear: the code edit, or the grid's
    // focused cell while it is not being edited in place.
    const bool code = watched == CodeExp;
    if (code || (watched == ParamsGrid && !grid_->editing())) {
        if (key == Qt::Key_F5) {
            code ? zoomCode() : zoomCell();
            return true;
        }
        // Returning true keeps the key from the widget: in CodeExp, Backspace removes the whole
        // number and its script, not one digit.
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            code ? clearCode() : clearCell();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
