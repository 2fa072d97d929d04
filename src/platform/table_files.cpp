// File helpers shared by the XML and binary table formats.
#include "platform/table_files.h"

#include "platform/file_util.h"
#include "platform/table.h"

#include <QFile>
#include <QSaveFile>

namespace kv::tablefiles {

void writeAtomic(const QString &path, const QByteArray &bytes, const QString &table)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(table, path, f.errorString()));
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(table, path, why));
    }
    if (!f.commit())
        throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(table, path, f.errorString()));
}

void writeReplacing(const QString &path, const QByteArray &bytes, const QString &table)
{
    QString why;
    if (!replaceFile(path, bytes, &why))
        throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(table, path, why));
}

QByteArray readAll(const QString &path, const QString &table)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TableError(QStringLiteral("Cannot load table %1 from %2: %3").arg(table, path, f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw TableError(QStringLiteral("Cannot load table %1 from %2: %3").arg(table, path, f.errorString()));
    return data;
}

} // namespace kv::tablefiles
