// Operations of an action: the kinds a statement can have and the stored
// forms of the columns that go with each kind (`q7ref`, `exp1`..`exp6`,
// `callparam`, `service`, `tipologia` of t_operazioni).
//
// These are plain constants and pure functions over text, shared by the
// program script reader and writer, the operations editor and its dialogs,
// and the program checker. Nothing here touches a table.
//
// Stored forms in short (N, M, K are expression numbers):
//   Call program   q7ref = program name or "[q7exp_N]"; callparam = call
//                  parameter lines; exp1 = exp3 = number of lines;
//                  service "Cached" or empty
//   Go to          as Call program with tipologia "program" and service the
//                  service name; or tipologia "url" with exp1 = URL expression
//   Confirm/Update q7ref = field reference; exp1 = value expression
//   Execute action q7ref = action reference (see ActionReference)
//   I/O            q7ref = I/O reference; exp3 = 1 or 0
//   Message        q7ref = "Box" | "Status bar" | "Popup" | "Report"; exp1
//   Print          q7ref = "N:M:K"; exp4..exp6 = N, M, K; callparam = print
//                  resource list
//   Recordset      q7ref = 0x7F view "::" command; Locate: callparam = locate
//                  key list, exp1 = exp3 = key count; Snapshot start/attach:
//                  exp1 = an expression
//   Remark         q7ref = the text; Set menu: q7ref = menu name
//   Return param.  q7ref = id "::" name; exp1 = value expression
//   Debugger       q7ref = the statement's argument
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv::ops {

// --- operation kinds ---------------------------------------------------------

enum class OperationKind {
    CallProgram,
    CloseProgram,
    Confirm,
    ExecuteAction,
    ExecuteScript,
    GoTo,
    InputOutput,
    Message,
    Print,
    Recordset,
    Remark,
    ReturnParameter,
    SetMenu,
    Update,
    // Produced by the reader from scripts only; not offered to the developer.
    Block,
    BlockEnd,
    Debugger,
    None,  // no kind (unknown name)
};

inline constexpr char kCallProgram[] = "Call program";
inline constexpr char kCloseProgram[] = "Close program";
inline constexpr char kConfirm[] = "Confirm";
inline constexpr char kExecuteAction[] = "Execute action";
inline constexpr char kExecuteScript[] = "Execute script";
inline constexpr char kGoTo[] = "Go to";
inline constexpr char kInputOutput[] = "I/O";
inline constexpr char kMessage[] = "Message";
inline constexpr char kPrint[] = "Print";
inline constexpr char kRecordset[] = "Recordset";
inline constexpr char kRemark[] = "Remark";
inline constexpr char kReturnParameter[] = "Return parameter";
inline constexpr char kSetMenu[] = "Set menu";
inline constexpr char kUpdate[] = "Update";
inline constexpr char kBlock[] = "Block";
inline constexpr char kBlockEnd[] = "Block end";
inline constexpr char kDebugger[] = "Debugger";

// The fourteen kinds of the lookup list tab_ope, in its order.
const QStringList &choosableKinds();
// Block, Block end, Debugger.
const QStringList &scriptOnlyKinds();

// Name of a kind as stored in `operazione`; empty for None.
QString kindName(OperationKind kind);
// Exact, case-sensitive; None when the name is no kind.
OperationKind kindFromName(const QString &name);

// --- Go to and Call program ---------------------------------------------------

inline constexpr char kGotoProgram[] = "program";  // tipologia
inline constexpr char kGotoUrl[] = "url";
inline constexpr char kCached[] = "Cached";        // service of a Call program

// --- Message ------------------------------------------------------------------

inline constexpr char kMessageBox[] = "Box";
inline constexpr char kMessageStatusBar[] = "Status bar";
inline constexpr char kMessagePopup[] = "Popup";
inline constexpr char kMessageReport[] = "Report";

// The script code of a message kind: 0 Box, 1 Status bar, 2 Popup, 3 any other.
int messageCode(const QString &kind);
// The kind of a script code: "0" Box, "1" Status bar, "3" Report, any other
// text Popup.
QString messageKindForCode(const QString &code);

// --- Recordset ----------------------------------------------------------------

struct RecordsetCommand {
    const char *name;
    const char *code;
};

// Every recordset command with its script code, in display order.
const std::vector<RecordsetCommand> &recordsetCommands();
inline constexpr char kLocate[] = "Locate";
inline constexpr char kSnapshotStart[] = "Snapshot start";
inline constexpr char kSnapshotAttach[] = "Snapshot attach";
inline constexpr char kRefresh[] = "Refresh";

// Code of a command name; empty when the name is no command.
QString recordsetCode(const QString &command);
// Command of a code; "Refresh" when the code is no command's.
QString recordsetCommandForCode(const QString &code);

struct RecordsetReference {
    QString view;
    QString command;
};
// 0x7F + view + "::" + command.
QString composeRecordsetReference(const QString &view, const QString &command);
// View = text between the leading 0x7F (when there) and the first "::";
// command = the text after it (empty when there is no "::").
RecordsetReference parseRecordsetReference(const QString &q7ref);

// --- Execute action -------------------------------------------------------------

// action + "::" + end condition + "::" [+ 0x7F + loop view + "::" + order].
// The end condition is "True", "False" or an expression number.
struct ActionReference {
    QString action;
    QString endCondition;
    bool hasLoopPart = false;  // the 0x7F loop-view part is present
    QString loopView;
    QString order;
};
QString composeActionReference(const ActionReference &ref);
ActionReference parseActionReference(const QString &q7ref);
// The form the operations editor composes: the loop part always present and
// the order "Ascending".
QString composeEditorActionReference(const QString &action, const QString &endCondition,
                                     const QString &loopView);

// How an end condition is written in the script: "True" for empty, "0" or
// "True"; "False" for "False"; else an expression number (returned as its
// digits, the caller writes the quoted call). Returns nullopt for a number.
std::optional<QString> endConditionLiteral(const QString &endCondition);

// --- Print ----------------------------------------------------------------------

// "N:M:K": the model, PDF and printer expressions. Parts that are missing or
// not numbers count as 0.
struct PrintReference {
    int model = 0;
    int pdf = 0;
    int printer = 0;
};
QString composePrintReference(int model, int pdf, int printer);
PrintReference parsePrintReference(const QString &q7ref);

// One resource of a print resource list.
struct PrintResource {
    QString id, parent, program, resource, masterFields, indexFields;
};
// Groups of six values, each followed by "|", each group closed by 0xA7.
// Values come back as stored (a blank for an empty value stays a blank).
std::vector<PrintResource> parsePrintResourceList(const QString &callparam);
// Reader form: every empty value stored as one blank.
QString composePrintResourceList(const std::vector<PrintResource> &resources);
// Editor form: a blank before the bar after every parent id ("r1 |"), other
// values as given.
QString composeEditorPrintResourceList(const std::vector<PrintResource> &resources);

// --- Return parameter -----------------------------------------------------------

// id + "::" + parameter name.
QString composeReturnParameterReference(int id, const QString &name);
// The text up to the first ":" (the parameter id as text).
QString returnParameterId(const QString &q7ref);

// --- call parameter lines ---------------------------------------------------------

struct CallParameter {
    enum class Kind { Null, Expression, Field, Text };
    Kind kind = Kind::Null;
    int expression = 0;    // Expression
    QString view, field;   // Field (field may be empty: a view alone)
    QString text;          // Text: a literal that is none of the above
};
// One parameter per non-empty line; lines split at CR LF, CR or LF.
std::vector<CallParameter> parseCallParameterLines(const QString &callparam);
// The stored line of one parameter: "null", "[q7exp_N]", 0x7F view 0x81 field.
QString callParameterLine(const CallParameter &p);
// Reader form: lines joined by CR LF, no final line end.
QString composeCallParameterLines(const std::vector<CallParameter> &params);
// Editor form: every line ends with CR LF; trailing nulls are dropped.
QString composeEditorCallParameterLines(const std::vector<CallParameter> &params);
// Number of non-empty lines (what exp1 and exp3 hold in the reader form).
int callParameterCount(const QString &callparam);

// --- locate key list -----------------------------------------------------------------

struct LocateKey {
    QString field;   // field alias
    int expression = 0;
};
// Items `"<field>"=><P>_exp_<N>()` separated by commas.
QString composeLocateKeys(const std::vector<LocateKey> &keys, const QString &program);
std::vector<LocateKey> parseLocateKeys(const QString &callparam);
// Number of "=>" in the list (what exp1 and exp3 hold).
int locateKeyCount(const QString &callparam);

// --- the row ----------------------------------------------------------------------------

// The columns of a t_operazioni row that the scripts carry.
struct OperationRow {
    int id = 0;
    QString q7ref;
    int deferred = 0;
    QString callparam;
    int exp1 = 0, exp2 = 0, exp3 = 0;
    QString kind;       // operazione
    QString tipologia;
    QString service;
    int exp4 = 0, exp5 = 0, exp6 = 0;
    bool operator==(const OperationRow &) const = default;
};

} // namespace kv::ops
