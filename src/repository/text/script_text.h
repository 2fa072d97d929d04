// Text rules of the definition scripts, shared by every script reader and
// writer: loading and saving a script as single-byte text with CR LF line
// ends, a tokenizer that knows PHP strings, comments and brackets, a one-pass
// statement and function index of a whole script, argument splitting and
// unquoting, value quoting for writing, strict conversions, and the stored
// forms of expression, field and I/O references with their encoders and
// decoders.
//
// Quoting: a value is written between double quotes; a `\`, `"` or `$` in it
// is escaped with a backslash, so PHP hands the runtime exactly the stored
// value (`pa$$word{$x}`, `C:\temp\new`). Every other character, high bytes
// and the marker bytes included, is written as it stands. Reading undoes
// exactly those escapes in a double-quoted value (and `\'`, `\\` in a
// single-quoted one), so scripts written by older tools without escaping
// read back as before wherever PHP itself would give the same value.
#pragma once

#include "platform/error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <vector>

namespace kv {

// --- errors -----------------------------------------------------------------

// A script that cannot be read into the repository: a value that does not
// convert, a statement that breaks a rule, a file that cannot be opened.
// what() names the file, the line and the statement when they are known.
class ScriptError : public Error {
public:
    explicit ScriptError(const QString &message);
    ScriptError(const QString &message, const QString &file, int line,
                const QString &statement);
    // message() is the message without the place.
    const QString &file() const { return fil; }
    int line() const { return lin; }
    const QString &statement() const { return stmt; }
    // The same error with the place filled in (keeps the message).
    ScriptError at(const QString &file, int line, const QString &statement) const;
private:
    QString fil, stmt;
    int lin = 0;
};

// --- files --------------------------------------------------------------------

// Reads a whole script: bytes decoded by the single-byte code page, split at
// CR LF, CR or LF and joined again with CR LF (a final line end kept as CR LF).
// Throws ScriptError when the file cannot be read.
QString readScriptText(const QString &path);
// The same for bytes already read (the readers keep the bytes for their digest).
QString scriptTextFromBytes(const QByteArray &bytes);
// Lines -> bytes: each line encoded and followed by CR LF, the last included.
// A bare LF inside a line is written as it stands.
QByteArray scriptBytes(const QStringList &lines);
// Writes the lines atomically (kv::writeFileAtomic of platform/file_util.h);
// creates the folder when missing. Throws FileError on failure.
void writeScriptFile(const QString &path, const QStringList &lines);

// --- tokenizer ----------------------------------------------------------------

enum class TokenKind {
    Blank,          // run of characters <= 0x20
    Word,           // run of name characters: ASCII letters, digits, '_', '$', bytes >= 0x80
    DoubleQuoted,   // "..." with backslash escapes (may span lines)
    SingleQuoted,   // '...' with \' and \\ escapes
    LineComment,    // // or # to the end of the line (line end not included)
    BlockComment,   // /* ... */
    Open,           // ( [ {
    Close,          // ) ] }
    Punct,          // any other single character (; , = . : - > & | ...)
};

struct ScriptToken {
    TokenKind kind;
    int offset;
    int length;
    bool closed = true;   // strings and block comments: false when the text ended first
};

// Splits text into tokens; never fails (an unterminated string or comment runs
// to the end and is marked not closed).
std::vector<ScriptToken> tokenize(QStringView text);

// Offset just past the string that starts at text[pos] (a ' or "), or
// text.size() when it does not end.
int skipQuoted(QStringView text, int pos);
// Offset of the bracket that closes the one at text[pos] ( [ { , skipping
// strings and comments; -1 when it is not closed.
int matchingBracket(QStringView text, int pos);
// Offset of the first `what` at bracket depth 0 and outside strings and
// comments, from `from` on; -1 when none.
int findTopLevel(QStringView text, QStringView what, int from = 0);

// The first end marker in text[from, to): a '}' that is code (outside strings
// and comments) followed on its line, after blanks, by the line comment
// `marker` (e.g. "//|q7_fine_exp|"). Returns the offset of the '}' and sets
// end just past the marker; -1 when there is none (a string that does not
// end before `to` hides the rest).
int findEndMarker(QStringView text, int from, int to, QStringView marker, int *end = nullptr);

// --- statement index ----------------------------------------------------------

// One statement: the text from its first non-blank character to the ';' that
// ends it at bracket depth 0 outside strings. A ';', a comma or a bracket inside
// a quoted value never ends or splits it. Statements inside comments are found
// too and marked commented (a statement in a // comment ends with its line).
struct ScriptStatement {
    int offset = 0;        // first character of the statement
    int length = 0;        // through the terminating ';'
    int line = 1;          // 1-based line of offset
    QString head;          // leading name as written: "q7def::view", "$task_v->usa", "return"; may be empty
    int argsOffset = -1;   // first character inside the parentheses right after head; -1 when head is not a call
    int argsLength = 0;    // characters up to (not including) the matching ')'
    bool commented = false;
    int function = -1;     // index of the enclosing function in ScriptIndex::functions, -1 at top level

