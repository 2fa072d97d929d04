#include "workbench/navigator.h"

#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/navigator_images.h"
#include "workbench/project_session.h"
#include "workbench/save_commands.h"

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

constexpr int kImageRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// The wait cursor for the length of a scope.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Sets a flag for a scope and puts back its old value.
struct FlagScope {
    bool &flag;
    bool old;
    explicit FlagScope(bool &f) : flag(f), old(f) { flag = true; }
    ~FlagScope() { flag = old; }
};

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

Navigator::Navigator(ProjectSession &session) : s(session)
{
    Tf_work &w = s.work();
    QTreeWidget *tree = w.supertree;
    tree->setExpandsOnDoubleClick(false);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto make = [&](const char *name, const char *caption, const QList<QKeySequence> &keys) {
        auto *a = new QAction(QString::fromLatin1(caption), tree);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        tree->addAction(a);
        return a;
    };
    zoomItem = make("tree_zoom", "Zoom", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    workItem = make("tree_work", "Work", {QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    exitItem = make("tree_exit", "Exit", {QKeySequence(Qt::Key_Escape)});
    connect(zoomItem, &QAction::triggered, this, [this] { s.work().runCommand(QStringLiteral("tree_zoom")); });
    connect(workItem, &QAction::triggered, this, &Navigator::work);
    connect(exitItem, &QAction::triggered, this, [this] {
        if (QWidget *p = s.work().currentPage())
            p->setFocus(Qt::ShortcutFocusReason);
    });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item == s.work().supertree->currentItem())
            s.work().runCommand(QStringLiteral("tree_zoom_click"));
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, &Navigator::onCurrentChanged);

    // An Execute action statement deleted: its called action leaves the
    // action shown.
    s.dm().eliminasubitemtree = [this](const QString &action) {
        eliminasubitemtree(s.work().current_node, action);
    };
}

int Navigator::imageOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kImageRole).toInt() : -1;
}

NavKind Navigator::kindOf(const QTreeWidgetItem *item)
{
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
    for (const ProgramListEntry &e : programs)
        if (e.isPrivate)
            addNode(nullptr, programsNode, NavNode{e.name, programImage(e.type), NavKind::Program, {}});
}

QTreeWidgetItem *Navigator::addNode(QTreeWidgetItem *parent, const NavNode &node, int index)
{
    return addNode(s.work().supertree, parent, node, index);
}

void Navigator::addChildren(QTreeWidgetItem *parent, const std::vector<NavNode> &nodes)
{
    for (const NavNode &n : nodes)
        addNode(parent, n);
}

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
    QTreeWidget *tree = s.work().supertree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (kindOf(tree->topLevelItem(i)) == kind)
            return tree->topLevelItem(i);
    return nullptr;
}

bool Navigator::insideLoadedProgram(const QTreeWidgetItem *item) const
{
    const QTreeWidgetItem *program = s.work().program_node;
    return item && program && isBelow(item, program);
}

QString Navigator::dump() const
{
    QString out;
    QTreeWidget *tree = s.work().supertree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dumpItem(tree->topLevelItem(i), 0, out);
    return out;
}

// --- building ------------------------------------------------------------------

void Navigator::clear()
{
    Tf_work &w = s.work();
    FlagScope b(building);
    w.supertree->clear();
    w.programs_node = w.program_node = w.actions_node = w.all_actions_node = nullptr;
    w.current_node = w.new_node = nullptr;
    w.programs_loaded = false;
}

void Navigator::carica_supertree(bool scan)
{
    Tf_work &w = s.work();
    clear();
    FlagScope b(building);
    w.programs_node = addProjectNodes(w.supertree);
    if (scan) {
        carica_prgExecute();
        return;
    }
    // The open has scanned the programs already: only the tree is filled.
    addProgramNodes(w.programs_node, s.project().programList());
    w.showPage(w.ts_programs);
    w.programs_node->setExpanded(true);
    w.programs_loaded = true;
}

void Navigator::carica_prgExecute()
{
    Tf_work &w = s.work();
    if (!w.programs_node)
        return;
    FlagScope b(building);
    // The program list's display stays frozen while it is filled.
    RefreshSuspend frozen(*s.dm().elenco_prg);
    const QList<QTreeWidgetItem *> old = w.programs_node->takeChildren();
    if (old.contains(w.program_node) || !w.program_node) {
        w.program_node = w.actions_node = w.all_actions_node = nullptr;
        w.current_node = nullptr;
    }
    qDeleteAll(old);
    s.project().carica_prgExecute();
    addProgramNodes(w.programs_node, s.project().programList());
    w.showPage(w.ts_programs);
    w.programs_node->setExpanded(true);
    w.programs_loaded = true;
}

