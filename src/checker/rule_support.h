// What the rule steps share: rules given as rows of data (a column, the
// reference test applied to it, its mandatory flag and the message), the
// filling of a message's placeholders, the lines of a multi-line column and
// the grouping of detail rows under their master row.
#pragma once

#include "checker/check_run.h"
#include "checker/table_read.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace kv {

// The values a message's placeholders stand for: "<name>" -> text.
using Placeholders = std::vector<std::pair<QString, QString>>;

// The message with each "<name>" of the placeholders replaced by its text,
// in one pass (a value is never scanned again); other text stays as it is.
QString fillMessage(const char *message, const Placeholders &values);

// The reference test of one column rule.
enum class RuleTest { Expression, Action, Css };

// One rule: the column, the test, its mandatory flag and the message given
// when the test finds the value faulty. "<value>" in the message stands for
// the column's value.
struct ColumnRule {
    const char *column;
    RuleTest test;
    bool mandatory;
    const char *message;
};

// Applies the rules in their order to one row: one finding for every rule
// whose test finds the value faulty. css judges CSS values (the form step
// decides how a missing sheet is handled).
template <typename CssTest>
void applyRules(const Table &table, int row, std::initializer_list<ColumnRule> rules, const CheckRun &run,
                CssTest css, Placeholders values, const QString &target, Findings &out)
{
    values.emplace_back(QStringLiteral("<value>"), QString());
    for (const ColumnRule &r : rules) {
        const QString v = ColumnRead(table, r.column).text(row);
        bool faulty = false;
        switch (r.test) {
        case RuleTest::Expression: faulty = run.refs.errexp(v, r.mandatory); break;
        case RuleTest::Action: faulty = run.refs.errazione(v, r.mandatory); break;
        case RuleTest::Css: faulty = css(v); break;
        }
        if (faulty) {
            values.back().second = v;
            out.push_back({fillMessage(r.message, values), target});
        }
    }
}

// The value is one of the set, compared exactly.
inline bool isOneOf(const QString &v, std::initializer_list<const char *> set)
{
    for (const char *s : set)
        if (v == QLatin1String(s))
            return true;
    return false;
}

// The lines of a text split at line breaks (CR LF, LF or CR); a break at the
// very end makes no empty last line, an empty text has no line.
QStringList textLines(const QString &text);

// The rows of a detail table grouped by the value of its master columns
// (joined with "|"), each group in the table's order.
QHash<QString, std::vector<int>> rowsByKey(const Table &table, std::initializer_list<const char *> columns);

// The key of a row as rowsByKey forms it.
QString rowKey(const Table &table, int row, std::initializer_list<const char *> columns);

} // namespace kv
