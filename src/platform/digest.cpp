#include "platform/digest.h"

#include "platform/file_util.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kv {

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

QString md5OfFile(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw FileError(QStringLiteral("Cannot open file \"%1\": the file does not exist").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f) || f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, f.errorString()));
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

} // namespace kv
