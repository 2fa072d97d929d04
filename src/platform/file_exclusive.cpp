// Files published under names that must not exist yet.
#include "platform/file_exclusive.h"

#include "platform/file_util.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Writes every byte to fd; 0 or the errno.
int writeBytes(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at the
        // fifth with 6 left.
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return 0;
}

// Writes every byte to fd and flushes it to the disk; 0 or the errno.
int writeAll(int fd, const QByteArray &bytes)
{
    const int err = writeBytes(fd, bytes);
    // The flush is tried only after a complete write, so the first error is the one returned.
    return err != 0 ? err : ::fsync(fd) == 0 ? 0 : errno;
}

// Closes fd; the errno of a failed close (a late write error), else 0.
int closeChecked(int fd, int err)
{
    // The close happens even after an earlier error, and that error is kept over the close's own.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

} // namespace

ExclusiveFile::ExclusiveFile(const QString &folder, const QByteArray &bytes) : folder(folder), bytes(bytes)
{
    // A new file of a name of its own, so it gets the permissions any new
    // file gets (the umask applies).
    QByteArray name;
    for (int attempt = 0; fd < 0; ++attempt) {
        name = QFile::encodeName(joinPath(folder, QStringLiteral(".kv_new_")
                                                      + QString::number(QRandomGenerator::global()->generate64(), 36)));
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another random one, and the 101st such clash gives
        // up. Any other error ends the loop at once.
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            throw FileError(QStringLiteral("Cannot create a file in %1: %2").arg(quoted(folder), systemReason(errno)));
    }
    temporary = QFile::decodeName(name);
    // A constructor that throws gets no destructor call, so fail itself closes and removes the
    // file.
    if (const int err = writeBytes(fd, bytes))
        fail(err);
    startWriteback(fd);
}

// After a successful link this removes only the temporary name; the published name keeps the file
// alive.
ExclusiveFile::~ExclusiveFile()
{
    if (fd >= 0)
        ::close(fd);
    if (!temporary.isEmpty())
        ::unlink(QFile::encodeName(temporary).constData());
}

void ExclusiveFile::flush()
{
    // The descriptor is closed by the first flush, so later calls do nothing and publishAs can
    // call it every time.
    if (fd < 0)
        return;
    const int err = closeChecked(fd, ::fsync(fd) == 0 ? 0 : errno);
    // Cleared before fail, which would otherwise close the same number a second time.
    fd = -1;
    if (err != 0)
        fail(err);
}

void ExclusiveFile::fail(int err)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    ::unlink(QFile::encodeName(temporary).constData());
    // Emptied so that the destructor does not try to remove the name again.
    temporary.clear();
    throw FileError(QStringLiteral("Cannot write a file in %1: %2").arg(quoted(folder), systemReason(err)));
}

// When the name is taken the temporary file stays, so the caller can try again with another path.
bool ExclusiveFile::publishAs(const QString &path)
{
    flush();
    const QByteArray to = QFile::encodeName(path);
    if (::link(QFile::encodeName(temporary).constData(), to.constData()) == 0)
        return true;
    const int linkErr = errno;
    if (linkErr == EEXIST)
        return false;
    // These three errors are taken to mean that hard links are not to be had here, and lead to the
    // fallback; others are real failures.
    if (linkErr != EPERM && linkErr != EOPNOTSUPP && linkErr != ENOSYS)
        throw FileError(QStringLiteral("Cannot create file %1: %2").arg(quoted(path), systemReason(linkErr)));
    // No hard links here: the name itself is created exclusively.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw FileError(QStringLiteral("Cannot create file %1: %2").arg(quoted(path), systemReason(errno)));
    }
    // The fallback writes from the kept bytes, not from the temporary file, and flushes them again
    // because this is a different file.
    const int err = closeChecked(fd, writeAll(fd, bytes));
    if (err != 0) {
        ::unlink(to.constData());
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), systemReason(err)));
    }
    return true;
}

LinkResult linkExclusive(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return LinkResult::Linked;
    const int err = errno;
    if (err == EEXIST)
        return LinkResult::Taken;
    // Besides the missing support, EXDEV means another file system and EMLINK a file at its limit
    // of names. Nothing was created, so the caller can choose another way.
    if (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV || err == EMLINK)
        return LinkResult::Unsupported;
    throw FileError(QStringLiteral("Cannot create file %1: %2").arg(quoted(to), systemReason(err)));
}

bool hasOneName(const QString &path)
{
    struct stat st {};
    // lstat does not follow a symbolic link, so a link gives false, as does a path whose status
    // cannot be read.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

} // namespace kv
