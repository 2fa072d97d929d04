/*
 * Builds the action names and recordset references for those of a view's four record actions whose
 * flags are set, as plain data.
 */
#include "designer/action_factory.h"

#include <QChar>

namespace kv {

std::vector<DefaultViewActionDef> defaultViewActions(const QString &view, bool insert, bool post,
                                                       bool del, bool undo)
{
    // A recordset operation reference: 0x7F, the view, "::" and the command.
    const QString ref = QChar(0x7F) + view + QStringLiteral("::");
    std::vector<DefaultViewActionDef> out;
    // For a view ordini with only insert and undo set, the list holds ordini_insert and then
    // ordini_undo, the first with 0x7F followed by ordini::Prepare insert as its reference.
    if (insert)
        out.push_back({DefaultViewAction::Insert, view + QStringLiteral("_insert"),
                       ref + QStringLiteral("Prepare insert")});
    if (post)
        out.push_back({DefaultViewAction::Post, view + QStringLiteral("_post"),
                       ref + QStringLiteral("Post row")});
    if (del)
        out.push_back({DefaultViewAction::Delete, view + QStringLiteral("_delete"),
                       ref + QStringLiteral("Delete row")});
    if (undo)
        out.push_back({DefaultViewAction::Undo, view + QStringLiteral("_undo"),
                       ref + QStringLiteral("Undo")});
    return out;
}

} // namespace kv
