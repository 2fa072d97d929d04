// Protocol, action and expression functions of the program definition
// script. An action function is the chain of its operations, one statement
// `$q7exe->s(<id>) && <cond> && q7act::<verb>(...) && $q7exe->e();` each;
// an expression function returns one PHP expression after its statements.
//
// Kept for the tool only, where the runtime reads nothing:
//  - a Block operation is written as `if (<cond>) {` and the comment
//    `// q7act::block("<id>", <cond>)/*<exp2>*/; `, a Block end as the
//    comment `// q7act::block_end("<id>")/*<exp2>*/; ` and `}`; the reader
//    takes both comments back as operations in their places.
//  - a Remark is its statement commented out; its text cannot end the comment
//    (see commentQuote).
#pragma once

#include "repository/program/operations.h"
#include "repository/program/prf_index.h"
#include "repository/program/program_script_common.h"

namespace kv::progscript {

// Protocol functions, by alias.
void appendProtocolFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names);
// Action functions, by action name.
void appendActionFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names);
// Expression functions, by expression number.
void appendExpressionFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names);

// The statement of one operation of program P (one or two lines; none for an
// operation of no known kind). `stored` is the program's own name when it is
// written under another one (expression calls in a locate key list follow).
QStringList operationLines(const ops::OperationRow &op, const QString &program,
                           const QString &stored = QString());

void readProtocolFunctions(const PrfIndex &ix, ProgramRows &rows);
void readActionFunctions(const PrfIndex &ix, ProgramRows &rows);
// The same for the part-th of `parts` equal slices of the t_azioni rows (in
// their order): the slices read side by side, with their t_operazioni rows
// put one after the other in the slices' order, give what
// readActionFunctions gives. A slice only adds t_operazioni rows.
void readActionFunctionSlice(const PrfIndex &ix, ProgramRows &rows, int part, int parts);
void readExpressionFunctions(const PrfIndex &ix, ProgramRows &rows);

// t_operazioni row <-> OperationRow.
ops::OperationRow operationFromRow(const QVariantList &row);
QVariantList operationToRow(const ops::OperationRow &op, const QString &program, const QString &action);

} // namespace kv::progscript
