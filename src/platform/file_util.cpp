// File and folder helpers on Qt and std::filesystem.
#include "platform/file_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &s)
{
    return fs::path(s.toStdString());
}

QString quoted(const QString &path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

QString errorText(const std::error_code &ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

void throwCollected(const QStringList &failures)
{
    if (!failures.isEmpty())
        throw FileError(failures.join(QLatin1Char('\n')));
}

// Copies through writeWholeFile, so a copy that cannot be written whole
// leaves the target as it was. A new target gets the source's permissions.
QString copyOne(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return QStringLiteral("Cannot copy %1: the file does not exist").arg(quoted(source));
    QFile in(source);
    QByteArray bytes;
    QString why;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (!in.isOpen() || in.error() != QFileDevice::NoError)
        why = in.errorString();
    const bool isNew = !QFileInfo::exists(target);
    if (why.isEmpty() && writeWholeFile(target, bytes, FileSync::ToDisk, &why)) {
        if (isNew)
            QFile::setPermissions(target, in.permissions());
        return {};
    }
    return QStringLiteral("Cannot copy %1 to %2: %3").arg(quoted(source), quoted(target), why);
}

QString moveOne(const QString &source, const QString &target)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(toPath(source), ec)))
        return QStringLiteral("Cannot move %1: the file does not exist").arg(quoted(source));
    fs::rename(toPath(source), toPath(target), ec);
    if (ec == std::errc::cross_device_link) {
        const QString err = copyOne(source, target);
        if (!err.isEmpty())
            return err;
        fs::remove(toPath(source), ec);
    }
    if (ec)
        return QStringLiteral("Cannot move %1 to %2: %3")
            .arg(quoted(source), quoted(target), errorText(ec));
    return {};
}

} // namespace

QString ensureTrailingSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    qsizetype skip = 0;
    while (skip < name.size() && name.at(skip) == QLatin1Char('/'))
        ++skip;
    return ensureTrailingSlash(folder) + name.mid(skip);
}

QString joinPath(const QString &folder, const QString &sub, const QString &name)
{
    return joinPath(joinPath(folder, sub), name);
}

namespace {

QString systemReason(int err)
{
    // The category's message is thread-safe, unlike strerror.
    return QString::fromStdString(std::generic_category().message(err));
}

// The file a write to path replaces: a link is followed to the file it
// names (relative links against the link's folder), as far as it goes.
QByteArray writeTarget(const QString &path)
{
    QString target = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(target);
        if (!fi.isSymLink())
            break;
        const QString next = fi.symLinkTarget();
        if (next.isEmpty())
            break;
        target = next;
    }
    return QFile::encodeName(target);
}

} // namespace

namespace {

// Gives the finished temporary file the target's name only when no file
// has it: atomically, so of two writers of one name one gets EEXIST.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link is made only when the
    // name is free.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// A whole-file write under way: the bytes are in a temporary file beside the
// file they replace, still open, not yet renamed.
struct PendingWrite {
    QByteArray target, temporary;
    int fd = -1;
    bool exclusive = false;
};

// Closes and removes the temporary file of a write that does not go on.
void dropPending(PendingWrite &w)
{
    if (w.fd >= 0)
        ::close(w.fd);
    w.fd = -1;
    if (!w.temporary.isEmpty())
        ::unlink(w.temporary.constData());
    w.temporary.clear();
}

// The first step of writeWholeFile and writeNewFile: every byte written into
// a new temporary file beside the target, which keeps the permissions of the
// file it replaces; 0 or the errno, with nothing left behind on a failure.
// An exclusive write neither follows a link nor replaces anything.
int stagePending(const QString &path, const QByteArray &bytes, FileSync sync, bool exclusive, PendingWrite &w)
{
    w.exclusive = exclusive;
    // The name's own status first: unless it is a link, that is the status
    // of the file the write replaces.
    w.target = QFile::encodeName(path);
    struct stat old {};
    bool existed = ::lstat(w.target.constData(), &old) == 0;
    if (!exclusive && existed && S_ISLNK(old.st_mode)) {
        w.target = writeTarget(path);
        existed = ::stat(w.target.constData(), &old) == 0;
    }
    if (existed && exclusive)
        return EEXIST;
    if (existed && S_ISDIR(old.st_mode))
        return EISDIR;
    if (existed && sync == FileSync::ToDisk && ::access(w.target.constData(), W_OK) != 0)
        return errno;

    // A new file of its own name beside the target, so it is on the same
    // file system and gets the permissions any new file gets.
    for (int attempt = 0; w.fd < 0; ++attempt) {
        w.temporary = w.target + ".~" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        w.fd = ::open(w.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (w.fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int err = errno;
            w.temporary.clear();
            return err;
        }
    }
    const auto drop = [&w](int err) {
        dropPending(w);
        return err;
    };
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(w.fd, data, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return drop(errno);
        if (n == 0)
            return drop(EIO);
        data += n;
        left -= n;
    }
    if (existed)
        ::fchmod(w.fd, old.st_mode & 07777);
    return 0;
}

// The last step: the checked close, then the rename over the target (for an
// exclusive write only while no file has the name); 0 or the errno, with the
// temporary file removed on a failure.
int publishPending(PendingWrite &w)
{
    const int closed = ::close(w.fd);
    w.fd = -1;
    if (closed != 0) {
        const int err = errno;
        dropPending(w);
        return err;
    }
    int err = 0;
    if (w.exclusive)
        err = renameNoReplace(w.temporary, w.target);
    else if (::rename(w.temporary.constData(), w.target.constData()) != 0)
        err = errno;
    if (err != 0) {
        dropPending(w);
        return err;
    }
    w.temporary.clear();
    return 0;
}

int syncPending(const PendingWrite &w) { return ::fsync(w.fd) == 0 ? 0 : errno; }

bool writeThroughTemporary(const QString &path, const QByteArray &bytes, FileSync sync, bool exclusive,
                           QString *why, int *error)
{
    PendingWrite w;
    int err = stagePending(path, bytes, sync, exclusive, w);
    if (err == 0 && sync == FileSync::ToDisk && (err = syncPending(w)) != 0)
        dropPending(w);
    if (err == 0)
        err = publishPending(w);
    if (err == 0)
        return true;
    if (why)
        *why = systemReason(err);
    if (error)
        *error = err;
    return false;
}

} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, FileSync sync, QString *why)
{
    return writeThroughTemporary(path, bytes, sync, false, why, nullptr);
}

