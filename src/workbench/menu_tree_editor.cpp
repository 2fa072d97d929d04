/*
 * Keeps a tree of menu items and the rows of the menu table in step while the user adds, deletes,
 * renames, retypes and drags items. Nodes and rows are matched by text: a node's text is its row's
 * id, and kRowIdRole holds the id last stored. carica_treemenu fills the tree from the rows, and
 * scarica_treemenu later writes order and parents back. In between, an edit whose table write
 * fails leaves the tree as it was or puts it back. The flags syncing and loadingFlag keep changes
 * made by the code from being taken for edits by the user.
 */
#include "workbench/menu_tree_editor.h"

#include "workbench/menu_tree_rules.h"
#include "workbench/navigator.h"
#include "workbench/navigator_images.h"

#include "dataaware/field_binder.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <vector>

namespace kv {

namespace {

constexpr int kTypeImageRole = Qt::UserRole;       // the image of the item's type
constexpr int kStateImageRole = Qt::UserRole + 1;  // 1 expanded, 0 collapsed
constexpr int kRowIdRole = Qt::UserRole + 2;       // the id of the node's row

// Image numbers run from 1 to 4, so image 2 takes colours[1] and 'P'. Any other number, such as
// the -1 that menuTypeImage gives for an unknown type, yields a null icon.
QIcon typeIcon(int image)
{
    static const QColor colours[] = {QColor(0x70, 0x70, 0x30), QColor(0x2e, 0x6d, 0xb4),
                                     QColor(0x3a, 0x9a, 0x5b), QColor(0x80, 0x80, 0x80)};
    static const char letters[] = {'M', 'P', 'U', '-'};
    if (image < 1 || image > 4)
        return {};
    return letterIcon(colours[image - 1], letters[image - 1]);
}

// The nodes in top-to-bottom order.
std::vector<QTreeWidgetItem *> topToBottom(const QTreeWidget *tree)
{
    std::vector<QTreeWidgetItem *> out;
    std::vector<QTreeWidgetItem *> stack;
    // Pushed last to first, so that the first comes off the stack first. With top nodes A
    // (children B, C) and D, the stack holds D, A; A is popped, C and B are pushed, and the result
    // is A, B, C, D.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem *it = stack.back();
        stack.pop_back();
        out.push_back(it);
        for (int i = it->childCount() - 1; i >= 0; --i)
            stack.push_back(it->child(i));
    }
    return out;
}

} // namespace

// --- the tree -------------------------------------------------------------------------

MenuTreeWidget::MenuTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("tree_menu"));
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

// Only the source is checked here; whether a given target will do is decided on each move.
void MenuTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Over empty space itemAt gives nullptr, which the menu rules refuse. The dragged node is
    // taken to be the tree's current item, here and in dropEvent.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (acceptsDrop && acceptsDrop(currentItem(), target, event->source() == this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuTreeWidget::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    QTreeWidgetItem *dragged = currentItem();
    if (!acceptsDrop || !acceptsDrop(dragged, target, event->source() == this) || !onDrop) {
        event->ignore();
        return;
    }
    onDrop(dragged, target);
    // The items were moved here; a copy action keeps the view from
    // removing anything after the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// --- the page -------------------------------------------------------------------------

