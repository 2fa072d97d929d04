/*
 * Works out who holds a script from the developers' folders in a shared directory, checks check-in
 * comments, builds argument lists for the version control commands, and copies an object's files
 * between the shared and private folders. The functions keep no state between calls: each works
 * from its arguments and the disk. File steps report failure in their result, as a FileStep error
 * or a list of names, while writeCommentFile throws. Multi-file copies of working files are undone
 * on failure; cache copies are not, and instead hold back their digest files.
 */
#include "workbench/team_rules.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv {

namespace {

// The trailing slash is part of the prefix, so a file whose own name merely begins with the
// folder's name is not taken for a cache file.
const QString kCacheFolder = QStringLiteral("__source__/");

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString reasonOf(const QFile &f) { return f.errorString(); }

// The scripts (*.prg, *.inc) directly inside folder, sorted by name.
QStringList scriptsIn(const QString &folder)
{
    QStringList names;
    // The masks ignore case, as the system's own file search does.
    QDirIterator any(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (any.hasNext()) {
        any.next();
        const QString name = any.fileName();
        if (name.endsWith(QLatin1String(".prg"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".inc"), Qt::CaseInsensitive))
            names << name;
    }
    // The iterator promises no order, so sorting is what makes repeated scans give the same rows.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A script counts as checked out when it lies in a subfolder of sharedDir, and the subfolder's
// name is the holder. Rows come sorted by folder, then by script; folders whose name fails
// isSafeName are passed over.
std::vector<CheckedObject> scanCheckedObjects(const QString &sharedDir)
{
    std::vector<CheckedObject> rows;
    if (sharedDir.isEmpty())
        return rows;
    const QStringList folders = QDir(sharedDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &user : folders) {
        if (!isSafeName(user))
            continue;
        for (const QString &name : scriptsIn(joinPath(sharedDir, user)))
            rows.push_back({name, user});
    }
    return rows;
}

QString holderOf(const std::vector<CheckedObject> &rows, const QString &file)
{
    if (file.isEmpty())
        return QString();
    // The first match wins. If two folders contain the same script, rows from scanCheckedObjects
    // name the folder that sorts first as the holder.
    for (const CheckedObject &r : rows)
        if (r.object.compare(file, Qt::CaseInsensitive) == 0)
            return r.user;
    return QString();
}

// An empty holder means nobody has the file, so it must not match even an empty developer name.
bool isDeveloper(const QString &holder, const QString &developer)
{
    return !holder.isEmpty() && holder.compare(developer, Qt::CaseInsensitive) == 0;
}

// Three outcomes, with the image index following the text: no holder gives 0, holder "DEV1" with
// developer "dev1" gives 1, and any other holder gives 2 with its name in the text.
CheckState checkStateFor(const QString &holder, const QString &developer)
{
    CheckState s;
    s.checkedOut = !holder.isEmpty();
    s.editable = isDeveloper(holder, developer);
    if (!s.checkedOut) {
        s.text = QStringLiteral("Unchecked");
        s.image = 0;
    } else if (s.editable) {
        s.text = QStringLiteral("Checked by me");
        s.image = 1;
    } else {
        s.text = QStringLiteral("Checked by another user : ") + holder;
        s.image = 2;
    }
    return s;
}

CommentVerdict checkinCommentFor(bool gitMode, const QString &comment, const QString &worksheet)
{
    CommentVerdict v;
    const QString text = comment.trimmed();
    if (gitMode) {
        if (text.isEmpty())
            v.refusal = QString::fromLatin1(kNoCommitMessage);
        else
            v.comment = text;
        return v;
    }
    // Either measure is enough: two spaces or 20 characters. "fix total" has one space and 9
    // characters and is refused; "fix the total" has two spaces and passes.
    if (text.count(QLatin1Char(' ')) < 2 && text.size() < 20) {
        v.refusal = QString::fromLatin1(kCommentTooShort);
        return v;
    }
    const QString ws = worksheet.trimmed();
    if (ws.isEmpty()) {
        v.refusal = QString::fromLatin1(kNoWorksheet);
        return v;
    }
    // The worksheet leads the comment: worksheet "W12" and text "fix the total" give "W12 - fix
    // the total".
    v.comment = ws + QStringLiteral(" - ") + text;
    return v;
}

bool isBackupOf(const QString &fileName, const QString &object)
{
    if (object.isEmpty())
        return false;
    // What follows the object name must be a whole time stamp, so backups of a longer name are not
    // mixed in. For object "ORD", "ORD_2024_01_05 10_20_30_123.prg.q7bak" matches, while
    // "ORD_A_2024_01_05 10_20_30_123.prg.q7bak" does not, because "_A" is not four digits. The
    // optional group accepts a further number after the milliseconds.
    static const QRegularExpression stamp(QStringLiteral(
        "^_\\d{4}_\\d{2}_\\d{2} \\d{2}_\\d{2}_\\d{2}_\\d{3}(_\\d+)?\\.pr[gf]\\.q7bak$"));
    if (!fileName.startsWith(object))
        return false;
    return stamp.match(QStringView(fileName).mid(object.size())).hasMatch();
}

QStringList backupsOf(const QString &bakFolder, const QString &object)
{
    QStringList out;
    if (bakFolder.isEmpty() || !QFileInfo(bakFolder).isDir())
        return out;
    // Within one object and extension, name order is also time order, since the stamp runs from
    // year to millisecond with fixed widths.
    for (const QString &name : QDir(bakFolder).entryList(QDir::Files, QDir::Name))
        if (isBackupOf(name, object))
            out << joinPath(bakFolder, name);
    return out;
}

QString objectNameOf(const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    // Cuts at the first dot, not the last: "ord.old.prg" gives "ord".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool isCacheFile(const QString &file) { return file.startsWith(kCacheFolder); }

QStringList versionedFiles(const QStringList &files, const QString &placeholder)
{
    QStringList out;
    // An empty placeholder switches that test off; otherwise the comparison is exact, including
    // case.
    for (const QString &f : files)
        if (!isCacheFile(f) && (placeholder.isEmpty() || f != placeholder))
            out << f;
    return out;
}

QStringList cvsCheckoutArguments(const QString &developer, const QString &sharedDir, const QString &element)
{
    return {developer, sharedDir, element};
}

QStringList cvsCheckinArguments(const QString &developer, const QString &sharedDir, const QString &element,
                                const QString &commentFile)
{
    return {developer, sharedDir, element, commentFile};
}

QString gitAuthor(const QString &developer, const QString &domain)
{
    return developer + QStringLiteral(" <") + developer + QLatin1Char('@') + domain + QLatin1Char('>');
}

QStringList gitAddArguments(const QString &sharedDir, const QStringList &files)
{
    // The "--" ends the options, so a file name starting with a dash is still read as a path. With
    // -C git runs in sharedDir, and the files are taken relative to it.
    return QStringList{QStringLiteral("-C"), sharedDir, QStringLiteral("add"), QStringLiteral("--")} + files;
}

QStringList gitCommitArguments(const QString &sharedDir, const QString &commentFile, const QString &author,
                               const QStringList &files)
{
    // The message is read from commentFile, so its quotes and line breaks need no escaping. Naming
    // the files limits the commit to them, leaving out whatever else is staged.
    return QStringList{QStringLiteral("-C"), sharedDir, QStringLiteral("commit"), QStringLiteral("-F"), commentFile,
                       QStringLiteral("--author=") + author, QStringLiteral("--")}
           + files;
}

QStringList gitStagedArguments(const QString &sharedDir, const QStringList &files)
{
    // Lists the names among files whose staged content differs from the last commit; empty output
    // means there is nothing of theirs to commit.
    return QStringList{QStringLiteral("-C"), sharedDir, QStringLiteral("diff"), QStringLiteral("--cached"),
                       QStringLiteral("--name-only"), QStringLiteral("--")}
           + files;
}

QString writeCommentFile(const QString &tempDir, const QString &developer, const QString &comment)
{
    // The developer name becomes part of the file name, so it is tested before any path is built
    // from it.
    if (!isSafeName(developer))
        throw FileError(QStringLiteral("Invalid developer name %1").arg(quoted(developer)));
    const QString path = joinPath(tempDir, QStringLiteral("kvcvs") + developer + QStringLiteral(".tmp"));
    const QByteArray native = QFile::encodeName(path);
    // A file or link left under that name is unlinked, never followed.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        throw FileError(QStringLiteral("Cannot remove %1: %2").arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno))));
    // O_EXCL makes the call fail if something reappeared under the name after the unlink, and mode
    // 0600 keeps the comment readable by its owner only.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray bytes = encodeAnsi(comment) + "\r\n";
    qsizetype done = 0;
    // write may take only part of the bytes, so the loop goes on from done; an interrupted call is
    // simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is taken first because close and unlink can overwrite errno.
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(native.constData());
            throw FileError(QStringLiteral("Cannot write %1: %2").arg(quoted(path), why));
        }
        done += n;
    }
    ::close(fd);
    return path;
}

FileStep checkoutFiles(const QString &sharedDir, const QString &privateDir, const QStringList &files)
{
    FileStep step;
    QStringList copied;
    try {
        makePath(privateDir);
        makePath(joinPath(privateDir, kCacheFolder));
        for (const QString &f : files) {
            if (!isSafeRelativePath(f))
                throw FileError(QStringLiteral("Invalid file name %1").arg(quoted(f)));
            const QString source = findPathCaseInsensitive(QFileInfo(joinPath(sharedDir, f)).absolutePath(),
                                                           QFileInfo(f).fileName());
            // A file with no shared copy is skipped without an error, so the list may name files
            // that do not exist yet.
            if (source.isEmpty() || !QFileInfo(source).isFile())
                continue;
            const QString target = resolvePathForWrite(QFileInfo(joinPath(privateDir, f)).absolutePath(),
                                                       QFileInfo(f).fileName());
            // An existing working copy is kept, not overwritten. It is also left out of copied, so
            // the clean-up after a failure does not delete it.
            if (QFileInfo::exists(target))
                continue;
            makePath(QFileInfo(target).absolutePath());
            copyFile(source, target);
            copied << target;
        }
    } catch (const std::exception &e) {
        step.error = QString::fromUtf8(e.what());
        // Half an object is no working copy: what this check-out copied goes.
        for (const QString &c : copied)
            QFile::remove(c);
    }
    return step;
}

namespace {

// The path of file under folder: the existing spelling when there is one.
QString pathIn(const QString &folder, const QString &file)
{
    // Joining first and splitting after moves any subfolder in file into the directory part,
    // leaving only the last name to be resolved.
    const QFileInfo rel(joinPath(folder, file));
    return resolvePathForWrite(rel.absolutePath(), rel.fileName());
}

} // namespace

FileStep copyIntoShared(const QString &privateDir, const QString &sharedDir, const QStringList &files)
{
    FileStep step;
    struct Target {
        QString source, target;
        QByteArray bytes, old;
        bool existed = false, written = false;
    };
    // The plan holds the new and old bytes of all files in memory. That is what allows a return to
    // the former state once writing has begun.
    std::vector<Target> plan;
    // First every working copy is read and every target tested, so that a
    // check-in that cannot go through changes nothing.
    for (const QString &f : files) {
        if (!isSafeRelativePath(f)) {
            step.error = QStringLiteral("Invalid file name %1").arg(quoted(f));
            return step;
        }
        Target t;
        t.source = pathIn(privateDir, f);
        t.target = pathIn(sharedDir, f);
        QFile src(t.source);
        if (!src.open(QIODevice::ReadOnly)) {
            step.error = QStringLiteral("Cannot read the working copy %1: %2").arg(quoted(t.source), reasonOf(src));
            return step;
        }
        t.bytes = src.readAll();
        const QFileInfo target(t.target);
        // Recorded before anything is written, because the undo step needs to know whether to
        // restore old bytes or remove a new file.
        t.existed = target.exists();
        const QFileInfo folder(target.absolutePath());
        if (t.existed) {
            QFile old(t.target);
            // A file without its owner's write permission is read-only,
            // also for a user the system would let write it.
            const bool readOnly = target.isFile()
                                  && (!target.isWritable() || !(target.permissions() & QFileDevice::WriteOwner));
            if (!target.isFile() || readOnly || !old.open(QIODevice::ReadOnly)) {
                step.error = QStringLiteral("Cannot write the shared file %1: %2")
                                 .arg(quoted(t.target), readOnly ? QStringLiteral("the file is read-only")
                                                                 : reasonOf(old));
                return step;
            }
            t.old = old.readAll();
        }
        // A folder that does not exist is accepted here, since makePath creates it in the writing
        // pass.
        if (folder.exists() && (!folder.isDir() || !folder.isWritable())) {
            step.error = QStringLiteral("Cannot write the shared file %1: the folder %2 is not writable")
                             .arg(quoted(t.target), quoted(folder.absoluteFilePath()));
            return step;
        }
        plan.push_back(std::move(t));
    }
    for (Target &t : plan) {
        try {
            makePath(QFileInfo(t.target).absolutePath());
            writeFileAtomic(t.target, t.bytes);
            t.written = true;
        } catch (const std::exception &e) {
            step.error = QString::fromUtf8(e.what());
            // Stopping at the first failure leaves the later targets with written false, so the
            // undo pass passes over them.
            break;
        }
    }
    if (step.ok())
        return step;
    // Back as it was: replaced files get their old bytes, new ones go.
    for (Target &t : plan) {
        if (!t.written)
            continue;
        try {
            if (t.existed)
                writeFileAtomic(t.target, t.old);
            else
                QFile::remove(t.target);
        } catch (const std::exception &e) {
            // A failed restore is added on a new line after the first error, and the remaining
            // files are still restored.
            step.error += QStringLiteral("\n") + QString::fromUtf8(e.what());
        }
    }
    return step;
}

QStringList copyCacheFiles(const QString &privateDir, const QString &sharedDir, const QStringList &files)
{
    QStringList failed;
    QStringList ordered, digests;
    // Digest files are set apart so that they can be copied last, once the files they accompany
    // are in place.
    for (const QString &f : files)
        (f.endsWith(QLatin1String(".md5"), Qt::CaseInsensitive) ? digests : ordered) << f;
    const auto copy = [&](const QString &f) {
        if (!isSafeRelativePath(f)) {
            failed << f;
            return;
        }
        const QString source = pathIn(privateDir, f);
        // A cache file the private folder does not have is not a failure, so it does not hold back
        // the digests.
        if (!QFileInfo(source).isFile())
            return;
        try {
            const QString target = pathIn(sharedDir, f);
            makePath(QFileInfo(target).absolutePath());
            copyFile(source, target);
        } catch (const std::exception &) {
            failed << f;
        }
    };
    // The old record goes first: until the new one is in place the shared
    // cache is made again from the scripts.
    for (const QString &d : digests)
        if (isSafeRelativePath(d) && QFileInfo(pathIn(privateDir, d)).isFile())
            QFile::remove(pathIn(sharedDir, d));
    for (const QString &f : ordered)
        copy(f);
    // One failed file withholds all digests, and they are reported as failed too. The old shared
    // ones were removed above, so an incomplete cache is not left with a digest that vouches for
    // it.
    if (failed.isEmpty())
        for (const QString &d : digests)
            copy(d);
    else
        failed << digests;
    return failed;
}

// Stops at the first script that is missing or has an unacceptable path, and names it. It only
// looks for the files and does not compare their contents with the working copies.
FileStep sharedCopiesPresent(const QString &sharedDir, const QStringList &scripts)
{
    FileStep step;
    for (const QString &f : scripts) {
        const QFileInfo rel(joinPath(sharedDir, f));
        if (!isSafeRelativePath(f) || findPathCaseInsensitive(rel.absolutePath(), rel.fileName()).isEmpty()) {
            step.error = QStringLiteral("The shared folder has no %1: the working copy is kept").arg(quoted(f));
            return step;
        }
    }
    return step;
}

QStringList deleteWorkingCopies(const QString &privateDir, const QStringList &files)
{
    QStringList failed;
    QStringList folders;
    for (const QString &f : files) {
        if (!isSafeRelativePath(f))
            continue;
        const QFileInfo rel(joinPath(privateDir, f));
        const QString path = findPathCaseInsensitive(rel.absolutePath(), rel.fileName());
        // A working copy that is already gone counts as deleted; only a removal that fails is
        // reported.
        if (!path.isEmpty() && !QFile::remove(path))
            failed << f;
        // More than one slash means a subfolder below the cache folder: "__source__/ord/a.c" adds
        // its folder, while "__source__/a.c" does not, so the common cache folder stays.
        if (isCacheFile(f) && f.count(QLatin1Char('/')) > 1)
            folders << rel.absolutePath();
    }
    // Folders are removed after the loop, when their files are gone. rmdir takes only empty
    // directories, so one that still holds other files remains, and that is not reported.
    folders.removeDuplicates();
    // A program's cache folder, emptied, goes too.
    for (const QString &d : folders)
        QDir().rmdir(d);
    return failed;
}

} // namespace kv