bool writeNewFile(const QString &path, const QByteArray &bytes, QString *why, bool *taken)
{
    int err = 0;
    const bool ok = writeThroughTemporary(path, bytes, FileSync::ToDisk, true, why, &err);
    if (taken)
        *taken = err == EEXIST;
    return ok;
}

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!writeWholeFile(path, bytes, FileSync::ToDisk, &why))
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), why));
}

struct StagedWrite::State : PendingWrite {
    QString path;
    bool synced = false;
};

StagedWrite::StagedWrite(const QString &path, const QByteArray &bytes) : d(std::make_unique<State>())
{
    d->path = path;
    if (const int err = stagePending(path, bytes, FileSync::ToDisk, false, *d))
        fail(err);
    startWriteback(d->fd);
}

StagedWrite::~StagedWrite()
{
    if (d)
        dropPending(*d);
}

StagedWrite::StagedWrite(StagedWrite &&) noexcept = default;
StagedWrite &StagedWrite::operator=(StagedWrite &&other) noexcept
{
    if (this != &other) {
        if (d)
            dropPending(*d);
        d = std::move(other.d);
    }
    return *this;
}

const QString &StagedWrite::path() const { return d->path; }

void StagedWrite::flush()
{
    if (d->synced)
        return;
    if (const int err = syncPending(*d)) {
        dropPending(*d);
        fail(err);
    }
    d->synced = true;
}

void StagedWrite::publish()
{
    flush();
    if (const int err = publishPending(*d))
        fail(err);
}

void StagedWrite::fail(int err) const
{
    throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(d->path), systemReason(err)));
}

void startWriteback(int fd)
{
    // Only a hint: the flush that follows reports any error.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *why)
{
    return writeWholeFile(path, bytes, FileSync::NotFlushed, why);
}

void writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!replaceFile(path, bytes, &why))
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), why));
}

