// A file published under a name only when nothing holds that name yet, so
// that concurrent writers (several processes saving at the same moment)
// never replace each other's file.
#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The bytes go into a new temporary file of the target's folder, written
// whole when the object is made and handed to the disk without waiting;
// flush waits until they are on it (so that several such files wait for
// the disk once: make them all, then flush each). publishAs, which flushes
// first when flush was not called, then gives the file its name with a
// hard link, which the system refuses when the name exists. On a file system without hard links the name is created
// exclusively (open with O_EXCL) and the bytes written into it. The
// temporary file is removed when the object goes.
class ExclusiveFile {
public:
    // Throws FileError naming the folder and the system's reason when the
    // temporary file cannot be written whole.
    ExclusiveFile(const QString &folder, const QByteArray &bytes);
    ~ExclusiveFile();
    ExclusiveFile(const ExclusiveFile &) = delete;
    ExclusiveFile &operator=(const ExclusiveFile &) = delete;

    // Throws FileError naming the folder when the bytes cannot be flushed;
    // the temporary file is gone then.
    void flush();

    // Gives the bytes the name path (in the same folder). False when path
    // exists already; throws FileError naming it for any other failure.
    bool publishAs(const QString &path);

private:
    [[noreturn]] void fail(int err);

    QString folder;
    QString temporary;
    QByteArray bytes;
    int fd = -1;
};

// What linkExclusive did.
enum class LinkResult {
    Linked,      // the file has the new name as well
    Taken,       // a file has that name already: nothing was done
    Unsupported, // no hard links here (or the name is on another file system)
};

// Gives the existing file `from` the further name `to` (a hard link) only
// when no file has that name yet, in one step. Throws FileError naming `to`
// for any failure other than those LinkResult tells.
LinkResult linkExclusive(const QString &from, const QString &to);

// True for a regular file (not a link) that has no name but this one.
bool hasOneName(const QString &path);

} // namespace kv
