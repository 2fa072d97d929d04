/*
 * Fills the navigator tree and turns a selection there into the page, table row and data source it
 * stands for. zoom looks at the kind stored in the current item and hands on to program loading,
 * the application units or the nodes inside the loaded program. One program's sub-tree is held at
 * a time, tracked by program_node and the action pointers, which are moved or cleared when their
 * items go. Changes the code makes to the tree itself run with building set, so that
 * onCurrentChanged offers the program's save only for moves made outside such a scope.
 */
#include "workbench/navigator.h"

#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/navigator_images.h"
#include "workbench/project_state.h"
#include "workbench/save_commands.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTreeWidget>

namespace kv {

namespace {

// Items carry their image number and their NavKind on column 0. The kind is fixed when the node is
// added, while the image may change later, so it is the kind that tells what a node is.
constexpr int kImageRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// The wait cursor for the length of a scope.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Sets a flag for a scope and puts back its old value.
struct FlagScope {
    // Restoring the old value instead of false lets scopes nest: carica_supertree holds building
    // while carica_prgExecute sets it again, and the inner end must leave it true.
    bool &flag;
    bool old;
    explicit FlagScope(bool &f) : flag(f), old(f) { flag = true; }
    ~FlagScope() { flag = old; }
};

// An item counts as below itself, and a null item is below nothing. Callers that want only
// descendants exclude the ancestor, as dropProgramSubtree does.
bool isBelow(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *p = item; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

void dumpItem(const QTreeWidgetItem *item, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QStringLiteral(" [")
           + QString::number(Navigator::imageOf(item)) + QStringLiteral("]\n");
    for (int i = 0; i < item->childCount(); ++i)
        dumpItem(item->child(i), depth + 1, out);
}

} // namespace

Navigator::Navigator(Tf_work &work, Tdm_form &data, Project &project, ProjectState &st, SaveCommands &save)
    : w(work), dm(data), prj(project), state(st), saves(save)
{
    QTreeWidget *tree = w.supertree();
    // zoom opens and closes nodes itself on a double click; Qt's own toggle would undo that at
    // once.
    tree->setExpandsOnDoubleClick(false);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto make = [&](const char *name, const char *caption, const QList<QKeySequence> &keys) {
        auto *a = new QAction(QString::fromLatin1(caption), tree);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        // With this context Return and Escape act only while the tree has the focus and keep their
        // usual meaning in the edits of the pages.
        a->setShortcutContext(Qt::WidgetShortcut);
        tree->addAction(a);
        return a;
    };
    zoomItem = make("tree_zoom", "Zoom", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    workItem = make("tree_work", "Work", {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    exitItem = make("tree_exit", "Exit", {QKeySequence(Qt::Key_Escape)});
    connect(zoomItem, &QAction::triggered, this, [this] { w.run(Command::tree_zoom); });
    connect(workItem, &QAction::triggered, this, &Navigator::work);
    connect(exitItem, &QAction::triggered, this, [this] {
        if (QWidget *p = w.currentPage())
            p->setFocus(Qt::ShortcutFocusReason);
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The zoom works on the tree's current item, so a double click on another item is ignored.
        if (item && item == w.supertree()->currentItem())
            w.run(Command::tree_zoom_click);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, &Navigator::onCurrentChanged);

    // An Execute action statement deleted: its called action leaves the
    // action shown.
    dm.eliminasubitemtree = [this](const QString &action) {
        eliminasubitemtree(current_node, action);
    };
}

int Navigator::imageOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

NavKind Navigator::kindOf(const QTreeWidgetItem *item)
{
    // A null item reads as Application, so callers for whom that matters test the pointer first.
    return item ? NavKind(item->data(0, kKindRole).toInt()) : NavKind::Application;
}

void Navigator::setImage(QTreeWidgetItem *item, int image)
{
    if (!item)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, navigatorIcon(image));
}

QTreeWidgetItem *Navigator::addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const NavNode &node, int index)
{
    auto *item = new QTreeWidgetItem(QStringList{node.text});
    item->setData(0, kKindRole, int(node.kind));
    setImage(item, node.image);
    // With a parent the tree is not needed, which is why addProgramNodes may pass null for it. A
    // negative index appends; for a top-level node the index is not used.
    if (parent) {
        if (index < 0)
            parent->addChild(item);
        else
            parent->insertChild(index, item);
    } else {
        tree->addTopLevelItem(item);
    }
    for (const NavNode &n : node.children)
        addNode(tree, item, n);
    return item;
}

QTreeWidgetItem *Navigator::addProjectNodes(QTreeWidget *tree)
{
    addNode(tree, nullptr, applicationNode());
    addNode(tree, nullptr, connectivityNode());
    return addNode(tree, nullptr, NavNode{QStringLiteral("Programs"), nav_image::Programs, NavKind::Programs, {}});
}

void Navigator::addProgramNodes(QTreeWidgetItem *programsNode, const std::vector<ProgramListEntry> &programs)
{
    // Programs that are not private get no node here; carica_singolo_prg adds one, first under
    // Programs, when such a program is loaded.
    for (const ProgramListEntry &e : programs)
        if (e.isPrivate)
            addNode(nullptr, programsNode, NavNode{e.name, programImage(e.type), NavKind::Program, {}});
}

QTreeWidgetItem *Navigator::addNode(QTreeWidgetItem *parent, const NavNode &node, int index)
{
    return addNode(w.supertree(), parent, node, index);
}

void Navigator::addChildren(QTreeWidgetItem *parent, const std::vector<NavNode> &nodes)
{
    for (const NavNode &n : nodes)
        addNode(parent, n);
}

// Looks at direct children only and returns the first exact match, case included. A null parent
// gives null, so lookups can be chained.
QTreeWidgetItem *Navigator::childNamed(QTreeWidgetItem *parent, const QString &text)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem *Navigator::childOfKind(QTreeWidgetItem *parent, NavKind kind)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (kindOf(parent->child(i)) == kind)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem *Navigator::topNode(NavKind kind) const
{
    QTreeWidget *tree = w.supertree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (kindOf(tree->topLevelItem(i)) == kind)
            return tree->topLevelItem(i);
    return nullptr;
}

void Navigator::dropProgramSubtree()
{
    if (!program_node || program_node->childCount() == 0)
        return;
    FlagScope b(building);
    const auto below = [this](const QTreeWidgetItem *n) { return n && n != program_node && isBelow(n, program_node); };
    // The tree's selection, current_node and new_node are moved out while the items still exist:
    // the tests walk up the parents, which cannot be done from a deleted item.
    if (below(w.supertree()->currentItem()))
        w.supertree()->setCurrentItem(program_node);
    if (below(current_node))
        current_node = program_node;
    if (below(new_node))
        new_node = nullptr;
    qDeleteAll(program_node->takeChildren());
    actions_node = all_actions_node = nullptr;
}

bool Navigator::insideLoadedProgram(const QTreeWidgetItem *item) const
{
    const QTreeWidgetItem *program = program_node;
    // The program node itself counts as inside, so moving between it and its sub-tree is not
    // leaving the program.
    return item && program && isBelow(item, program);
}

QString Navigator::dump() const
{
    QString out;
    QTreeWidget *tree = w.supertree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dumpItem(tree->topLevelItem(i), 0, out);
    return out;
}

// --- building ------------------------------------------------------------------

void Navigator::clear()
{
    FlagScope b(building);
    // Emptying the tree may change the current item; building makes onCurrentChanged return before
    // it can use pointers to items being deleted.
    w.supertree()->clear();
    programs_node = program_node = actions_node = all_actions_node = nullptr;
    current_node = new_node = nullptr;
    programs_loaded = false;
}

void Navigator::carica_supertree(bool scan)
{
    clear();
    FlagScope b(building);
    programs_node = addProjectNodes(w.supertree());
    if (scan) {
        carica_prgExecute();
        return;
    }
    // The open has scanned the programs already: only the tree is filled.
    addProgramNodes(programs_node, prj.programList());
    showProgramList();
}

void Navigator::carica_prgExecute()
{
    if (!programs_node)
        return;
    FlagScope b(building);
    {
        // The program list's display stays frozen while it is filled.
        RefreshSuspend frozen(*dm.elenco_prg);
        // takeChildren detaches the items without deleting them, so program_node can still be
        // looked up among them. If the loaded program was there, or none is set, the pointers are
        // cleared before qDeleteAll frees the items.
        const QList<QTreeWidgetItem *> old = programs_node->takeChildren();
        if (old.contains(program_node) || !program_node) {
            program_node = actions_node = all_actions_node = nullptr;
            current_node = nullptr;
        }
        qDeleteAll(old);
        prj.carica_prgExecute();
        addProgramNodes(programs_node, prj.programList());
    }
    showProgramList();
}

void Navigator::showProgramList()
{
    w.showPage(w.ts_programs());
    programs_node->setExpanded(true);
    // From here on zoom shows the list without scanning again, until clear resets the flag.
    programs_loaded = true;
    // Names, folders and dates are shown whole.
    if (DataGrid *grid = w.dbgrid_programs())
        grid->resizeColumnsToContents();
}

void Navigator::viewPreparedChanged(bool preparedRead, bool preparedWrite)
{
    QTreeWidgetItem *node = current_node;
    const int image = imageOf(node);
    // Only the two images of a view are swapped; a View node showing another image keeps it. The
    // change is applied to current_node, which zoomInProgram leaves on the view even when its
    // properties page is shown.
    if (node && kindOf(node) == NavKind::View && (image == nav_image::View || image == nav_image::PreparedView))
        setImage(node, viewImage(preparedRead, preparedWrite));
}

void Navigator::refreshPrograms()
{
    {
        FlagScope b(building);
        // With program_node null, carica_prgExecute takes the branch that also clears
        // current_node, so that pointer does not outlive the nodes the scan replaces.
        program_node = actions_node = all_actions_node = nullptr;
        w.supertree()->setCurrentItem(nullptr);
        w.supertree()->clearSelection();
    }
    carica_prgExecute();
}

void Navigator::eliminasubitemtree(QTreeWidgetItem *node, const QString &text)
{
    if (QTreeWidgetItem *child = childNamed(node, text)) {
        FlagScope b(building);
        // current_node moves up to the parent first when it is the child about to be deleted or
        // lies below it.
        if (isBelow(current_node, child))
            current_node = node;
        delete child;
    }
}

// --- program loading -------------------------------------------------------------

bool Navigator::mycheck(const QString &fileName) { return state.mycheck(fileName); }

// Loads a program's tables and then rebuilds its sub-tree; an empty name means the current row of
// the program list. It returns false when no program is named, beforeProgramChange or the save
// refuses, or the import fails, and up to then the method itself has not touched the tree.
bool Navigator::carica_singolo_prg(const QString &name)
{
    QString program = name;
    int image = -1;
    const auto typeInList = [this](const QString &prg) {
        const QVariant t = dm.elenco_prg->lookup({QStringLiteral("nome")}, {prg}, QStringLiteral("tipo"));
        return t.isValid() ? t.toString() : QString();
    };
    if (program.isEmpty()) {
        program = dm.elenco_prg->text(QStringLiteral("nome"));
        image = programImage(dm.elenco_prg->text(QStringLiteral("tipo")));
    } else {
        QTreeWidgetItem *sel = w.supertree()->currentItem();
        if (sel && kindOf(sel) == NavKind::Program)
            image = imageOf(sel);
        else
            image = programImage(typeInList(program));
    }
    if (program.isEmpty())
        return false;

    if (beforeProgramChange && !beforeProgramChange())
        return false;
    // The load replaces the program's tables: an edit still unsaved (its
    // save not offered, or failed when the selection left it) is offered
    // again, and a save that fails again keeps it and the program.
    if (dm.program_modified && state.editable && !w.tryRun(Command::salva_prg))
        return false;
    BusyCursor busy;
    dm.attiva_disattiva_prg(true);
    const ProgramLoadResult r = prj.programs().prg_importExecute(program);
    if (!r.loaded())
        return false;
    mycheck(program + QStringLiteral(".prg"));

    FlagScope b(building);
    QTreeWidgetItem *node = childNamed(programs_node, program);
    // The sub-tree of the program held before goes with it.
    if (program_node && program_node != node)
        qDeleteAll(program_node->takeChildren());
    if (!node)
        node = addNode(programs_node, NavNode{program, image, NavKind::Program, {}}, 0);
    else
        setImage(node, image);
    // The program loaded may be the one already shown, so its old children go before the new ones
    // are added; otherwise each would appear twice.
    qDeleteAll(node->takeChildren());
    program_node = node;
    current_node = node;
    w.supertree()->setCurrentItem(node);

    const ProgramOutline outline = readProgramOutline(dm);
    addChildren(node, programChildren(outline));
    actions_node = childOfKind(node, NavKind::Actions);
    all_actions_node = childOfKind(actions_node, NavKind::AllActions);
    node->setExpanded(true);
    // building stays set until the return, so receivers that change the tree's selection do not
    // start the steps for leaving a program.
    Q_EMIT programLoaded(program);
    w.showPage(w.ts_prg_prop());
    w.setProgramLoaded(true);
    refreshCheckout();
    setHeaderTitle();
    return true;
}

void Navigator::selectProgramFromList() { carica_singolo_prg(QString()); }

void Navigator::action_show(const QString &action)
{
    w.showPage(w.ts_azioni());
    dm.t_azioni->locate({QStringLiteral("azione")}, {action});
    if (onActionShown)
        onActionShown(action, actionShowState(readProgramOutline(dm), action));
}

// --- zoom --------------------------------------------------------------------------

void Navigator::zoom(bool fromKey)
{
    QTreeWidgetItem *node = w.supertree()->currentItem();
    if (!node)
        return;
    BusyCursor busy;
    current_node = node;

    // Leaving a program drops its sub-tree; zooming on the loaded program
    // itself builds it again.
    if (!insideLoadedProgram(node))
        dropProgramSubtree();

    // The order of the tests matters: an action and the program node both count as inside the
    // loaded program, so they must be caught before insideLoadedProgram is asked. For the loaded
    // program itself this means that zooming reads it again.
    const NavKind kind = kindOf(node);
    if (kind == NavKind::Action && actions_node && isBelow(node, actions_node)) {
        action_show(node->text(0));
        w.dbnav()->setDataSource(dm.t_azioni);
    } else if (kind == NavKind::Program) {
        carica_singolo_prg(node->text(0));
    } else if (insideLoadedProgram(node)) {
        zoomInProgram(node, fromKey);
    } else if (node->parent()) {
        zoomApplication(node);
        refreshCheckout();
    } else {
        if (kind == NavKind::Programs) {
            if (!programs_loaded)
                carica_prgExecute();
            w.showPage(w.ts_programs());
            refreshCheckout();
        }
        // A double click opens or closes a top-level node.
        if (!fromKey)
            node->setExpanded(!node->isExpanded());
    }
    setHeaderTitle();
}

void Navigator::zoomApplication(QTreeWidgetItem *node)
{
    SaveUnit unit;
    switch (kindOf(node)) {
    case NavKind::AppProperties: unit = SaveUnit::Application; break;
    case NavKind::DataModels: unit = SaveUnit::Models; break;
    case NavKind::AppVariables: unit = SaveUnit::AppVars; break;
    case NavKind::Menus: unit = SaveUnit::Menus; break;
    case NavKind::Servers: unit = SaveUnit::Servers; break;
    case NavKind::Tables: unit = SaveUnit::Tables; break;
    default: return;
    }
    const SaveUnitRow *row = saves.unit(unit);
    if (!row)
        return;
    // Reading a unit again replaces what the page holds: when that page is
    // shown already, its save is offered first, as leaving it would.
    if (w.currentPage() == row->page)
        saves.pageLeft(row->page);
    w.showPage(row->page);
    // Edits of the application properties that were neither published nor
    // discarded stay until they are.
    if (unit == SaveUnit::Application && *row->modified)
        return;
    row->reader();
}

void Navigator::zoomInProgram(QTreeWidgetItem *node, bool fromKey)
{
    // Stays null for nodes that have no page of their own, such as Views and Actions; the program
    // page as a whole is then shown.
    QWidget *page = nullptr;
    switch (kindOf(node)) {
    case NavKind::View: {
        const QString view = node->text(0);
        // The view becomes the table's current row before its prepared flags are read for the
        // label.
        dm.t_task->locate({QStringLiteral("nome")}, {view});
        if (onViewShown)
            onViewShown(QStringLiteral("Tables in view ") + view,
                        viewPreparedLabel(dm.t_task->asBool(QStringLiteral("prepared_read")),
                                          dm.t_task->asBool(QStringLiteral("prepared_write"))));
        w.dbnav()->setDataSource(dm.t_task);
        page = w.ts_main();
        break;
    }
    case NavKind::ViewProperties:
        // The properties node does not carry the view's name; it hangs under the view, whose text
        // is the key.
        if (node->parent())
            dm.t_task->locate({QStringLiteral("nome")}, {node->parent()->text(0)});
        w.dbnav()->setDataSource(dm.t_task);
        page = w.ts_taskprop();
        // current_node moves up to the view, because viewPreparedChanged repaints current_node and
        // accepts only a View.
        current_node = node->parent();
        break;
    case NavKind::ProgramProperties: page = w.ts_prg_prop(); break;
    case NavKind::Parameters: page = w.ts_parametri(); break;
    case NavKind::Variables: page = w.ts_variabili_prg(); break;
    case NavKind::IoFiles: page = w.ts_io(); break;
    case NavKind::Forms: page = w.ts_form(); break;
    case NavKind::Protocols: page = w.ts_report(); break;
    case NavKind::Expressions: page = w.ts_espressioni(); break;
    case NavKind::Views:
    case NavKind::Actions:
        // These two open or close on a key as well, whereas the default case below toggles only on
        // a double click.
        node->setExpanded(!node->isExpanded());
        w.dbnav()->setDataSource(kindOf(node) == NavKind::Views ? dm.t_task : dm.t_azioni);
        break;
    default:
        if (!fromKey)
            node->setExpanded(!node->isExpanded());
        break;
    }
    w.showPage(page ? page : w.ts_programmi());
    refreshCheckout();
}

void Navigator::setHeaderTitle()
{
    QWidget *page = w.currentPage();
    if (!page)
        return;
    // On the program page the title names the inner tab too: program P1 on a tab captioned Forms
    // gives "Program: P1   |   Forms".
    if (page == w.ts_programmi())
        w.HeaderControl1()->setTitle(QStringLiteral("Program: ") + prj.programs().loadedProgram()
                                   + QStringLiteral("   |   ") + w.pageCaption(w.PageControl2()->currentWidget()));
    else
        w.HeaderControl1()->setTitle(w.pageCaption(page));
}

void Navigator::onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (building)
        return;
    // Leaving the loaded program closes the designer, then offers the
    // program's save.
    const bool leaving = previous && insideLoadedProgram(previous) && !insideLoadedProgram(current);
    // A null current item counts as outside. The selection has already moved when this runs: a
    // false answer does not bring it back but only skips the offer to save, which
    // carica_singolo_prg makes again before another load.
    if (leaving && beforeProgramChange && !beforeProgramChange())
        return;
    if (leaving && w.currentPage() == w.ts_programmi() && state.editable)
        w.run(Command::salva_prg);
}

void Navigator::work()
{
    QWidget *page = w.currentPage();
    if (!page)
        return;
    // The program page is a holder of tabs, so the focus goes to the tab shown.
    if (page == w.ts_programmi() && w.PageControl2()->currentWidget())
        page = w.PageControl2()->currentWidget();
    page->setFocus(Qt::ShortcutFocusReason);
    if (page != w.ts_tabelle()) {
        if (QWidget *next = page->nextInFocusChain(); next && page->isAncestorOf(next))
            next->setFocus(Qt::TabFocusReason);
    }
}

// --- check-out state ------------------------------------------------------------

void Navigator::refreshCheckout() { w.run(Command::refresh_bottoni_check); }

} // namespace kv
