/*
 * Carries out the commands that create, copy and delete programs, views and actions, and keeps the
 * project tree matching the result. The pop-up items and copy buttons go through the main window's
 * run(), which reaches the handlers registered by the constructor. A creating or copying handler
 * lets a rule function of the same namespace change the tables or files, stops when the name it
 * gets back is empty, and only then adds nodes. What "New..." and "Delete" do is decided by the
 * kind of the selected node. The destructor takes the commands out of the window again.
 */
#include "workbench/object_commands.h"

#include "platform/error.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/app/project.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/dm_form.h"
#include "workbench/commands.h"
#include "workbench/main_window.h"
#include "workbench/navigator.h"
#include "workbench/navigator_model.h"
#include "workbench/object_rules.h"
#include "workbench/project_state.h"
#include "workbench/save_commands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The hourglass for a scope.
struct BusyCursor {
    // Qt stacks override cursors, so this push needs exactly one pop. The destructor gives it even
    // when an exception leaves the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time and undo an override set elsewhere.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// A row of controls at the top of a page.
QWidget *buttonRow(QWidget *page, const char *name)
{
    auto *row = new QWidget(page);
    row->setObjectName(S(name));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    // A box layout takes the row at index 0, above what the page already holds. Another kind of
    // layout gets it by its own placing rule, and without a layout the row is just a child of the
    // page.
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->insertWidget(0, row, 0, Qt::AlignTop);
    else if (page->layout())
        page->layout()->addWidget(row);
    return row;
}

// The row must already have a layout, as those from buttonRow do.
QPushButton *addButton(QWidget *row, const char *name, const char *caption)
{
    auto *b = new QPushButton(S(caption), row);
    b->setObjectName(S(name));
    row->layout()->addWidget(b);
    return b;
}

// A null or top-level node counts as lying under Application. No delete route accepts that parent,
// so such a node ends as Nothing.
NavKind parentKind(const QTreeWidgetItem *node)
{
    return node && node->parent() ? Navigator::kindOf(node->parent()) : NavKind::Application;
}

} // namespace

// Only the three group nodes lead to a new object. With a single program, view or action selected,
// or the "all" node, the result is Nothing.
NodeNew nodeNewRoute(const QTreeWidgetItem *node)
{
    if (!node)
        return NodeNew::Nothing;
    switch (Navigator::kindOf(node)) {
    case NavKind::Programs: return NodeNew::Program;
    case NavKind::Views: return NodeNew::View;
    case NavKind::Actions: return NodeNew::Action;
    default: return NodeNew::Nothing;
    }
}

// The parent is tested as well as the kind because one action can have several nodes: under "all",
// under "Actions", and as a catch action below another action. Only the one under "all" deletes
// it.
NodeDelete nodeDeleteRoute(const QTreeWidgetItem *node)
{
    if (!node)
        return NodeDelete::Nothing;
    const NavKind kind = Navigator::kindOf(node);
    const NavKind parent = parentKind(node);
    if (kind == NavKind::Program && parent == NavKind::Programs)
        return NodeDelete::Program;
    if (kind == NavKind::View && parent == NavKind::Views)
        return NodeDelete::View;
    if (kind == NavKind::Action && parent == NavKind::AllActions)
        return NodeDelete::Action;
    return NodeDelete::Nothing;
}

