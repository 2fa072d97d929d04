// File and folder helpers on Qt and std::filesystem.
#include "platform/file_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Copies to a temporary name beside the target and renames it into place.
QString copyOne(const QString &source, const QString &target)
{
    std::error_code ec;
    if (!fs::is_regular_file(toPath(source), ec))
        return QStringLiteral("Cannot copy %1: the file does not exist").arg(quoted(source));
    const QString tmp = target + QStringLiteral(".~copy");
    fs::copy_file(toPath(source), toPath(tmp), fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(toPath(tmp), toPath(target), ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(toPath(tmp), ignored);
        return QStringLiteral("Cannot copy %1 to %2: %3")
            .arg(quoted(source), quoted(target), errorText(ec));
    }
    return {};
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

void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create file %1: %2").arg(quoted(path), f.errorString()));
    if (f.write(bytes) != bytes.size()) {
        const QString err = f.errorString();
        f.cancelWriting();
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), err));
    }
    if (!f.commit())
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), f.errorString()));
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *why)
{
    const auto fail = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The temporary file is made as a new file of its own name, so it gets
    // the permissions any new file gets; an existing file keeps its own.
    const QFileInfo old(path);
    QFile f;
    for (int attempt = 0;; ++attempt) {
        f.setFileName(path + QStringLiteral(".~") + QString::number(QRandomGenerator::global()->generate(), 36));
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (attempt == 100 || !f.exists())
            return fail(f.errorString());
    }
    const auto dropTemporary = [&](const QString &reason) {
        f.close();
        f.remove();
        return fail(reason);
    };
    if (f.write(bytes) != bytes.size() || !f.flush())
        return dropTemporary(f.errorString());
    if (old.exists())
        f.setPermissions(old.permissions());
    f.close();
    if (::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        f.remove();
        return fail(QString::fromStdString(std::generic_category().message(err)));
    }
    return true;
}

void writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!replaceFile(path, bytes, &why))
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), why));
}

QByteArray readFileBytes(const QString &path)
{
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
    if (folder.isEmpty() || QFileInfo(folder).isDir())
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
