// Caches of parsed scripts. A cache is valid while the MD5 digests recorded
// when it was written equal the digests of its scripts now; no time stamps.
//
//   program cache:    <side>__source__/<program>/program.md5 (digests of
//                     <program>.prg and <program>.prf, one per line) and one
//                     binary table file per per-program table;
//   repository cache: <side>__source__/<name>.md5 (digest of the repository
//                     script) and XML table files, e.g. tables.cache.
//
// <side> is the shared folder or the developer's private folder; a side's
// caches always belong to that side's scripts. Digest records are text, one
// 32-digit upper-case digest per line, each line ended by CR LF; a missing
// file's digest is the empty text.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "platform/table.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv {

class Table;

// The cache folder's name inside a side, with its "/".
inline const QString kCacheFolderName = QStringLiteral("__source__/");
inline const QString kProgramDigestFile = QStringLiteral("program.md5");

// One table of a cache and the file it is kept in.
struct CacheTable {
    Table *table = nullptr;
    QString fileName;
};

// The sixteen files of a program cache, in the order they are written
// ("program.cds", "view.cds", ... "reportfield.cds").
const QStringList &programCacheFileNames();
// The same table names, in the same order ("t_programmi", "t_task", ...).
const QStringList &programCacheTableNames();
// Every file of a program cache folder: "program.md5" and the sixteen.
QStringList programCacheFolderFiles();
// The files of the repository cache named cacheName: the six of "tables"
// ("tables.cache", "fields.cache", ...), "models.cache" for "models", else
// cacheName + ".cache".
QStringList repositoryCacheFileNames(const QString &cacheName);

// Digest of a file: 32 upper-case hex digits, or "" when it does not exist.
// Throws FileError when it exists but cannot be read.
QString FileToMD5(const QString &fileName);

// The digest record's lines as they are written (CR LF after each).
QByteArray digestRecordBytes(const QStringList &digests);
// Lines of a digest record; [] when it does not exist.
QStringList readDigestRecord(const QString &path);

class ScriptCaches {
public:
    ScriptCaches() = default;
    ScriptCaches(const QString &sharedDir, const QString &privateDir);
    void setFolders(const QString &sharedDir, const QString &privateDir);
    const QString &sharedDir() const { return m_shared; }
    const QString &privateDir() const { return m_private; }

    // private_dir or shared_dir, ending with "/".
    QString sideFolder(bool isPrivate) const;
    // side + "__source__/".
    QString cacheFolder(bool isPrivate) const;
    // side + "__source__/" + program + "/". Throws FileError for a program
    // name that would leave the cache folder.
    QString programCacheFolder(const QString &program, bool isPrivate) const;
    // The script file of a side, under its existing spelling when one
    // matches ignoring case.
    QString scriptPath(const QString &fileName, bool isPrivate) const;

    // With a cache name: true only when every file of that repository cache
    // and cacheName + ".md5" exist and the record's first line equals the
    // digest of side + source. With an empty cache name, source is a program
    // P: true only when the sixteen files and program.md5 exist and its lines
    // equal the digests of P.prg and P.prf (definitionScript, when given,
    // replaces P.prf: the view-models program reads another file). Lines are
    // compared exactly; missing lines count as empty texts. Never throws: a
    // record or script that cannot be read makes the cache invalid.
    bool CheckCache(const QString &source, const QString &cacheName, bool isPrivate,
                    const QString &definitionScript = QString()) const;

    // With a cache name: writes the digest of side + source to
    // "__source__/" + cacheName + ".md5". With an empty one: the digests of
    // P.prg and P.prf (or definitionScript) to "__source__/" + P +
    // "/program.md5". Atomic; creates no folder (FileError when missing).
    void WriteFileMD5(const QString &source, const QString &cacheName, bool isPrivate,
                      const QString &definitionScript = QString()) const;

    // Writes the program cache of the tables now held: on the private side
    // when private_dir + P.prg exists, else the shared side. Creates both
    // "__source__/" folders and the program's folder, saves every table
    // whole, then records the digests. Returns the side written (true =
    // private).
    bool prgsavcds(const QString &program, const QList<CacheTable> &tables,
                   const QString &definitionScript = QString()) const;