ObjectCommandSet::ObjectCommandSet(Tf_work &work, Tdm_form &data, Project &project,
                                   ProjectState &st, Navigator &navigator, SaveCommands &save,
                                   QObject *parent)
    : QObject(parent), w(work), dm(data), prj(project), state(st), nav(navigator), saves(save)
{
    QTreeWidget *tree = w.supertree();
    // The keys F4 and F3 reach these through the Edit menu's "Create
    // record" and "Delete record", which route to the tree while it has the
    // focus; the items show them.
    auto item = [&](const char *name, const char *caption, Command command) {
        auto *a = new QAction(S(caption), tree);
        a->setObjectName(S(name));
        tree->addAction(a);
        // The command is captured by value, since the parameter is gone by the time the item is
        // triggered.
        connect(a, &QAction::triggered, this, [this, command] { w.run(command); });
        return a;
    };
    newAct = item("tree_new", "New...", Command::tree_new);
    deleteAct = item("tree_delete", "Delete", Command::tree_delete);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { updateItems(); });
    // The signal fires only on a change of node, so the first state has to be set by hand, after
    // both items exist.
    updateItems();

    w.setCommand(Command::tree_new, [this] { navigatorNew(); });
    w.setCommand(Command::tree_delete, [this] { navigatorDelete(); });
    w.setCommand(Command::tree_new_prg, [this] { newProgram(); });
    w.setCommand(Command::prg_copia, [this] { prg_copia(); });
    w.setCommand(Command::new_view, [this] { newView(); });
    w.setCommand(Command::view_copia, [this] { view_copia(); });
    w.setCommand(Command::new_action, [this] { new_actionExecute(); });
    w.setCommand(Command::copy_action, [this] { copyAction(); });
    w.setObjectCommands(this);

    // The button starts the command by its identifier and not the method directly, so it takes the
    // same path as other callers of that command.
    copyPrg = addButton(buttonRow(w.ts_prg_prop(), "prg_buttons"), "prg_copia", "Copy program");
    connect(copyPrg, &QPushButton::clicked, this, [this] { w.run(Command::prg_copia); });
    copyVw = addButton(buttonRow(w.ts_taskprop(), "view_buttons"), "view_copia", "Copy view");
    connect(copyVw, &QPushButton::clicked, this, [this] { w.run(Command::view_copia); });
    QWidget *actionRow = buttonRow(w.ts_azioni(), "action_buttons");
    copyAct = addButton(actionRow, "copy_action", "Copy action");
    connect(copyAct, &QPushButton::clicked, this, [this] { w.run(Command::copy_action); });
    auto *catchCaption = new QLabel(S("Catch action:"), actionRow);
    catchCaption->setObjectName(S("l_catch"));
    actionRow->layout()->addWidget(catchCaption);
    catchCheck = new QCheckBox(actionRow);
    catchCheck->setObjectName(S("cb_catch"));
    actionRow->layout()->addWidget(catchCheck);
    catchName = new QLabel(actionRow);
    catchName->setObjectName(S("l_catch_name"));
    actionRow->layout()->addWidget(catchName);
    // The cast holds because buttonRow gives its row a QHBoxLayout; the QLayout base has no
    // addStretch. The stretch keeps the controls together at the left.
    static_cast<QHBoxLayout *>(actionRow->layout())->addStretch();
    // clicked is sent for the user's action but not by setChecked, so showing another action does
    // not run catchToggled.
    connect(catchCheck, &QCheckBox::clicked, this, [this](bool ticked) {
        try {
            catchToggled(ticked);
        } catch (const std::exception &e) {
            // A failed change puts the box back: a click that ticked it ends with it unticked. The
            // blocker keeps the box's signals quiet meanwhile.
            const QSignalBlocker quiet(catchCheck);
            catchCheck->setChecked(!ticked);
            prompter().error(QString::fromUtf8(e.what()));
        }
    });

    // How an action is shown sets the catch controls.
    auto before = nav.onActionShown;
    // The handler installed earlier is captured by value and called first, so this one extends it
    // and does not replace it.
    nav.onActionShown = [this, before](const QString &action, const ActionShowState &s) {
        if (before)
            before(action, s);
        const QSignalBlocker quiet(catchCheck);
        catchCheck->setChecked(s.catchTicked);
        // Without a tick the label is emptied, so the name from the action shown before does not
        // linger.
        catchName->setText(s.catchTicked ? s.catchName : QString());
        // The caption is not kept in a member and is found by its object name, which must stay
        // "l_catch". The casts give the list a single element type.
        for (QWidget *c : {static_cast<QWidget *>(catchCheck), static_cast<QWidget *>(catchName),
                           w.ts_azioni()->findChild<QWidget *>(S("l_catch"))})
            if (c)
                c->setVisible(s.catchControlsVisible);
    };
}