namespace {

// The whole of a regular file through the system's calls: one open, one
// status and the reads (a file that grows while it is read is read to its
// end). False, with nothing thrown, where the file cannot be opened or is
// not a regular file; a read error throws. The open does not wait on a
// pipe, which is refused as not a regular file.
bool readRegularFile(const QString &path, QByteArray &out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(data.size() * 2 + 4096);
        const ssize_t n = ::read(fd, data.data() + got, std::size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw FileError(QStringLiteral("Cannot read file %1: %2").arg(quoted(path), systemReason(err)));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    data.truncate(got);
    out = std::move(data);
    return true;
}

} // namespace

QByteArray readFileBytes(const QString &path)
{
    QByteArray bytes;
    if (readRegularFile(path, bytes))
        return bytes;
    // What cannot be read that way is told as before.
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw FileError(QStringLiteral("Cannot open file %1: the file does not exist").arg(quoted(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file %1: %2").arg(quoted(path), f.errorString()));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file %1: %2").arg(quoted(path), f.errorString()));
    return data;
}

QString findFileCaseInsensitive(const QString &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString dirPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    if (QFileInfo::exists(joinPath(dirPath, name)))
        return name;
    // Only a plain name is looked up ignoring case; a relative path with
    // folders must match exactly.
    if (name.contains(QLatin1Char('/')))
        return {};
    QString found;
    QDirIterator it(dirPath, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            if (!found.isEmpty())
                return {};
            found = entry;
        }
    }
    return found;
}

QString findPathCaseInsensitive(const QString &folder, const QString &name)
{
    const QString real = findFileCaseInsensitive(folder, name);
    return real.isEmpty() ? QString() : joinPath(folder, real);
}

QString resolvePathForWrite(const QString &folder, const QString &name)
{
    const QString real = findFileCaseInsensitive(folder, name);
    return joinPath(folder, real.isEmpty() ? name : real);
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    // Drive-qualified names ("C:x") are absolute or drive-relative on the
    // system the projects come from.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false;
    return true;
}

bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        return false;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return false;
    if (path.contains(QChar(0)))
        return false;
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    for (const QString &part : path.split(sep))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

void copyFile(const QString &source, const QString &target)
{
    const QString err = copyOne(source, target);
    if (!err.isEmpty())
        throw FileError(err);
}

void copyFiles(const QStringList &files, const QString &destFolder)
{
    makePath(destFolder);
    QStringList failures;
    for (const QString &f : files) {
        const QString err = copyOne(f, joinPath(destFolder, QFileInfo(f).fileName()));
        if (!err.isEmpty())
            failures << err;
    }
    throwCollected(failures);
}

void moveFiles(const QStringList &files, const QString &destFolder)
{
    makePath(destFolder);
    QStringList failures;
    for (const QString &f : files) {
        const QString err = moveOne(f, joinPath(destFolder, QFileInfo(f).fileName()));
        if (!err.isEmpty())
            failures << err;
    }
    throwCollected(failures);
}

void deleteFiles(const QStringList &files)
{
    QStringList failures;
    for (const QString &f : files) {
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(toPath(f), ec);
        if (!fs::exists(st))
            continue;
        if (fs::is_directory(st)) {
            failures << QStringLiteral("Cannot delete %1: it is a folder").arg(quoted(f));
            continue;
        }
        if (!fs::remove(toPath(f), ec) || ec)
            failures << QStringLiteral("Cannot delete %1: %2").arg(quoted(f), errorText(ec));
    }
    throwCollected(failures);
}

void copyFolder(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isDir())
        throw FileError(QStringLiteral("Cannot copy %1: the folder does not exist").arg(quoted(source)));
    makePath(target);
    QStringList failures;
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString dst = joinPath(target, fi.fileName());
        if (fi.isDir() && !fi.isSymLink()) {
            try {
                copyFolder(fi.filePath(), dst);
            } catch (const FileError &e) {
                failures << e.message();
            }
        } else {
            const QString err = copyOne(fi.filePath(), dst);
            if (!err.isEmpty())
                failures << err;
        }
    }
    throwCollected(failures);
}

void moveFolder(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isDir())
        throw FileError(QStringLiteral("Cannot move %1: the folder does not exist").arg(quoted(source)));
    if (QFileInfo::exists(target))
        throw FileError(QStringLiteral("Cannot move %1 to %2: the target exists").arg(quoted(source), quoted(target)));
    std::error_code ec;
    fs::rename(toPath(source), toPath(target), ec);
    if (ec == std::errc::cross_device_link) {
        copyFolder(source, target);
        deleteFolder(source);
        return;
    }
    if (ec)
        throw FileError(QStringLiteral("Cannot move %1 to %2: %3").arg(quoted(source), quoted(target), errorText(ec)));
}

void deleteFolder(const QString &folder)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toPath(folder), ec);
    if (!fs::exists(st))
        return;
    if (!fs::is_directory(st))
        throw FileError(QStringLiteral("Cannot delete %1: it is not a folder").arg(quoted(folder)));
    fs::remove_all(toPath(folder), ec);
    if (ec)
        throw FileError(QStringLiteral("Cannot delete %1: %2").arg(quoted(folder), errorText(ec)));
}

void makePath(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // A folder that is there already (the common case) costs one status.
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create folder %1").arg(quoted(folder)));
}

QStringList findFiles(const QString &folder, const QString &mask)
{
    // Only "*" and "?" are wildcards, as in the system's file search.
    QString pattern;
    for (QChar c : mask) {
        if (c == QLatin1Char('['))
            pattern += QStringLiteral("[[]");
        else if (c == QLatin1Char(']'))
            pattern += QStringLiteral("[]]");
        else
            pattern += c;
    }
    const QRegularExpression re(
        QRegularExpression::wildcardToRegularExpression(pattern),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : folder,
                    QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (re.match(it.fileName()).hasMatch())
            names << it.fileName();
    }
    names.sort();
    return names;
}

QString privateTempDir()
{
    const uid_t uid = ::getuid();
    const QString path = ensureTrailingSlash(QDir::tempPath()) + QStringLiteral("kvstudio-%1").arg(uid);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(QStringLiteral("Cannot create folder %1: %2").arg(quoted(path), QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        throw FileError(QStringLiteral("The temporary folder %1 is not a folder of this user").arg(quoted(path)));
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw FileError(QStringLiteral("Cannot protect the temporary folder %1").arg(quoted(path)));
    return ensureTrailingSlash(path);
}

} // namespace kv