MenuTreeEditor::MenuTreeEditor(Tdm_form &data, QWidget *parent)
    : QWidget(parent), dm(data), menu(*data.t_menu)
{
    setObjectName(QStringLiteral("menu_editor"));
    tree = new MenuTreeWidget(this);

    label = new QLineEdit(this);
    label->setObjectName(QStringLiteral("db_label"));
    type = new QComboBox(this);
    type->setObjectName(QStringLiteral("db_tipo"));
    type->addItems(menuItemTypes());
    value = new QLineEdit(this);
    value->setObjectName(QStringLiteral("db_valore"));
    icon = new QLineEdit(this);
    icon->setObjectName(QStringLiteral("db_icona"));
    subButton = new QPushButton(QStringLiteral("&Sub Item"), this);
    subButton->setObjectName(QStringLiteral("bt_subitem"));
    deleteButton = new QPushButton(QStringLiteral("&Delete item"), this);
    deleteButton->setObjectName(QStringLiteral("bt_delete"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Label:"), label);
    form->addRow(QStringLiteral("Type:"), type);
    form->addRow(QStringLiteral("Value:"), value);
    form->addRow(QStringLiteral("Icon:"), icon);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(subButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addLayout(buttons);
    right->addStretch();
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(tree, 1);
    outer->addLayout(right, 1);

    // The type combo has no binder: selected() fills it from the row and typeChosen() writes it to
    // the row.
    labelBinder = new FieldBinder(&menu, QStringLiteral("label"), label);
    valueBinder = new FieldBinder(&menu, QStringLiteral("valore"), value);
    iconBinder = new FieldBinder(&menu, QStringLiteral("icona"), icon);

    // OK on an empty line returns an empty string, which is not the same as the nullopt of Cancel.
    askText = [this](const QString &title, const QString &text) -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, title, text, QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return name;
    };

    connect(subButton, &QPushButton::clicked, this, &MenuTreeEditor::subItem);
    connect(deleteButton, &QPushButton::clicked, this, &MenuTreeEditor::deleteItem);
    // activated is emitted for a choice by the user only, so the setCurrentIndex calls in
    // selected() and typeChosen() do not write to the table.
    connect(type, &QComboBox::activated, this, &MenuTreeEditor::typeChosen);
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] { selected(); });
    // itemChanged is emitted for a change of any role, not just the text. A rename is therefore
    // recognised by a text that differs from the stored row id, outside the code's own updates.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) {
        if (!syncing && !loadingFlag && item->text(0) != item->data(0, kRowIdRole).toString())
            renameItem(item, item->text(0));
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        // The earlier value is put back rather than false, because this handler can run inside
        // another guarded step: dropItem expands nodes while syncing is set and needs it to stay
        // set afterwards.
        const bool was = std::exchange(syncing, true);
        item->setData(0, kStateImageRole, menu_image::Expanded);
        syncing = was;
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        const bool was = std::exchange(syncing, true);
        item->setData(0, kStateImageRole, menu_image::Collapsed);
        syncing = was;
    });
    tree->acceptsDrop = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target, bool fromTree) {
        return menuDrop(dropCase(dragged, target, fromTree)) != MenuDrop::Refused;
    };
    tree->onDrop = [this](QTreeWidgetItem *dragged, QTreeWidgetItem *target) { return dropItem(dragged, target); };

    for (QLineEdit *edit : {value, icon}) {
        // A widget shortcut fires only while its own edit has the focus, so the same key can serve
        // both edits.
        auto *zoom = new QShortcut(QKeySequence(Qt::Key_F5), edit, nullptr, nullptr, Qt::WidgetShortcut);
        connect(zoom, &QShortcut::activated, this, [this, edit] { zoomValue(edit); });
        // Esc: new rows hang under the current item's grandparent.
        auto *up = new QShortcut(QKeySequence(Qt::Key_Escape), edit, nullptr, nullptr, Qt::WidgetShortcut);
        connect(up, &QShortcut::activated, this, [this] {
            QTreeWidgetItem *it = tree->currentItem();
            // With base > File > Open and Open current, the parent becomes "base". With File or
            // base current there is no grandparent and it becomes empty.
            QTreeWidgetItem *grand = it && it->parent() ? it->parent()->parent() : nullptr;
            dm.current_menu_parent = grand ? grand->text(0) : QString();
        });
    }
    refreshEnabled();
}

MenuTreeEditor::~MenuTreeEditor() = default;

bool MenuTreeEditor::held() const { return !menu.isReadOnly(); }

void MenuTreeEditor::reportError(const std::exception &e) { prompter().error(QString::fromUtf8(e.what())); }

void MenuTreeEditor::setNodeImage(QTreeWidgetItem *item, const QString &t)
{
    const bool was = std::exchange(syncing, true);
    const int image = menuTypeImage(t);
    item->setData(0, kTypeImageRole, image);
    item->setIcon(0, typeIcon(image));
    syncing = was;
}

