/*
 * Converts an SQL formula between its two stored columns and the structure that is edited.
 * decodeSqlFormula picks the mode from the columns and parses one part per line; encodeSqlFormula
 * reverses this but skips empty parts.
 */
#include "repository/choosers/sql_formula.h"

#include "repository/text/script_text.h"

#include <QStringList>

#include <climits>

namespace kv {

namespace {
const QChar kRef(0x7F);
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

SqlFormula decodeSqlFormula(const QString &sql, int init)
{
    SqlFormula f;
    if (sql.isEmpty() && init != 0) {
        f.mode = QLatin1Char('S');
        f.partCount = init;
        f.codeExpression = init;
        return f;
    }
    if (sql.isEmpty())
        return f;
    QString text = sql;
    // CR LF must go first: replacing single CRs earlier would turn each pair into two line ends
    // and add empty parts.
    text.replace(kCrLf, QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();   // the end of the last line
    for (const QString &line : lines) {
        SqlFormulaPart p;
        if (line.startsWith(kRef)) {
            p.reference = true;
            p.field = line.mid(1);
        } else if (!line.trimmed().isEmpty()) {
            qint64 n = 0;
            // The range is checked before the value is narrowed to int.
            if (!tryScriptInt(line, n) || n < INT_MIN || n > INT_MAX)
                throw SqlFormulaError(
                    QStringLiteral("Invalid SQL formula line '%1': neither an expression number nor a field")
                        .arg(line));
            p.expression = int(n);
        }
        f.parts.append(p);
    }
    f.partCount = int(f.parts.size());
    return f;
}

SqlFormulaColumns encodeSqlFormula(const SqlFormula &f)
{
    SqlFormulaColumns c;
    if (f.mode == QLatin1Char('S')) {
        c.init = f.codeExpression;
        return c;
    }
    for (const SqlFormulaPart &p : f.parts) {
        if (p.reference) {
            c.sql += kRef + p.field + kCrLf;
        } else if (p.expression > 0) {
            c.sql += QString::number(p.expression) + kCrLf;
        } else {
            continue;
        }
        // Counts written lines only: expression 5, an empty part and a field give 2.
        ++c.init;
    }
    return c;
}

} // namespace kv
