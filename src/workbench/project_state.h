// The state of the run and of the open project that the workbench's pieces
// share: the configuration file, the project's folders and names, and the
// check-out state of the object shown. One object, owned by the project
// session; the login box, the settings dialog, New Project, the navigator
// and the saves are given it. The tools and the designer see it only
// through kv::ProjectContext (session_context.h).
#pragma once

#include "platform/ini_file.h"

#include <QString>

#include <memory>

namespace kv {

struct ProjectState {
    std::unique_ptr<IniFile> ini_file;   // the configuration file, from the login on
    // The executable's folder ("/" at the end): completion lists, runtime
    // lookup, relative recent entries, templates beside the program.
    QString exe_dir;
    // The main script of the sample project, put on an empty recent list at
    // the login (empty: none).
    QString demo_project;
    QString temp_dir;                    // folders end with "/"
    QString home_dir;
    QString shared_dir;
    QString private_dir;
    QString developer_name;
    QString project_name;                // empty while no project is open
    bool git_mode = false;
    bool editable = false;               // the developer holds the object shown
    bool checked_out = false;            // somebody holds it
    QString checkin_comment;

    // The developer's private folder holds fileName (a plain file name):
    // today's test of whether the developer holds an object.
    bool holds(const QString &fileName) const;
    // mycheck: editable := holds(fileName); returns it.
    bool mycheck(const QString &fileName)
    {
        editable = holds(fileName);
        return editable;
    }
};

} // namespace kv
