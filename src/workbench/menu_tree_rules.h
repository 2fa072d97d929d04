// The menu tree of the "Menus" page as plain data, and the rules that keep it
// in step with t_menu: building the tree from the rows, writing it back,
// the rows behind a new sub-item, a rename and a deletion, and the drop
// rules of drag and drop. Qt Core only: the tree widget (menu_tree_editor.h)
// turns these into items and calls the row rules from its handlers.
//
// Every edit of a row needs the menus held by the developer: the table is
// read-only otherwise (attiva_disattiva_menu), and the rules refuse then
// without touching the table.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

class Table;

// Node images: by type, and the folder shown while expanded or collapsed.
namespace menu_image {
inline constexpr int Collapsed = 0;
inline constexpr int Expanded = 1;
inline constexpr int Menu = 1;
inline constexpr int Program = 2;
inline constexpr int Url = 3;
inline constexpr int Separator = 4;
} // namespace menu_image

// The item types in the order of the "Type:" drop-down.
QStringList menuItemTypes();
// The image of a type: "Menu" 1, "Program" 2, "Url" 3, "Separator" 4, else -1.
int menuTypeImage(const QString &type);

// One node of a built tree. Nodes come in the order they were added; a
// node's children are the later nodes naming it as parent, in that order.
struct MenuBuildNode {
    QString text;     // the row's id
    QString type;     // the row's tipo
    int parent = -1;  // index of the parent node, -1 for a top-level node
};

// Builds the tree from every row of t_menu in table order (carica_treemenu).
// An empty table first gets the row "base" of type "Menu" (when it is
// writable). A row's parent is the first node, top to bottom, whose text is
// its id_padre; an empty id_padre hangs under the tree's top node; a parent
// no node bears makes the row a top-level node.
std::vector<MenuBuildNode> buildMenuTree(Table &menu);

// One node of the tree to write back, in top-to-bottom order.
struct MenuOutlineNode {
    QString text;
    QString parentText;
    bool hasParent = false;
};

// The nodes of a built tree in top-to-bottom order (each node, then its
// children's sub-trees in order).
std::vector<MenuOutlineNode> menuOutline(const std::vector<MenuBuildNode> &nodes);

// Writes the tree into t_menu (scarica_treemenu): each node's row gets
// posizione := its top-to-bottom index and, under a parent, id_padre := the
// parent's text; then every row no node bears is deleted. Nothing is done
// when the table is read-only, when the outline is empty, or when one of
// its nodes has no row (a tree out of step with the table: built for other
// rows, or never built); an outline naming a node twice is refused (it
// would leave two positions for one row).
void writeMenuTree(Table &menu, const std::vector<MenuOutlineNode> &outline);

// The first row of t_menu whose id is id becomes current; false when none.
bool locateMenuRow(Table &menu, const QString &id);

// "&Sub Item": appends the row of a new node named name (normalised with
// formatName) under parentText at position; "Program" under a parent, else
// "Menu". Returns the id stored; throws the table's error (a duplicate id,
// a read-only table) with the table as it was. An empty name is refused.
QString addMenuRow(Table &menu, const QString &name, const QString &parentText, bool hasParent, int position);

// Deletes the rows of the nodes named ids (rows that do not exist are
// skipped). Throws the table's error when it is read-only, deleting nothing.
void deleteMenuRows(Table &menu, const QStringList &ids);

// In-place rename of the node oldText to newText: the row's id becomes the
// normalised name. Returns the id stored; throws (and leaves the row as it
// was) when the name is empty, already borne, or the table is read-only.
QString renameMenuRow(Table &menu, const QString &oldText, const QString &newText);

// After a drop, the dragged item's row gets id_padre := its new parent's
// text (empty without one) and is posted.
void reparentMenuRow(Table &menu, const QString &text, const QString &parentText);

// What a drop does.
enum class MenuDrop {
    Refused,    // no drop cursor, nothing changes
    LastChild,  // the dragged node becomes the target's last child
    Before,     // it is inserted before the target, under the target's parent
};

struct MenuDropCase {
    bool writable = false;        // the menus table can be changed
    bool fromTree = false;        // the drag comes from the tree itself
    bool hasDragged = false;      // a node is selected
    bool hasTarget = false;       // a node lies under the pointer
    bool sameNode = false;        // dragged and target are one node
    bool targetInDragged = false; // the target lies in the dragged node's sub-tree
    QString targetType;           // the target item's tipo
};

// A drop into the dragged node's own sub-tree is refused: the node would
// leave the tree and the write back would delete its rows.
MenuDrop menuDrop(const MenuDropCase &c);

// The "Type:" drop-down is enabled for a node without children; "&Sub Item"
// only for a "Menu"; "Value:" for a type other than "Menu" and "Separator";
// F5 on Value and Icon for a type beginning with "P".
bool menuTypeEditable(bool hasChildren);
bool menuSubItemAllowed(const QString &type);
bool menuValueEnabled(const QString &type);
bool menuZoomAllowed(const QString &type);

} // namespace kv
