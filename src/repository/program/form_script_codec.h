// Shared pieces of the form writer and reader: the column layout of the form
// and control rows, and the conversions of the compound values that property
// lines carry (parent info and column options, page names, list sources,
// grid options, codes written as bare words).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>
#include <vector>

#include "repository/program/form_defs.h"

namespace kv {
struct TableSchema;
class Table;
}

namespace kv::forms {

// Column positions of one table (t_form or t_controlliform) by name, with the
// kinds needed to build blank rows: text empty, integers 0, booleans false,
// calculated columns and `Layer` null.
class ColumnMap {
public:
    ColumnMap() = default;
    explicit ColumnMap(const TableSchema &schema);
    explicit ColumnMap(const Table &table);

    int index(const QString &name) const;   // throws std::logic_error when absent
    int find(const QString &name) const;    // -1 when absent
    int width(int column) const;            // text width, 0 for other kinds
    bool isText(int column) const;
    int count() const { return int(names.size()); }
    QString name(int column) const { return names.value(column); }
    QVariantList blankRow() const;
    // Indices of the columns of a line table, in its order.
    std::vector<int> resolve(std::span<const LineDef> lines) const;

private:
    enum class Kind { Text, Int, Bool, Other };
    QStringList names;
    std::vector<Kind> kinds;
    std::vector<int> widths;
    QHash<QString, int> byName;
    void add(const QString &name, Kind kind, int width);
};

inline QString textOf(const QVariantList &row, int col) { return row.at(col).toString(); }
inline int intOf(const QVariantList &row, int col) { return row.at(col).toInt(); }
inline bool boolOf(const QVariantList &row, int col) { return row.at(col).toBool(); }

// True when text can stand in a script as PHP code: every string and bracket
// closed and properly nested, no comment, no ";" outside strings and brackets,
// no "?>" outside strings, no line end outside strings.
bool isSafeCode(QStringView text);
// A code or number written bare: letters, digits, "_", ".", "+", "-".
bool isBareWord(QStringView text);

// Text written as it stands when it is a bare word, else as a quoted value.
QString rawOrQuoted(const QString &value);
// Reading back a value written by rawOrQuoted (a quoted value unquoted,
// anything else as it stands).
QString rawValue(const QString &argument);
// A quoted value unquoted; any other text trimmed with its double quotes removed.
QString textValue(const QString &argument);

// Parent info: a page index or a column options string (fields joined by the
// section sign) written as array(field, field, ...). A field that is a quoted
// text keeps its quotes in the repository and is escaped in the script; a
// bare word is written as it stands; anything else (an empty field too) as a
// single-quoted value, which reads back without quotes.
QString parentInfoArgument(const QString &parentInfo);
QString parentInfoFromArgument(const QString &argument);

// Page or panel names, one per line, as array("a","b"); empty when none.
QString pageNamesArgument(const QString &names);
QString pageNamesFromArgument(const QString &argument);

// List source of a list box (literal list, view list or expression reference).
QString listSourceArgument(const QString &listSource, const QString &program);
QString listSourceFromArgument(const QString &argument);

// Grid options: array(flags), or "" when the defaults apply.
QString gridOptionsArgument(const QString &options);
QString gridOptionsFromArgument(const QString &argument);   // "Default" when none

// Every occurrence of oldProgram + "_exp" becomes newProgram + "_exp".
QString renameExpressionCalls(const QString &text, const QString &oldProgram,
                              const QString &newProgram);

} // namespace kv::forms