ObjectCommandSet::~ObjectCommandSet()
{
    w.setObjectCommands(nullptr);
    // This list must match the setCommand calls in the constructor. A command left out would keep
    // a lambda that points at the destroyed object.
    for (Command c : {Command::tree_new, Command::tree_delete, Command::tree_new_prg, Command::prg_copia,
                      Command::new_view, Command::view_copia, Command::new_action, Command::copy_action})
        w.setCommand(c, {});
}

// Uses the same route functions as navigatorNew and navigatorDelete, so an item is enabled exactly
// when its handler has something to do.
void ObjectCommandSet::updateItems()
{
    QTreeWidgetItem *node = w.supertree()->currentItem();
    newAct->setEnabled(nodeNewRoute(node) != NodeNew::Nothing);
    deleteAct->setEnabled(nodeDeleteRoute(node) != NodeDelete::Nothing);
}

// Null is accepted, so a caller can pass on a node that could not be added. Changing the current
// item also triggers updateItems through the tree's signal.
void ObjectCommandSet::selectNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    w.supertree()->setCurrentItem(node);
    w.supertree()->scrollToItem(node);
}

QTreeWidgetItem *ObjectCommandSet::viewsNode() const
{
    return Navigator::childOfKind(nav.programNode(), NavKind::Views);
}

// --- programs -----------------------------------------------------------------

QString ObjectCommandSet::folderOfSelection() const
{
    // Folder nodes between "Programs" and the selection; a program or a
    // node inside one gives no folder.
    QStringList folders;
    // Climbs from the selection to the root. Meeting "Programs" ends the walk with the folders
    // gathered so far, none if "Programs" itself is selected.
    for (const QTreeWidgetItem *n = w.supertree()->currentItem(); n; n = n->parent()) {
        if (n == nav.programsNode())
            return programFolderPath(folders);
        if (Navigator::kindOf(n) == NavKind::Program || nav.insideLoadedProgram(n))
            return QString();
        // Prepending while climbing puts the outermost folder first: with "orders" selected under
        // "shop", the list goes from {orders} to {shop, orders}.
        folders.prepend(n->text(0));
    }
    // The root was reached without meeting "Programs", so the selection lies in another branch and
    // names no folder.
    return QString();
}

void ObjectCommandSet::newProgram()
{
    if (Navigator::kindOf(w.supertree()->currentItem()) == NavKind::Program)
        return;
    const QString folder = folderOfSelection();
    // The kv:: prefix is needed, since the plain name would find this member function. Saving is
    // handed over as a callback, so the rule function decides if and when salva_prg runs.
    const QString made = kv::newProgram(dm, prj.programs(), folder, [this] { saves.salva_prg(); });
    if (made.isEmpty())
        return;
    nav.carica_supertree();
    // The node is asked for after the reload and not kept from before it, so it belongs to the
    // tree as it now stands.
    if (QTreeWidgetItem *programs = nav.programsNode()) {
        programs->setExpanded(true);
        selectNode(programs);
    }
}

void ObjectCommandSet::prg_copia()
{
    const QString made = copyProgram(dm, prj.programs());
    // Without a "Programs" node the copy still stands; only the tree update is skipped.
    if (made.isEmpty() || !nav.programsNode())
        return;
    NavNode node{made, nav_image::BatchProgram, NavKind::Program, {}};
    nav.setNewNode(Navigator::addNode(w.supertree(), nav.programsNode(), node));
}

