#include "checker/rule_support.h"

#include <algorithm>
#include <cstring>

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

QString rowKey(const Table &table, int row, std::initializer_list<const char *> columns)
{
    QString key;
    bool first = true;
    for (const char *c : columns) {
        if (!first)
            key += QLatin1Char('|');
        first = false;
        key += ColumnRead(table, c).text(row);
    }
    return key;
}

QHash<QString, std::vector<int>> rowsByKey(const Table &table, std::initializer_list<const char *> columns)
{
    QHash<QString, std::vector<int>> out;
    for (int r : table.allRowsInOrder())
        out[rowKey(table, r, columns)].push_back(r);
    return out;
}

} // namespace kv
