// Pieces shared by the parts of the program script reader and writer: the
// names a program is written under, argument access with the checks every
// statement gets, the quoting of values that stand inside PHP comments, and
// stable orders of rows.
#pragma once

#include "repository/program/program_script_rows.h"
#include "repository/text/script_text.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kv::progscript {

// "_q7viewmodels": the program that holds the view models.
const QString &viewModelsProgram();

// The name a program is written under and its own (stored) name. They differ
// on a save under another name (a copy).
struct WriteNames {
    QString program;  // P of every function name and expression call
    QString stored;   // the program's own name
    bool renaming() const { return !stored.isEmpty() && stored != program; }
    // Form names carry the program name as prefix: old + "_" becomes new + "_".
    QString formName(const QString &form) const;
};

// Arguments of one statement of a script, with the checks of the readers: a
// statement with fewer arguments than required, or a quoted value that does
// not end, raises a ScriptError naming the file, the line and the statement.
class StatementArgs {
public:
    StatementArgs(const ScriptIndex &ix, const QString &file, int statement, int required);
    // The arguments of a call inside the statement (argText: the text between
    // the call's parentheses); errors still name the whole statement.
    StatementArgs(const ScriptIndex &ix, const QString &file, int statement, QStringView argText,
                  int required, const QString &callName);
    int count() const { return int(args.size()); }
    // Trimmed argument text as written, as a view into the script; empty
    // when absent (n from 0).
    QStringView view(int n) const { return n >= 0 && n < args.size() ? args[n] : QStringView(); }
    // The same as a string; "" when absent.
    QString raw(int n) const { return view(n).toString(); }
    // Unquoted value (PHP escapes undone); "" when absent.
    QString text(int n) const;
    // A value that stood in a comment (see commentQuote).
    QString commentText(int n) const;
    QString lower(int n) const { return raw(n).toLower(); }
    // The argument as written equals word, in any letter case.
    bool is(int n, QLatin1StringView word) const { return view(n).compare(word, Qt::CaseInsensitive) == 0; }
    ScriptError error(const QString &message) const;
    int statement() const { return stmt; }
    QStringList all() const;
private:
    const ScriptIndex &ix;
    const QString &file;
    int stmt;
    ArgumentViews args;
    void check(int required, const QString &callName) const;
};

// An error at a statement of an index.
ScriptError statementError(const ScriptIndex &ix, const QString &file, int statement,
                           const QString &message);
// A quoted value that does not end: checked on each argument a reader takes.
bool isUnterminatedString(QStringView arg);
// Throws "Unterminated string" when the text holds a string that runs to its
// end, naming the first string that runs over a line end (where the missing
// quote usually is).
void checkStringsClosed(QStringView text, int baseOffset, const ScriptIndex &ix,
                        const QString &file);
// Throws when the text from `from` on holds more than blanks, comments and
// the closing "?>": a statement whose end was never found.
void checkTail(const ScriptIndex &ix, const QString &file, int from);

// Values that stand inside PHP comments (the module and folder lines, the
// notes block, a remark) are quoted as code values are and, in addition,
// cannot end their comment: "*/" is written "*\/", "?>" as "?\>", and in a
// line comment a CR or LF as "\r" or "\n" (in a block comment only a lone
// CR or LF, as reading makes line ends CR LF). commentUnquote undoes exactly
// these escapes together with the code ones.
QString commentQuote(const QString &value, bool lineComment);
QString commentUnquote(QStringView arg);

// Stable order of rows by a key (the tables' orders are stable among equals).
template <typename Key>
std::vector<const QVariantList *> sortedRows(const Rows &rows, Key key)
{
    std::vector<const QVariantList *> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows)
        out.push_back(&r);
    std::stable_sort(out.begin(), out.end(),
                     [&](const QVariantList *a, const QVariantList *b) { return key(*a) < key(*b); });
    return out;
}

// Text compared as the table compares it: byte-ordinal in the code page.
QByteArray orderKey(const QString &text);

} // namespace kv::progscript

namespace kv::progscript {

// The number N of an expression call "P_exp_N()" of program P (the program
// name compared case-insensitively), bare or between double quotes;
// nullopt when the text is no such call or N is no whole number.
std::optional<int> callNumber(QStringView text, const QString &program);
// An expression number argument as the writer puts it: "null" gives 0, a call
// of the program its number; anything else raises the error of the statement.
int expressionArgument(const StatementArgs &args, int n, const QString &program);

} // namespace kv::progscript
