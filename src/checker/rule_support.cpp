/*
 * Builds finding messages, splits multi-line text and groups rows under a joined key. Both key
 * functions form their keys through keyOf, so a key made by rowKey from a master row can be looked
 * up in the result of rowsByKey, provided both name corresponding columns in the same order.
 */
#include "checker/rule_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv {

QString fillMessage(const char *message, const Placeholders &values)
{
    // The message is read as Latin-1 bytes in place: plain runs are
    // appended whole, a "<name>" that is a placeholder becomes its text.
    QString out;
    out.reserve(qsizetype(std::strlen(message)) + 32);
    const char *run = message;
    const char *p = message;
    while (*p) {
        if (*p == '<') {
            const char *close = std::strchr(p + 1, '>');
            if (close) {
                // The name keeps its angle brackets, so placeholders must be given as "<id>" and
                // not "id". An unknown "<x>" falls through to the single step below and stays in
                // the text.
                const QLatin1String name(p, close - p + 1);
                const auto it = std::find_if(values.begin(), values.end(),
                                             [&name](const auto &v) { return v.first == name; });
                if (it != values.end()) {
                    out += QLatin1String(run, p - run);
                    out += it->second;
                    p = run = close + 1;
                    continue;
                }
            }
        }
        ++p;
    }
    out += QLatin1String(run, p - run);
    return out;
}

QStringList textLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            // CR LF counts as one break: "a\r\nb" gives a and b, while "a\n\nb" keeps the empty
            // line between them.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

namespace {

QString keyOf(const std::vector<ColumnRead> &columns, int row)
{
    QString key;
    bool first = true;
    for (const ColumnRead &c : columns) {
        // The flag, rather than a test for an empty key, keeps the separator after an empty first
        // column: an empty text and 5 give "|5".
        if (!first)
            key += QLatin1Char('|');
        first = false;
        key += c.text(row);
    }
    return key;
}

std::vector<ColumnRead> reads(const Table &table, std::initializer_list<const char *> columns)
{
    std::vector<ColumnRead> out;
    out.reserve(columns.size());
    for (const char *c : columns)
        out.emplace_back(table, c);
    return out;
}

} // namespace

QString rowKey(const Table &table, int row, std::initializer_list<const char *> columns)
{
    return keyOf(reads(table, columns), row);
}

QHash<QString, std::vector<int>> rowsByKey(const Table &table, std::initializer_list<const char *> columns)
{
    // The columns are looked up once, not once per row.
    const std::vector<ColumnRead> cs = reads(table, columns);
    QHash<QString, std::vector<int>> out;
    for (int r : table.allRowsInOrder())
        out[keyOf(cs, r)].push_back(r);
    return out;
}

} // namespace kv