    bool operator==(const ScriptStatement &) const = default;
};

// One function definition `function name(params) { body }`.
struct ScriptFunction {
    QString name;            // as written
    int offset = 0;          // of the word "function"
    int line = 1;
    int paramsOffset = 0;    // inside the parentheses
    int paramsLength = 0;
    int bodyOffset = 0;      // first character after '{'
    int bodyLength = 0;      // up to (not including) the closing '}'
    int endOffset = 0;       // just past the closing '}' (or where the function was cut off)
    QString trailer;         // rest of the line after the closing '}', e.g. "//|q7_fine_act|", trimmed
    bool closed = true;      // false when the braces did not balance before the next function or the end
    int firstStatement = 0;  // statements of the body: [firstStatement, firstStatement + statementCount)
    int statementCount = 0;

    bool operator==(const ScriptFunction &) const = default;
};

// All statements and functions of a script, found in one pass. Name look-ups
// are case-insensitive (ASCII), as the script readers compare names.
//
// A large script is indexed in pieces side by side: it is cut where a line
// starts with a function ("function name(" at the start of the line), each
// piece is indexed as if it were a script of its own and the pieces are
// joined. A piece stands on its own only when the one before it ends in plain
// code with every bracket, brace, string and comment closed; when one does
// not, the whole script is indexed again in one pass. Either way the index is
// the one a single pass gives.
class ScriptIndex {
public:
    ScriptIndex() = default;
    explicit ScriptIndex(const QString &text);

    // How an index was built by buildInPieces.
    struct BuildReport {
        int pieces = 1;        // pieces the text was cut into
        bool joined = false;   // the pieces' indexes were joined (else one pass)
    };
    // The index of text cut into pieces of at least pieceChars characters
    // (at most maxPieces of them) and indexed side by side; the constructor
    // does this for large scripts. Small sizes are for tests.
    static ScriptIndex buildInPieces(const QString &text, qsizetype pieceChars, int maxPieces,
                                     BuildReport *report = nullptr);
    // The index made in one pass, whatever the size.
    static ScriptIndex buildInOnePass(const QString &text);

    // Same text, statements, functions, name look-ups and lines.
    bool operator==(const ScriptIndex &) const = default;

    const QString &text() const { return src; }
    const std::vector<ScriptStatement> &statements() const { return stmts; }
    const std::vector<ScriptFunction> &functions() const { return funcs; }

    // Statements whose head equals name (case-insensitive), in text order.
    const std::vector<int> &withHead(const QString &name) const;
    // Function by name (case-insensitive); -1 when absent (the first one wins).
    int function(const QString &name) const;