void ObjectCommandSet::deleteProgram(const QString &program)
{
    {
        // The inner block ends the hourglass before the checkout refresh below.
        BusyCursor busy;
        try {
            deleteProgramFiles(prj.programs().sharedDir(), prj.programs().privateDir(), program);
        } catch (const FileError &) {
            // The list shows what is left on the disk.
            nav.carica_prgExecute();
            // Passes the same error on to the caller. The tables and the modified flag stay
            // untouched, because the steps below are skipped.
            throw;
        }
        // The tables no longer hold a program that has no files.
        if (prj.programs().loadedProgram() == program) {
            // Only the loaded program is held in the tables; deleting another one must not disturb
            // them. The flag is cleared too, or it would still report changes for a program no
            // longer held.
            prj.programs().svuota_tab_prg();
            dm.program_modified = false;
        }
        // The scan takes the node away (and forgets it as the loaded one).
        nav.carica_prgExecute();
    }
    nav.refreshCheckout();
    if (QTreeWidgetItem *programs = nav.programsNode())
        programs->setExpanded(true);
}

// --- views ------------------------------------------------------------------------

void ObjectCommandSet::newView()
{
    const ViewMade made = kv::newView(dm);
    if (made.name.isEmpty())
        return;
    QTreeWidgetItem *node = nullptr;
    if (QTreeWidgetItem *views = viewsNode()) {
        NavNode n{made.name, nav_image::View, NavKind::View, {}};
        // The properties child is built into the description, so addNode receives the view and its
        // child together. view_copia builds the same pair.
        n.add(S("View properties"), nav_image::Properties, NavKind::ViewProperties);
        node = Navigator::addNode(w.supertree(), views, n);
        nav.setCurrentNode(node);
        selectNode(node);
    }
    // The tables are placed on the new view before the page is shown. This runs even when the tree
    // has no "Views" node.
    locateView(dm, made.id);
    if (nav.onViewShown)
        nav.onViewShown(S("Tables in view ") + made.name, QString());
    w.showPage(w.ts_main());
}

void ObjectCommandSet::view_copia()
{
    if (dm.t_task->isEmpty())
        return;
    // The source is the current row of t_task, whatever node the tree has selected. Unlike
    // newView, the copy is only marked as new and the selection stays.
    const ViewMade made = copyView(dm, dm.t_task->asInt(S("id")));
    if (made.name.isEmpty())
        return;
    if (QTreeWidgetItem *views = viewsNode()) {
        NavNode n{made.name, made.image, NavKind::View, {}};
        n.add(S("View properties"), nav_image::Properties, NavKind::ViewProperties);
        nav.setNewNode(Navigator::addNode(w.supertree(), views, n));
    }
}

// --- actions ----------------------------------------------------------------------

QTreeWidgetItem *ObjectCommandSet::addActionNodes(const QString &name, bool firstLevel)
{
    // Ends as the node added last: the one under "Actions" if firstLevel put one there, otherwise
    // the one under "all", or null when neither parent exists. Only this node is marked as new.
    QTreeWidgetItem *last = nullptr;
    const NavNode n{name, nav_image::Action, NavKind::Action, {}};
    if (QTreeWidgetItem *all = nav.allActionsNode())
        last = Navigator::addNode(w.supertree(), all, n);
    if (firstLevel && nav.actionsNode())
        last = Navigator::addNode(w.supertree(), nav.actionsNode(), n);
    if (last)
        nav.setNewNode(last);
    return last;
}

QString ObjectCommandSet::new_actionExecute()
{
    // Read before the action is made, because the answer also goes to the rule function.
    const bool showNew = Navigator::kindOf(w.supertree()->currentItem()) == NavKind::Actions;
    const QString made = kv::newAction(dm, showNew);
    if (made.isEmpty())
        return made;
    // The false keeps the node under "all" only, even when the action is shown at once.
    QTreeWidgetItem *node = addActionNodes(made, false);
    if (showNew) {
        nav.action_show(made);
        // catchToggled takes the navigator's current node for the action on the page, so it has to
        // move together with action_show.
        nav.setCurrentNode(node);
        selectNode(node);
    }
    return made;
}

void ObjectCommandSet::newAction() { new_actionExecute(); }

