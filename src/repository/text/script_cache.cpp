// Program and repository caches with their MD5 digest records.
#include "repository/text/script_cache.h"

#include "platform/digest.h"
#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/table.h"
#include "platform/table_files.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

const QString kPrg = QStringLiteral(".prg");
const QString kPrf = QStringLiteral(".prf");
const QString kMd5 = QStringLiteral(".md5");

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString lineAt(const QStringList &lines, int i)
{
    return i < lines.size() ? lines.at(i) : QString();
}

void removeRecord(const QString &path)
{
    if (QFileInfo(QFileInfo(path).absolutePath()).isDir() && QFileInfo::exists(path) && !QFile::remove(path))
        throw FileError(QStringLiteral("Cannot delete file %1").arg(quoted(path)));
}

// Cache files written beside the cache while a save writes its scripts.
const QString kStagedSuffix = QStringLiteral(".new");

void checkCacheFileName(const QString &fileName)
{
    if (!isSafeName(fileName))
        throw FileError(QStringLiteral("Invalid cache file name %1").arg(quoted(fileName)));
}



template <typename Load>
void loadTables(const QString &folder, const QList<CacheTable> &tables, Load load)
{
    for (const CacheTable &ct : tables) {
        checkCacheFileName(ct.fileName);
        const QString path = joinPath(folder, ct.fileName);
        if (!QFileInfo(path).isFile())
            throw TableError(QStringLiteral("Cannot load the cache file %1: the file does not exist")
                                 .arg(quoted(path)).toStdString());
        try {
            load(*ct.table, path);
        } catch (const std::runtime_error &e) {
            throw TableError(QStringLiteral("Cannot load the cache file %1: %2")
                                 .arg(quoted(path), QString::fromUtf8(e.what())).toStdString());
        }
    }
}

