// The entry into the cross reference of the runtime: shows, without
// blocking, where the named objects of one kind ("exps" for expressions)
// are used. The workbench plugs the cross-reference window in; until then
// the project context gives none and the callers do nothing.
#pragma once

#include <QString>
#include <QStringList>

namespace kv {

class CrossReferenceEntry {
public:
    virtual ~CrossReferenceEntry() = default;
    // Closes a window still showing, sets its request to kind and shows it
    // for names.
    virtual void showCrossReference(const QString &kind, const QStringList &names) = 0;
};

} // namespace kv
