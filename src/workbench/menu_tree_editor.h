// The "Menus" page: the tree `tree_menu` of the t_menu rows beside the
// edits of the current item ("Label:", "Type:", "Value:", "Icon:") and the
// buttons "&Sub Item" and "&Delete item". The tree is built from the table
// by carica_treemenu and written back by scarica_treemenu before the menus
// are saved; in between, the handlers keep rows and nodes in step through
// the rules of menu_tree_rules.h. Edits of the tree work only while the
// developer holds the menus (the table is writable).
#pragma once

#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kv {

class FieldBinder;
struct MenuDropCase;
class Table;
class Tdm_form;

// The tree itself: drags and drops of its own items follow the menu rules.
class MenuTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit MenuTreeWidget(QWidget *parent = nullptr);
    // Runs the drop of dragged on target (the rules decide); true when moved.
    std::function<bool(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> onDrop;
    std::function<bool(QTreeWidgetItem *dragged, QTreeWidgetItem *target, bool fromTree)> acceptsDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class MenuTreeEditor : public QWidget {
    Q_OBJECT
public:
    MenuTreeEditor(Tdm_form &dm, QWidget *parent = nullptr);
    ~MenuTreeEditor() override;

    MenuTreeWidget *tree_menu() const { return tree; }
    QLineEdit *db_label() const { return label; }
    QComboBox *db_tipo() const { return type; }
    QLineEdit *db_valore() const { return value; }
    QLineEdit *db_icona() const { return icon; }
    QPushButton *bt_subitem() const { return subButton; }
    QPushButton *bt_delete() const { return deleteButton; }

    // The text question of "&Sub Item" (title "New child", label "Name");
    // nullopt on Cancel. A line input box unless replaced.
    std::function<std::optional<QString>(const QString &title, const QString &label)> askText;
    // "Program selection" for F5 on "Value:" or "Icon:": given the item's
    // valore and the number of its expression reference (0 without one),
    // gives the chosen program_value, nullopt on Cancel. No dialog: F5 does
    // nothing.
    std::function<std::optional<QString>(const QString &value, int expression)> chooseProgram;

    void carica_treemenu();
    void scarica_treemenu();
    bool loading() const { return loadingFlag; }

    // The first node top to bottom whose text is text; nullptr when none.
    QTreeWidgetItem *trova_nodo(const QString &text) const;
    // The first direct child of node whose text is text; nullptr when none.
    static QTreeWidgetItem *trova_sottonodo(QTreeWidgetItem *node, const QString &text);

    // The tree as "text" lines, two spaces per level, for tests.
    QString dump() const;

    // The edits, as the buttons, the tree's rename and drop run them.
    void subItem();
    void deleteItem();
    bool renameItem(QTreeWidgetItem *item, const QString &text);
    bool dropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    void zoomValue(QLineEdit *edit);

private:
    bool held() const;
    void selected();
    void typeChosen(int index);
    void setNodeImage(QTreeWidgetItem *item, const QString &type);
    int indexOf(const QTreeWidgetItem *item) const;
    MenuDropCase dropCase(QTreeWidgetItem *dragged, QTreeWidgetItem *target, bool fromTree);
    bool inSubTree(const QTreeWidgetItem *root, const QTreeWidgetItem *item) const;
    void refreshEnabled();
    void reportError(const std::exception &e);

    Tdm_form &dm;
    Table &menu;
    MenuTreeWidget *tree = nullptr;
    QLineEdit *label = nullptr, *value = nullptr, *icon = nullptr;
    QComboBox *type = nullptr;
    QPushButton *subButton = nullptr, *deleteButton = nullptr;
    FieldBinder *labelBinder = nullptr, *valueBinder = nullptr, *iconBinder = nullptr;
    bool loadingFlag = false;
    bool syncing = false;
};

} // namespace kv