void ObjectCommandSet::copyAction()
{
    // The operations of the action shown when the button was pressed.
    const QString source = dm.t_azioni->isEmpty() ? QString() : dm.t_azioni->text(S("azione"));
    if (source.isEmpty())
        return;
    // With another node selected the copy is still made, but the page stays on the source action.
    const bool showNew = Navigator::kindOf(w.supertree()->currentItem()) == NavKind::Actions;
    const QString made = kv::copyAction(dm, source, showNew);
    if (made.isEmpty())
        return;
    QTreeWidgetItem *node = addActionNodes(made, false);
    if (showNew) {
        nav.action_show(made);
        nav.setCurrentNode(node);
        selectNode(node);
    }
}

void ObjectCommandSet::catchToggled(bool ticked)
{
    if (dm.t_azioni->isEmpty())
        return;
    const QString action = dm.t_azioni->text(S("azione"));
    const CatchChange change = setCatchAction(dm, action, ticked);
    // A catch action that existed before gets no further node under "all"; only a newly created
    // one is added there.
    if (change.created)
        addActionNodes(change.catchName, false);
    QTreeWidgetItem *current = nav.currentNode();
    catchName->setText(ticked ? change.catchName : QString());
    if (ticked) {
        // The name is looked up first, so ticking does not add a second child when one is already
        // there.
        if (current && !Navigator::childNamed(current, change.catchName))
            Navigator::addNode(w.supertree(), current,
                               NavNode{change.catchName, nav_image::Action, NavKind::Action, {}});
        Navigator::setImage(current, nav_image::CatchAction);
    } else {
        // Unticking asks only for the child below the current node to go. Nothing here touches the
        // catch action's node under "all".
        nav.eliminasubitemtree(current, change.catchName);
        Navigator::setImage(current, nav_image::Action);
    }
}

void ObjectCommandSet::nuova_azione_prg(const QString &name, bool firstLevel)
{
    kv::nuova_azione_prg(dm, name);
    addActionNodes(name, firstLevel);
}

void ObjectCommandSet::crea_azioni_default_view(const QString &view, const QString &action, bool insert,
                                                bool post, bool del, bool undo, bool firstLevel)
{
    // Each name handed back gets its own nodes. With firstLevel set and both parents present, two
    // names give four nodes.
    for (const QString &name : kv::crea_azioni_default_view(dm, view, action, insert, post, del, undo))
        addActionNodes(name, firstLevel);
}

// --- the navigator's items ------------------------------------------------------------

void ObjectCommandSet::navigatorNew()
{
    switch (nodeNewRoute(w.supertree()->currentItem())) {
    case NodeNew::Program: newProgram(); break;
    case NodeNew::View: newView(); break;
    case NodeNew::Action: new_actionExecute(); break;
    case NodeNew::Nothing: break;
    }
}

void ObjectCommandSet::navigatorDelete()
{
    QTreeWidgetItem *node = w.supertree()->currentItem();
    const NodeDelete route = nodeDeleteRoute(node);
    // Tested before the question, so the user is not asked to confirm a deletion that would do
    // nothing.
    if (route == NodeDelete::Nothing)
        return;
    if (prompter().askOkCancel(S(kConfirmDelete)) != Answer::Ok)
        return;
    // The name is copied out now, because deleteProgram rescans the tree and the node may not
    // outlive that.
    const QString name = node->text(0);
    switch (route) {
    case NodeDelete::Program:
        // No node is removed here: the scan inside deleteProgram does it.
        deleteProgram(name);
        break;
    case NodeDelete::View:
        // The node goes only once its row is gone.
        if (deleteViewNamed(dm, name))
            nav.eliminasubitemtree(node->parent(), name);
        break;
    case NodeDelete::Action:
        // A false result leaves the node in place, as for views.
        if (deleteAction(dm, name))
            nav.eliminasubitemtree(node->parent(), name);
        break;
    // Already handled by the early return; listed so that the switch names all the routes.
    case NodeDelete::Nothing:
        break;
    }
}

} // namespace kv
