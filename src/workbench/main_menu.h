// The main menu of the main window: which items it has, with their captions
// and keys, and the rules that decide which of them are enabled. The rules
// are plain functions of the frame's state so that they are tested without a
// window; the window only applies them to its actions.
#pragma once

#include "workbench/commands.h"

#include <QHash>
#include <QString>
#include <QVector>

class QAction;
class QMenuBar;
class QObject;

namespace kv {

// One item of the main menu: the command it runs, and the object name of
// its action.
struct MenuItemDef {
    const char *menu;     // caption of the top-level menu
    Command command;
    const char *name;     // object name of the item
    const char *caption;
    const char *key;      // portable key text, "" for none
    const char *hint;     // "short|long" hint, "" for none
    bool visible;
};

// Every item of the main menu, menu by menu, in display order.
const QVector<MenuItemDef> &mainMenuItems();

// Builds the menu bar from mainMenuItems(); the actions are children of owner
// and returned by their command.
QHash<Command, QAction *> buildMainMenu(QMenuBar *bar, QObject *owner);

// What the enabled states of the menu depend on.
struct FrameState {
    bool projectOpen = false;     // a project is open now
    // A project has been opened in this run ("Checked objects" stays on
    // after the project is closed).
    bool projectWasOpened = false;
    bool programLoaded = false;   // a program has been loaded into the repository
    // Create record, Delete record and Cancel: off while the "Recent projects"
    // page is up or the designer is open, on once a project is open.
    bool recordCommands = false;
    // Check-out state of the object shown. Without an object (no project, or
    // a page that shows no checkable object) the CVS commands are off.
    bool objectShown = false;
    bool editable = false;        // the developer holds the object shown
    bool checkedOut = false;      // somebody holds it
};

// Enabled state of every item whose state depends on the frame, by command.
// Items not listed are always enabled.
QHash<Command, bool> menuEnabledStates(const FrameState &s);

} // namespace kv
