// The rules of the script editor and of the one-expression check as plain
// functions over texts: the completion lists (fixed entries, bracket rule,
// the variables written before the caret), the matching of the typed text,
// the bracket the caret stands at, the insert text of a Selector answer and
// the check file of one expression. Character indexes count characters of
// the whole text, a CR LF as two.
#pragma once

#include "repository/seams/chooser.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

// Display texts and, at the same index, the texts to insert.
struct CompletionList {
    QStringList items;
    QStringList inserts;
};

// The [Editor] brackets rule: "B" keeps "()" at the end of an insert, "O"
// keeps only the "(", anything else drops both.
QStringList applyBracketRule(const QStringList &inserts, const QString &brackets);

// The variables "$name" written before the caret, each once, in text order;
// the one being typed at the caret is left out. Display entries carry the
// proposal's markup.
CompletionList variablesBeforeCaret(const QString &text, int caret);

// Fixed entries (bracket rule applied to the inserts), then the variables.
CompletionList buildCompletionList(const QStringList &items, const QStringList &inserts,
                                   const QString &brackets, const CompletionList &variables);

// A display entry without its "\style{...}" and "\color{...}" markup.
QString plainCompletionText(const QString &item);

// Indexes of the entries whose plain text begins with typed (letter case
// ignored), in list order; every entry for an empty typed text.
QList<int> matchingEntries(const CompletionList &list, const QString &typed);

// Where the token typed before the caret begins (letters, digits, "_" and
// one leading "$").
int tokenStart(const QString &text, int caret);

// Opens the proposal after the pause: a-z, a digit, "$" or ",".
bool isCompletionTrigger(QChar c);
// Takes the current entry besides Tab and Enter.
bool isCompletionEndChar(QChar c);

// The bracket the caret stands at: the character after it when that is a
// bracket of code, else the one before it; -1 for none. isCode says whether
// the character at an index is coloured as an operator (not in a string or
// comment).
int bracketAtCaret(const QString &text, int caret, const std::function<bool(int)> &isCode);

// The single-line length limit: a longer return text gets kTooLongMessage.
inline constexpr int kSingleLineLimit = 254;
QString expressionTooLongMessage();

// The text F5 inserts for the Selector's answer while program is loaded;
// empty when nothing was chosen.
QString selectorInsertText(const FieldChoice &choice, const QString &program);

// --- the one-expression check ------------------------------------------------
// "return" as a word anywhere in the return text or the script.
bool expressionUsesReturn(const QString &returnText, const QString &script);
QString returnRefusedText();
// The five lines of check_exp.tmp (the script may span several lines).
QStringList checkExpressionLines(const QString &returnText, const QString &script);
// The file's bytes in the scripts' code page, each line ended by CR LF.
QByteArray checkExpressionFile(const QString &returnText, const QString &script);
// The check passed: php ended with exit 0 and its output begins with
// "No syntax errors".
bool checkOutputPassed(const QString &output, bool exitedZero);

} // namespace kv
