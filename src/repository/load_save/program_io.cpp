// Program load and save: side and source choice, cache use, backups.
#include "repository/load_save/program_io.h"

#include "repository/load_save/program_save.h"

#include "platform/digest.h"
#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/app/app_scripts.h"
#include "repository/tables/dm_form.h"
#include "repository/program/program_script_common.h"
#include "repository/text/script_text.h"

#include <QFile>
#include <QFileInfo>
#include <QPair>

#include <algorithm>
#include <atomic>
#include <future>
#include <functional>
#include <optional>
#include <type_traits>
#include <system_error>
#include <vector>

namespace kv {

namespace {

const QString kPrg = QStringLiteral(".prg");
const QString kPrf = QStringLiteral(".prf");

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Runs the main window's two hooks around a load or a save, the second one
// also when the work fails.
class HookScope {
public:
    HookScope(const std::function<void()> &before, const std::function<void()> &after) : after(after)
    {
        if (before)
            before();
    }
    ~HookScope()
    {
        if (!after)
            return;
        try {
            after();
        } catch (...) {
        }
    }
    HookScope(const HookScope &) = delete;
    HookScope &operator=(const HookScope &) = delete;
private:
    const std::function<void()> &after;
};

QByteArray readScriptBytes(const QString &path)
{
    try {
        return readFileBytes(path);
    } catch (const FileError &e) {
        throw ScriptError(e.message(), path, 0, QString());
    }
}

// The digests of a pair of scripts, taken on a thread of their own while
// the caller goes on parsing or writing (inline when no thread can start).
// The bytes must outlive the object.
class PairDigests {
public:
    PairDigests(const QByteArray &prg, const QByteArray &prf, bool prfMissing)
        : pending(startTask<QStringList>([&prg, &prf, prfMissing] {
              return QStringList{md5Hex(prg), prfMissing ? QString() : md5Hex(prf)};
          }))
    {
    }
    QStringList get() { return pending.get(); }
private:
    std::future<QStringList> pending;
};

// The program a cache holds: the name in its t_programmi rows (the first
// row, as the file holds them in the table's order).
QString cachedProgramName(const std::vector<TableContent> &contents, const QList<CacheTable> &tables)
{
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const Table &t = *tables.at(i).table;
        if (t.name() == QLatin1String("t_programmi"))
            return contents[std::size_t(i)].value(0, t.col(QStringLiteral("nome"))).toString();
    }
    return QString();
}

void checkProgramName(const QString &program)
{
    if (!isSafeName(program))
        throw ScriptError(QStringLiteral("Invalid program name %1").arg(quoted(program)));
}

} // namespace

QString programSourceSuffix(ProgramSource source)
{
    switch (source) {
    case ProgramSource::UserScript: return QStringLiteral(" from user script");
    case ProgramSource::UserCache: return QStringLiteral(" from user cache");
    case ProgramSource::GlobalScript: return QStringLiteral(" from global script");
    case ProgramSource::GlobalCache: return QStringLiteral(" from global cache");
    case ProgramSource::None: break;
    }
    return QString();
}

QString programEditingCaption(const QString &program, ProgramSource source)
{
    return QStringLiteral("Program ") + program + programSourceSuffix(source);
}

QString unknownProgramMessage(const QString &program)
{
    return QStringLiteral("Unknown program ") + program;
}

QString declaredNameMessage(const QString &file, const QString &declared, const QString &program)
{
    return QStringLiteral("The script %1 declares program %2; it is loaded as program %3")
        .arg(quoted(QFileInfo(file).fileName()), quoted(declared), quoted(program));
}

const QString &viewModelsProgramName() { return progscript::viewModelsProgram(); }

QString backupStamp(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy_MM_dd HH_mm_ss_zzz"));
}

QByteArray interruptedSaveMarkerBytes(const QString &program, const QStringList &lines)
{
    return scriptBytes(QStringList{QStringLiteral("Interrupted save of program ") + program} + lines);
}

QString interruptedSaveQuestion(const QString &program, const QStringList &backups)
{
    QString text = QStringLiteral("The last save of program %1 was interrupted: its scripts may come from "
                                  "two different saves.\n").arg(program);
    if (backups.isEmpty())
        return text + QStringLiteral("There is no backup pair: that save made the program.\n\n"
                                     "Yes: load the scripts as they are.\nNo: load nothing now.");
    text += QStringLiteral("The scripts it replaced are kept as the backup pair %1.\n\n")
                .arg(backups.join(QStringLiteral(" and ")));
    return text + QStringLiteral("Yes: restore the backup pair and load it.\nNo: load the scripts as they are.\n"
                                 "Cancel: load nothing now.");
}

// --- the loader -------------------------------------------------------------------