void Navigator::viewPreparedChanged(bool preparedRead, bool preparedWrite)
{
    QTreeWidgetItem *node = s.work().current_node;
    const int image = imageOf(node);
    if (node && kindOf(node) == NavKind::View && (image == nav_image::View || image == nav_image::PreparedView))
        setImage(node, viewImage(preparedRead, preparedWrite));
}

void Navigator::refreshPrograms()
{
    Tf_work &w = s.work();
    {
        FlagScope b(building);
        w.program_node = w.actions_node = w.all_actions_node = nullptr;
        w.supertree->setCurrentItem(nullptr);
        w.supertree->clearSelection();
    }
    carica_prgExecute();
}

void Navigator::eliminasubitemtree(QTreeWidgetItem *node, const QString &text)
{
    if (QTreeWidgetItem *child = childNamed(node, text)) {
        FlagScope b(building);
        Tf_work &w = s.work();
        if (isBelow(w.current_node, child))
            w.current_node = node;
        delete child;
    }
}

// --- program loading -------------------------------------------------------------

bool Navigator::mycheck(const QString &fileName)
{
    Tf_work &w = s.work();
    w.editable = !w.private_dir.isEmpty() && isSafeName(fileName)
                 && !findPathCaseInsensitive(w.private_dir, fileName).isEmpty();
    return w.editable;
}

bool Navigator::carica_singolo_prg(const QString &name)
{
    Tf_work &w = s.work();
    Tdm_form &dm = s.dm();
    QString program = name;
    int image = -1;
    const auto typeInList = [&dm](const QString &prg) {
        const QVariant t = dm.elenco_prg->lookup({QStringLiteral("nome")}, {prg}, QStringLiteral("tipo"));
        return t.isValid() ? t.toString() : QString();
    };
    if (program.isEmpty()) {
        program = dm.elenco_prg->text(QStringLiteral("nome"));
        image = programImage(dm.elenco_prg->text(QStringLiteral("tipo")));
    } else {
        QTreeWidgetItem *sel = w.supertree->currentItem();
        if (sel && kindOf(sel) == NavKind::Program)
            image = imageOf(sel);
        else
            image = programImage(typeInList(program));
    }
    if (program.isEmpty())
        return false;

    BusyCursor busy;
    dm.attiva_disattiva_prg(true);
    const ProgramLoadResult r = s.project().programs().prg_importExecute(program);
    if (!r.loaded())
        return false;
    mycheck(program + QStringLiteral(".prg"));

    FlagScope b(building);
    QTreeWidgetItem *node = childNamed(w.programs_node, program);
    // The sub-tree of the program held before goes with it.
    if (w.program_node && w.program_node != node)
        qDeleteAll(w.program_node->takeChildren());
    if (!node)
        node = addNode(w.programs_node, NavNode{program, image, NavKind::Program, {}}, 0);
    else
        setImage(node, image);
    qDeleteAll(node->takeChildren());
    w.program_node = node;
    w.current_node = node;
    w.supertree->setCurrentItem(node);

    const ProgramOutline outline = readProgramOutline(dm);
    addChildren(node, programChildren(outline));
    w.actions_node = childOfKind(node, NavKind::Actions);
    w.all_actions_node = childOfKind(w.actions_node, NavKind::AllActions);
    node->setExpanded(true);
    Q_EMIT programLoaded(program);
    w.showPage(w.ts_prg_prop);
    w.setProgramLoaded(true);
    refreshCheckout();
    setHeaderTitle();
    return true;
}

void Navigator::selectProgramFromList() { carica_singolo_prg(QString()); }

void Navigator::action_show(const QString &action)
{
    Tf_work &w = s.work();
    Tdm_form &dm = s.dm();
    w.showPage(w.ts_azioni);
    dm.t_azioni->locate({QStringLiteral("azione")}, {action});
    if (onActionShown)
        onActionShown(action, actionShowState(readProgramOutline(dm), action));
}

// --- zoom --------------------------------------------------------------------------

