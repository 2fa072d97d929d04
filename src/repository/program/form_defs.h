// Vocabulary of the form functions of a program definition script: the control
// types with their script names and design classes, the stored control codes,
// and the tables of property lines that the form writer and reader walk
// (form lines, the lines every control shares, and the lines of each type).
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace kv::forms {

// ---------------------------------------------------------------- control types

struct ControlTypeDef {
    const char *type;         // value of t_controlliform.tipo
    const char *scriptName;   // second argument of ctrldef(...)
    const char *designClass;  // control class of the form designer
    const char *what;         // short description
};

// The 22 control types, in the order of the vocabulary table.
std::span<const ControlTypeDef> controlTypes();
// nullptr when the type (exact, case-sensitive) is not one of the 22.
const ControlTypeDef *findControlType(const QString &type);
// Repository type -> script name; any other text passes unchanged.
QString scriptNameOfType(const QString &type);
// Script name -> repository type; any other text passes unchanged.
QString typeOfScriptName(const QString &scriptName);

// A type that only a definition script names: written with the list box
// lines under its own name, and read back with them.
inline constexpr char kComboboxType[] = "combobox";

// Types whose declaration carries the view only (no field argument).
bool declaresViewOnly(const QString &type);

// ---------------------------------------------------------------- stored codes

// Expand codes (t_controlliform.Expand): none, horizontal, vertical, both.
inline const QStringList kExpandCodes = {QString(), QStringLiteral("H"),
                                         QStringLiteral("V"), QStringLiteral("B")};
bool isExpandCode(const QString &code);

inline constexpr char kButtonStandard[] = "Standard";
inline constexpr char kButtonHref[] = "Href";
// "" and "F1" ... "F12".
bool isButtonShortcut(const QString &code);
// Tree activation: "0" none, "1" all nodes, "2" leaves, "3" folders.
inline const QStringList kTreeActivationCodes = {
    QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
// Tab position of a multipage: top, bottom, left, right.
inline const QStringList kTabPositionCodes = {
    QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("L"), QStringLiteral("R")};
inline constexpr char kVertical[] = "vertical";  // navigator and separator orientation

// Design stage: the parent of a control placed directly on a form.
inline constexpr char kStagePrefix[] = "_stage_";
QString designStage(const QString &formName);
bool isDesignStage(const QString &parent);

// ---------------------------------------------------------------- list sources

inline constexpr char kView2List[] = "q7_view2list";
inline constexpr char kExpRefPrefix[] = "[q7exp_";
enum class ListSourceKind { Literal, ViewList, Expression };
ListSourceKind listSourceKind(const QString &listSource);

// ---------------------------------------------------------------- grid options

inline constexpr char kGridDefault[] = "Default";
// The eight flags of a grid's options, in their order.
std::span<const char *const> gridOptionFlags();
// True when the options override the runtime's defaults.
bool gridOptionsOverride(const QString &options);

// ---------------------------------------------------------------- property lines

// How one property line is written and read back. Each kind names the rule of
// one family of lines; the column a line works on is given with it.
enum class LineKind {
    Integer,          // integer, always written; read strictly (missing = error)
    IntegerNonZero,   // integer when not 0; read: integer, 0 when empty or "0"
    IntegerPositive,  // integer when above 0; read: integer when present
    ExpNum,           // E(n) when n is set; read: decoded number, 0 when absent
    QuotedExpNum,     // E(n) in double quotes when n is set; read the same
    ExpNumText,       // E(n) of a text column holding a number, when not empty
                      // and not "0"; read: the number as text, "0" when absent
    ExpNumTextAlways, // the same, always written (an empty text gives E())
    QuotedExpNumText, // as ExpNumText, in double quotes
    QuotedText,       // text in double quotes when not empty; read: unquoted
    QuotedUnless,     // text in double quotes unless it equals LineDef::skip
    QuotedAlways,     // text in double quotes, always; read: unquoted
    Action,           // action name in double quotes when not empty; "null" reads empty
    Code,             // a code in double quotes when not empty; a call without
                      // argument reads empty
    Expression,       // prepara_expression (text or expression reference), always
    ExpressionNonEmpty, // the same when not empty
    Title,            // form title: E(dicitura_exp) or dicitura in double quotes
    Css,              // prepara_css when not empty; read with decodifica_css
    Mask,             // the mask in double quotes, E(n) for an expression
                      // reference, when not empty; "null" reads empty
    Raw,              // written as it stands (a code or a whole number), always;
                      // a call without argument reads "True"
    FlagTrueLower,    // true when the flag is set; read: present
    FlagTrue,         // True when the flag is set; read: the value as a truth value
    FlagNoArgument,   // a call without argument when the flag is set; read: present
    ButtonStyle,      // 1 when "Href"; read: "Href" for 1, else "Standard"
    Vertical,         // a call without argument when the text is "vertical"
    ParentInfo,       // page index or column options string, as array(...)
    ListSource,       // list source of a list box
    PageNames,        // page or panel names as array("a","b"); reading also sets extra2 "0"
    GridOptions,      // array(flags) when not empty and not "Default"; read "Default" else
};

struct LineDef {
    const char *call;    // method name in the script
    const char *column;  // repository column (t_form or t_controlliform)
    LineKind kind;
    // Expression numbers: a value that names another program's expression is
    // an error instead of reading as 0.
    bool strict = false;
    // QuotedUnless: the value that is not written.
    const char *skip = nullptr;
};

// The property lines of a form function, in writing order (the title line
// included, which the writer and reader treat specially).
std::span<const LineDef> formLines();
// The lines every control shares, in writing order.
std::span<const LineDef> commonControlLines();
// The lines of one control type (repository type, "combobox" included), in
// writing order; empty for map, group box, agente and unknown types.
std::span<const LineDef> typeControlLines(const QString &type);

// Property line names are compared case-insensitively by the reader.
inline constexpr char kCtrlDefCall[] = "ctrldef";
inline constexpr char kTitleCall[] = "titolo";
inline constexpr char kByExpression[] = "by expression";

} // namespace kv::forms
