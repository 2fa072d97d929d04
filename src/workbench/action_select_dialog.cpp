/*
 * Lets the user choose an action of the current program together with its loop view and end
 * condition. run copies the request into the public fields and shows the dialog, showEvent fills
 * the widgets from those fields, and run reads the widgets back after an accepted close. select
 * completes end_expr and updates the navigator tree before it accepts. That order matters because
 * done resets operation_mode, which applyToTree reads. Choosers, navigator and the new-action
 * command are set from outside, and the dialog does without those tested for null.
 */
#include "workbench/action_select_dialog.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/list_dialogs.h"
#include "workbench/navigator.h"
#include "workbench/navigator_model.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
// Serves both as the text shown in cb_repeat and as the value it is compared with, so the two
// cannot drift apart.
const char *const kByExpression = "By expression";
} // namespace

Tf_sceltaazione::Tf_sceltaazione(Tdm_form &dm, QWidget *parent)
    : OperationDialog(S("Action selection"), parent), dm(dm)
{
    setObjectName(S("f_sceltaazione"));
    // "Zoom" between "Select" and "Exit".
    QAction *zoomItem = addMenuItem(S("Zoom"), QKeySequence(Qt::Key_F5));
    // Taken out first, so that index 1 is the entry after "Select" whatever place addMenuItem
    // chose. With fewer than two entries value(1) is null, and Qt then appends.
    popupMenu()->removeAction(zoomItem);
    popupMenu()->insertAction(popupMenu()->actions().value(1), zoomItem);
    connect(zoomItem, &QAction::triggered, this, [this] { zoom(); });

    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(S("Action Name"), this));
    list = new QListWidget(this);
    list->setObjectName(S("list"));
    left->addWidget(list);
    lay->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *group = new QGroupBox(S("Repeat action"), this);
    auto *form = new QFormLayout(group);
    loop_task = new QLineEdit(group);
    loop_task->setObjectName(S("loop_task"));
    cb_repeat = new QComboBox(group);
    cb_repeat->setObjectName(S("cb_repeat"));
    cb_repeat->addItems({S("True"), S("False"), S(kByExpression)});
    end_expr = new QLineEdit(group);
    end_expr->setObjectName(S("end_expr"));
    digitsOnly(end_expr);
    form->addRow(S("Loop on view:"), loop_task);
    form->addRow(S("End condition:"), cb_repeat);
    form->addRow(S("Expr:"), end_expr);
    right->addWidget(group);
    b_ok = new QPushButton(S("&Ok"), this);
    b_new = new QPushButton(S("&New action"), this);
    for (QPushButton *b : {b_ok, b_new}) {
        b->setAutoDefault(false);
        right->addWidget(b);
    }
    right->addStretch();
    lay->addLayout(right);

    loop_task->installEventFilter(this);
    end_expr->installEventFilter(this);
    connect(b_ok, &QPushButton::clicked, this, [this] { select(); });
    connect(b_new, &QPushButton::clicked, this, [this] { chooseNewAction(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { select(); });
    connect(cb_repeat, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { end_expr->setEnabled(t == QLatin1String(kByExpression)); });
    // Entering a loop view switches the end condition from "True" to "False", and emptying it
    // switches back. A choice of "By expression" is left alone.
    connect(loop_task, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (cb_repeat->currentText() != QLatin1String(kByExpression))
            cb_repeat->setCurrentText(t.isEmpty() ? S("True") : S("False"));
    });
}

ActionChoice Tf_sceltaazione::run(const ActionChoiceRequest &r)
{
    current_action = r.currentAction;
    loop_view = r.loopView;
    action_order = r.actionOrder;
    end_condition = r.endCondition;
    operation_mode = r.operationMode;
    ActionChoice c;
    // showEvent runs inside this call, so every field it reads must have been set above.
    c.ok = runModal();
    if (!c.ok)
        return c;
    QListWidgetItem *item = list->currentItem();
    // A current item that is not selected counts as no action.
    c.action = item && item->isSelected() ? item->text() : QString();
    c.loopView = loop_task->text();
    c.actionOrder = action_order;
    // Holds the words "True" or "False" as well as an expression's number, since select copies the
    // combo box text here.
    c.endCondition = end_expr->text();
    return c;
}

