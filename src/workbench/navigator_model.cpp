/*
 * Turns the tables of a loaded program into a tree of plain nodes in two steps. readProgramOutline
 * first copies names, flags and calls into a ProgramOutline; programChildren then builds the nodes
 * from that copy alone, with azionediprimolivello choosing the actions that stand directly under
 * "Actions" and creatreesubaction hanging their call trees below. actionShowState answers from the
 * same kind of outline. An outline is a snapshot, so a later change in the tables shows only once
 * it is read again.
 */
#include "workbench/navigator_model.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/load_save/program_io.h"

namespace kv {

// The returned reference points into the children vector, so it holds only until the next add on
// the same node. Adding to the returned child leaves it valid.
NavNode &NavNode::add(const QString &t, int img, NavKind k)
{
    children.push_back(NavNode{t, img, k, {}});
    return children.back();
}

int programImage(const QString &type)
{
    // Every type other than exactly "Interface", the empty one included, gets the batch image.
    return type == QLatin1String("Interface") ? nav_image::InterfaceProgram : nav_image::BatchProgram;
}

int viewImage(bool preparedRead, bool preparedWrite)
{
    return preparedRead || preparedWrite ? nav_image::PreparedView : nav_image::View;
}

int actionImage(bool hasCatch) { return hasCatch ? nav_image::CatchAction : nav_image::Action; }

NavNode applicationNode()
{
    NavNode n{QStringLiteral("Application"), nav_image::Application, NavKind::Application, {}};
    n.add(QStringLiteral("Properties"), nav_image::Properties, NavKind::AppProperties);
    n.add(QStringLiteral("Data models"), nav_image::DataModels, NavKind::DataModels);
    n.add(QStringLiteral("Variables"), nav_image::Variables, NavKind::AppVariables);
    n.add(QStringLiteral("Menus"), nav_image::Menus, NavKind::Menus);
    return n;
}

NavNode connectivityNode()
{
    NavNode n{QStringLiteral("Connectivity"), nav_image::Connectivity, NavKind::Connectivity, {}};
    n.add(QStringLiteral("Servers/Databases"), nav_image::Servers, NavKind::Servers);
    n.add(QStringLiteral("Tables"), nav_image::Tables, NavKind::Tables);
    return n;
}

// Stores positions, not pointers, so a copied outline keeps a usable index. Call it again after
// actions changes, or lookups work from old positions.
void ProgramOutline::indexActions()
{
    actionIndex.clear();
    for (int i = 0; i < int(actions.size()); ++i)
        actionIndex.insert(actions[size_t(i)].name, i);
}

const ProgramOutline::Action *ProgramOutline::action(const QString &name) const
{
    // An empty index means it was not built or there are no actions, and the scan below serves
    // both. Once it is filled its answer is final: a name it lacks gives null without a scan.
    if (!actionIndex.isEmpty()) {
        const auto it = actionIndex.constFind(name);
        return it == actionIndex.cend() ? nullptr : &actions[size_t(it.value())];
    }
    for (const Action &a : actions)
        if (a.name == name)
            return &a;
    return nullptr;
}

namespace {

// Values of some columns of every row of a table, in the table's order,
// whatever its range and filter.
class TableRows {
public:
    // The row list is taken once, here; i in the readers below is a position in that list, not a
    // row number of the table. Only a reference to the table is kept, so it must outlive this
    // object.
    explicit TableRows(const Table &t) : t(t), rows(t.allRowsInOrder()) {}
    int count() const { return int(rows.size()); }
    QString text(int i, const char *column) const
    {
        const int c = t.columnIndex(QLatin1String(column));
        // A column the table lacks reads as empty text, and as false in flag.
        return c < 0 ? QString() : t.rowValue(rows[size_t(i)], c).toString();
    }
    bool flag(int i, const char *column) const
    {
        const int c = t.columnIndex(QLatin1String(column));
        return c >= 0 && t.rowValue(rows[size_t(i)], c).toBool();
    }

private:
    const Table &t;
    std::vector<int> rows;
};

// Empty names are dropped, so an unset action field leaves no entry. Duplicates stay, which does
// no harm as the lists filled here are only searched with contains.
void addName(QStringList &list, const QString &name)
{
    if (!name.isEmpty())
        list << name;
}

} // namespace

// "Save:2" gives "Save"; a reference without a colon is returned whole.
QString calledAction(const QString &q7ref)
{
    const qsizetype colon = q7ref.indexOf(QLatin1Char(':'));
    return colon < 0 ? q7ref : q7ref.left(colon);
}

ProgramOutline readProgramOutline(const Tdm_form &dm)
{
    ProgramOutline o;
    const TableRows prg(*dm.t_programmi);
    // Only the first row counts; without one, the program name and start action stay empty.
    if (prg.count() > 0) {
        o.program = prg.text(0, "nome");
        o.startAction = prg.text(0, "ref");
    }

    const TableRows views(*dm.t_task);
    for (int i = 0; i < views.count(); ++i) {
        o.views.push_back({views.text(i, "nome"), views.flag(i, "prepared_read"), views.flag(i, "prepared_write")});
        addName(o.viewActions, views.text(i, "recordprefix"));
        addName(o.viewActions, views.text(i, "recordsufix"));
    }

    const TableRows actions(*dm.t_azioni);
    for (int i = 0; i < actions.count(); ++i)
        o.actions.push_back({actions.text(i, "azione"), actions.text(i, "fine"), {}});
    // Must come after the last action is added and before the statements, whose loop finds its
    // actions through this index.
    o.indexActions();
    // The statements in their order (action, then id): each Execute action
    // adds its called action to the action's list.
    const TableRows ops(*dm.t_operazioni);
    for (int i = 0; i < ops.count(); ++i) {
        if (ops.text(i, "operazione") != QLatin1String("Execute action"))
            continue;
        // A statement of an action that is not in the list is passed over. Repeated calls, and
        // calls to unknown actions, are kept here and dealt with when the tree is built.
        if (ProgramOutline::Action *a = o.action(ops.text(i, "azione")))
            a->calls << calledAction(ops.text(i, "q7ref"));
    }

    const TableRows forms(*dm.t_form);
    for (int i = 0; i < forms.count(); ++i) {
        addName(o.formActions, forms.text(i, "closeclick_action"));
        addName(o.formActions, forms.text(i, "refresh_action"));
    }

    const TableRows controls(*dm.t_controlliform);
    for (int i = 0; i < controls.count(); ++i) {
        for (const char *c : {"azione", "SelectAction", "DeleteAction", "PostAction", "UndoAction",
                              "DetailAction", "InsertAction"})
            addName(o.controlActions, controls.text(i, c));
        const QString type = controls.text(i, "tipo");
        // For other control types extra2 is not taken as an action name.
        if (type == QLatin1String("imglist") || type == QLatin1String("progress"))
            addName(o.controlActions, controls.text(i, "extra2"));
    }
    return o;
}

bool azionediprimolivello(const ProgramOutline &o, const QString &action)
{
    // Without this test an empty name would match a program that has no start action.
    if (action.isEmpty())
        return false;
    return o.startAction == action || o.viewActions.contains(action) || o.formActions.contains(action)
           || o.controlActions.contains(action);
}

// Works depth first, sharing visited across the whole recursion. If A catches C and calls B twice,
// and B calls A and C, then A gets the children C and B: both calls of B are already visited, and
// so is the second B.
void creatreesubaction(NavNode &node, const ProgramOutline &o, const QString &action, QSet<QString> &visited)
{
    visited.insert(action);
    const ProgramOutline::Action *a = o.action(action);
    if (!a)
        return;
    const QString &c = a->catchAction;
    if (!c.isEmpty() && !visited.contains(c)) {
        // A catch action that the outline does not hold gets no node, unlike a called one below.
        if (const ProgramOutline::Action *ca = o.action(c)) {
            NavNode &child = node.add(c, actionImage(!ca->catchAction.isEmpty()), NavKind::Action);
            // child stays valid during this call because the recursion adds only below it, never
            // to node.
            creatreesubaction(child, o, c, visited);
        }
    }
    for (const QString &called : a->calls) {
        // Tested on each turn, since the sub-tree of an earlier call may have taken the action: if
        // A calls B then C, and B calls C, then C appears under B only.
        if (visited.contains(called))
            continue;
        const ProgramOutline::Action *ca = o.action(called);
        // A called action missing from the outline still gets a node, with the plain image and no
        // children.
        NavNode &child = node.add(called, actionImage(ca && !ca->catchAction.isEmpty()), NavKind::Action);
        creatreesubaction(child, o, called, visited);
    }
}

bool isViewModelsProgram(const QString &program) { return program == viewModelsProgramName(); }

std::vector<NavNode> programChildren(const ProgramOutline &o)
{
    // Only a holder for the list; its own text and image are never used.
    NavNode root;
    const bool viewModels = isViewModelsProgram(o.program);
    if (!viewModels) {
        root.add(QStringLiteral("Program properties"), nav_image::Properties, NavKind::ProgramProperties);
        root.add(QStringLiteral("Parameters"), nav_image::Parameters, NavKind::Parameters);
        root.add(QStringLiteral("Variables"), nav_image::Variables, NavKind::Variables);
    }
    // This reference is used up before the next root.add, which may move the nodes.
    NavNode &views = root.add(QStringLiteral("Views"), nav_image::Views, NavKind::Views);
    for (const ProgramOutline::View &v : o.views) {
        NavNode &view = views.add(v.name, viewImage(v.preparedRead, v.preparedWrite), NavKind::View);
        view.add(QStringLiteral("View properties"), nav_image::Properties, NavKind::ViewProperties);
    }
    if (!viewModels) {
        root.add(QStringLiteral("Forms"), nav_image::Forms, NavKind::Forms);
        root.add(QStringLiteral("I/O Files"), nav_image::IoFiles, NavKind::IoFiles);
        root.add(QStringLiteral("Protocols"), nav_image::Protocols, NavKind::Protocols);
        NavNode &actions = root.add(QStringLiteral("Actions"), nav_image::Actions, NavKind::Actions);
        actions.add(QStringLiteral("all"), nav_image::Actions, NavKind::AllActions);
        for (const ProgramOutline::Action &a : o.actions) {
            const int image = actionImage(!a.catchAction.isEmpty());
            // A first-level action appears twice, here with its call tree and in the flat "all"
            // list. Others appear in "all" and under whichever actions call or catch with them.
            if (azionediprimolivello(o, a.name)) {
                NavNode &node = actions.add(a.name, image, NavKind::Action);
                // Starts empty for each first-level action, so an action called by two of them is
                // shown under both.
                QSet<QString> visited;
                creatreesubaction(node, o, a.name, visited);
            }
            // "all" is the first child; adding siblings may move the
            // vector, so look it up again.
            actions.children.front().add(a.name, image, NavKind::Action);
        }
    }
    root.add(QStringLiteral("Expressions"), nav_image::Expressions, NavKind::Expressions);
    // Without the move the whole tree would be copied, as a member of a local is not moved on its
    // own.
    return std::move(root.children);
}

QString dumpNavTree(const NavNode &node, int depth)
{
    // Prints the node itself, then hands its children to the list version one level deeper, which
    // calls back here for each; a node without children ends the recursion.
    QString out = QString(depth * 2, QLatin1Char(' ')) + node.text + QStringLiteral(" [")
                  + QString::number(node.image) + QStringLiteral("]\n");
    out += dumpNavTree(node.children, depth + 1);
    return out;
}

QString dumpNavTree(const std::vector<NavNode> &nodes, int depth)
{
    QString out;
    for (const NavNode &n : nodes)
        out += dumpNavTree(n, depth);
    return out;
}

QString viewPreparedLabel(bool preparedRead, bool preparedWrite)
{
    // Both flags are tested first, as either single test below would also match then.
    if (preparedRead && preparedWrite)
        return QStringLiteral(" Optimized for multiple reading && writing ");
    if (preparedRead)
        return QStringLiteral(" Optimized for multiple reading ");
    if (preparedWrite)
        return QStringLiteral(" Optimized for multiple writing ");
    return QString();
}

ActionShowState actionShowState(const ProgramOutline &o, const QString &action)
{
    ActionShowState s;
    // Some action catches with it: its catch controls are hidden.
    for (const ProgramOutline::Action &a : o.actions)
        if (a.catchAction == action) {
            // Returning here means the action's own catch action, if it has one, is not reported.
            s.catchControlsVisible = false;
            return s;
        }
    // An unknown action, or one without a catch action, keeps the defaults: controls visible, box
    // unticked, name empty.
    if (const ProgramOutline::Action *a = o.action(action); a && !a->catchAction.isEmpty()) {
        s.catchTicked = true;
        s.catchName = a->catchAction;
    }
    return s;
}

} // namespace kv
