// MD5 digests written as 32 upper-case hexadecimal digits, the digest's
// bytes in their standard order.
#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

QString md5Hex(const QByteArray &bytes);
// Digest of a file's bytes, read in chunks. Throws FileError when the file
// is missing or cannot be read.
QString md5OfFile(const QString &path);

} // namespace kv
