/*
 * Browses t_espressioni in a grid whose current row is the choice, and edits it through one script
 * editor that is set up differently for the script and for the return text. Those edits, and new
 * and deleted records, run inside change(), which cancels the record when the table refuses. The
 * syntax check runs in the background and reports to Memo1, raising that page only on failure.
 * Accepting and rejecting both pass through done(), which posts what is still pending.
 */
#include "tools/expression_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/cross_reference.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "tools/grid_editing.h"
#include "tools/script_editor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

Tf_sceltaexpr::Tf_sceltaexpr(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent)
    : QDialog(parent), dm_(dm), context_(context)
{
    setObjectName(S("f_sceltaexpr"));
    setWindowTitle(S("Expression selection"));
    resize(620, 480);
    // One editor serves both modifica_exp and zoomReturn, so each must set its mode, shortcut and
    // text before every exec().
    editor_ = new Tf_editorphp(context, chooser, this);

    auto *v = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    dbgrid1 = new DataGrid(split);
    dbgrid1->setObjectName(S("dbgrid1"));
    model_ = new TableModel(dm_.t_espressioni, {{S("idexp"), S("Id"), true}, {S("return"), S("Return"), false}}, this);
    dbgrid1->setTableModel(model_);
    dbgrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    dbgrid1->setColumnWidth(ColId, 60);
    dbgrid1->horizontalHeader()->setStretchLastSection(true);
    pages = new QTabWidget(split);
    m_script = new QPlainTextEdit(pages);
    m_script->setObjectName(S("ts_script"));
    m_script->setReadOnly(true);
    Memo1 = new QPlainTextEdit(pages);
    Memo1->setObjectName(S("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAutoFillBackground(true);
    pages->addTab(m_script, S("Full script"));
    pages->addTab(Memo1, S("Check result"));
    split->addWidget(dbgrid1);
    split->addWidget(pages);
    v->addWidget(split, 1);

    auto *buttons = new QHBoxLayout;
    b_select = new QPushButton(S("&Select"), this);
    b_change = new QPushButton(S("&Change script"), this);
    b_crossref = new QPushButton(S("C&ross ref (F10)"), this);
    // No button becomes an automatic default, which leaves Enter to the a_select shortcut.
    for (QPushButton *b : {b_select, b_change, b_crossref}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(b_select, &QPushButton::clicked, this, &QDialog::accept);
    connect(b_change, &QPushButton::clicked, this, &Tf_sceltaexpr::modifica_exp);
    connect(b_crossref, &QPushButton::clicked, this, &Tf_sceltaexpr::crossReference);

    // The pop-up of the form and the grid (the hidden navigator's keys
    // among them).
    auto make = [this](const char *text, QKeySequence key, void (Tf_sceltaexpr::*fn)()) {
        auto *a = new QAction(S(text), this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A null fn is for actions that end in QDialog's own slots, accept and reject; these are
        // connected after the call.
        if (fn)
            connect(a, &QAction::triggered, this, fn);
        addAction(a);
        return a;
    };
    a_select = make("Scelta", QKeySequence(Qt::Key_Return), nullptr);
    // Replaces the single key given to make(), so the keypad's Enter accepts as well as Return.
    a_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    connect(a_select, &QAction::triggered, this, &QDialog::accept);
    a_zoom = make("Zoom", QKeySequence(Qt::Key_F5), &Tf_sceltaexpr::zoomReturn);
    a_esc = make("Esc", QKeySequence(Qt::Key_Escape), nullptr);
    connect(a_esc, &QAction::triggered, this, &QDialog::reject);
    a_new = make("New", QKeySequence(Qt::Key_F4), &Tf_sceltaexpr::newExpression);
    a_delete = make("Delete", QKeySequence(Qt::Key_F3), &Tf_sceltaexpr::deleteExpression);
    a_cancel = make("Cancel", QKeySequence(Qt::Key_F6), &Tf_sceltaexpr::cancelExpression);
    a_crossref = make("Cross reference", QKeySequence(Qt::Key_F10), &Tf_sceltaexpr::crossReference);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    dbgrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The grid builds its menu from its own action list. This has to follow the last make(), since
    // actions() returns only what has been added so far.
    dbgrid1->addActions(actions());

    // The page follows both a move to another row and an edit of the current one.
    connect(model_, &TableModel::currentRowChanged, this, [this] { showFullScript(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { showFullScript(); });
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Opening the result page by hand starts a check. Without raising_, the switch made by
        // check_exp itself would start a second check from inside the first one's callback and
        // clear the lines just shown.
        if (index == 1 && !raising_)
            check_exp();
    });
    // A change of the return text checks again while this dialog is the
    // one in front.
    dm_.expressionReturnChanged = [this] {
        if (isVisible() && QApplication::activeModalWidget() == this)
            check_exp();
    };
    setMemoColour(Qt::white);
}

Tf_sceltaexpr::~Tf_sceltaexpr()
{
    // The stored callback captures this, so left in place it could be called on a destroyed
    // dialog.
    dm_.expressionReturnChanged = nullptr;
}

bool Tf_sceltaexpr::choose() { return exec() == QDialog::Accepted; }

void Tf_sceltaexpr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An earlier failed check may have left the result page in front. Going to index 0 starts no
    // check.
    pages->setCurrentIndex(0);
    showFullScript();
    dbgrid1->setFocus();
    const Table &t = *dm_.t_espressioni;
    // A grid without a current cell reports row -1, which becomes 0; a valid row such as 4 is kept
    // and only the column moves to Return.
    const int row = t.isEmpty() ? 0 : qMax(0, dbgrid1->currentIndex().row());
    dbgrid1->setCurrentIndex(model_->index(row, ColReturn));
}

void Tf_sceltaexpr::showFullScript()
{
    const Table &t = *dm_.t_espressioni;
    m_script->setPlainText(t.isEmpty() ? QString() : t.text(S("estesa")));
}

bool Tf_sceltaexpr::change(const std::function<void()> &fn)
{
    Table &t = *dm_.t_espressioni;
    try {
        if (!runCancellable(fn)) {
            // Here the change was given up without an error to show, so the record is cancelled
            // silently. The outcome of the cancel is ignored, as the answer is false either way.
            runCancellable([&] { t.cancel(); });
            return false;
        }
        return true;
    } catch (const TableError &e) {
        prompter().error(e.message());
        runCancellable([&] { t.cancel(); });
        return false;
    }
}

void Tf_sceltaexpr::postPending()
{
    Table &t = *dm_.t_espressioni;
    // The result is dropped on purpose: a refused record has been cancelled by change(), and the
    // caller goes on.
    if (t.isEditing())
        change([&] { t.post(); });
}

void Tf_sceltaexpr::done(int result)
{
    // The cell editor must hand over its text before the post, or the last typed value would be
    // missed. Since reject() comes here too, Esc also posts a pending edit; only F6 discards it.
    endGridEditing(dbgrid1);
    postPending();
    QDialog::done(result);
}

QColor Tf_sceltaexpr::memoColour() const { return Memo1->palette().color(QPalette::Base); }

void Tf_sceltaexpr::setMemoColour(const QColor &c)
{
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, c);
    Memo1->setPalette(p);
}

// Returns without waiting for php. Calling it again drops the run in progress, so the memo shows
// only the latest request.
void Tf_sceltaexpr::check_exp()
{
    Memo1->clear();
    const Table &t = *dm_.t_espressioni;
    const QString returnText = t.isEmpty() ? QString() : t.text(S("return"));
    const QString script = t.isEmpty() ? QString() : t.text(S("expr"));
    // The callback may run before start() returns, as for a refused return, or later from the
    // process. Destroying check_ stops the run, so the callback cannot outlive the dialog.
    check_.start(context_.tempDir(), returnText, script, [this](const QStringList &lines, bool passed) {
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
        setMemoColour(passed ? QColor(Qt::white) : alarmColour());
        if (!passed) {
            // The tab widget emits currentChanged inside setCurrentIndex, so the flag is needed
            // only around this one call.
            raising_ = true;
            pages->setCurrentIndex(1);
            raising_ = false;
        }
    });
}

void Tf_sceltaexpr::modifica_exp()
{
    Table &t = *dm_.t_espressioni;
    Tf_editorphp &e = *editor_;
    e.current_program = t.text(S("prg"));
    e.setScript(t.isEmpty() ? QString() : t.text(S("expr")));
    // Return has to break lines in a multi-line script, so Save1 loses that shortcut here and
    // zoomReturn gives it back.
    e.Save1->setEnabled(false);
    e.Save1->setShortcut(QKeySequence());
    e.single_line_mode = false;
    if (e.exec() == QDialog::Accepted && !t.isEmpty()) {
        const QString text = e.script();
        // Edit, set and post form one change, so a refusal at any step cancels the whole of it.
        change([&] {
            t.edit();
            t.setValue(S("expr"), text);
            t.post();
        });
    }
    // Also runs after a cancelled editor or a refused change, so the result describes the current
    // record.
    check_exp();
}

void Tf_sceltaexpr::zoomReturn()
{
    Table &t = *dm_.t_espressioni;
    // A record still being inserted is posted first. If that is refused, change() has already
    // cancelled it and the editor is not opened.
    if (t.state() == EditState::Insert && !change([&] { t.post(); }))
        return;
    Tf_editorphp &e = *editor_;
    e.current_program = t.text(S("prg"));
    e.setScript(t.isEmpty() ? QString() : t.text(S("return")));
    e.Save1->setEnabled(true);
    e.Save1->setShortcut(QKeySequence(Qt::Key_Return));
    e.single_line_mode = true;
    if (e.exec() != QDialog::Accepted || t.isEmpty())
        return;
    // Outer blanks and line breaks are dropped: a return text of two spaces, $a and a newline is
    // stored as $a.
    const QString text = e.script().trimmed();
    change([&] {
        t.edit();
        t.setValue(S("return"), text);
        t.post();
    });
}

void Tf_sceltaexpr::newExpression()
{
    Table &t = *dm_.t_espressioni;
    // Posting first settles the old record on its own; even if it is refused and cancelled, the
    // new one is still appended.
    postPending();
    change([&] { t.append(); });
}

void Tf_sceltaexpr::deleteExpression()
{
    Table &t = *dm_.t_espressioni;
    if (t.isEmpty())
        return;
    if (prompter().askYesNo(S("Delete record?")) != Answer::Yes)
        return;
    change([&] {
        // A record not yet posted has no stored row to delete, so it is discarded by cancelling
        // the insert.
        if (t.state() == EditState::Insert)
            t.cancel();
        else
            t.deleteRecord();
    });
}

void Tf_sceltaexpr::cancelExpression()
{
    Table &t = *dm_.t_espressioni;
    // Does not go through change(), whose answer to a refusal is this same cancel.
    runCancellable([&] { t.cancel(); });
}

void Tf_sceltaexpr::crossReference()
{
    const Table &t = *dm_.t_espressioni;
    CrossReferenceEntry *x = context_.crossReference();
    // The project may offer no cross reference; the key then does nothing, as on an empty table.
    if (!x || t.isEmpty())
        return;
    x->showCrossReference(S("exps"), {QString::number(t.asInt(S("idexp")))});
}

} // namespace kv
