// Reader and writer of a program's two scripts: the declaration script
// <program>.prg and the definition script <program>.prf.
//
// Writing turns the rows of the sixteen per-program tables into the two
// scripts, line by line:
//   .prg  declarations (program, views, actions, forms, I/O, protocols, parameters)
//   .prf  program variables and views, protocols, FORMS, actions, expressions
// The form functions are written by the form script writer, through
// ProgramScriptHooks::writeForms, in their place between protocols and actions.
//
// Reading works in three steps and touches no table until the last one:
//   1. the .prg is indexed and read into rows (program, views, actions,
//      forms, I/O, protocols, parameters);
//   2. the .prf is indexed once (PrfIndex); the readers of its parts take
//      their objects from the index: program variables and views, protocols,
//      forms (ProgramScriptHooks::readForms, which gets the same index),
//      actions, expressions;
//   3. fillProgramTables empties the sixteen tables and appends the rows in
//      one bulk step under program_loading. A failure in any step leaves the
//      repository as it was and raises a ScriptError naming the file, the
//      line and the statement (or the table engine's TableError).
#pragma once

#include "repository/program/prf_index.h"
#include "repository/program/program_script_common.h"
#include "repository/program/program_script_rows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

class Tdm_form;

// Where the form functions plug into the reader and the writer.
struct ProgramScriptHooks {
    // Completes the t_form rows (made from the declaration script) from their
    // form functions and appends the t_controlliform rows. Throws ScriptError.
    std::function<void(const PrfIndex &prf, ProgramRows &rows)> readForms;
    // Appends the form functions to the definition script's lines.
    std::function<void(QStringList &lines, const ProgramRows &rows, const progscript::WriteNames &names)> writeForms;
};
// The hooks of the repository's form script reader and writer.
const ProgramScriptHooks &formScriptHooks();
// No forms at all (the rows of t_form and t_controlliform are left alone).
const ProgramScriptHooks &noFormHooks();

struct ProgramReadOptions {
    QString program;   // name of the program being loaded (never taken from the script)
    QString prgFile;   // names of the scripts in messages
    QString prfFile;
    const ProgramScriptHooks *hooks = nullptr;   // nullptr: formScriptHooks()
    // Set, when given, to the program the declaration script declares (as
    // declaredProgramName gives it), so that the caller need not index the
    // script again to learn it.
    QString *declaredName = nullptr;
};

// Both scripts' texts (as readScriptText gives them) into rows. For the
// view-models program the definition text is the views file; its alias
// prefixes are removed before it is read.
// Scripts whose declaration (q7def::prg) names another program than
// options.program are read under the declared name and renamed to
// options.program, as a save under that name would write them.
ProgramRows parseProgramScripts(const QString &prgText, const QString &prfText, const ProgramReadOptions &options);
// The program the declaration script declares (first argument of its
// q7def::prg statement); "" when it declares none.
QString declaredProgramName(const QString &prgText);
QString declaredProgramName(const ScriptIndex &prg);

struct ProgramWriteOptions {
    // The name to write under; empty: the program's own name (t_programmi.nome).
    QString program;
    const ProgramScriptHooks *hooks = nullptr;   // nullptr: formScriptHooks()
};

struct ProgramScripts {
    QStringList prg, prf;   // lines without line ends
    QByteArray prgBytes() const { return scriptBytes(prg); }
    QByteArray prfBytes() const { return scriptBytes(prf); }
};

ProgramScripts writeProgramScripts(const ProgramRows &rows, const ProgramWriteOptions &options = {});

// --- the repository -----------------------------------------------------------

// The rows of the sixteen per-program tables, every row of each, in the
// tables' orders.
ProgramRows programRowsFromRepository(const Tdm_form &dm);
// Replaces the rows of the sixteen per-program tables with `rows` in one bulk
// step while program_loading is set; sets last_view_id one above the number of
// views and clears program_modified. On a failure every table is put back as
// it was and the error passes on.
void fillProgramTables(Tdm_form &dm, const ProgramRows &rows);

// Reads the two files and fills the repository (nothing changes on an error).
void loadProgramFiles(Tdm_form &dm, const QString &program, const QString &prgPath,
                      const QString &prfPath, const ProgramScriptHooks *hooks = nullptr);
// Writes the program held in the repository to the two files (atomically),
// under `asName` (empty: its own name).
void saveProgramFiles(const Tdm_form &dm, const QString &prgPath, const QString &prfPath,
                      const QString &asName = QString(), const ProgramScriptHooks *hooks = nullptr);

} // namespace kv