void MenuTreeEditor::carica_treemenu()
{
    tree->setUpdatesEnabled(false);
    std::vector<MenuBuildNode> nodes;
    try {
        // Built before the old tree is cleared, so a failure leaves the shown nodes in place.
        // Updates must be switched on again on this path too.
        nodes = buildMenuTree(menu);
    } catch (const std::exception &e) {
        tree->setUpdatesEnabled(true);
        reportError(e);
        return;
    }
    // While this is set, selected() returns at once, so clearing and filling the tree does not
    // move the table from row to row.
    loadingFlag = true;
    syncing = true;
    tree->clear();
    std::vector<QTreeWidgetItem *> items;
    items.reserve(nodes.size());
    for (const MenuBuildNode &n : nodes) {
        auto *item = new QTreeWidgetItem(QStringList{n.text});
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
        item->setData(0, kRowIdRole, n.text);
        item->setData(0, kStateImageRole, menu_image::Collapsed);
        const int image = menuTypeImage(n.type);
        item->setData(0, kTypeImageRole, image);
        item->setIcon(0, typeIcon(image));
        // buildMenuTree gives a node only a parent that comes earlier in the list, so the parent's
        // item already exists here. A negative parent means a top-level node.
        if (n.parent >= 0)
            items[std::size_t(n.parent)]->addChild(item);
        else
            tree->addTopLevelItem(item);
        items.push_back(item);
    }
    tree->expandAll();
    syncing = false;
    tree->setUpdatesEnabled(true);
    // Loading ends before the first node is made current, so that this change of current item gets
    // through to selected().
    loadingFlag = false;
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    refreshEnabled();
}

// The index of a node in the outline becomes its posizione: base > File > Open is written as 0, 1,
// 2, with "File" as the parent of Open. Errors of writeMenuTree, such as for a text that occurs
// twice, are not caught here and reach the caller.
void MenuTreeEditor::scarica_treemenu()
{
    std::vector<MenuOutlineNode> outline;
    const std::vector<QTreeWidgetItem *> items = topToBottom(tree);
    outline.reserve(items.size());
    for (QTreeWidgetItem *it : items)
        outline.push_back({it->text(0), it->parent() ? it->parent()->text(0) : QString(), it->parent() != nullptr});
    writeMenuTree(menu, outline);
}

QTreeWidgetItem *MenuTreeEditor::trova_nodo(const QString &text) const
{
    for (QTreeWidgetItem *it : topToBottom(tree))
        if (it->text(0) == text)
            return it;
    return nullptr;
}

QTreeWidgetItem *MenuTreeEditor::trova_sottonodo(QTreeWidgetItem *node, const QString &text)
{
    return Navigator::childNamed(node, text);
}

QString MenuTreeEditor::dump() const
{
    QStringList out;
    for (QTreeWidgetItem *it : topToBottom(tree)) {
        int depth = 0;
        for (QTreeWidgetItem *p = it->parent(); p; p = p->parent())
            ++depth;
        out << QString(depth * 2, QLatin1Char(' ')) + it->text(0);
    }
    return out.join(QLatin1Char('\n'));
}

// Counts in the same order as scarica_treemenu, so the result can be stored as posizione. With
// base, A, A1 (under A) and B, a new last child of A gets 3; B's row is renumbered to 4 only at
// the next write back.
int MenuTreeEditor::indexOf(const QTreeWidgetItem *item) const
{
    const std::vector<QTreeWidgetItem *> items = topToBottom(tree);
    for (int i = 0; i < int(items.size()); ++i)
        if (items[std::size_t(i)] == item)
            return i;
    return -1;
}

// The root counts as part of its own subtree, and a null item gives false.
bool MenuTreeEditor::inSubTree(const QTreeWidgetItem *root, const QTreeWidgetItem *item) const
{
    for (const QTreeWidgetItem *p = item; p; p = p->parent())
        if (p == root)
            return true;
    return false;
}

void MenuTreeEditor::selected()
{
    if (loadingFlag)
        return;
    QTreeWidgetItem *it = tree->currentItem();
    // Locating also makes the row the table's current one. A type the combo does not list gives
    // index -1, which clears the selection.
    if (it && locateMenuRow(menu, it->text(0))) {
        const int i = type->findText(menu.text(QStringLiteral("tipo")));
        type->setCurrentIndex(i);
    }
    refreshEnabled();
}

