#include "workbench/menu_tree_rules.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <QHash>
#include <QSet>

namespace kv {

namespace {

const QString kId = QStringLiteral("id");
const QString kParent = QStringLiteral("id_padre");
const QString kPosition = QStringLiteral("posizione");
const QString kLabel = QStringLiteral("label");
const QString kType = QStringLiteral("tipo");
const QString kMenu = QStringLiteral("Menu");
const QString kProgram = QStringLiteral("Program");

// Runs step on the current row in edit; a failing post is cancelled so the
// row stays as it was, and the error goes on to the caller.
template <typename Step>
void editCurrent(Table &t, Step step)
{
    t.edit();
    try {
        step();
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
}

// Physical row of every id, the first row for an id borne twice.
QHash<QString, int> rowsById(const Table &t)
{
    QHash<QString, int> rows;
    const int c = t.col(kId);
    const std::vector<int> all = t.allRowsInOrder();
    rows.reserve(int(all.size()));
    for (int r : all) {
        const QString id = t.rowValue(r, c).toString();
        if (!rows.contains(id))
            rows.insert(id, r);
    }
    return rows;
}

} // namespace

QStringList menuItemTypes()
{
    return {kMenu, QStringLiteral("Url"), QStringLiteral("Separator"), kProgram};
}

int menuTypeImage(const QString &type)
{
    if (type == kMenu)
        return menu_image::Menu;
    if (type == kProgram)
        return menu_image::Program;
    if (type == QLatin1String("Url"))
        return menu_image::Url;
    if (type == QLatin1String("Separator"))
        return menu_image::Separator;
    return -1;
}

std::vector<MenuBuildNode> buildMenuTree(Table &menu)
{
    if (menu.totalRowCount() == 0 && !menu.isReadOnly())
        menu.appendRecord({QStringLiteral("base"), QString(), 0, QString(), kMenu});

    std::vector<MenuBuildNode> nodes;
    const std::vector<int> rows = menu.allRowsInOrder();
    nodes.reserve(rows.size());
    const int cId = menu.col(kId), cParent = menu.col(kParent), cType = menu.col(kType);
    // The first node bearing a text: nodes are only ever appended, and a
    // node added later lies below every node that was already there, except
    // when it hangs under an earlier one; ids are unique, so the first node
    // added with a text is the one found top to bottom.
    QHash<QString, int> firstByText;
    firstByText.reserve(int(rows.size()));
    int top = -1;
    for (int r : rows) {
        MenuBuildNode n;
        n.text = menu.rowValue(r, cId).toString();
        n.type = menu.rowValue(r, cType).toString();
        const QString parent = menu.rowValue(r, cParent).toString();
        if (parent.isEmpty())
            n.parent = top;
        else
            n.parent = firstByText.value(parent, -1);
        const int index = int(nodes.size());
        if (n.parent < 0 && top < 0)
            top = index;
        if (!firstByText.contains(n.text))
            firstByText.insert(n.text, index);
        nodes.push_back(std::move(n));
    }
    return nodes;
}

std::vector<MenuOutlineNode> menuOutline(const std::vector<MenuBuildNode> &nodes)
{
    // Children lists, then an explicit stack: a deep menu must not recurse.
    std::vector<std::vector<int>> children(nodes.size());
    std::vector<int> tops;
    for (int i = 0; i < int(nodes.size()); ++i) {
        const int p = nodes[std::size_t(i)].parent;
        (p >= 0 ? children[std::size_t(p)] : tops).push_back(i);
    }
    std::vector<MenuOutlineNode> out;
    out.reserve(nodes.size());
    std::vector<int> stack(tops.rbegin(), tops.rend());
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const MenuBuildNode &n = nodes[std::size_t(i)];
        out.push_back({n.text, n.parent >= 0 ? nodes[std::size_t(n.parent)].text : QString(), n.parent >= 0});
        const std::vector<int> &c = children[std::size_t(i)];
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    return out;
}

void writeMenuTree(Table &menu, const std::vector<MenuOutlineNode> &outline)
{
    if (menu.isReadOnly())
        return;
    QSet<QString> borne;
    borne.reserve(int(outline.size()));
    for (const MenuOutlineNode &n : outline) {
        if (borne.contains(n.text))
            throw TableError(QStringLiteral("The menu item %1 is in the tree twice").arg(n.text));
        borne.insert(n.text);
    }
    if (menu.isEditing())
        menu.post();

    RefreshSuspend quiet(menu);
    // The table's filter view is rebuilt after every post; the write back
    // goes over all rows, so it runs unfiltered and puts the filter back.
    struct Unfiltered {
        Table &t;
        bool was;
        explicit Unfiltered(Table &table) : t(table), was(table.isFiltered()) { t.setFiltered(false); }
        ~Unfiltered() { t.setFiltered(was); }
    } unfiltered(menu);
    const QHash<QString, int> rows = rowsById(menu);
    // A tree never built, or built from rows the table no longer holds (a
    // project closed, the menus read again), is out of step: writing it
    // would delete rows nobody removed. The rows stay as they are.
    if (outline.empty())
        return;
    for (const MenuOutlineNode &n : outline)
        if (!rows.contains(n.text))
            return;
    const int cPos = menu.col(kPosition), cParent = menu.col(kParent);
    for (int i = 0; i < int(outline.size()); ++i) {
        const MenuOutlineNode &n = outline[std::size_t(i)];
        const auto it = rows.constFind(n.text);
        if (it == rows.cend())
            continue;
        const int r = it.value();
        const bool samePos = !menu.rowValue(r, cPos).isNull() && menu.rowValue(r, cPos).toInt() == i;
        const bool sameParent = !n.hasParent || menu.rowValue(r, cParent).toString() == n.parentText;
        if (samePos && sameParent)
            continue;
        if (!menu.moveToRow(r))
            continue;
        editCurrent(menu, [&] {
            menu.setValue(cPos, i);
            if (n.hasParent)
                menu.setValue(cParent, n.parentText);
        });
    }

    QStringList orphans;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (!borne.contains(it.key()))
            orphans << it.key();
    deleteMenuRows(menu, orphans);
}

bool locateMenuRow(Table &menu, const QString &id)
{
    return menu.locate({kId}, {id});
}

QString addMenuRow(Table &menu, const QString &name, const QString &parentText, bool hasParent, int position)
{
    const QString id = Tdm_form::formatName(name.trimmed());
    if (id.isEmpty())
        throw TableError(QStringLiteral("A menu item needs a name"));
    if (menu.isEditing())
        menu.post();
    menu.append();
    try {
        menu.setValue(kId, id);
        // The new-row rule set id_padre from current_menu_parent; the node's
        // parent in the tree is the one that counts.
        menu.setValue(kParent, hasParent ? parentText : QString());
        menu.setValue(kPosition, position);
        menu.setValue(kLabel, QString());
        menu.setValue(kType, hasParent ? kProgram : kMenu);
        menu.post();
    } catch (...) {
        menu.cancel();
        throw;
    }
    return id;
}

void deleteMenuRows(Table &menu, const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    if (menu.isReadOnly())
        menu.deleteRecord();  // throws the table's read-only error
    if (menu.isEditing())
        menu.cancel();
    for (const QString &id : ids)
        if (menu.locate({kId}, {id}))
            menu.deleteRecord();
}

QString renameMenuRow(Table &menu, const QString &oldText, const QString &newText)
{
    const QString id = Tdm_form::formatName(newText.trimmed());
    if (id.isEmpty())
        throw TableError(QStringLiteral("A menu item needs a name"));
    if (menu.isEditing())
        menu.post();
    if (!menu.locate({kId}, {oldText}))
        throw TableError(QStringLiteral("The menu item %1 has no row").arg(oldText));
    if (id == oldText)
        return id;
    editCurrent(menu, [&] { menu.setValue(kId, id); });
    return id;
}

void reparentMenuRow(Table &menu, const QString &text, const QString &parentText)
{
    if (menu.isEditing())
        menu.post();
    if (!menu.locate({kId}, {text}))
        return;
    editCurrent(menu, [&] { menu.setValue(kParent, parentText); });
}

MenuDrop menuDrop(const MenuDropCase &c)
{
    if (!c.writable || !c.fromTree || !c.hasDragged || !c.hasTarget || c.sameNode || c.targetInDragged)
        return MenuDrop::Refused;
    return c.targetType == kMenu ? MenuDrop::LastChild : MenuDrop::Before;
}

bool menuTypeEditable(bool hasChildren) { return !hasChildren; }
bool menuSubItemAllowed(const QString &type) { return type == kMenu; }
bool menuValueEnabled(const QString &type) { return type != kMenu && type != QLatin1String("Separator"); }
bool menuZoomAllowed(const QString &type) { return type.startsWith(QLatin1Char('P')); }

} // namespace kv