struct ProgramLoader::Side {
    bool isPrivate = false;
    QString prg;        // declaration script
    QString prf;        // definition script (the views file for the view models)
    QString definition; // the definition script the cache digests cover when it is not P.prf
    bool viewModels = false;
    qint64 bytes = 0;   // the two scripts' sizes when they were found
};

// A small program's two scripts as the check of its cache read them, with
// their digests: when the cache does not match, the parse takes them from
// here instead of reading and digesting them again.
struct ProgramLoader::ReadPair {
    bool read = false;
    QByteArray prg, prf;
    QStringList digests;   // md5Hex of prg and of prf
};

ProgramLoader::ProgramLoader(Tdm_form &dm, const QString &sharedDir, const QString &privateDir)
    : dm(dm), caches(sharedDir, privateDir)
{
}

void ProgramLoader::setFolders(const QString &sharedDir, const QString &privateDir)
{
    caches.setFolders(sharedDir, privateDir);
}

QList<CacheTable> ProgramLoader::cacheTables() const
{
    QList<CacheTable> out;
    const QStringList &tables = programCacheTableNames();
    const QStringList &files = programCacheFileNames();
    for (int i = 0; i < tables.size(); ++i)
        out.append(CacheTable{&dm.tableRef(tables.at(i)), files.at(i)});
    return out;
}

QString ProgramLoader::loadedProgram() const
{
    const Table &t = *dm.t_programmi;
    const std::vector<int> rows = t.allRowsInOrder();
    return rows.empty() ? QString() : t.rowValue(rows.front(), t.col(QStringLiteral("nome"))).toString();
}

QString ProgramLoader::viewsFileName() const
{
    const Table &app = *dm.t_applicazione;
    const std::vector<int> rows = app.allRowsInOrder();
    QString name = rows.empty() ? QString() : app.rowValue(rows.front(), app.col(QStringLiteral("views"))).toString();
    if (name.isEmpty())
        name = kDefaultViewsFile;
    if (!isSafeRelativePath(name))
        throw ScriptError(QStringLiteral("Invalid views file name %1").arg(quoted(name)));
    return name;
}

QString ProgramLoader::viewsFilePath() const
{
    const QString name = viewsFileName();
    if (!privateDir().isEmpty()) {
        const QString p = resolvePathForWrite(privateDir(), name);
        if (QFileInfo(p).isFile())
            return p;
    }
    return resolvePathForWrite(sharedDir(), name);
}

bool ProgramLoader::findSide(const QString &program, Side &side) const
{
    for (bool priv : {true, false}) {
        const QString folder = caches.sideFolder(priv);
        if (folder.isEmpty())
            continue;
        const QString prg = findPathCaseInsensitive(folder, program + kPrg);
        const QString prf = findPathCaseInsensitive(folder, program + kPrf);
        if (prg.isEmpty() || prf.isEmpty())
            continue;
        // One status of each script tells both that it is a file and its size.
        const QFileInfo prgInfo(prg), prfInfo(prf);
        if (!prgInfo.isFile() || !prfInfo.isFile())
            continue;
        side.isPrivate = priv;
        side.prg = prg;
        side.prf = prf;
        side.bytes = prgInfo.size() + prfInfo.size();
        side.viewModels = program == viewModelsProgramName();
        if (side.viewModels) {
            side.prf = viewsFilePath();
            side.definition = side.prf;
            side.bytes = prgInfo.size() + QFileInfo(side.prf).size();
        }
        return true;
    }
    return false;
}

QString ProgramLoader::interruptedSaveMarker(const QString &program) const
{
    return privateDir().isEmpty() ? QString() : caches.programCacheFolder(program, true) + kInterruptedSaveMarker;
}

