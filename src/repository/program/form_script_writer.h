// Writer of the form functions of a program definition script: one function
// per form with its property lines, then the declaration and property lines of
// each of its controls. The program's .prf writer calls it after the protocol
// functions and before the action functions.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

#include "repository/program/form_script_codec.h"

namespace kv {
class Table;
}

namespace kv::forms {

struct FormWriteOptions {
    // The name under which the program is written (function names and
    // expression calls use it).
    QString program;
    // The program's own name when it is written under another one (a copy):
    // form names and expression calls inside list sources and column options
    // are renamed from it. Empty or equal to `program`: no renaming.
    QString storedProgram;
};

// Appends the form functions of every form of t_form (in `posizione` order,
// forms with an empty name skipped) with the controls of t_controlliform.
// Throws ScriptError when a control holds a value that cannot be written (a
// file control whose target is no expression number, for instance).
void appendFormFunctions(QStringList &lines, const Table &forms, const Table &controls,
                         const FormWriteOptions &options);

// The same from plain rows laid out as the given column maps.
void appendFormFunctions(QStringList &lines, const ColumnMap &formColumns,
                         const std::vector<QVariantList> &forms,
                         const ColumnMap &controlColumns,
                         const std::vector<QVariantList> &controls,
                         const FormWriteOptions &options);

// Declaration arguments of a control's data binding: the view and field
// arguments as written (each in double quotes).
struct BindingArguments {
    QString view, field;
};
BindingArguments bindingArguments(const QString &type, const QString &riferimento);

} // namespace kv::forms
