// The two values the property dialogs build and read: the column options
// string of a control placed in a grid, and a grid's options.
//
// Column options (t_controlliform.parent_info of a grid child): twelve fields
// joined by the section sign (0xA7), without blanks:
//   1-3   line, first column, last column: "NN" (double quotes, two digits)
//   4     title              text field
//   5     hide sort button   True or False
//   6     row CSS class      text field
//   7     reserved           0
//   8     header CSS class   text field
//   9     footer             text field
//   10    footer CSS class   text field
//   11    tooltip            text field
//   12    header action      the action name in double quotes
// A text field is the text in double quotes, or for an expression reference
// "[q7exp_N]" the expression call P_exp_N() of the program.
//
// Grid options (t_controlliform.GridOptions): "Default", or eight flags "1"
// or "0" joined by ",".
#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace kv::design {

// The width of t_controlliform.parent_info: a longer column options string
// is refused, never cut.
inline constexpr int kColumnOptionsWidth = 250;
// The longest title, footer or tooltip the dialog takes.
inline constexpr int kColumnTextLength = 100;
inline constexpr int kColumnOptionsFields = 12;

// The fields of a parent info value: split at every section sign, each piece
// trimmed, none dropped (an empty piece keeps the later fields in place).
QStringList parentInfoFields(const QString &parentInfo);
// A cell field of a column options string: the number, at least two digits,
// in double quotes ("03").
QString cellField(int number);

struct ColumnOptions {
    QString line, fromColumn, toColumn;   // the three column boxes, without quotes
    QString title;                        // text or expression reference
    bool hideSort = false;
    QString rowCss, headerCss, footer, footerCss, tooltip;   // texts or references
    QString headerAction;
    bool operator==(const ColumnOptions &) const = default;
};

// A text field as written: an expression reference becomes program's call,
// any other text goes between double quotes.
QString columnTextField(const QString &text, const QString &program);
// The text of a field read back: program's expression call gives the
// reference, any other piece loses its first and last character (its quotes).
QString columnTextFromField(const QString &field, const QString &program);

// The string of the twelve fields.
QString buildColumnOptions(const ColumnOptions &options, const QString &program);
// The dialog's edits of a column options string. A missing field reads empty
// (False for the sort button).
ColumnOptions readColumnOptions(const QString &text, const QString &program);

// Why the options cannot be stored, empty when they can: a field that holds
// a section sign, a title, footer or tooltip that holds a comma or a double
// quote or is longer than kColumnTextLength, or a string longer than
// kColumnOptionsWidth.
QString columnOptionsFault(const ColumnOptions &options, const QString &program);

// ---------------------------------------------------------------- grid options

struct GridOptions {
    bool override = false;
    // Columns visibility, columns order, columns size, filter, sort, rows
    // number, export, delete.
    std::array<bool, 8> flags{};
    bool operator==(const GridOptions &) const = default;
};

// An empty value or "Default" is no override; otherwise each ","-separated
// piece that is "1" sets its flag.
GridOptions readGridOptions(const QString &value);
// "Default" without the override, else the eight flags as "1,0,...".
QString buildGridOptions(const GridOptions &options);

} // namespace kv::design