// Asks about the marker of an interrupted save of the program, when there is
// one, and does what the developer chose; false when the load is to load
// nothing. The marker goes once the choice is carried out; a backup that
// cannot be put back throws FileError naming it and leaves the marker.
bool ProgramLoader::settleInterruptedSave(const QString &program, ProgramLoadResult &result)
{
    const QString marker = interruptedSaveMarker(program);
    if (marker.isEmpty() || !QFileInfo(marker).isFile())
        return true;
    result.interruptedSave = true;
    // Only pairs that stay inside the private folder count: a backup in
    // bak/ and the file it restores.
    QList<QPair<QString, QString>> pairs;
    QStringList backups;
    const QStringList lines = splitLines(decodeAnsi(readFileBytes(marker)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(QLatin1Char('\t'));
        if (parts.size() != 2 || !isSafeRelativePath(parts.at(0)) || !isSafeRelativePath(parts.at(1))
            || !parts.at(0).startsWith(QStringLiteral("bak/")) || !parts.at(0).endsWith(QStringLiteral(".q7bak")))
            continue;
        pairs.append({parts.at(0), parts.at(1)});
        backups << parts.at(0);
    }
    const QString question = interruptedSaveQuestion(program, backups);
    if (backups.isEmpty()) {
        if (prompter().askYesNo(question) != Answer::Yes)
            return false;
    } else {
        const Answer a = prompter().askYesNoCancel(question);
        if (a == Answer::Cancel)
            return false;
        if (a == Answer::Yes) {
            // Every backup is read before anything is put back.
            QList<QByteArray> bytes;
            for (const auto &pair : pairs)
                bytes << readFileBytes(joinPath(privateDir(), pair.first));
            for (qsizetype i = 0; i < pairs.size(); ++i)
                writeFileAtomic(joinPath(privateDir(), pairs.at(i).second), bytes.at(i));
            result.backupRestored = true;
        }
    }
    if (!QFile::remove(marker) && QFileInfo::exists(marker))
        throw FileError(QStringLiteral("Cannot delete file %1").arg(quoted(marker)));
    return true;
}

void ProgramLoader::releaseTables()
{
    if (beforeTablesReplaced && !beforeTablesReplaced())
        throw SilentAbort{};
}

void ProgramLoader::svuota_tab_prg()
{
    releaseTables();
    std::vector<Table *> tables;
    for (const CacheTable &ct : cacheTables())
        tables.push_back(ct.table);
    LoadingGuard guard(dm, LoadFlag::Program, tables, tables);
    for (Table *t : tables)
        t->emptyTable();
    dm.t_value_list->emptyTable();
}

// True when the cache's record holds the digests of the side's scripts. A
// small program's scripts (not the view models', whose views file may be
// missing) are read whole for it into pair, when they are the files the
// record is about; any other is digested from its file.
bool ProgramLoader::scriptsMatchCache(const QString &program, const Side &side, ReadPair &pair) const
{
    if (side.bytes >= threadedProgramBytes || side.viewModels
        || caches.scriptPath(program + kPrg, side.isPrivate) != side.prg
        || caches.scriptPath(program + kPrf, side.isPrivate) != side.prf)
        return caches.programScriptsMatch(program, side.isPrivate, side.definition);
    try {
        pair.prg = readFileBytes(side.prg);
        pair.prf = readFileBytes(side.prf);
    } catch (const FileError &) {
        pair = ReadPair();
        return false;
    }
    pair.digests = QStringList{md5Hex(pair.prg), md5Hex(pair.prf)};
    pair.read = true;
    return caches.programScriptsMatch(program, side.isPrivate, pair.digests);
}

bool ProgramLoader::loadFromCache(const QString &program, const Side &side, QString &error, ReadPair &pair)
{
    // The digests of the scripts are checked while every table's file is
    // read into rows prepared for it (the files side by side); the tables
    // are replaced only when the cache is valid and all of them are ready,
    // so a cache that does not load leaves them as they were.
    // Without a record or a table file there is nothing to check or read.
    if (!caches.programCacheFilesExist(program, side.isPrivate))
        return false;
    const QList<CacheTable> tables = cacheTables();
    std::vector<Table *> list;
    for (const CacheTable &ct : tables)
        list.push_back(ct.table);
    bool valid = false;
    std::atomic<bool> invalid{false};   // stops the reads not yet begun
    std::vector<TableContent> contents;
    QString readError;
    runAll({
        [&] {
            valid = scriptsMatchCache(program, side, pair);
            invalid = !valid;
        },
        [&] {
            try {
                contents = caches.readProgramCache(program, tables, side.isPrivate, &invalid);
                // A cache of another program (a copied folder) is not this one's.
                const QString holds = cachedProgramName(contents, tables);
                if (holds != program)
                    throw TableError(QStringLiteral("The cache of program %1 holds program %2")
                                         .arg(quoted(program), quoted(holds)));
            } catch (const std::exception &e) {
                readError = QString::fromUtf8(e.what());
            }
        },
    });
    if (!valid)
        return false;
    if (!readError.isEmpty()) {
        error = readError;
        return false;
    }
    LoadingGuard guard(dm, LoadFlag::Program, list, list);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->replaceRows(std::move(contents[i]));
    int lastId = 0;
    const Table &task = *dm.t_task;
    const int idCol = task.col(QStringLiteral("id"));
    for (int r : task.allRowsInOrder())
        lastId = std::max(lastId, task.rowValue(r, idCol).toInt());
    dm.last_view_id = lastId;
    return true;
}

void ProgramLoader::writeCacheAfterParse(const QString &program, const Side &side, const QStringList &digests,
                                         ProgramLoadResult &result)
{
    // The cache goes to the side that was parsed, with the digests of the
    // bytes that were parsed: a side's caches belong to that side's scripts.
    try {
        const QString other = caches.sideFolder(!side.isPrivate);
        if (!other.isEmpty() && QFileInfo(other).isDir()) {
            try {
                makePath(caches.cacheFolder(!side.isPrivate));
            } catch (const FileError &) {
            }
        }
        caches.writeProgramCacheInPlace(caches.programCacheFiles(program, cacheTables(), side.isPrivate, &encoded),
                                        digests, side.definition);
    } catch (const std::exception &e) {
        // The load stands; the next one parses again.
        result.cacheError = QString::fromUtf8(e.what());
        try {
            caches.discardProgramCache(program, side.isPrivate);
        } catch (const std::exception &) {
        }
    }
}

void ProgramLoader::parseScripts(const QString &program, const Side &side, ProgramLoadResult &result,
                                 const ReadPair &pair)
{
    const QByteArray prgBytes = pair.read ? pair.prg : readScriptBytes(side.prg);
    // The view-models program without a views file yet has no views.
    const bool prfMissing = !pair.read && side.viewModels && !QFileInfo(side.prf).isFile();
    const QByteArray prfBytes = pair.read ? pair.prf : prfMissing ? QByteArray() : readScriptBytes(side.prf);
    // The digests are taken beside the parse, unless the cache check took them.
    std::optional<PairDigests> digesting;
    if (!pair.read)
        digesting.emplace(prgBytes, prfBytes, prfMissing);

    ProgramReadOptions o;
    o.program = program;
    o.prgFile = side.prg;
    o.prfFile = side.prf;
    o.hooks = hooks;
    QString declared;
    o.declaredName = &declared;
    ProgramRows rows = parseProgramScripts(scriptTextFromBytes(prgBytes), scriptTextFromBytes(prfBytes), o);
    fillProgramTables(dm, rows);
    disposeLater(std::move(rows));
    if (!declared.isEmpty() && declared != program)
        prompter().inform(declaredNameMessage(side.prg, declared, program));
    const QStringList pairDigests = pair.read ? pair.digests : digesting->get();
    knownDigests.clear();
    if (side.bytes < threadedProgramBytes) {
        knownDigests.push_back({prgBytes, pairDigests.at(0)});
        if (!prfMissing)
            knownDigests.push_back({prfBytes, pairDigests.at(1)});
    }
    writeCacheAfterParse(program, side, pairDigests, result);
}

QString ProgramLoader::scriptDigest(const QByteArray &bytes) const
{
    for (const KnownDigest &k : knownDigests)
        if (k.bytes == bytes)
            return k.digest;
    return md5Hex(bytes);
}

ProgramLoadResult ProgramLoader::prg_importExecute(const QString &program)
{
    checkProgramName(program);
    releaseTables();
    // program_loading is set before the first hook runs and cleared before
    // the last one.
    HookScope scope(nullptr, abilitaprgtab);
    LoadingGuard guard(dm, LoadFlag::Program);
    if (disabilitaprgtab)
        disabilitaprgtab();

    ProgramLoadResult result;
    if (!settleInterruptedSave(program, result))
        return result;
    Side side;
    if (!findSide(program, side)) {
        prompter().inform(unknownProgramMessage(program));
        return result;
    }
    // A small program is read on this thread alone: handing its pieces to
    // other threads costs more than it gains.
    SerialScope serial(side.bytes < threadedProgramBytes);
    result.isPrivate = side.isPrivate;
    result.prgPath = side.prg;
    result.prfPath = side.prf;

    QString cacheError;
    ReadPair pair;
    if (loadFromCache(program, side, cacheError, pair)) {
        result.source = side.isPrivate ? ProgramSource::UserCache : ProgramSource::GlobalCache;
    } else {
        parseScripts(program, side, result, pair);
        result.source = side.isPrivate ? ProgramSource::UserScript : ProgramSource::GlobalScript;
        if (!cacheError.isEmpty())
            result.cacheError = cacheError + (result.cacheError.isEmpty() ? QString() : QStringLiteral("\n") + result.cacheError);
    }
    dm.t_task->setFiltered(false);
    dm.t_value_list->emptyTable();
    dm.program_modified = false;
    result.caption = programEditingCaption(program, result.source);
    if (onEditingCaption)
        onEditingCaption(result.caption);
    return result;
}

// --- save --------------------------------------------------------------------------

ProgramScripts ProgramLoader::buildScripts(const QString &program) const
{
    ProgramWriteOptions o;
    o.program = program;
    o.hooks = hooks;
    ProgramRows rows = programRowsFromRepository(dm);
    ProgramScripts scripts = writeProgramScripts(rows, o);
    disposeLater(std::move(rows));
    return scripts;
}

qint64 ProgramLoader::heldRowCount() const
{
    qint64 rows = 0;
    for (const CacheTable &ct : cacheTables())
        rows += ct.table->totalRowCount();
    return rows;
}

ProgramSaveResult ProgramLoader::prg_exportExecute(const QString &program)
{
    HookScope scope(disabilitaprgtab, abilitaprgtab);
    return ProgramSave(*this, program).run();
}

} // namespace kv
