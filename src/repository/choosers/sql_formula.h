// The stored form of the formula of a view field of type "SQL" (t_select
// columns sql and init) and its parts as the formula dialog edits them.
//
// CONCAT mode: sql holds one part per line, each ended by CR LF: the decimal
// number of an expression, or byte 0x7F and the alias of a field of the same
// view; init is the number of lines. SQL code mode: sql is empty and init is
// the number of the expression that returns the code. A row with an empty
// sql and an init other than 0 is in SQL code mode; every other row opens in
// CONCAT mode.
#pragma once

#include <QString>
#include <QVector>

#include <stdexcept>

namespace kv {

struct SqlFormulaPart {
    bool reference = false;   // Type "Ref" (a field) or "Exp"
    int expression = 0;       // Exp: 0 for none
    QString field;            // Ref: the field alias
    bool operator==(const SqlFormulaPart &) const = default;
};

struct SqlFormula {
    QChar mode = QLatin1Char('C');     // 'C' CONCAT, 'S' SQL code
    QVector<SqlFormulaPart> parts;     // CONCAT: one per stored line
    int partCount = 0;                 // the stored init
    int codeExpression = 0;            // SQL code: the expression
};

// A stored line that is neither a number nor 0x7F + alias; the text names it.
class SqlFormulaError : public std::runtime_error {
public:
    explicit SqlFormulaError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The formula of a row. An empty line gives an empty expression part (it is
// dropped again when written). Throws SqlFormulaError naming a bad line.
SqlFormula decodeSqlFormula(const QString &sql, int init);

struct SqlFormulaColumns {
    QString sql;
    int init = 0;
    bool operator==(const SqlFormulaColumns &) const = default;
};

// The columns to store: in CONCAT mode one line per expression part with a
// number above 0 and per field part, init their count; in SQL code mode an
// empty sql and init the code expression.
SqlFormulaColumns encodeSqlFormula(const SqlFormula &formula);

} // namespace kv
