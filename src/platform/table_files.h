// File helpers shared by the XML and binary table formats.
#pragma once

#include <QByteArray>
#include <QString>

namespace kv::tablefiles {

// Writes bytes through writeFileAtomic's path (file_util.h), so a failed
// save leaves the old file whole. Throws TableError naming the file.
void writeAtomic(const QString &path, const QByteArray &bytes, const QString &table);
// The same for a file that is made again whenever it is lost or damaged (a
// working copy, a cache whose binary format is checksummed): written whole
// into a temporary file of the same folder and renamed over the old one, so
// a reader never sees half of it, but not flushed to the disk.
void writeReplacing(const QString &path, const QByteArray &bytes, const QString &table);
// The whole file; TableError when it cannot be read.
QByteArray readAll(const QString &path, const QString &table);

// Checksum of a binary table file's payload (the bytes after its 32-byte
// header). Exposed for tests and fuzzing that build files by hand.
quint64 binaryChecksum(const char *payload, qsizetype size);

} // namespace kv::tablefiles
