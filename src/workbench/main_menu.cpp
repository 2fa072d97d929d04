/*
 * Holds the main menu as one table and derives both the widgets and the enabled rules from
 * commands. buildMainMenu walks the table once and returns the actions by command;
 * menuEnabledStates computes a matching set of flags from the frame's state without touching a
 * widget. The caller joins the two by command, so an item added to the table stays enabled unless
 * a rule is added for it too.
 */
#include "workbench/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace kv {

const QVector<MenuItemDef> &mainMenuItems()
{
    static const QVector<MenuItemDef> items = {
        {"&File", Command::nuovoprogetto, "nuovoprogetto", "New project", "", "", true},
        {"&File", Command::apri_progetto, "apri_progetto", "&Open project", "", "", true},
        {"&File", Command::chiusuraprogetto, "chiusuraprogetto", "&Close project", "", "", true},
        {"&File", Command::recent_projects, "recent_projects", "&Recent projects", "", "", true},
        {"&File", Command::esci, "esci", "E&xit", "", "Exit|Quits the application", true},
        {"&Edit", Command::create, "create", "Create record", "F4", "", true},
        {"&Edit", Command::delete_, "delete", "Delete record", "F3", "", true},
        {"&Edit", Command::cancel, "cancel", "Cancel", "F6", "", true},
        {"&Edit", Command::preferences, "preferences", "Preferences...", "Ctrl+P", "", true},
        {"&Edit", Command::edit_obj, "edit_obj", "Editing object", "", "", true},
        {"&Tools", Command::check_prg, "check_prg", "Check program", "F8", "", true},
        {"&Tools", Command::cross_reference, "cross_reference", "Cross reference", "F10", "", true},
        {"&Tools", Command::get_tabdef, "get_tabdef", "Get tables definition", "", "", false},
        {"&CVS", Command::check_out, "check_out", "Check &out", "F11", "", true},
        {"&CVS", Command::salva, "salva", "&Save", "Ctrl+S", "", true},
        {"&CVS", Command::check_in, "check_in", "Check &in", "F12", "", true},
        {"&CVS", Command::un_check, "un_check", "Uncheck", "", "", true},
        {"&CVS", Command::checked_objects, "checked_objects", "Checked objects", "", "", true},
        {"&Help", Command::about, "about", "&About...", "", "", true},
    };
    return items;
}

QHash<Command, QAction *> buildMainMenu(QMenuBar *bar, QObject *owner)
{
    QHash<Command, QAction *> actions;
    QHash<QString, QMenu *> menus;
    for (const MenuItemDef &d : mainMenuItems()) {
        const QString menuCaption = QString::fromLatin1(d.menu);
        QMenu *menu = menus.value(menuCaption);
        // Menus are found again by caption, ampersand included, so rows with the same text share
        // one menu and the first such row fixes its place on the bar. The 19 rows give five menus.
        if (!menu) {
            menu = bar->addMenu(menuCaption);
            menus.insert(menuCaption, menu);
        }
        auto *a = new QAction(QString::fromLatin1(d.caption), owner);
        a->setObjectName(QString::fromLatin1(d.name));
        if (*d.key)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.key), QKeySequence::PortableText));
        if (*d.hint) {
            // "Exit|Quits the application" gives the tool tip "Exit" and the status tip "Quits the
            // application". A hint without a bar is used for both.
            const QStringList parts = QString::fromLatin1(d.hint).split(QLatin1Char('|'));
            a->setToolTip(parts.value(0));
            a->setStatusTip(parts.value(1, parts.value(0)));
        }
        // An item that is not visible still gets its action and its entry in the result, so it can
        // be looked up by command.
        a->setVisible(d.visible);
        menu->addAction(a);
        actions.insert(d.command, a);
    }
    return actions;
}

QHash<Command, bool> menuEnabledStates(const FrameState &s)
{
    QHash<Command, bool> e;
    // New, Open and Recent are the exact opposite of Close: one project has to be closed before
    // another is opened.
    e.insert(Command::nuovoprogetto, !s.projectOpen);
    e.insert(Command::apri_progetto, !s.projectOpen);
    e.insert(Command::recent_projects, !s.projectOpen);
    e.insert(Command::chiusuraprogetto, s.projectOpen);
    e.insert(Command::create, s.recordCommands);
    e.insert(Command::delete_, s.recordCommands);
    e.insert(Command::cancel, s.recordCommands);
    e.insert(Command::check_prg, s.programLoaded);
    e.insert(Command::checked_objects, s.projectOpen || s.projectWasOpened);
    // Check-out state: the holder may save, check in and un-check; anybody
    // may check out a free object.
    const bool object = s.projectOpen && s.objectShown;
    // With a project open and an object shown, a free object allows only check-out, one held by
    // the developer allows save, check-in and un-check, and one held by somebody else (checkedOut
    // without editable) allows none of the four.
    e.insert(Command::check_out, object && !s.editable && !s.checkedOut);
    e.insert(Command::salva, object && s.editable);
    e.insert(Command::check_in, object && s.editable);
    e.insert(Command::un_check, object && s.editable);
    return e;
}

} // namespace kv
