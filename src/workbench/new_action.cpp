#include "workbench/new_action.h"

#include "workbench/object_rules.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/navigator.h"
#include "workbench/navigator_model.h"

#include <QTreeWidget>

namespace kv {

QString new_actionExecute(Tdm_form &dm, Navigator *nav)
{
    QTreeWidgetItem *all = nav ? nav->allActionsNode() : nullptr;
    QTreeWidget *tree = all ? all->treeWidget() : nullptr;
    // With the "Actions" node selected the new action is shown at once;
    // otherwise the current rows stay where they were.
    const bool showNew = tree && nav->actionsNode() && tree->currentItem() == nav->actionsNode();
    QString name;
    try {
        name = newAction(dm, showNew);
    } catch (const Error &e) {
        prompter().error(e.text());   // a program not held: the table's refusal
        return QString();
    } catch (const SilentAbort &) {
        return QString();
    }
    if (name.isEmpty() || !all)
        return name;
    QTreeWidgetItem *node =
        Navigator::addNode(tree, all, NavNode{name, nav_image::Action, NavKind::Action, {}});
    nav->setNewNode(node);
    if (showNew) {
        nav->action_show(name);
        tree->setCurrentItem(node);
    }
    return name;
}

} // namespace kv