// Writes a program cache's table files into folder under their staging
// names, all of them side by side. Nothing reads a staging name before it is
// renamed into place, so each is written straight into it, and not flushed
// to the disk: a table file that a crash leaves short or damaged fails its
// checksum when it is loaded, and the scripts are parsed again. The error of
// the first file that fails, in the cache's order, is the one thrown, once
// every write has ended.
// Writes bytes into the file at path: into the file itself when it exists
// (over its old bytes, then cut to the new size when it was longer, never
// to 0, so that the file system does not flush it on close as it does for
// a file emptied and written again), else into a new file. A file that
// holds these bytes already is only read: none of its pages is dirtied.
// Not flushed to the disk.
// The file is name inside the folder open as folder (AT_FDCWD: name is the
// path).
bool writeOverAt(int folder, const QByteArray &name, const QByteArray &bytes, QString *why)
{
    int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    const bool canRead = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            err = errno;
        const qsizetype size = bytes.size();
        bool same = false;
        if (err == 0 && canRead && st.st_size == size && size > 0) {
            QByteArray old(size, Qt::Uninitialized);
            qsizetype got = 0;
            while (got < size) {
                const ssize_t n = ::pread(fd, old.data() + got, std::size_t(size - got), off_t(got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += n;
            }
            same = got == size && std::memcmp(old.constData(), bytes.constData(), std::size_t(size)) == 0;
        }
        for (qsizetype done = 0; !same && err == 0 && done < size;) {
            const ssize_t n = ::pwrite(fd, bytes.constData() + done, std::size_t(size - done), off_t(done));
            if (n < 0 && errno != EINTR)
                err = errno;
            else if (n > 0)
                done += n;
        }
        if (!same && err == 0 && st.st_size > size && ::ftruncate(fd, off_t(size)) != 0)
            err = errno;
        if (::close(fd) != 0 && err == 0)
            err = errno;
    }
    if (err != 0)
        *why = QString::fromLocal8Bit(std::strerror(err));
    return err == 0;
}

bool writeOver(const QString &path, const QByteArray &bytes, QString *why)
{
    return writeOverAt(AT_FDCWD, QFile::encodeName(path), bytes, why);
}

// A cache folder held open while its files are read and written, so that
// each file is found from the folder instead of from the root again. Where
// the folder cannot be opened the files are reached by their paths.
class OpenFolder {
public:
    explicit OpenFolder(const QString &folder)
        : path(folder), fd(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    // The folder and the name to reach a file of it by.
    int at() const { return fd >= 0 ? fd : AT_FDCWD; }
    QByteArray name(const QString &file) const { return QFile::encodeName(fd >= 0 ? file : path + file); }
private:
    QString path;
    int fd;
};

// True when the file of the folder is a regular file of that many bytes.
bool isFileOfSize(const OpenFolder &folder, const QString &file, qsizetype size)
{
    struct stat st {};
    return ::fstatat(folder.at(), folder.name(file).constData(), &st, 0) == 0 && S_ISREG(st.st_mode)
        && st.st_size == size;
}

// True when each of the files (names) of folder is a regular file: found
// from the folder held open, so that the path to it is walked once.
bool allFilesExist(const QString &folder, const QStringList &names)
{
    const OpenFolder open(folder);
    for (const QString &n : names) {
        struct stat st {};
        if (::fstatat(open.at(), open.name(n).constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// Files whose entry in `keep` is set are left as they are.
void writeCacheFiles(const QString &folder, const ScriptCaches::ProgramCacheFiles &files, const QString &suffix,
                     const std::vector<char> &keep = {}, const OpenFolder *open = nullptr)
{
    std::unique_ptr<OpenFolder> own;
    if (!open) {
        own = std::make_unique<OpenFolder>(folder);
        open = own.get();
    }
    std::vector<std::function<void()>> writes;
    writes.reserve(files.files.size());
    for (std::size_t i = 0; i < files.files.size(); ++i) {
        if (i < keep.size() && keep[i])
            continue;
        writes.push_back([&, i] {
            const QString path = folder + files.files[i].first + suffix;
            QString why;
            if (!writeOverAt(open->at(), open->name(files.files[i].first + suffix), files.files[i].second, &why))
                throw TableError(QStringLiteral("Cannot save table %1 to %2: %3").arg(files.tableNames[i], path, why));
        });
    }
    runAll(writes);
}

// The line of a digest record that vouches for one cache file: the digest
// of its bytes, a blank, its name.
QString fileDigestLine(const QString &fileName, const QByteArray &bytes)
{
    return md5Hex(bytes) + QLatin1Char(' ') + fileName;
}

// The lines of the cache files of folder that exist, in the order given.
QStringList existingFileLines(const QString &folder, const QStringList &names)
{
    QStringList lines;
    for (const QString &n : names) {
        const QString path = joinPath(folder, n);
        if (QFileInfo(path).isFile())
            lines << fileDigestLine(n, readFileBytes(path));
    }
    return lines;
}

// True when the record's lines from `first` on vouch for each of the files
// of folder, in order, as they are now (files read side by side).
bool filesMatchRecord(const QString &folder, const QStringList &names, const QStringList &lines, int first)
{
    if (lines.size() < first + names.size())
        return false;
    std::vector<char> ok(std::size_t(names.size()), 0);
    std::vector<std::function<void()>> checks;
    for (qsizetype i = 0; i < names.size(); ++i)
        checks.push_back([&, i] {
            ok[std::size_t(i)] = lines.at(first + i) == fileDigestLine(names.at(i), readFileBytes(joinPath(folder, names.at(i))));
        });
    runAll(checks);
    return std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

// The bytes of a cache file read for loading, checked against the line the
// record holds for it (the record's lines from `first` on, in the order of
// the files). Throws TableError naming the file when they do not match: a
// damaged or foreign file is never taken for the cache's rows.
QByteArray verifiedCacheBytes(const QString &path, const QString &fileName, const QStringList &lines, int line)
{
    if (!QFileInfo(path).isFile())
        throw TableError(QStringLiteral("Cannot load the cache file %1: the file does not exist")
                             .arg(quoted(path)).toStdString());
    const QByteArray bytes = readFileBytes(path);
    if (lineAt(lines, line) != fileDigestLine(fileName, bytes))
        throw TableError(QStringLiteral("Cannot load the cache file %1: it does not match the digest record")
                             .arg(quoted(path)).toStdString());
    return bytes;
}

// Makes the digest record of a cache match nothing, in place: its first
// digit becomes "-", which no digest holds, so the cache is not valid while
// its files are rewritten (no file is removed and made again).
void spoilRecord(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return;
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && (st.st_size == 0 || ::pwrite(fd, "-", 1, 0) == 1);
    const int err = ok ? 0 : errno;
    ::close(fd);
    if (!ok)
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), QString::fromLocal8Bit(std::strerror(err))));
}

// Writes a digest record over the spoilt one: until it is whole it matches
// nothing the cache holds, so a reader never takes a half-made cache.
void writeRecordOver(const QString &path, const QByteArray &bytes)
{
    QString why;
    if (!writeOver(path, bytes, &why))
        throw FileError(QStringLiteral("Cannot write file %1: %2").arg(quoted(path), why));
}

} // namespace

const QStringList &programCacheFileNames()
{
    static const QStringList names = {
        QStringLiteral("program.cds"),   QStringLiteral("view.cds"),
        QStringLiteral("select.cds"),    QStringLiteral("tab.cds"),
        QStringLiteral("link.cds"),      QStringLiteral("action.cds"),
        QStringLiteral("operation.cds"), QStringLiteral("expression.cds"),
        QStringLiteral("aggregation.cds"), QStringLiteral("prgvar.cds"),
        QStringLiteral("parameter.cds"), QStringLiteral("form.cds"),
        QStringLiteral("control.cds"),   QStringLiteral("io.cds"),
        QStringLiteral("report.cds"),    QStringLiteral("reportfield.cds"),
    };
    return names;
}

const QStringList &programCacheTableNames()
{
    static const QStringList names = {
        QStringLiteral("t_programmi"),   QStringLiteral("t_task"),
        QStringLiteral("t_select"),      QStringLiteral("t_usa_file"),
        QStringLiteral("t_union"),       QStringLiteral("t_azioni"),
        QStringLiteral("t_operazioni"),  QStringLiteral("t_espressioni"),
        QStringLiteral("t_aggreg"),      QStringLiteral("t_variabili_prg"),
        QStringLiteral("t_parametri"),   QStringLiteral("t_form"),
        QStringLiteral("t_controlliform"), QStringLiteral("t_input_output"),
        QStringLiteral("t_report"),      QStringLiteral("t_reportfield"),
    };
    return names;
}

QStringList programCacheFolderFiles()
{
    return QStringList{kProgramDigestFile} + programCacheFileNames();
}

QStringList repositoryCacheFileNames(const QString &cacheName)
{
    if (cacheName == QLatin1String("tables"))
        return {QStringLiteral("tables.cache"),    QStringLiteral("fields.cache"),
                QStringLiteral("indexes.cache"),   QStringLiteral("segments.cache"),
                QStringLiteral("nuindexes.cache"), QStringLiteral("nusegments.cache")};
    return {cacheName + QStringLiteral(".cache")};
}

QString FileToMD5(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return QString();
    return md5OfFile(fileName);
}

QByteArray digestRecordBytes(const QStringList &digests)
{
    QByteArray out;
    for (const QString &d : digests) {
        out += encodeAnsi(d);
        out += "\r\n";
    }
    return out;
}

QStringList readDigestRecord(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    return splitLines(decodeAnsi(readFileBytes(path)));
}

ScriptCaches::ScriptCaches(const QString &sharedDir, const QString &privateDir)
{
    setFolders(sharedDir, privateDir);
}

void ScriptCaches::setFolders(const QString &sharedDir, const QString &privateDir)
{
    m_shared = ensureTrailingSlash(sharedDir);
    m_private = ensureTrailingSlash(privateDir);
}

QString ScriptCaches::sideFolder(bool isPrivate) const
{
    return isPrivate ? m_private : m_shared;
}

QString ScriptCaches::cacheFolder(bool isPrivate) const
{
    return sideFolder(isPrivate) + kCacheFolderName;
}

QString ScriptCaches::programCacheFolder(const QString &program, bool isPrivate) const
{
    if (!isSafeName(program))
        throw FileError(QStringLiteral("Invalid program name %1").arg(quoted(program)));
    return cacheFolder(isPrivate) + program + QLatin1Char('/');
}

QString ScriptCaches::scriptPath(const QString &fileName, bool isPrivate) const
{
    return resolvePathForWrite(sideFolder(isPrivate), fileName);
}

QString ScriptCaches::checkedSourcePath(const QString &source, bool isPrivate) const
{
    if (!isSafeRelativePath(source))
        throw FileError(QStringLiteral("Invalid script name %1").arg(quoted(source)));
    return scriptPath(source, isPrivate);
}

bool ScriptCaches::CheckCache(const QString &source, const QString &cacheName, bool isPrivate,
                              const QString &definitionScript) const
{
    if (sideFolder(isPrivate).isEmpty())
        return false;
    try {
        if (!cacheName.isEmpty()) {
            if (!isSafeName(cacheName))
                return false;
            const QString folder = cacheFolder(isPrivate);
            const QString record = folder + cacheName + kMd5;
            if (!allFilesExist(folder, repositoryCacheFileNames(cacheName)) || !QFileInfo(record).isFile())
                return false;
            const QStringList lines = readDigestRecord(record);
            return lineAt(lines, 0) == FileToMD5(checkedSourcePath(source, isPrivate))
                && filesMatchRecord(folder, repositoryCacheFileNames(cacheName), lines, 1);
        }
        if (!programScriptsMatch(source, isPrivate, definitionScript))
            return false;
        const QString folder = programCacheFolder(source, isPrivate);
        return filesMatchRecord(folder, programCacheFileNames(), readDigestRecord(folder + kProgramDigestFile), 2);
    } catch (const FileError &) {
        return false;
    }
}

namespace {

// The lines of a program's digest record when it is of the form that
// vouches for table files; {} otherwise. A record of the old form (the
// scripts' two lines alone) vouches for no cache file: the scripts are
// parsed and the cache made again.
QStringList vouchingRecordLines(const QString &record)
{
    QStringList lines = readDigestRecord(record);
    if (lines.size() < 2 + programCacheFileNames().size())
        return {};
    return lines;
}

} // namespace

bool ScriptCaches::programScriptsMatch(const QString &program, bool isPrivate, const QString &definitionScript) const
{
    try {
        if (!programCacheFilesExist(program, isPrivate))
            return false;
        const QStringList lines = vouchingRecordLines(programCacheFolder(program, isPrivate) + kProgramDigestFile);
        if (lines.isEmpty())
            return false;
        const QString prf = definitionScript.isEmpty() ? scriptPath(program + kPrf, isPrivate) : definitionScript;
        // The two scripts are digested side by side: together they are the
        // bulk of the check. An error of either is thrown once both are done.
        QString prgDigest, prfDigest;
        runAll({[&] { prgDigest = FileToMD5(scriptPath(program + kPrg, isPrivate)); },
                [&] { prfDigest = FileToMD5(prf); }});
        return lineAt(lines, 0) == prgDigest && lineAt(lines, 1) == prfDigest;
    } catch (const FileError &) {
        return false;
    }
}

bool ScriptCaches::programScriptsMatch(const QString &program, bool isPrivate, const QStringList &scriptDigests) const
{
    try {
        const QStringList lines = vouchingRecordLines(programCacheFolder(program, isPrivate) + kProgramDigestFile);
        return !lines.isEmpty() && scriptDigests.size() == 2 && lineAt(lines, 0) == scriptDigests.at(0)
            && lineAt(lines, 1) == scriptDigests.at(1);
    } catch (const FileError &) {
        return false;
    }
}

void ScriptCaches::WriteFileMD5(const QString &source, const QString &cacheName, bool isPrivate,
                                const QString &definitionScript) const
{
    if (!cacheName.isEmpty()) {
        if (!isSafeName(cacheName))
            throw FileError(QStringLiteral("Invalid cache name %1").arg(quoted(cacheName)));
        const QString digest = FileToMD5(checkedSourcePath(source, isPrivate));
        const QString folder = cacheFolder(isPrivate);
        writeFileAtomic(folder + cacheName + kMd5,
                        digestRecordBytes(QStringList{digest} + existingFileLines(folder, repositoryCacheFileNames(cacheName))));
        return;
    }
    const QString folder = programCacheFolder(source, isPrivate);
    writeFileAtomic(folder + kProgramDigestFile,
                    digestRecordBytes(programScriptDigests(source, isPrivate, definitionScript)
                                      + existingFileLines(folder, programCacheFileNames())));
}

QStringList ScriptCaches::programScriptDigests(const QString &program, bool isPrivate,
                                               const QString &definitionScript) const
{
    const QString prf = definitionScript.isEmpty() ? scriptPath(program + kPrf, isPrivate) : definitionScript;
    return {FileToMD5(scriptPath(program + kPrg, isPrivate)), FileToMD5(prf)};
}

bool ScriptCaches::prgsavcds(const QString &program, const QList<CacheTable> &tables,
                             const QString &definitionScript) const
{
    const bool isPrivate = !m_private.isEmpty()
        && QFileInfo(scriptPath(program + kPrg, true)).isFile();
    // The other side's cache folder too, when that side exists; a failure
    // there does not stop the cache of this side.
    const QString other = sideFolder(!isPrivate);
    if (!other.isEmpty() && QFileInfo(other).isDir()) {
        try {
            makePath(cacheFolder(!isPrivate));
        } catch (const FileError &) {
        }
    }
    saveProgramCache(program, tables, isPrivate, QStringList(), definitionScript);
    return isPrivate;
}

void ScriptCaches::saveProgramCache(const QString &program, const QList<CacheTable> &tables,
                                    bool isPrivate, const QStringList &digests,
                                    const QString &definitionScript) const
{
    writeProgramCacheInPlace(programCacheFiles(program, tables, isPrivate), digests, definitionScript);
}

void ScriptCaches::writeProgramCacheInPlace(const ProgramCacheFiles &files, const QStringList &digests,
                                            const QString &definitionScript, bool keepVouchedFiles) const
{
    const QString folder = programCacheFolder(files.program, files.isPrivate);
    makePath(folder);
    const QString record = folder + kProgramDigestFile;
    const QStringList lines = digests.isEmpty()
        ? programScriptDigests(files.program, files.isPrivate, definitionScript) : digests;
    const QByteArray recordBytes = digestRecordBytes(lines + files.fileLines);
    // A whole record (not spoilt by a write that did not end) vouches for
    // each file it lists: a file of the new bytes' size whose new bytes
    // have the digest it records for it holds them already. Should it have
    // been damaged since, its next load fails the check and parses, and
    // that rewrites every file.
    const OpenFolder open(folder);
    std::vector<char> keep;
    if (keepVouchedFiles && QFileInfo(record).isFile()) {
        const QByteArray old = readFileBytes(record);
        if (old == recordBytes && std::all_of(files.files.begin(), files.files.end(), [&](const auto &f) {
                return isFileOfSize(open, f.first, f.second.size());
            }))
            return;
        const QStringList oldLines = splitLines(decodeAnsi(old));
        if (!old.startsWith('-') && oldLines.size() >= 2 + files.fileLines.size()) {
            keep.resize(std::size_t(files.fileLines.size()));
            for (qsizetype i = 0; i < files.fileLines.size(); ++i)
                keep[std::size_t(i)] = oldLines.at(2 + i) == files.fileLines.at(i)
                    && isFileOfSize(open, files.files[std::size_t(i)].first, files.files[std::size_t(i)].second.size());
        }
    }
    spoilRecord(record);
    try {
        writeCacheFiles(folder, files, QString(), keep, &open);
        writeRecordOver(record, recordBytes);
    } catch (...) {
        // A cache that could not be written whole has no record at all.
        QFile::remove(record);
        throw;
    }
}

ScriptCaches::ProgramCacheFiles ScriptCaches::programCacheFiles(const QString &program,
                                                                const QList<CacheTable> &tables,
                                                                bool isPrivate, EncodedTables *encoded) const
{
    if (sideFolder(isPrivate).isEmpty())
        throw FileError(QStringLiteral("No folder for the cache of program %1").arg(quoted(program)));
    ProgramCacheFiles out;
    out.program = program;
    out.isPrivate = isPrivate;
    out.files.resize(std::size_t(tables.size()));
    std::vector<QString> lines(std::size_t(tables.size()));
    const std::size_t n = std::size_t(tables.size());
    if (encoded && encoded->tables.size() != n)
        *encoded = EncodedTables{std::vector<const Table *>(n, nullptr), std::vector<quint64>(n, 0),
                                 std::vector<QByteArray>(n), std::vector<QString>(n)};
    std::vector<std::function<void()>> tasks;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const CacheTable &ct = tables.at(i);
        checkCacheFileName(ct.fileName);
        out.tableNames.push_back(ct.table->name());
        const std::size_t at = std::size_t(i);
        const quint64 stamp = ct.table->changeStamp();
        if (encoded && encoded->tables[at] == ct.table && encoded->stamps[at] == stamp) {
            out.files[at] = {ct.fileName, encoded->bytes[at]};
            lines[at] = encoded->lines[at];
            continue;
        }
        tasks.push_back([&out, &lines, &ct, at, stamp, encoded] {
            out.files[at] = {ct.fileName, ct.table->saveToBinary()};
            lines[at] = fileDigestLine(ct.fileName, out.files[at].second);
            if (encoded) {
                encoded->tables[at] = ct.table;
                encoded->stamps[at] = stamp;
                encoded->bytes[at] = out.files[at].second;
                encoded->lines[at] = lines[at];
            }
        });
    }
    runAll(tasks);
    for (QString &l : lines)
        out.fileLines << std::move(l);
    if (encoded) {
        constexpr qsizetype kSmallCacheBytes = 1 << 20;
        qsizetype total = 0;
        for (const auto &f : out.files)
            total += f.second.size();
        if (total > kSmallCacheBytes)
            encoded->clear();
    }
    return out;
}

void ScriptCaches::stageProgramCacheFiles(const ProgramCacheFiles &files) const
{
    const QString folder = programCacheFolder(files.program, files.isPrivate);
    makePath(folder);
    writeCacheFiles(folder, files, kStagedSuffix);
}

void ScriptCaches::commitProgramCacheFiles(const ProgramCacheFiles &files) const
{
    const QString folder = programCacheFolder(files.program, files.isPrivate);
    removeRecord(folder + kProgramDigestFile);
    // With the record gone the cache is not valid: each old file is removed
    // before its new one is renamed into its name (renaming over an old file
    // would make the file system flush the new one first). The files side
    // by side.
    std::vector<std::function<void()>> renames;
    for (const auto &f : files.files) {
        renames.push_back([to = folder + f.first] {
            const QString from = to + kStagedSuffix;
            ::unlink(QFile::encodeName(to).constData());
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
                const int err = errno;
                throw FileError(QStringLiteral("Cannot rename file %1 to %2: %3")
                                    .arg(quoted(from), quoted(to),
                                         QString::fromStdString(std::generic_category().message(err))));
            }
        });
    }
    runAll(renames);
}

void ScriptCaches::dropStagedProgramCacheFiles(const ProgramCacheFiles &files) const
{
    const QString folder = programCacheFolder(files.program, files.isPrivate);
    for (const auto &f : files.files)
        QFile::remove(folder + f.first + kStagedSuffix);
}

void ScriptCaches::writeProgramCacheRecord(const ProgramCacheFiles &files, const QStringList &digests,
                                           const QString &definitionScript) const
{
    // The record is replaced whole but not flushed to the disk: a record a
    // crash loses means a parse; one that outlives its table files finds
    // their digests differing from its lines, and the scripts are parsed
    // again too.
    const QStringList scripts = digests.isEmpty()
        ? programScriptDigests(files.program, files.isPrivate, definitionScript) : digests;
    writeFileReplacing(programCacheFolder(files.program, files.isPrivate) + kProgramDigestFile,
                       digestRecordBytes(scripts + files.fileLines));
}

void ScriptCaches::loadProgramCache(const QString &program, const QList<CacheTable> &tables,
                                    bool isPrivate) const
{
    std::vector<TableContent> contents = readProgramCache(program, tables, isPrivate);
    for (qsizetype i = 0; i < tables.size(); ++i)
        tables.at(i).table->replaceRows(std::move(contents[std::size_t(i)]));
}

bool ScriptCaches::programCacheFilesExist(const QString &program, bool isPrivate) const
{
    if (sideFolder(isPrivate).isEmpty())
        return false;
    try {
        const QString folder = programCacheFolder(program, isPrivate);
        static const QStringList files = programCacheFolderFiles();   // the record first
        return allFilesExist(folder, files);
    } catch (const FileError &) {
        return false;
    }
}

std::vector<TableContent> ScriptCaches::readProgramCache(const QString &program, const QList<CacheTable> &tables,
                                                         bool isPrivate, const std::atomic<bool> *stop) const
{
    const QString folder = programCacheFolder(program, isPrivate);
    // Each file's bytes are checked against the record's line for it (the
    // record's lines after the scripts' two, in the cache's order of files)
    // before they are read as rows.
    const QStringList lines = readDigestRecord(folder + kProgramDigestFile);
    const QStringList &order = programCacheFileNames();
    std::vector<TableContent> out(std::size_t(tables.size()));
    std::vector<std::function<void()>> tasks;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const CacheTable &ct = tables.at(i);
        checkCacheFileName(ct.fileName);
        const qsizetype at = order.indexOf(ct.fileName);
        tasks.push_back([&out, &ct, &folder, &lines, i, at, stop] {
            if (stop && stop->load())
                return;
            const QString path = joinPath(folder, ct.fileName);
            const QByteArray bytes = verifiedCacheBytes(path, ct.fileName, lines, at < 0 ? -1 : int(2 + at));
            try {
                out[std::size_t(i)] = ct.table->prepareBinary(bytes);
            } catch (const std::runtime_error &e) {
                throw TableError(QStringLiteral("Cannot load the cache file %1: %2")
                                     .arg(quoted(path), QString::fromUtf8(e.what())).toStdString());
            }
        });
    }
    runAll(tasks);
    return out;
}

