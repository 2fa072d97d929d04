// The commands of the main window, one enumerator each, named after the
// system's action or menu item. A piece that handles a command installs its
// handler with Tf_work::setCommand; menu items, keys and buttons run it with
// Tf_work::run. A misspelt command does not compile, and a command outside
// this list cannot be named.
#pragma once

#include <QHashFunctions>

namespace kv {

enum class Command {
    // The main menu, in its order (see mainMenuItems()).
    nuovoprogetto,       // New project
    apri_progetto,       // the project open that reads OpenDialog1 ("&Open project" shows the dialog first)
    chiusuraprogetto,    // &Close project
    recent_projects,     // &Recent projects
    esci,                // E&xit
    create,              // Create record (F4)
    delete_,             // Delete record (F3)
    cancel,              // Cancel (F6)
    preferences,         // Preferences...
    edit_obj,            // Editing object (caption only)
    check_prg,           // Check program (F8)
    cross_reference,     // Cross reference (F10)
    get_tabdef,          // Get tables definition
    check_out,           // Check &out (F11)
    salva,               // &Save (Ctrl+S)
    check_in,            // Check &in (F12)
    un_check,            // Uncheck
    checked_objects,     // Checked objects
    about,               // &About...
    // Outside the menu.
    filtro,              // F7: the find dialog
    salva_prg,           // the program save
    abilitatablerep,     // around the tables reader
    disabilitatablerep,
    abilitaprgtab,       // around the program reader and writer
    disabilitaprgtab,
    refresh_checked,     // "&Refresh" of the "CVS" page
    refresh_programs,    // "&Refresh" of the "Programs" page
    select_program,      // "Select" (Enter) on the program list
    publish,             // "&Publish" of the application properties
    closing,             // run when the window is closed
    exit,                // the end of the program after File > Exit
    tree_zoom,           // Zoom on the navigator (Enter, pop-up item)
    tree_zoom_click,     // Zoom by a double click
    refresh_bottoni_check,   // the check-out state of the object shown (team development)
    // Whole objects of a program.
    tree_new,            // "New..." of the navigator (F4)
    tree_delete,         // "Delete" of the navigator (F3)
    tree_new_prg,        // new program
    prg_copia,           // "Copy program"
    new_view,            // new view
    view_copia,          // "Copy view"
    new_action,          // new action
    copy_action,         // "Copy action"
};

// Commands as keys of a QHash.
inline size_t qHash(Command c, size_t seed = 0) noexcept { return ::qHash(int(c), seed); }

} // namespace kv
