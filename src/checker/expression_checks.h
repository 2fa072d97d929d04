// The checker's rules for the program's expressions: the references inside
// their text (field-value, parameter and view-information calls), the
// expression numbered 0 and the empty return; then the PHP syntax check of
// all expressions in one run of the interpreter over a lint file in which
// each expression is a function kvchex_<n>, with a map from the file's lines
// back to the expressions.
#pragma once

#include "checker/check_run.h"
#include "checker/finding.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

class Table;
struct ProcessResult;

// The text of the expression findings.
inline const char *const kSyntaxTooLong = "Syntax check takes too long: not checked!";

// The lint file: "<?php", then per expression in table order
// "function kvchex_<n>() {", its statements, "return (<return>);", "}",
// then "?>"; lines joined by CR LF, in the scripts' code page. Lines are
// counted as php counts them (LF, CR LF, and a CR alone each end a line).
struct LintFile {
    QByteArray bytes;
    std::vector<int> numbers;      // expression numbers in file order
    std::vector<int> firstLines;   // line of each "function kvchex_" (1-based)
    int closingLine = 0;           // the line of "?>"
    // The index (into numbers) of the expression whose lines hold line;
    // -1 outside every expression.
    int expressionAt(int line) const;
};

LintFile buildLintFile(const Table &expressions);

// The rule findings of every expression, in table order (no syntax check).
Findings expressionRuleFindings(const CheckRun &run);

// What php's answer over the lint file means: no finding when it passed,
// else one finding (the faulty expression, or why the syntax was not
// checked). tooLong is set when the run was stopped by its time limit or
// could not be started, the cases the developer is told about by a message.
Findings lintVerdict(const LintFile &lint, const ProcessResult &result, bool *tooLong = nullptr);

// Writes the lint file into the temporary folder, runs php once over it and
// gives at most one finding; a syntax check that could not run gives
// "Expression syntax not checked: <reason>" and, for a run that timed out or
// found no interpreter, the message box of kSyntaxTooLong.
Findings checkExpSyntax(const CheckRun &run);

// The step of the check: the rules, then the syntax check.
Findings check_expressions(const CheckRun &run);

} // namespace kv
