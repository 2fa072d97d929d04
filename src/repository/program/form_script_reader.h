// Reader of the form functions of a program definition script. It completes
// the form rows that the declaration script created with the lines of each
// form's function, and turns each control declaration with the property lines
// that follow it (up to the next declaration or the end of the function) into
// one control row. Names are looked up per form function, so two forms may
// each hold a control of the same name.
//
// The reader works on plain rows and never touches a table; loadFormScripts
// fills the tables in one bulk step once the whole text has been read, so a
// script with an error loads nothing.
#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

#include "repository/program/form_script_codec.h"

namespace kv {
class ScriptIndex;
class Table;
class Tdm_form;
}

namespace kv::forms {

struct FormReadOptions {
    QString program;   // the program being loaded (P of the expression calls)
    QString file;      // the definition script's path, for error messages
};

// Completes `forms` (rows laid out as formColumns; the declared forms of the
// program, visited in `posizione` order) and appends one row per control to
// `controls` (laid out as controlColumns). Throws ScriptError naming the file,
// line and statement of the first fault; `forms` and `controls` are left
// unchanged then.
void readFormFunctions(const ScriptIndex &prf, const FormReadOptions &options,
                       const ColumnMap &formColumns, std::vector<QVariantList> &forms,
                       const ColumnMap &controlColumns, std::vector<QVariantList> &controls);

// Reads the form functions for the rows of t_form and fills t_form and
// t_controlliform in one step (form rows replaced by their completed copies,
// the controls appended with Table::appendRows). Nothing changes on an error.
void loadFormScripts(const ScriptIndex &prf, const FormReadOptions &options, Table &forms,
                     Table &controls);
// The same on the repository's t_form and t_controlliform, with
// program_loading and bulk_loading set (numbering and cascades off) and the
// refresh of both tables suspended while they fill.
void loadFormScripts(const ScriptIndex &prf, const FormReadOptions &options, Tdm_form &dm);

} // namespace kv::forms