    // Writes a program cache on the given side. The old digest record goes
    // first and the new one comes last, so a cache that is half written is
    // never taken for valid. digests, when given, are recorded in place of
    // digests taken now (pass the digests of the bytes that were parsed, so
    // a script changed during the parse does not get a cache it does not
    // match).
    void saveProgramCache(const QString &program, const QList<CacheTable> &tables, bool isPrivate,
                          const QStringList &digests = QStringList(),
                          const QString &definitionScript = QString()) const;
    // The same in steps, for a save that writes the cache's table files
    // while it writes the scripts: programCacheFiles puts the tables into
    // their bytes (the tables are only read, one per thread);
    // stageProgramCacheFiles writes them beside the cache under names of
    // their own (it touches no table: it may run on another thread), so the
    // cache in place stays valid should the save fail; once the scripts are
    // in place, commitProgramCacheFiles removes the digest record and
    // renames the files into place, and writeProgramCacheRecord records the
    // digests that make the cache valid. dropStagedProgramCacheFiles removes
    // staged files that are not to be used.
    struct ProgramCacheFiles {
        QString program;
        bool isPrivate = false;
        std::vector<std::pair<QString, QByteArray>> files; // name, bytes
        std::vector<QString> tableNames;
        QStringList fileLines;  // the record's line for each file, in order
    };
    // The bytes each table was last put into, with the table's change stamp
    // then: a table whose stamp has not moved since is not encoded again.
    struct EncodedTables {
        std::vector<const Table *> tables;
        std::vector<quint64> stamps;
        std::vector<QByteArray> bytes;
        std::vector<QString> lines;
        void clear() { *this = EncodedTables(); }
    };
    // With encoded, the tables unchanged since they were put into it are
    // taken from it and the others put into it (it is emptied when the
    // cache is larger than a small program's, so as not to hold a large
    // one's bytes twice).
    ProgramCacheFiles programCacheFiles(const QString &program, const QList<CacheTable> &tables,
                                        bool isPrivate, EncodedTables *encoded = nullptr) const;
    void stageProgramCacheFiles(const ProgramCacheFiles &files) const;
    void commitProgramCacheFiles(const ProgramCacheFiles &files) const;
    void dropStagedProgramCacheFiles(const ProgramCacheFiles &files) const;
    void writeProgramCacheRecord(const ProgramCacheFiles &files, const QStringList &digests,
                                 const QString &definitionScript = QString()) const;
    // The cache's files written over the old ones in place, for a cache
    // that may change right away: the digest record is spoilt first (in
    // place too), the table files rewritten, then the record written over
    // with the digests (the scripts' now when none are given). No file is made or
    // removed but those that were missing, which keeps the writes of many
    // small programs cheap; a cache left half written has a record that
    // does not match and is parsed again. With keepVouchedFiles a file the
    // whole record on disk lists with the digest of its new bytes is not
    // written again, and a record that equals the new one is left alone (a
    // save after a load rewrites only the tables that changed); a load that
    // found a file not matching its record must rewrite all of them.
    void writeProgramCacheInPlace(const ProgramCacheFiles &files, const QStringList &digests = QStringList(),
                                  const QString &definitionScript = QString(),
                                  bool keepVouchedFiles = false) const;
    // The digests of P.prg and P.prf (or definitionScript) on a side, as the
    // record holds them.
    QStringList programScriptDigests(const QString &program, bool isPrivate,
                                     const QString &definitionScript = QString()) const;
    // Loads every table of a program cache. Throws TableError naming the
    // first file that cannot be loaded; then no table has changed.
    void loadProgramCache(const QString &program, const QList<CacheTable> &tables, bool isPrivate) const;
    // Reads every table file of a program cache into a content prepared for
    // its table (Table::prepareBinaryFile), the files side by side; no
    // table changes. Throws TableError naming the first file, in the
    // cache's order, that cannot be read. When stop is given and becomes
    // true (the cache turned out not to be valid), the files not yet begun
    // are left unread and their contents empty.
    std::vector<TableContent> readProgramCache(const QString &program, const QList<CacheTable> &tables,
                                               bool isPrivate, const std::atomic<bool> *stop = nullptr) const;
    // The part of CheckCache that looks at the scripts: the record and every
    // table file exist, the record holds a line for each file, and its first
    // two lines equal the scripts' digests. The table files themselves are
    // checked when readProgramCache reads them.
    bool programScriptsMatch(const QString &program, bool isPrivate,
                             const QString &definitionScript = QString()) const;
    // The same for the scripts' digests as the caller took them (the
    // record's first two lines, in its order), once the caller has found
    // the record and every table file (programCacheFilesExist).
    bool programScriptsMatch(const QString &program, bool isPrivate, const QStringList &scriptDigests) const;
    // True when the program's digest record and all its table files exist:
    // the part of CheckCache that needs no digest.
    bool programCacheFilesExist(const QString &program, bool isPrivate) const;
    // Removes the program's digest record so the cache is no longer valid.
    void discardProgramCache(const QString &program, bool isPrivate) const;

    // The same for a repository cache (XML table files in "__source__/"):
    // creates "__source__/" when missing, removes cacheName + ".md5", saves
    // the tables, then records the digest of side + source (or digest).
    void saveRepositoryCache(const QString &source, const QString &cacheName,
                             const QList<CacheTable> &tables, bool isPrivate,
                             const QString &digest = QString()) const;
    void loadRepositoryCache(const QList<CacheTable> &tables, bool isPrivate) const;
    void discardRepositoryCache(const QString &cacheName, bool isPrivate) const;

private:
    QString checkedSourcePath(const QString &source, bool isPrivate) const;
    QString m_shared;
    QString m_private;
};

} // namespace kv
