// File helpers shared by the XML and binary table formats.
#include "platform/table_files.h"

#include "platform/file_util.h"
#include "platform/table.h"

#include <QFile>

namespace kv::tablefiles {

namespace {

// Both public writers end here and differ only in the sync mode they pass. A false result becomes
// a TableError, so callers have no status to check.
void writeThrough(const QString &path, const QByteArray &bytes, const QString &table, FileSync sync)
{
    // The three-argument arg() substitutes in one pass, so a "%2" inside a table name or path
    // stays literal.
    QString why;
    if (!writeWholeFile(path, bytes, sync, &why))
        throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(table, path, why));
}

} // namespace

void writeAtomic(const QString &path, const QByteArray &bytes, const QString &table)
{
    writeThrough(path, bytes, table, FileSync::ToDisk);
}

void writeReplacing(const QString &path, const QByteArray &bytes, const QString &table)
{
    writeThrough(path, bytes, table, FileSync::NotFlushed);
}

QByteArray readAll(const QString &path, const QString &table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TableError(QStringLiteral("Cannot load table %1 from %2: %3").arg(table, path, f.errorString()));
    // QFile::readAll() cannot report a failure itself: an empty array may be an empty file or a
    // read error, so only error() tells them apart.
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw TableError(QStringLiteral("Cannot load table %1 from %2: %3").arg(table, path, f.errorString()));
    return data;
}

} // namespace kv::tablefiles
