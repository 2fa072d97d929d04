/*
 * Lets the user fill in a program call's parameters in a grid and turns the result back into call
 * lines. prepare loads the shared tmp_callparams table from the called program's declaration and
 * the existing lines; the grid, the two choosers and the row actions then change that table, and
 * accept composes the public result fields from it. Whether a declaration was read decides if rows
 * and IDs may be changed. prepare must run before the dialog is shown, as edit does, because the
 * constructor loads no rows.
 */
#include "tools/call_parameters_dialog.h"
#include "tools/dialog_buttons.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "tools/grid_editing.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }

QVector<TableModel::Column> gridColumns(bool idEditable)
{
    // The order here must agree with the ColId to ColField enum, because the handlers compare the
    // grid's current column with those numbers. The last value marks a column as read-only, so the
    // expression is the one column always open to typing.
    return {{S("ID"), S("#"), !idEditable},
            {S("Name"), S("Parameter"), true},
            {S("Model"), S("Data model"), true},
            {S("Exp"), S("Expression"), false},
            {S("Field"), S("Field or variable reference"), true}};
}
} // namespace

Tf_parametri::Tf_parametri(Tdm_form &dm, Chooser &chooser, QWidget *parent)
    : QDialog(parent), dm_(dm), chooser_(chooser)
{
    setObjectName(S("f_parametri"));
    setWindowTitle(S("Parameters"));
    resize(640, 420);
    auto *v = new QVBoxLayout(this);
    ParamsGrid = new DataGrid(this);
    ParamsGrid->setObjectName(S("ParamsGrid"));
    model_ = new TableModel(dm_.tmp_callparams, gridColumns(false), this);
    ParamsGrid->setTableModel(model_);
    ParamsGrid->setItemDelegateForColumn(ColExpression, new ZeroAsEmptyDelegate(ParamsGrid));
    ParamsGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    ParamsGrid->horizontalHeader()->setStretchLastSection(true);
    // The key handling in eventFilter depends on this: F5, Backspace and Delete are taken from the
    // grid before it sees them.
    ParamsGrid->installEventFilter(this);
    v->addWidget(ParamsGrid, 1);
    connect(ParamsGrid, &QAbstractItemView::clicked, this, [this] { cellRule(); });
    connect(ParamsGrid, &QAbstractItemView::doubleClicked, this, [this] { zoomCell(); });
    connect(model_, &TableModel::currentRowChanged, this, [this] { cellRule(); });

    g_return = new QGroupBox(S("Expression return"), this);
    auto *gl = new QHBoxLayout(g_return);
    e_return = new QLineEdit(g_return);
    e_return->setReadOnly(true);
    gl->addWidget(e_return);
    v->addWidget(g_return);
    v->addWidget(new QLabel(S("Program notes:"), this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    m_notes->setMaximumHeight(80);
    v->addWidget(m_notes);

    addOkCancelRow(this, v, b_ok, b_cancel);

    a_delete = new QAction(S("eliminazione"), this);
    a_delete->setShortcut(QKeySequence(Qt::Key_F3));
    a_create = new QAction(S("creazione"), this);
    a_create->setShortcut(QKeySequence(Qt::Key_F4));
    a_undo = new QAction(S("annullamento"), this);
    a_undo->setShortcut(QKeySequence(Qt::Key_F6));
    // With this context a shortcut works only while a widget holding the action, or a child of it,
    // has the focus. The actions join the grid in prepare, and only when there is no declaration,
    // so F3, F4 and F6 do nothing for a declared program.
    for (QAction *a : {a_delete, a_create, a_undo})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a_delete, &QAction::triggered, this, &Tf_parametri::deleteRow);
    connect(a_create, &QAction::triggered, this, &Tf_parametri::createRow);
    connect(a_undo, &QAction::triggered, this, &Tf_parametri::undoRow);
    ParamsGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool Tf_parametri::prepare(const QString &calledProgramPath, const QString &lines, bool callProgram)
{
    called_program_path = calledProgramPath;
    m_notes->clear();
    ParamsGrid->setColumnHidden(ColField, !callProgram);
    Table &t = *dm_.tmp_callparams;
    // A row still being edited from an earlier use is given up before the table is emptied, as the
    // table outlives the dialog's contents and may hold a half-made change.
    runCancellable([&] { t.cancel(); });
    t.emptyTable();

    ProgramDeclaration declaration;
    // Set to true only after the declaration has been read completely. A file that exists but
    // fails to read shows its error and then goes on like a missing one, with anonymous rows.
    declared_ = false;
    const QString file = calledProgramPath + S(".prg");
    // A path holding this mark is an expression reference and not a real name, so no file is
    // looked for.
    if (!calledProgramPath.contains(S("[q7exp_")) && QFile::exists(file)) {
        try {
            declaration = readProgramDeclaration(file);
            declared_ = true;
        } catch (const Error &e) {
            prompter().error(e.message());
        }
    } else {
        const QString name = calledProgramPath.mid(calledProgramPath.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
        prompter().inform(S("Can't find program \"") + name + S("\""));
    }
    // The null pointer is what selects anonymous rows, one per existing line; with a declaration
    // the rows follow the declared parameters instead.
    const std::vector<CallParamRow> rows = callParameterRows(lines, declared_ ? &declaration : nullptr);
    std::vector<QVariantList> values;
    for (const CallParamRow &r : rows)
        values.push_back({r.id, r.name, r.model, r.type, r.exp, r.field});
    t.appendRows(values);
    t.first();
    if (declared_)
        m_notes->setPlainText(declaration.notes);
    // IDs can be typed only in the anonymous case. composeCallParameters orders by ID, so changing
    // one moves that parameter within the call.
    model_->setColumns(gridColumns(!declared_));
    for (QAction *a : {a_delete, a_create, a_undo}) {
        if (declared_)
            ParamsGrid->removeAction(a);
        else
            ParamsGrid->addAction(a);
    }
    cellRule();
    return declared_;
}

bool Tf_parametri::edit(const QString &calledProgramPath, const QString &lines, bool callProgram)
{
    // The result is ignored on purpose of the flow: without a declaration the dialog still opens,
    // with anonymous rows.
    prepare(calledProgramPath, lines, callProgram);
    return exec() == QDialog::Accepted;
}

void Tf_parametri::endEditing()
{
    postGridEdit(ParamsGrid, *dm_.tmp_callparams);
}

std::vector<CallParamRow> Tf_parametri::rows() const
{
    const Table &t = *dm_.tmp_callparams;
    // Column positions are looked up once before the loop. Reading by row number leaves the
    // table's current row where it is, so this can stay const.
    const int cId = t.col(S("ID")), cName = t.col(S("Name")), cModel = t.col(S("Model")), cType = t.col(S("Type")),
              cExp = t.col(S("Exp")), cField = t.col(S("Field"));
    std::vector<CallParamRow> out;
    for (int r : t.allRowsInOrder())
        out.push_back({t.rowValue(r, cId).toInt(), t.rowValue(r, cName).toString(), t.rowValue(r, cModel).toString(),
                       t.rowValue(r, cType).toString(), t.rowValue(r, cExp).toInt(), t.rowValue(r, cField).toString()});
    return out;
}

void Tf_parametri::accept()
{
    // The cell being typed in must be posted before rows() reads the table, or its last change
    // would be missing from the results.
    endEditing();
    const CallParamResult r = composeCallParameters(rows());
    param_lines = r.lines;
    passed_count = r.passedCount;
    callparam = r.callparam;
    // This goes on to done(), which ends editing once more; the results are already stored by
    // then. Cancelling reaches done() without passing here, so param_lines, passed_count and
    // callparam keep their former values.
    QDialog::accept();
}

void Tf_parametri::done(int result)
{
    endEditing();
    QDialog::done(result);
}

void Tf_parametri::cellRule()
{
    const Table &t = *dm_.tmp_callparams;
    // Hidden first, so that the early return for an empty table or a row without an expression
    // leaves no text of the previous row on show.
    g_return->hide();
    if (t.isEmpty() || t.text(S("Type")) != QLatin1String("Exp"))
        return;
    const QVariant ret = dm_.t_espressioni->lookup({S("idexp")}, {t.asInt(S("Exp"))}, S("return"));
    e_return->setText(ret.toString());
    g_return->show();
}

void Tf_parametri::zoomCell()
{
    Table &t = *dm_.tmp_callparams;
    if (t.isEmpty())
        return;
    const int column = ParamsGrid->currentIndex().column();
    if (column == ColExpression) {
        const int n = chooser_.call_scelta_exp(t.asInt(S("Exp")));
        // 0 means no choice was made, and the row stays as it was.
        if (n != 0) {
            t.edit();
            t.setValue(S("Type"), S("Exp"));
            t.setValue(S("Exp"), n);
            // A row carries either an expression or a reference, so setting one clears the other;
            // the branch for the field column does the same with Exp.
            t.setValue(S("Field"), QString());
            t.post();
        }
    } else if (column == ColField && !ParamsGrid->isColumnHidden(ColField)) {
        FieldChoiceRequest r;
        r.sessionVars = false;
        r.parameters = false;
        const FieldChoice c = chooser_.call_scelta_campoprg(r);
        // The chosen value has the form 0x7F, view, 0x81, field. With view "ORD" and field "qty"
        // the cut is at 4, mid(1, 3) gives "ORD" and mid(5) gives "qty", stored as "ORD :: qty". A
        // value of another form changes nothing.
        const int cut = int(c.value.indexOf(QChar(0x81)));
        if (c.ok && cut > 0 && c.value.startsWith(QChar(0x7F))) {
            t.edit();
            t.setValue(S("Type"), S("Ref"));
            t.setValue(S("Field"), referenceDisplay(c.value.mid(1, cut - 1), c.value.mid(cut + 1)));
            t.setValue(S("Exp"), 0);
            t.post();
        }
    }
    cellRule();
}

void Tf_parametri::clearCell()
{
    Table &t = *dm_.tmp_callparams;
    const int column = ParamsGrid->currentIndex().column();
    if (t.isEmpty() || column == ColName || column == ColModel || column == ColId)
        return;
    t.edit();
    if (column == ColExpression)
        t.setValue(S("Exp"), 0);
    else
        t.setValue(S("Field"), QString());
    // The type is dropped only when neither an expression nor a reference is left; parameterOfRow
    // then finds nothing to pass for the row.
    if (t.asInt(S("Exp")) == 0 && t.text(S("Field")).isEmpty())
        t.setValue(S("Type"), QString());
    t.post();
    cellRule();
}

void Tf_parametri::createRow()
{
    if (declared_)
        return;
    // The row being edited is posted first, so its changes are not mixed up with the new row.
    // Afterwards the cursor goes to the expression cell, ready for typing.
    endEditing();
    Table &t = *dm_.tmp_callparams;
    t.append();
    ParamsGrid->setCurrentIndex(model_->index(ParamsGrid->currentIndex().row(), ColExpression));
}

void Tf_parametri::deleteRow()
{
    Table &t = *dm_.tmp_callparams;
    // Declared parameters belong to the called program, so their rows cannot be removed here even
    // if this is called directly and not through the action.
    if (declared_ || t.isEmpty())
        return;
    if (prompter().askYesNo(S("Delete record?")) == Answer::No)
        return;
    runCancellable([&] { t.deleteRecord(); });
}

void Tf_parametri::undoRow()
{
    runCancellable([&] { dm_.tmp_callparams->cancel(); });
}

bool Tf_parametri::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ParamsGrid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_F5) {
            zoomCell();
            // Returning true keeps the key from the grid, which would otherwise handle it as well.
            return true;
        }
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
            clearCell();
            return true;
        }
    } else if (watched == ParamsGrid && event->type() == QEvent::KeyRelease) {
        if (static_cast<QKeyEvent *>(event)->key() < 48)
            cellRule();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
