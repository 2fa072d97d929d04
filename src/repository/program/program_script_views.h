// View functions of the program definition script: the program-variables
// function and one function per view, telling the runtime the tables a view
// reads, its joins, fields, custom where condition and aggregates.
//
// Beyond the lines the runtime reads, three kinds of row are kept in comments
// so that a save followed by a load gives the same rows (the runtime never
// sees them):
//  - a field of type "Parameter":             //$task_V->param("<alias>");
//  - a join row of a used view (kind "View"),  //$task_V->unisci(..., <init>);
//    written right after the usa_view line, with the init value last;
//  - a match field taken from a used view other than the view's last one:
//    the match line ends with  //from:"<table alias>".
// A match line names the field as "<V>_<field>" with V the view being
// written; the reader strips that prefix again, and takes the field's table
// alias from the last usa_view line (or from the //from: note).
#pragma once

#include "repository/program/prf_index.h"
#include "repository/program/program_script_common.h"

namespace kv::progscript {

// Appends the program-variables function (when there are variables, not for
// the view-models program) and the view functions, by view id.
void appendViewFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names);

// Reads the program variables and, for every view row of t_task, its view
// function's lines into t_task, t_usa_file, t_union, t_select and t_aggreg.
// Statements of a view or a protocol that is not declared raise an error.
void readViewFunctions(const PrfIndex &ix, ProgramRows &rows);

// The view-models program's text as its reader takes it: every
// "$_q7viewalias." and every `$task_<V>->nome."_".` removed (not inside an
// escaped value).
QString stripViewModelPrefixes(const QString &text);

} // namespace kv::progscript