    QStringView statementText(int i) const;
    QStringView argumentText(int i) const;    // empty when the statement is no call
    QStringList arguments(int i) const;       // splitArguments(argumentText(i))
    QString argument(int i, int n) const;     // unquote(arguments(i)[n]), "" when absent (n from 0)
    QStringView functionBody(int f) const;
    int lineAt(int offset) const;             // 1-based

private:
    QString src;
    std::vector<ScriptStatement> stmts;
    std::vector<ScriptFunction> funcs;
    QHash<QString, std::vector<int>> byHead;
    QHash<QString, int> byFunction;
    std::vector<int> lineStarts;
    void indexInOnePass();
    friend struct ScriptIndexBuilder;
};

// Statements of a piece of text (an argument list, a function body), indexed
// as a script of its own; offsets are relative to the piece.
inline ScriptIndex indexScript(const QString &text) { return ScriptIndex(text); }

// A call `name(...)` at bracket depth 0 inside a piece of text.
struct ScriptCall {
    QString name;          // as written, e.g. "q7act::set", "$q7exe->s"
    int offset = 0;        // of name, relative to the piece
    int argsOffset = 0;    // inside the parentheses
    int argsLength = 0;
};
// The calls at bracket depth 0 of text, in order (strings and comments skipped).
std::vector<ScriptCall> findCalls(QStringView text);

// --- arguments ----------------------------------------------------------------

// Splits an argument text at commas at bracket depth 0 outside strings; each
// argument trimmed. Blank arguments do not count: two commas in a row count as
// one (the older script form relied on this).
QStringList splitArguments(QStringView argText);
// Splits at every `separator` at bracket depth 0 outside strings (e.g. "&&");
// pieces trimmed, blank pieces kept.
QStringList splitTopLevel(QStringView text, QStringView separator);
// The same pieces as views into text (no copies), trimmed.
std::vector<QStringView> splitTopLevelViews(QStringView text, QStringView separator);
// The arguments of splitArguments as views into argText (no copies).
using ArgumentViews = QVarLengthArray<QStringView, 12>;
void splitArgumentViews(QStringView argText, ArgumentViews &out);
// The pieces of splitTopLevelViews, the first `max` of them stored in out;
// returns the number of all pieces.
qsizetype splitTopLevelViews(QStringView text, QStringView separator, QStringView *out, qsizetype max);
// The text without leading and trailing characters <= 0x20.
QStringView trimmedBlanks(QStringView text);
// Trims; a double-quoted value loses its quotes and the escapes \\ \" \$ are
// undone; a single-quoted value loses its quotes and \\ \' are undone; any
// other text (a bare word, a call, null) is returned trimmed as it stands.
QString unquote(QStringView arg);
bool isQuoted(QStringView arg);   // trimmed text is a closed '...' or "..."

// --- writing values -----------------------------------------------------------

// The value between double quotes, with \ " $ escaped by a backslash.
QString quote(const QString &value);
// The escaping alone (no quotes).
QString escapeDoubleQuoted(const QString &value);
QString unescapeDoubleQuoted(QStringView inner);
QString unescapeSingleQuoted(QStringView inner);
// PHP truth words.
inline QString phpBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// --- conversions --------------------------------------------------------------

// Truth value: true when the trimmed text is "true" in any letter case.
bool scriptTruth(QStringView text);
// Strict whole number: optional sign and digits only (blanks around allowed);
// throws ScriptError "'<text>' is not a valid integer value" otherwise or on
// overflow.
int scriptInt(QStringView text);
qint64 scriptInt64(QStringView text);
bool tryScriptInt(QStringView text, qint64 &out);
// A whole number written as a PHP integer literal, read as PHP reads it:
// decimal, octal with a leading 0 or 0o (010 is 8), hexadecimal 0x, binary
// 0b, '_' between digits; optional sign, blanks around. Throws ScriptError
// "'<text>' is not a valid integer value" otherwise or on overflow.
int phpInt(QStringView text);
bool tryPhpInt(QStringView text, qint64 &out);

// --- names --------------------------------------------------------------------

// "prg" + section sign + "_" + section sign + "var": the program-variables view.
QString programVarsView();
// "_q7SESSION": the session-variables view.
QString sessionView();
// Program + two section signs + object + "_def" (views, program variables).
QString viewDefName(const QString &program, const QString &object);
QString protocolDefName(const QString &program, const QString &protocol);   // ..._protocollo_def
QString actionDefName(const QString &program, const QString &action);       // ..._act
QString formDefName(const QString &program, const QString &form);           // ..._form_def
QString expressionFunctionName(const QString &program, int number);         // P_exp_N
// P_exp_N(), or "null" for a number of 0 or less.
QString expressionCall(const QString &program, int number);

// PHP's rule for a name, over the code-page bytes: a letter, '_' or a byte
// from 0x80 on, then letters, digits, '_' or bytes from 0x80 on
// ([A-Za-z_\x80-\xFF][A-Za-z0-9_\x80-\xFF]*). Accented names and the
// section sign of the generated names pass.
bool isPhpName(QStringView name);
// Every character a name character, whatever the first one is: an object
// name that the scripts put after a prefix ($task_<view>, P<S><S><action>_act).
bool isPhpNameTail(QStringView name);

// --- value encodings ------------------------------------------------------------

// Expression reference "[q7exp_N]".
QString expressionRef(int number);
bool isExpressionRef(QStringView value);           // contains "[q7exp_"
// N of a value holding "[q7exp_N]"; 0 when none or not a number.
int expressionRefNumber(QStringView value);

// Field reference: 0x7F view 0x81 field; a view alone: 0x7F view.
QString fieldRef(const QString &view, const QString &field);
QString viewRef(const QString &view);
bool isFieldRef(QStringView value);                // begins with 0x7F
// Splits a field reference; false when value is none. field is empty for a view alone.
bool splitFieldRef(QStringView value, QString &view, QString &field);
// Script form in call parameters: view + section sign twice + field.
QString fieldRefScriptForm(QStringView value);
// Back: text holding two section signs -> field reference; other text unchanged.
QString fieldRefFromScriptForm(QStringView text);

// I/O reference: 0x8F alias 0x90 resource.
QString ioRef(const QString &alias, const QString &resource);
bool isIoRef(QStringView value);
bool splitIoRef(QStringView value, QString &alias, QString &resource);

// Encoders (writer side).
// A value without "[q7exp_" is returned quoted (whatever the flag); a reference
// becomes P_exp_N(), quoted when `quoted` is set.
QString prepara_expression(const QString &value, const QString &program, bool quoted);
// Empty -> empty; a reference -> P_exp_N(); other -> quoted.
QString prepara_css(const QString &value, const QString &program);
// 0 or less -> "null", else P_exp_N().
QString prepara_expression_num(int number, const QString &program);

// Decoders (reader side).
// Trimmed; empty or "null" -> ""; a call ending in "()" -> "[q7exp_N]" with N
// the text after the last "_exp_"; anything else unquoted.
QString decodifica_css(const QString &text);
// The number of an expression call of program (P_exp_N() anywhere in text,
// quoted or not) or of a reference "[q7exp_N]", as text; "0" otherwise. What
// stands between "P_exp_" and "(" is returned trimmed even when it is no
// number, so the caller's strict conversion reports it.
QString decodifica_expression_num(const QString &text, const QString &program);
// An expression call of program -> "[q7exp_N]"; anything else unquoted.
QString decodifica_expression(const QString &text, const QString &program);
// decodifica_expression_num converted strictly (throws ScriptError).
int expressionNumber(const QString &text, const QString &program);

} // namespace kv
