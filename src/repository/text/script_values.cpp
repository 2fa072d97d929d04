// Values for writing (quoting and escaping) and strict conversions of read values.
#include "repository/text/script_text.h"

#include "repository/text/script_scan.h"

#include <limits>

namespace kv {

using namespace script_scan;

// --- writing values -----------------------------------------------------------

QString escapeDoubleQuoted(const QString &value)
{
    qsizetype extra = 0;
    for (QChar c : value)
        if (c == u'\\' || c == u'"' || c == u'$')
            ++extra;
    if (!extra)
        return value;
    QString out;
    out.reserve(value.size() + extra);
    for (QChar c : value) {
        if (c == u'\\' || c == u'"' || c == u'$')
            out += u'\\';
        out += c;
    }
    return out;
}

QString quote(const QString &value)
{
    return QLatin1Char('"') + escapeDoubleQuoted(value) + QLatin1Char('"');
}

// --- conversions --------------------------------------------------------------

bool scriptTruth(QStringView text)
{
    return trimmedView(text).compare(u"true", Qt::CaseInsensitive) == 0;
}

bool tryScriptInt(QStringView text, qint64 &out)
{
    const QStringView t = trimmedView(text);
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        neg = t[i] == u'-';
        ++i;
    }
    if (i >= t.size())
        return false;
    quint64 v = 0;
    const quint64 limit = neg ? quint64(std::numeric_limits<qint64>::max()) + 1
                              : quint64(std::numeric_limits<qint64>::max());
    for (; i < t.size(); ++i) {
        const char16_t u = t[i].unicode();
        if (u < '0' || u > '9')
            return false;
        const quint64 d = u - '0';
        if (v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = neg ? qint64(0 - v) : qint64(v);
    return true;
}

static ScriptError notInteger(QStringView text)
{
    return ScriptError(QStringLiteral("'%1' is not a valid integer value").arg(text.toString()));
}

qint64 scriptInt64(QStringView text)
{
    qint64 v = 0;
    if (!tryScriptInt(text, v))
        throw notInteger(text);
    return v;
}

int scriptInt(QStringView text)
{
    const qint64 v = scriptInt64(text);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw notInteger(text);
    return int(v);
}

} // namespace kv