void Navigator::zoom(bool fromKey)
{
    Tf_work &w = s.work();
    QTreeWidgetItem *node = w.supertree->currentItem();
    if (!node)
        return;
    BusyCursor busy;
    w.current_node = node;

    // Leaving a program drops its sub-tree; zooming on the loaded program
    // itself builds it again.
    if (w.program_node && !insideLoadedProgram(node) && w.program_node->childCount() > 0) {
        FlagScope b(building);
        qDeleteAll(w.program_node->takeChildren());
        w.actions_node = w.all_actions_node = nullptr;
    }

    const NavKind kind = kindOf(node);
    if (kind == NavKind::Action && w.actions_node && isBelow(node, w.actions_node)) {
        action_show(node->text(0));
        w.dbnav->setDataSource(s.dm().t_azioni);
    } else if (kind == NavKind::Program) {
        carica_singolo_prg(node->text(0));
    } else if (insideLoadedProgram(node)) {
        zoomInProgram(node, fromKey);
    } else if (node->parent()) {
        zoomApplication(node);
        refreshCheckout();
    } else {
        if (kind == NavKind::Programs) {
            if (!w.programs_loaded)
                carica_prgExecute();
            w.showPage(w.ts_programs);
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
    Tf_work &w = s.work();
    Tdm_form &dm = s.dm();
    Project &p = s.project();
    // Reading a unit again replaces what the page holds: when that page is
    // shown already, its save is offered first, as leaving it would.
    const auto show = [&](QWidget *page) {
        if (w.currentPage() == page)
            s.saves().pageLeft(page);
        w.showPage(page);
    };
    switch (kindOf(node)) {
    case NavKind::AppProperties:
        show(w.ts_applicazione);
        p.application().appini_import(w.OpenDialog1.fileName);
        break;
    case NavKind::DataModels:
        show(w.ts_models);
        dm.attiva_disattiva_models(true);
        p.repository().models_import();
        break;
    case NavKind::AppVariables:
        show(w.ts_appvars);
        dm.attiva_disattiva_appvars(true);
        p.repository().vars_import();
        break;
    case NavKind::Menus:
        show(w.ts_menu);
        dm.attiva_disattiva_menu(true);
        p.repository().menu_import();
        if (fillMenuTree)
            fillMenuTree();
        break;
    case NavKind::Servers:
        show(w.ts_database);
        dm.attiva_disattiva_dbrep(true);
        p.repository().db_import();
        break;
    case NavKind::Tables: {
        show(w.ts_tabelle);
        w.disabilitatablerep->trigger();
        struct Enable {
            QAction *a;
            ~Enable() { a->trigger(); }
        } enable{w.abilitatablerep};
        p.repository().tables_import();
        break;
    }
    default:
        break;
    }
}

void Navigator::zoomInProgram(QTreeWidgetItem *node, bool fromKey)
{
    Tf_work &w = s.work();
    Tdm_form &dm = s.dm();
    QWidget *page = nullptr;
    switch (kindOf(node)) {
    case NavKind::View: {
        const QString view = node->text(0);
        dm.t_task->locate({QStringLiteral("nome")}, {view});
        if (onViewShown)
            onViewShown(QStringLiteral("Tables in view ") + view,
                        viewPreparedLabel(dm.t_task->asBool(QStringLiteral("prepared_read")),
                                          dm.t_task->asBool(QStringLiteral("prepared_write"))));
        w.dbnav->setDataSource(dm.t_task);
        page = w.ts_main;
        break;
    }
    case NavKind::ViewProperties:
        if (node->parent())
            dm.t_task->locate({QStringLiteral("nome")}, {node->parent()->text(0)});
        w.dbnav->setDataSource(dm.t_task);
        page = w.ts_taskprop;
        w.current_node = node->parent();
        break;
    case NavKind::ProgramProperties: page = w.ts_prg_prop; break;
    case NavKind::Parameters: page = w.ts_parametri; break;
    case NavKind::Variables: page = w.ts_variabili_prg; break;
    case NavKind::IoFiles: page = w.ts_io; break;
    case NavKind::Forms: page = w.ts_form; break;
    case NavKind::Protocols: page = w.ts_report; break;
    case NavKind::Expressions: page = w.ts_espressioni; break;
    case NavKind::Views:
    case NavKind::Actions:
        node->setExpanded(!node->isExpanded());
        w.dbnav->setDataSource(kindOf(node) == NavKind::Views ? dm.t_task : dm.t_azioni);
        break;
    default:
        if (!fromKey)
            node->setExpanded(!node->isExpanded());
        break;
    }
    w.showPage(page ? page : w.ts_programmi);
    refreshCheckout();
}

void Navigator::setHeaderTitle()
{
    Tf_work &w = s.work();
    QWidget *page = w.currentPage();
    if (!page)
        return;
    if (page == w.ts_programmi)
        w.HeaderControl1->setTitle(QStringLiteral("Program: ") + s.project().programs().loadedProgram()
                                   + QStringLiteral("   |   ") + w.pageCaption(w.PageControl2->currentWidget()));
    else
        w.HeaderControl1->setTitle(w.pageCaption(page));
}

void Navigator::onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (building)
        return;
    Tf_work &w = s.work();
    // Leaving the loaded program offers its save first.
    if (previous && insideLoadedProgram(previous) && !insideLoadedProgram(current)
        && w.currentPage() == w.ts_programmi && w.editable)
        w.runCommand(QStringLiteral("salva_prg"));
}

void Navigator::work()
{
    Tf_work &w = s.work();
    QWidget *page = w.currentPage();
    if (!page)
        return;
    if (page == w.ts_programmi && w.PageControl2->currentWidget())
        page = w.PageControl2->currentWidget();
    page->setFocus(Qt::ShortcutFocusReason);
    if (page != w.ts_tabelle) {
        if (QWidget *next = page->nextInFocusChain(); next && page->isAncestorOf(next))
            next->setFocus(Qt::TabFocusReason);
    }
}

// --- check-out state ------------------------------------------------------------

void Navigator::refreshCheckout()
{
    Tf_work &w = s.work();
    if (w.hasCommandHandler(QStringLiteral("refresh_bottoni_check"))) {
        w.runCommand(QStringLiteral("refresh_bottoni_check"));
        return;
    }
    Tdm_form &dm = s.dm();
    QWidget *page = w.currentPage();
    QString file;
    RepositoryScripts &repo = s.project().repository();
    if (page == w.ts_appvars) {
        file = repo.scriptName(RepoUnit::AppVars);
        dm.attiva_disattiva_appvars(mycheck(file));
    } else if (page == w.ts_models) {
        file = repo.scriptName(RepoUnit::Models);
        dm.attiva_disattiva_models(mycheck(file));
    } else if (page == w.ts_menu) {
        file = repo.scriptName(RepoUnit::Menus);
        dm.attiva_disattiva_menu(mycheck(file));
    } else if (page == w.ts_database) {
        file = repo.scriptName(RepoUnit::Servers);
        dm.attiva_disattiva_dbrep(mycheck(file));
    } else if (page == w.ts_tabelle) {
        file = repo.scriptName(RepoUnit::Tables);
        dm.attiva_disattiva_tables(mycheck(file));
    } else if (page == w.ts_programmi) {
        file = s.project().programs().loadedProgram() + QStringLiteral(".prg");
        dm.attiva_disattiva_prg(w.editable);
    }
    if (file.isEmpty()) {
        w.HeaderControl1->setCheckState(QString(), CheckImage::None);
        w.setCheckoutCommands(false, false, false);
        return;
    }
    // The developer holding the file: the one whose private folder has it.
    QString holder;
    if (w.editable) {
        holder = w.developer_name;
    } else if (!w.shared_dir.isEmpty()) {
        const QStringList devs = QDir(w.shared_dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &d : devs) {
            if (d == QLatin1String("__source__") || d == QLatin1String("bak") || !isSafeName(d))
                continue;
            if (!findPathCaseInsensitive(joinPath(w.shared_dir, d), file).isEmpty()) {
                holder = d;
                break;
            }
        }
    }
    w.checked_out = !holder.isEmpty();
    if (holder.isEmpty())
        w.HeaderControl1->setCheckState(QStringLiteral("Unchecked"), CheckImage::Unchecked);
    else if (w.editable)
        w.HeaderControl1->setCheckState(QStringLiteral("Checked by me"), CheckImage::CheckedByMe);
    else
        w.HeaderControl1->setCheckState(QStringLiteral("Checked by another user : ") + holder,
                                        CheckImage::CheckedByOther);
    w.setCheckoutCommands(true, w.editable, w.checked_out);
}

} // namespace kv
