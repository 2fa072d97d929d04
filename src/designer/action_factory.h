// What the designer asks the main window to create when a new control is
// placed: an empty action, or the default record actions of a view. The
// workbench implements it (the designer never includes workbench headers);
// the names and references of the default actions are plain data here.
#pragma once

#include <QString>
#include <vector>

namespace kv {

// The four default record actions of a view, in their order.
enum class DefaultViewAction { Insert, Post, Delete, Undo };

struct DefaultViewActionDef {
    DefaultViewAction kind;
    QString action;     // view + "_insert", "_post", "_delete", "_undo"
    QString q7ref;      // 0x7F + view + "::Prepare insert" ... "::Undo"
};

// The actions for the flags that are set, in the order insert, post, delete,
// undo.
std::vector<DefaultViewActionDef> defaultViewActions(const QString &view, bool insert, bool post,
                                                       bool del, bool undo);

class ActionFactory {
public:
    virtual ~ActionFactory() = default;
    // nuova_azione_prg: an action of that name in the loaded program, with a
    // node under "all" (and under "Actions" with firstLevel).
    virtual void nuova_azione_prg(const QString &name, bool firstLevel) = 0;
    // crea_azioni_default_view: the default actions of the view for the flags
    // set, each made only when no action of exactly that name exists. A
    // non-empty action is the name of the first one (the name a navigator
    // button calls); the others keep their default names.
    virtual void crea_azioni_default_view(const QString &view, const QString &action, bool insert,
                                          bool post, bool del, bool undo, bool firstLevel) = 0;
};

} // namespace kv
