// Pieces the readers and writers of the repository scripts share: rows set
// and read by column name, key checks and statement errors, the calls a
// reader takes, and the choice of the script (private or shared side) to
// read. Used by the *_script.cpp sources of this folder; callers use
// repo_scripts.h.
#pragma once

#include "platform/table.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv {

namespace repo_script {

inline const QString kTab = QStringLiteral("\t");

inline QString L(const char *s) { return QString::fromLatin1(s); }

// A full row of a repository table, columns set by name.
class RowOf {
public:
    explicit RowOf(const QString &table) : s(findTableSchema(table))
    {
        if (!s)
            throw ScriptError(QStringLiteral("Unknown table %1").arg(table));
        row = QVariantList(s->columns.size());
    }
    RowOf &set(const char *column, const QVariant &v)
    {
        const int i = s->columnIndex(QLatin1String(column));
        if (i < 0)
            throw ScriptError(QStringLiteral("Unknown column %1.%2").arg(s->name, QLatin1String(column)));
        row[i] = v;
        return *this;
    }
    QVariantList take() { return std::move(row); }

private:
    const TableSchema *s;
    QVariantList row;
};

// Values of a table row for the writers.
struct RowReader {
    const Table &t;
    int row;
    QString text(const char *c) const { return t.rowValue(row, t.col(QLatin1String(c))).toString(); }
    qint64 num(const char *c) const
    {
        const QVariant v = t.rowValue(row, t.col(QLatin1String(c)));
        return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
    }
    bool flag(const char *c) const
    {
        const QVariant v = t.rowValue(row, t.col(QLatin1String(c)));
        return v.isValid() && !v.isNull() && v.toBool();
    }
};

inline QString q(const QString &v) { return quote(v); }

inline ScriptError statementError(const QString &message, const ScriptIndex &ix, int i, const QString &file)
{
    const ScriptStatement &s = ix.statements()[size_t(i)];
    return ScriptError(message, file, s.line, ix.statementText(i).toString());
}

// Runs fn, giving an error of it the place of statement i.
template <typename F>
auto atStatement(const ScriptIndex &ix, int i, const QString &file, F &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const ScriptError &e) {
        const ScriptStatement &s = ix.statements()[size_t(i)];
        throw e.at(file, s.line, ix.statementText(i).toString());
    }
}

// Refuses a key met twice, naming the statement that repeats it.
class KeyCheck {
public:
    KeyCheck(const ScriptIndex &ix, const QString &file, const char *what)
        : ix(ix), file(file), what(QLatin1String(what)) {}
    void add(const QString &key, int statement)
    {
        if (seen.contains(key))
            throw statementError(QStringLiteral("Key violation: %1 \"%2\" is defined twice").arg(what, key),
                                 ix, statement, file);
        seen.insert(key);
    }
    bool contains(const QString &key) const { return seen.contains(key); }

private:
    const ScriptIndex &ix;
    QString file;
    QString what;
    QSet<QString> seen;
};

// Statements of a call name that the readers take: case-insensitive, not
// inside a comment, with an argument list.
template <typename F>
void forEachCall(const ScriptIndex &ix, const char *name, bool caseSensitive, bool takeCommented, F &&fn)
{
    const QString n = L(name);
    for (int i : ix.withHead(n)) {
        const ScriptStatement &s = ix.statements()[size_t(i)];
        if (s.argsOffset < 0 || (s.commented && !takeCommented))
            continue;
        if (caseSensitive && s.head != n)
            continue;
        fn(i, ix.arguments(i));
    }
}

inline bool allQuoted(const QStringList &args, int from, int to)
{
    for (int k = from; k < to && k < args.size(); ++k)
        if (!isQuoted(args.at(k)))
            return false;
    return args.size() >= to;
}

inline QString argAt(const QStringList &args, int k) { return k < args.size() ? unquote(args.at(k)) : QString(); }

// A script's text with the MD5 digest of its bytes; empty when there is no script.
struct ReadScript {
    QString text;
    QString digest;
};
ReadScript readIfExists(const QString &path, bool exists);
// "<what> from user|global cache|script": the editing caption of a read.
QString sideCaption(const char *what, bool isPrivate, bool cache);
ScriptSource sourceOf(bool exists, bool isPrivate, bool cache);

} // namespace repo_script

// The script a reader takes: the private copy when there is one, else the
// shared one, and whether the cache beside it is valid.
struct RepositoryScripts::Chosen {
    bool exists = false;
    bool isPrivate = false;
    bool cacheValid = false;
    QString path;
};

} // namespace kv