void ScriptCaches::discardProgramCache(const QString &program, bool isPrivate) const
{
    removeRecord(programCacheFolder(program, isPrivate) + kProgramDigestFile);
}

void ScriptCaches::saveRepositoryCache(const QString &source, const QString &cacheName,
                                       const QList<CacheTable> &tables, bool isPrivate,
                                       const QString &digest) const
{
    if (sideFolder(isPrivate).isEmpty())
        throw FileError(QStringLiteral("No folder for the cache %1").arg(quoted(cacheName)));
    if (!isSafeName(cacheName))
        throw FileError(QStringLiteral("Invalid cache name %1").arg(quoted(cacheName)));
    for (const CacheTable &ct : tables)
        checkCacheFileName(ct.fileName);
    const QString folder = cacheFolder(isPrivate);
    makePath(folder);
    const QString record = folder + cacheName + kMd5;
    removeRecord(record);
    // The record's lines after the script's digest vouch for each file.
    QStringList lines;
    for (const CacheTable &ct : tables) {
        const QByteArray bytes = ct.table->saveToXml();
        writeFileAtomic(folder + ct.fileName, bytes);
        lines << fileDigestLine(ct.fileName, bytes);
    }
    const QString scriptDigest = digest.isNull() ? FileToMD5(checkedSourcePath(source, isPrivate)) : digest;
    writeFileAtomic(record, digestRecordBytes(QStringList{scriptDigest} + lines));
}

