// The list source of a list or combo control (t_controlliform.scelte_possibili)
// and the checks that keep it writable: a literal list of pairs
// "key" => "text" joined by ",", a view list q7_view2list("view", "key",
// "text"[, P_exp_N()]), or the expression reference "[q7exp_N]".
//
// The program writer puts a literal list inside array( ... ) and a view list
// into the script as code, so what these functions build is checked first:
// keys and texts hold no double quote, backslash, "$" or "," (a key no "="
// or ">" either), names are names and the filter a number. A value that is
// too long for its column is refused, never cut.
#pragma once

#include <QString>

#include <vector>

namespace kv::design {

// Column widths the list source and its pairs are kept in.
inline constexpr int kListKeyWidth = 50;      // t_value_list.chiave
inline constexpr int kListTextWidth = 250;    // t_value_list.valore
inline constexpr int kListSourceWidth = 200;  // t_controlliform.scelte_possibili

struct ListPair {
    QString key;
    QString text;
    bool operator==(const ListPair &) const = default;
};

// The inputs and outputs of "List of Items": the view list's three edits,
// the expression edit (a number as text, empty for none) and the pairs of
// the literal list in the developer's order.
struct ListItems {
    QString view;
    QString keyField;
    QString textField;
    QString expression;
    std::vector<ListPair> pairs;
    bool operator==(const ListItems &) const = default;
};

// A number an expression reference carries and gives back: 1 to 9999999.
bool isExpressionNumber(const QString &text);

// Reads a list source into the edits (a view list or an expression
// reference) or into the pairs (a literal list).
ListItems readListSource(const QString &listSource, const QString &program);

// "key" => "text" pairs joined by "," without blanks (blank rows skipped).
QString literalList(const std::vector<ListPair> &pairs);
// q7_view2list("view", "key", "text") with ", " + program + "_exp_N()"
// before the ")" when expression is not empty.
QString viewList(const QString &view, const QString &keyField, const QString &textField,
                 const QString &expression, const QString &program);
// "[q7exp_" + expression + "]".
QString expressionListSource(const QString &expression);

// Why the answer of "List of Items" cannot be taken (a text for the
// developer), or empty when it can.
QString checkListItems(const ListItems &items, const QString &program);

struct ListSourceResult {
    bool changed = false;   // false: the value stays as it was
    QString value;
    QString error;          // not empty: refused, the value stays
};

// The list source that the OK of "List of Items" gives, in this order: all
// four edits empty, the literal list of the pairs; view, key and text field
// filled, the view list (with the filter when the expression is filled);
// the expression alone, its reference; anything else leaves the value.
ListSourceResult listSourceOf(const ListItems &items, const QString &program);

} // namespace kv::design
