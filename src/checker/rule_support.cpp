#include "checker/rule_support.h"

#include <algorithm>

namespace kv {

QString fillMessage(const char *message, const Placeholders &values)
{
    const QString m = QString::fromLatin1(message);
    QString out;
    out.reserve(m.size() + 32);
    qsizetype i = 0;
    while (i < m.size()) {
        if (m.at(i) == u'<') {
            const qsizetype close = m.indexOf(u'>', i);
            if (close > i) {
                const QString name = m.mid(i, close - i + 1);
                const auto it = std::find_if(values.begin(), values.end(),
                                             [&name](const auto &p) { return p.first == name; });
                if (it != values.end()) {
                    out += it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += m.at(i);
        ++i;
    }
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
