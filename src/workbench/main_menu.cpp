#include "workbench/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kv {

const QVector<MenuItemDef> &mainMenuItems()
{
    static const QVector<MenuItemDef> items = {
        {"&File", "nuovoprogetto", "New project", "", "", true},
        {"&File", "apri_progetto", "&Open project", "", "", true},
        {"&File", "chiusuraprogetto", "&Close project", "", "", true},
        {"&File", "recent_projects", "&Recent projects", "", "", true},
        {"&File", "esci", "E&xit", "", "Exit|Quits the application", true},
        {"&Edit", "create", "Create record", "F4", "", true},
        {"&Edit", "delete", "Delete record", "F3", "", true},
        {"&Edit", "cancel", "Cancel", "F6", "", true},
        {"&Edit", "preferences", "Preferences...", "Ctrl+P", "", true},
        {"&Edit", "edit_obj", "Editing object", "", "", true},
        {"&Tools", "check_prg", "Check program", "F8", "", true},
        {"&Tools", "cross_reference", "Cross reference", "F10", "", true},
        {"&Tools", "get_tabdef", "Get tables definition", "", "", false},
        {"&CVS", "check_out", "Check &out", "F11", "", true},
        {"&CVS", "salva", "&Save", "Ctrl+S", "", true},
        {"&CVS", "check_in", "Check &in", "F12", "", true},
        {"&CVS", "un_check", "Uncheck", "", "", true},
        {"&CVS", "checked_objects", "Checked objects", "", "", true},
        {"&Help", "about", "&About...", "", "", true},
    };
    return items;
}

QHash<QString, QAction *> buildMainMenu(QMenuBar *bar, QObject *owner)
{
    QHash<QString, QAction *> actions;
    QHash<QString, QMenu *> menus;
    for (const MenuItemDef &d : mainMenuItems()) {
        const QString menuCaption = QString::fromLatin1(d.menu);
        QMenu *menu = menus.value(menuCaption);
        if (!menu) {
            menu = bar->addMenu(menuCaption);
            menus.insert(menuCaption, menu);
        }
        auto *a = new QAction(QString::fromLatin1(d.caption), owner);
        a->setObjectName(QString::fromLatin1(d.name));
        if (*d.key)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.key), QKeySequence::PortableText));
        if (*d.hint) {
            const QStringList parts = QString::fromLatin1(d.hint).split(QLatin1Char('|'));
            a->setToolTip(parts.value(0));
            a->setStatusTip(parts.value(1, parts.value(0)));
        }
        a->setVisible(d.visible);
        menu->addAction(a);
        actions.insert(a->objectName(), a);
    }
    return actions;
}

QHash<QString, bool> menuEnabledStates(const FrameState &s)
{
    QHash<QString, bool> e;
    e.insert(QStringLiteral("nuovoprogetto"), !s.projectOpen);
    e.insert(QStringLiteral("apri_progetto"), !s.projectOpen);
    e.insert(QStringLiteral("recent_projects"), !s.projectOpen);
    e.insert(QStringLiteral("chiusuraprogetto"), s.projectOpen);
    e.insert(QStringLiteral("create"), s.recordCommands);
    e.insert(QStringLiteral("delete"), s.recordCommands);
    e.insert(QStringLiteral("cancel"), s.recordCommands);
    e.insert(QStringLiteral("check_prg"), s.programLoaded);
    e.insert(QStringLiteral("checked_objects"), s.projectOpen || s.projectWasOpened);
    // Check-out state: the holder may save, check in and un-check; anybody
    // may check out a free object.
    const bool object = s.projectOpen && s.objectShown;
    e.insert(QStringLiteral("check_out"), object && !s.editable && !s.checkedOut);
    e.insert(QStringLiteral("salva"), object && s.editable);
    e.insert(QStringLiteral("check_in"), object && s.editable);
    e.insert(QStringLiteral("un_check"), object && s.editable);
    return e;
}

} // namespace kv