void ScriptCaches::loadRepositoryCache(const QList<CacheTable> &tables, bool isPrivate) const
{
    // The record is the one of the cache these files belong to ("tables"
    // for the six files of the tables cache); each file is loaded only when
    // its bytes match the record's line for it.
    const QString folder = cacheFolder(isPrivate);
    QString cacheName;
    if (!tables.isEmpty()) {
        const QString first = tables.first().fileName;
        cacheName = repositoryCacheFileNames(QStringLiteral("tables")).contains(first)
            ? QStringLiteral("tables") : QFileInfo(first).completeBaseName();
    }
    const QStringList names = repositoryCacheFileNames(cacheName);
    const QStringList lines = isSafeName(cacheName) ? readDigestRecord(folder + cacheName + kMd5) : QStringList();
    loadTables(folder, tables, [&](Table &t, const QString &path) {
        const QString name = QFileInfo(path).fileName();
        const qsizetype at = names.indexOf(name);
        t.loadFromXml(verifiedCacheBytes(path, name, lines, at < 0 ? -1 : int(1 + at)));
    });
}

void ScriptCaches::discardRepositoryCache(const QString &cacheName, bool isPrivate) const
{
    if (!isSafeName(cacheName))
        throw FileError(QStringLiteral("Invalid cache name %1").arg(quoted(cacheName)));
    removeRecord(cacheFolder(isPrivate) + cacheName + kMd5);
}

} // namespace kv