// The type is read from the combo, not from the row, so the combo must be up to date before this
// is called.
void MenuTreeEditor::refreshEnabled()
{
    QTreeWidgetItem *it = tree->currentItem();
    const QString t = it ? type->currentText() : QString();
    // A node with children keeps its type, so a menu cannot be turned into a program while items
    // hang below it.
    type->setEnabled(it && menuTypeEditable(it->childCount() > 0));
    // An empty tree needs no current node: this is how the first top-level item can be created.
    subButton->setEnabled(tree->topLevelItemCount() == 0 || (it && menuSubItemAllowed(t)));
    value->setEnabled(it && menuValueEnabled(t));
    deleteButton->setEnabled(it);
}

void MenuTreeEditor::typeChosen(int index)
{
    QTreeWidgetItem *it = tree->currentItem();
    // The row is located anew before the edit, because dropCase may have left the table on the row
    // of a drop target.
    if (!it || index < 0 || !locateMenuRow(menu, it->text(0)))
        return;
    const QString t = type->itemText(index);
    try {
        menu.edit();
        menu.setValue(QStringLiteral("tipo"), t);
        menu.post();
    } catch (const std::exception &e) {
        // After the cancel the row holds its stored type again, and the combo is set back to it.
        // The icon is untouched, as it changes only after a successful post.
        menu.cancel();
        type->setCurrentIndex(type->findText(menu.text(QStringLiteral("tipo"))));
        reportError(e);
        return;
    }
    setNodeImage(it, t);
    refreshEnabled();
}

void MenuTreeEditor::subItem()
{
    // Without a current node the first top-level node becomes the parent; in an empty tree parent
    // stays null and the new node goes to the top level.
    QTreeWidgetItem *parent = tree->currentItem();
    if (!parent && tree->topLevelItemCount() > 0)
        parent = tree->topLevelItem(0);
    if (!held()) {
        // The table's own read-only text names the unit.
        try {
            menu.edit();
        } catch (const std::exception &e) {
            reportError(e);
        }
        return;
    }
    const std::optional<QString> name = askText(QStringLiteral("New child"), QStringLiteral("Name"));
    if (!name)
        return;
    // The node gets the name trimmed and formatted, as addMenuRow does for the id, since later
    // lookups compare the two texts.
    const QString id = Tdm_form::formatName(name->trimmed());
    auto *item = new QTreeWidgetItem(QStringList{id});
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    // The node goes into the tree before its row exists, because indexOf needs its place there to
    // work out the row's position.
    syncing = true;
    item->setData(0, kRowIdRole, id);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    syncing = false;
    setNodeImage(item, QStringLiteral("Program"));
    try {
        addMenuRow(menu, id, parent ? parent->text(0) : QString(), parent != nullptr, indexOf(item));
    } catch (const std::exception &e) {
        // Deleting the item also takes it out of the tree, so no node stays behind without a row.
        delete item;
        reportError(e);
        return;
    }
    // The icons match the types addMenuRow stores: Program under a parent, Menu at the top level.
    if (parent)
        parent->setExpanded(true);
    else
        setNodeImage(item, QStringLiteral("Menu"));
    tree->setFocus();
    tree->setCurrentItem(item);
    // Called directly as well, because setCurrentItem emits nothing when the item is already
    // current.
    selected();
}

void MenuTreeEditor::deleteItem()
{
    QTreeWidgetItem *it = tree->currentItem();
    if (!it)
        return;
    // The ids of the node and everything below it are gathered while the nodes still exist. The
    // rows go first; if that fails, the tree is left alone.
    QStringList ids;
    for (QTreeWidgetItem *n : topToBottom(tree))
        if (inSubTree(it, n))
            ids << n->text(0);
    try {
        deleteMenuRows(menu, ids);
    } catch (const std::exception &e) {
        reportError(e);
        return;
    }
    delete it;
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    // Needed for an emptied tree too: refreshEnabled then disables deletion and leaves the sub
    // item button usable.
    selected();
    tree->viewport()->update();
}

