#include "workbench/new_action.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/navigator.h"
#include "workbench/navigator_model.h"

#include <QTreeWidget>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

QString new_actionExecute(Tdm_form &dm, Navigator *nav)
{
    const std::optional<QString> typed = prompter().askText(S("New action"), S("Action name"), QString());
    if (!typed)
        return QString();
    const QString name = Tdm_form::formatName(*typed);
    if (name.isEmpty())
        return QString();
    Table &actions = *dm.t_azioni;
    Table &ops = *dm.t_operazioni;
    try {
        if (ops.state() == EditState::Insert)
            ops.post();
        const Table::Bookmark action = actions.bookmark();
        const Table::Bookmark operation = ops.bookmark();
        // Names are compared ignoring case: PHP takes the functions for one.
        const QString program = dm.t_programmi->text(S("nome"));
        auto cur = actions.cursor();
        for (cur->first(); !cur->eof(); cur->next())
            if (cur->value(S("prg")).toString() == program
                && cur->value(S("azione")).toString().compare(name, Qt::CaseInsensitive) == 0) {
                prompter().inform(S("Action ") + name + S(" already exists!"));
                return QString();
            }
        actions.append();
        actions.setValue(S("azione"), name);
        actions.post();
        if (nav && nav->allActionsNode()) {
            QTreeWidgetItem *all = nav->allActionsNode();
            QTreeWidgetItem *node = Navigator::addNode(all->treeWidget(), all,
                                                       NavNode{name, nav_image::Action, NavKind::Action, {}});
            QTreeWidget *tree = all->treeWidget();
            if (tree && nav->actionsNode() && tree->currentItem() == nav->actionsNode()) {
                nav->action_show(name);
                tree->setCurrentItem(node);
                return name;
            }
        }
        actions.gotoBookmark(action);
        if (operation >= 0)
            ops.gotoBookmark(operation);
    } catch (const Error &e) {
        prompter().error(e.text());
        return QString();
    } catch (const SilentAbort &) {
        return QString();
    }
    return name;
}

} // namespace kv