void Tf_sceltaazione::showEvent(QShowEvent *e)
{
    // A separate cursor: the action whose operations are shown stays current.
    list->clear();
    const QString program = dm.t_programmi->text(S("nome"));
    // Walks all actions and keeps those whose prg is the current program's name.
    auto cur = dm.t_azioni->cursor();
    for (cur->first(); !cur->eof(); cur->next())
        if (cur->value(S("prg")).toString() == program)
            list->addItem(cur->value(S("azione")).toString());
    if (!current_action.isEmpty()) {
        const QList<QListWidgetItem *> found = list->findItems(current_action, Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
    if (operation_mode) {
        // Setting the loop view first lets the end condition have the last word.
        loop_task->setText(loop_view);
        // "True" selects that entry and empties end_expr, which becomes "0" below. "15" selects
        // "By expression" and puts 15 into end_expr; an empty condition takes the same way and
        // ends as "0".
        if (end_condition == QLatin1String("True") || end_condition == QLatin1String("False")) {
            cb_repeat->setCurrentText(end_condition);
            end_expr->clear();
        } else {
            cb_repeat->setCurrentText(S(kByExpression));
            end_expr->setText(end_condition);
        }
        loop_task->setEnabled(true);
        end_expr->setEnabled(true);
    } else {
        loop_task->clear();
        end_expr->clear();
        loop_task->setEnabled(false);
        end_expr->setEnabled(false);
    }
    // Without a current action, or when it is not in the list, the first one is preselected so
    // that OK has something to take.
    if (!list->currentItem() && list->count() > 0) {
        list->setCurrentRow(0);
        list->scrollToItem(list->currentItem());
    }
    if (end_expr->text().isEmpty())
        end_expr->setText(S("0"));
    // Giving the combo box the text it already had sends no signal, so the enabled state is worked
    // out again from its final text.
    end_expr->setEnabled(cb_repeat->currentText() == QLatin1String(kByExpression));
    OperationDialog::showEvent(e);
    list->setFocus();
}

void Tf_sceltaazione::done(int r)
{
    operation_mode = false;   // every close
    OperationDialog::done(r);
}

bool Tf_sceltaazione::eventFilter(QObject *o, QEvent *e)
{
    if ((o == end_expr || o == loop_task) && isZoomEvent(e)) {
        if (o == end_expr)
            chooseExpression();
        else
            chooseLoopView();
        return true;
    }
    return OperationDialog::eventFilter(o, e);
}

void Tf_sceltaazione::zoom()
{
    // The menu entry and its F5 shortcut arrive here, while F5 typed in one of the two edits is
    // taken by eventFilter. With the focus on another widget nothing opens.
    if (focusWidget() == end_expr)
        chooseExpression();
    else if (focusWidget() == loop_task)
        chooseLoopView();
}

void Tf_sceltaazione::chooseExpression() { chooseExpressionInto(chooser, end_expr); }

void Tf_sceltaazione::chooseLoopView()
{
    if (!viewSelect)
        return;
    // A run without a result leaves the loop view as it was. A new text goes through textChanged
    // and so may change the end condition too.
    if (const auto r = viewSelect->run({loop_task->text(), true}))
        loop_task->setText(r->viewValue);
}

void Tf_sceltaazione::chooseNewAction()
{
    if (!newAction)
        return;
    const QString name = newAction();
    if (!name.isEmpty()) {
        // Added with the focus mark; the selection stays where it was.
        QListWidgetItem *selected = list->currentItem();
        auto *item = new QListWidgetItem(name);
        list->addItem(item);
        item->setBackground(list->palette().highlight());
        item->setForeground(list->palette().highlightedText());
        if (selected)
            list->setCurrentItem(selected);
    }
    list->setFocus();
}

void Tf_sceltaazione::applyToTree(const QString &caption)
{
    if (!navigator)
        return;
    const NavNode node{caption, nav_image::Action, NavKind::Action, {}};
    // In operation mode the chosen action replaces the former one below the current node.
    // Otherwise it is added under the actions node, and only if no child has that caption yet.
    if (operation_mode) {
        QTreeWidgetItem *parent = navigator->currentNode();
        if (!parent)
            return;
        // Has to come before addNode: when the same action is chosen again, old and new node have
        // the same caption.
        if (!current_action.isEmpty())
            navigator->eliminasubitemtree(parent, current_action);
        Navigator::addNode(parent->treeWidget(), parent, node);
    } else if (QTreeWidgetItem *actions = navigator->actionsNode()) {
        if (!Navigator::childNamed(actions, caption))
            Navigator::addNode(actions->treeWidget(), actions, node);
    }
}

void Tf_sceltaazione::select()
{
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return;   // no action chosen: nothing changes
    // run returns the end condition from end_expr alone, so "True" or "False" must be written
    // there. For "By expression" the number already in it stays.
    if (cb_repeat->currentText() != QLatin1String(kByExpression))
        end_expr->setText(cb_repeat->currentText());
    // Before accept, because closing resets operation_mode and the node would then go to the wrong
    // branch.
    applyToTree(item->text());
    accept();
}

} // namespace kv
