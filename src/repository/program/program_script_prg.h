// The program declaration script <program>.prg: one line per program
// object (the program itself, its views, actions, forms, I/O resources,
// protocols and parameters) as calls of the runtime's definition API.
#pragma once

#include "repository/program/program_script_common.h"
#include "repository/program/program_script_rows.h"

#include <QString>
#include <QStringList>

namespace kv::progscript {

// The declaration script of the rows, line by line (without line ends).
// The empty lines that stand for the protocol and form functions are
// included (none for the view-models program).
QStringList writeDeclarationScript(const ProgramRows &rows, const WriteNames &names);

// Reads the declaration script text (CR LF line ends) of program `program`
// into the rows of t_programmi, t_task, t_azioni, t_form, t_input_output,
// t_report and t_parametri. Throws ScriptError naming `file`, the line and the
// statement of the first fault.
void readDeclarationScript(const QString &text, const QString &program, const QString &file,
                           ProgramRows &rows);
// The same from the script's index.
void readDeclarationScript(const ScriptIndex &ix, const QString &program, const QString &file,
                           ProgramRows &rows);

} // namespace kv::progscript