bool MenuTreeEditor::renameItem(QTreeWidgetItem *item, const QString &text)
{
    // The node's text has already been changed by the time this runs, so the old id has to come
    // from the role.
    const QString old = item->data(0, kRowIdRole).toString();
    QString stored = old;
    bool ok = false;
    try {
        stored = renameMenuRow(menu, old, text);
        ok = true;
    } catch (const std::exception &e) {
        reportError(e);
    }
    // After a failure stored is still the old id, so the node's text goes back; after a success it
    // is the formatted name. Only this row is changed: scarica_treemenu later corrects each child
    // row whose id_padre differs from its parent node's text.
    const bool was = std::exchange(syncing, true);
    item->setText(0, stored);
    item->setData(0, kRowIdRole, stored);
    syncing = was;
    return ok;
}

MenuDropCase MenuTreeEditor::dropCase(QTreeWidgetItem *dragged, QTreeWidgetItem *target, bool fromTree)
{
    MenuDropCase c;
    c.writable = held();
    c.fromTree = fromTree;
    c.hasDragged = dragged;
    c.hasTarget = target;
    c.sameNode = dragged && dragged == target;
    // A node moved below itself would be cut off from the tree together with its whole branch.
    c.targetInDragged = dragged && target && inSubTree(dragged, target);
    // This lookup moves the table to the target's row, even during a mere drag over it.
    if (target && locateMenuRow(menu, target->text(0)))
        c.targetType = menu.text(QStringLiteral("tipo"));
    return c;
}

bool MenuTreeEditor::dropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    const MenuDrop drop = menuDrop(dropCase(dragged, target, true));
    if (drop == MenuDrop::Refused)
        return false;

    // A drop on a Menu node makes the dragged node its last child; on another type the node
    // becomes the sibling just before the target. newParent is null when that target is at the top
    // level.
    QTreeWidgetItem *newParent = drop == MenuDrop::LastChild ? target : target->parent();
    try {
        // The row is changed first, so an error leaves the tree untouched. Only the parent is
        // stored here; the new order reaches posizione with scarica_treemenu.
        reparentMenuRow(menu, dragged->text(0), newParent ? newParent->text(0) : QString());
    } catch (const std::exception &e) {
        reportError(e);
        return false;
    }
    const bool was = std::exchange(syncing, true);
    // The view forgets the expanded state once the node is taken out, so it is read before and
    // restored after the insertion.
    const bool expanded = dragged->isExpanded();
    if (QTreeWidgetItem *p = dragged->parent())
        p->removeChild(dragged);
    else
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(dragged));
    if (drop == MenuDrop::LastChild) {
        target->addChild(dragged);
        target->setExpanded(true);
    } else if (newParent) {
        // The target's index is taken after the removal. With children A, B, C and A dropped on C,
        // the list is B, C, C has index 1, and the result is B, A, C.
        newParent->insertChild(newParent->indexOfChild(target), dragged);
    } else {
        tree->insertTopLevelItem(tree->indexOfTopLevelItem(target), dragged);
    }
    dragged->setExpanded(expanded);
    syncing = was;
    tree->setCurrentItem(dragged);
    return true;
}

void MenuTreeEditor::zoomValue(QLineEdit *edit)
{
    Q_UNUSED(edit);
    QTreeWidgetItem *it = tree->currentItem();
    if (!it || !chooseProgram || !locateMenuRow(menu, it->text(0)))
        return;
    // Among the types offered by the combo, only Program passes this test.
    if (!menuZoomAllowed(menu.text(QStringLiteral("tipo"))))
        return;
    const QString current = menu.text(QStringLiteral("valore"));
    // 0 tells chooseProgram that the current value is not an expression reference.
    const int expression = isExpressionRef(current) ? expressionRefNumber(current) : 0;
    const std::optional<QString> chosen = chooseProgram(current, expression);
    if (!chosen)
        return;
    try {
        // The choice goes to valore whichever of the two edits F5 was pressed in.
        menu.edit();
        menu.setValue(QStringLiteral("valore"), *chosen);
        menu.post();
    } catch (const std::exception &e) {
        menu.cancel();
        reportError(e);
    }
}

} // namespace kv
