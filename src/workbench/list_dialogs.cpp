/*
 * Implements three modal pickers, for a view, a program and a menu, built on one pattern. run
 * hands over any input and calls runModal, showEvent refills the list, and select stores the
 * chosen text in a member and accepts. run then returns that member, or an empty optional when
 * runModal reports no success. The lists are rebuilt on each show, so they follow the tables and
 * the folder as they are at that moment.
 */
#include "workbench/list_dialogs.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Every value of a column over the visible rows, in the table's order; no
// row moves.
QStringList columnValues(const Table &t, const char *column)
{
    QStringList out;
    const int c = t.col(S(column));
    // p counts visible rows only; physicalRow turns it into the row number that rowValue expects.
    for (int p = 0; p < t.visibleRowCount(); ++p)
        out << t.rowValue(t.physicalRow(p), c).toString();
    return out;
}

} // namespace

// --- View select --------------------------------------------------------------------

Tf_sceltaview::Tf_sceltaview(Tdm_form &dm, QWidget *parent) : OperationDialog(S("View select"), parent), dm(dm)
{
    setObjectName(S("f_sceltaview"));
    auto *lay = new QVBoxLayout(this);
    list = new QTreeWidget(this);
    list->setHeaderLabels({S("View Name"), S("Type")});
    list->setRootIsDecorated(false);
    lay->addWidget(list);
    b_select = new QPushButton(S("&Select"), this);
    // Stops QDialog from treating the button as an automatic default that Enter would press.
    b_select->setAutoDefault(false);
    lay->addWidget(b_select);
    connect(b_select, &QPushButton::clicked, this, [this] { select(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { select(); });
}

void Tf_sceltaview::showEvent(QShowEvent *e)
{
    list->clear();
    for (const QString &name : columnValues(*dm.t_task, "nome"))
        list->addTopLevelItem(new QTreeWidgetItem({name, S("View")}));
    // The local variables are offered only where the caller accepts something other than a view.
    // The dashes in between are a separator, which select refuses.
    if (!views_only) {
        list->addTopLevelItem(new QTreeWidgetItem({S("---"), QString()}));
        list->addTopLevelItem(new QTreeWidgetItem({QString::fromLatin1("prg\xA7_\xA7var"), S("Local Variables")}));
    }
    QTreeWidgetItem *chosen = nullptr;
    // An empty value preselects the first entry, which is null for an empty list. A name that is
    // not listed leaves chosen null, and nothing is selected.
    if (view_value.isEmpty())
        chosen = list->topLevelItem(0);
    else
        for (int i = 0; i < list->topLevelItemCount() && !chosen; ++i)
            if (list->topLevelItem(i)->text(0) == view_value)
                chosen = list->topLevelItem(i);
    if (chosen) {
        list->setCurrentItem(chosen);
        list->scrollToItem(chosen);
    }
    OperationDialog::showEvent(e);
    list->setFocus();
}

void Tf_sceltaview::select()
{
    QTreeWidgetItem *item = list->currentItem();
    // Being current is not enough: a view that receives the focus without a current item can make
    // the first one current without selecting it. Testing isSelected keeps such an item from being
    // taken as a choice.
    if (!item || !item->isSelected() || item->text(0) == QLatin1String("---")) {
        prompter().inform(S("Invalid selection"));
        return;
    }
    view_value = item->text(0);
    accept();
}

void Tf_sceltaview::exitDialog()
{
    // The stored name is dropped on leaving, so the member does not keep a choice that was not
    // made.
    view_value.clear();
    reject();
}

std::optional<Tf_sceltaview::Result> Tf_sceltaview::run(const Input &in)
{
    view_value = in.viewValue;
    // Without a value the flag keeps the setting of the previous run on the same dialog.
    if (in.viewsOnly)
        views_only = *in.viewsOnly;
    if (!runModal())
        return std::nullopt;
    return Result{view_value};
}

// --- Program selection ----------------------------------------------------------------

Tf_sceltaprogramma::Tf_sceltaprogramma(const ProjectContext &project, QWidget *parent)
    : OperationDialog(S("Program selection"), parent), project(project)
{
    setObjectName(S("f_sceltaprogramma"));
    QAction *expr = addMenuItem(S("Expr"), QKeySequence(Qt::Key_F5));
    connect(expr, &QAction::triggered, this, [this] { chooseExpression(); });
    auto *lay = new QVBoxLayout(this);
    prgs = new QListWidget(this);
    prgs->setObjectName(S("prgs"));
    lay->addWidget(prgs);
    auto *form = new QFormLayout;
    e_expr = new QLineEdit(this);
    e_expr->setObjectName(S("e_expr"));
    digitsOnly(e_expr);
    // Lets the zoom event in the edit open the same chooser as the "Expr" menu item.
    e_expr->installEventFilter(this);
    form->addRow(S("By expression:"), e_expr);
    lay->addLayout(form);
    cb_persistent = new QCheckBox(S("Cached"), this);
    cb_persistent->setObjectName(S("cb_persistent"));
    cb_persistent->hide();
    lay->addWidget(cb_persistent);
    b_select = new QPushButton(S("&Select"), this);
    b_select->setAutoDefault(false);
    lay->addWidget(b_select);
    connect(b_select, &QPushButton::clicked, this, [this] { select(); });
    connect(prgs, &QListWidget::itemDoubleClicked, this, [this] { select(); });
}

void Tf_sceltaprogramma::showEvent(QShowEvent *e)
{
    prgs->clear();
    const QString shared = project.sharedDir();
    if (!shared.isEmpty()) {
        QStringList names = QDir(shared).entryList({S("*.prg")}, QDir::Files, QDir::Name);
        names.removeAll(S("_q7viewmodels.prg"));
        // Cuts the four characters of the extension: "orders.prg" is listed as "orders". Going by
        // length also covers ".PRG", since QDir matches name filters without regard to case by
        // default.
        for (const QString &n : names)
            prgs->addItem(n.left(n.size() - 4));
    }
    prgs->setCurrentRow(-1);
    prgs->clearSelection();
    // With no earlier value the first program is preselected. A value that matches no entry
    // exactly leaves the list without a selection, so that select does not return some other
    // program by accident.
    if (program_value.isEmpty()) {
        if (prgs->count() > 0)
            prgs->setCurrentRow(0);
    } else {
        const QList<QListWidgetItem *> found = prgs->findItems(program_value, Qt::MatchExactly);
        if (!found.isEmpty())
            prgs->setCurrentItem(found.first());
    }
    OperationDialog::showEvent(e);
    prgs->setFocus();
}

bool Tf_sceltaprogramma::eventFilter(QObject *o, QEvent *e)
{
    if (o == e_expr && isZoomEvent(e)) {
        chooseExpression();
        // Returning true ends the event here, so the edit does not handle it as well.
        return true;
    }
    return OperationDialog::eventFilter(o, e);
}

void Tf_sceltaprogramma::chooseExpression() { chooseExpressionInto(chooser, e_expr); }

void Tf_sceltaprogramma::select()
{
    // The expression takes precedence over the list: with "12" in the edit the result is
    // expressionRef(12), whatever program is selected. The list counts only while the edit is
    // blank.
    if (!e_expr->text().trimmed().isEmpty()) {
        program_value = expressionRef(e_expr->text().trimmed().toInt());
    } else {
        QListWidgetItem *item = prgs->currentItem();
        if (!item || !item->isSelected())
            return;   // nothing chosen: no choice
        program_value = item->text();
    }
    accept();
}

std::optional<Tf_sceltaprogramma::Result> Tf_sceltaprogramma::run(const Input &in)
{
    program_value = in.programValue;
    e_expr->setText(in.expression);
    cb_persistent->setVisible(in.showCached);
    // Set even when the box is hidden, so a caller that does not show it gets its own value back
    // in the result.
    cb_persistent->setChecked(in.cached);
    if (!runModal())
        return std::nullopt;
    return Result{program_value, cb_persistent->isChecked()};
}

// --- Menu selection -----------------------------------------------------------------------

Tf_sceltamenu::Tf_sceltamenu(Tdm_form &dm, QWidget *parent) : OperationDialog(S("Menu selection"), parent), dm(dm)
{
    setObjectName(S("f_sceltamenu"));
    auto *lay = new QVBoxLayout(this);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    lay->addWidget(tree);
    b_select = new QPushButton(S("&Select"), this);
    b_select->setAutoDefault(false);
    lay->addWidget(b_select);
    connect(b_select, &QPushButton::clicked, this, [this] { select(); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { select(); });
}

void Tf_sceltamenu::showEvent(QShowEvent *e)
{
    tree->clear();
    // The menu editor's filter is switched off and left off.
    dm.t_menu->setFiltered(false);
    // Read after the filter is off, so the visible rows are no longer narrowed to what the menu
    // editor was showing.
    const Table &t = *dm.t_menu;
    const int id = t.col(S("id")), tipo = t.col(S("tipo"));
    for (int p = 0; p < t.visibleRowCount(); ++p) {
        const int row = t.physicalRow(p);
        // Only rows whose tipo starts with a capital M become nodes, each labelled with its id,
        // which is also the text that select returns.
        if (t.rowValue(row, tipo).toString().startsWith(u'M'))
            tree->addTopLevelItem(new QTreeWidgetItem({t.rowValue(row, id).toString()}));
    }
    OperationDialog::showEvent(e);
    tree->setFocus();
}

void Tf_sceltamenu::select()
{
    QTreeWidgetItem *item = tree->currentItem();
    // showEvent selects nothing in advance, so the button has no effect until the user picks a
    // node.
    if (!item || !item->isSelected())
        return;   // no node: no choice
    chosen_menu = item->text(0);
    accept();
}

std::optional<Tf_sceltamenu::Result> Tf_sceltamenu::run()
{
    // chosen_menu keeps its value between runs, so it is read only after a successful one.
    if (!runModal())
        return std::nullopt;
    return Result{chosen_menu};
}

} // namespace kv
