// The program save transaction: plan, stage, write, roll back or commit.
#include "repository/load_save/program_save.h"

#include "platform/file_exclusive.h"
#include "platform/file_util.h"
#include "platform/parallel.h"
#include "repository/app/app_scripts.h"
#include "repository/program/program_script_common.h"
#include "repository/text/script_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace kv {

namespace {

const QString kPrg = QStringLiteral(".prg");
const QString kPrf = QStringLiteral(".prf");

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

ProgramSave::ProgramSave(ProgramLoader &loader, const QString &program)
    : loader(loader), caches(loader.scriptCaches()), requested(program)
{
}

ProgramSaveResult ProgramSave::run()
{
    // A small program is written on this thread alone, file after file, and
    // its cache rewritten in place once the scripts are in place; a large
    // one writes its files side by side and stages its cache beside the old
    // one while the scripts are written.
    threaded = loader.heldRowCount() >= loader.threadedProgramRows;
    SerialScope serial(!threaded);
    plan();
    stage();
    write();
    commit();
    return result;
}

// The name written under and the files this save writes, in order: the pair
// in the private folder (and in the shared one when the program is new
// there); for the view models the declaration, the views file and the
// placeholder that makes the private copy the one that is loaded.
void ProgramSave::plan()
{
    own = loader.loadedProgram();
    if (own.isEmpty())
        throw ScriptError(QStringLiteral("There is no program to save"));
    P = requested.isEmpty() ? own : requested;
    if (!isSafeName(P))
        throw ScriptError(QStringLiteral("Invalid program name %1").arg(quoted(P)));
    const QString priv = loader.privateDir(), shared = loader.sharedDir();
    if (priv.isEmpty())
        throw ScriptError(QStringLiteral("There is no private folder to save program %1 into").arg(quoted(P)));
    viewModels = P == viewModelsProgramName();
    auto add = [this](const QString &path, Content c) { targets.push_back(Target{path, c, false, {}, false}); };
    if (!viewModels) {
        add(resolvePathForWrite(priv, P + kPrg), Content::Prg);
        add(resolvePathForWrite(priv, P + kPrf), Content::Prf);
        if (findPathCaseInsensitive(shared, P + kPrg).isEmpty()) {
            add(resolvePathForWrite(shared, P + kPrg), Content::Prg);
            add(resolvePathForWrite(shared, P + kPrf), Content::Prf);
        }
    } else {
        add(resolvePathForWrite(priv, P + kPrg), Content::Prg);
        definition = resolvePathForWrite(priv, loader.viewsFileName());
        add(definition, Content::Prf);
        if (findPathCaseInsensitive(priv, P + kPrf).isEmpty())
            add(resolvePathForWrite(priv, P + kPrf), Content::Placeholder);
    }
    // The view-models program's definition script is its views file: that
    // is the one backed up with the declaration.
    backupDefinition = viewModels ? definition : findPathCaseInsensitive(priv, P + kPrf);
    when = loader.clock ? loader.clock() : QDateTime::currentDateTime();
    // A save under the loaded program's name leaves a fresh cache; a copy
    // under another name gets none.
    withCache = requested.isEmpty() || requested == own;
    result.program = P;
}

// The backup of the pair on disk and the old bytes of the files to be
// replaced are taken from the disk while the scripts and the cache's files
// are built from the tables; nothing is replaced before all of it is done.
// A backup that cannot be written stops the save, and so does an old file
// that cannot be read or scripts that cannot be built.
void ProgramSave::stage()
{
    // On one thread the old bytes come first and the backup takes the
    // pair's bytes from them; on several the two read side by side.
    std::future<void> oldBytes = startTask<void>([this] {
        for (Target &t : targets) {
            t.existed = QFileInfo(t.path).isFile();
            if (t.existed)
                t.old = readFileBytes(t.path);
        }
    });
    std::future<QStringList> backup = startTask<QStringList>([this] {
        makePath(loader.privateDir());
        return backupPair();
    });
    auto dropBackup = [&] {
        oldBytes.wait();
        try {
            for (const QString &f : backup.get())
                QFile::remove(f);
        } catch (const std::exception &) {
        }
    };
    try {
        ProgramScripts scripts = loader.buildScripts(P);
        prgBytes = scripts.prgBytes();
        prfBytes = scripts.prfBytes();
        disposeLater(std::move(scripts));
        if (viewModels)
            placeholder = scriptBytes(viewModelsPrfLines());
    } catch (...) {
        dropBackup();
        throw;
    }
    // The cache's files are made from the tables now; they are written
    // beside the cache while the scripts are written (write), and replace
    // the cache's files once the scripts are in place (commit).
    if (withCache) {
        try {
            cacheFiles = caches.programCacheFiles(P, loader.cacheTables(), true, &loader.encodedCacheTables());
            cacheReady = true;
        } catch (const std::exception &e) {
            result.cacheError = errorText(e);
        }
    }
    oldBytes.wait();
    result.backups = backup.get();
    oldBytes.get();
}

// Each file and the marker of the save under way are written into
// temporary files (side by side for a large program) while the staged cache
// files are written beside the cache and the digests of the new scripts are
// taken; then all of them are flushed to the disk together, so the save
// waits for the disk once. Only then does the marker take its name, and the
// files theirs in order: no script is replaced before the marker and every
// new byte are on the disk. When a file cannot be written nothing is
// replaced; when one cannot take its name the save rolls back. Either way
// the error of the first file that failed, in order, is thrown.
void ProgramSave::write()
{
    std::future<QStringList> digests = startTask<QStringList>([this] {
        return QStringList{loader.scriptDigest(prgBytes), loader.scriptDigest(prfBytes)};
    });
    std::vector<std::optional<StagedWrite>> staged(targets.size());
    std::vector<std::future<void>> writes;
    writes.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const QString &path = targets[i].path;
        const QByteArray &bytes = bytesOf(targets[i].content);
        std::optional<StagedWrite> &into = staged[i];
        writes.push_back(startTask<void>([&path, &bytes, &into] {
            makePath(QFileInfo(path).absolutePath());
            into.emplace(path, bytes);
        }));
    }
    std::future<void> cacheWrite;
    if (cacheReady && threaded) {
        cacheWrite = startTask<void>([this] {
            makeSharedCacheFolder();
            caches.stageProgramCacheFiles(cacheFiles);
        });
    }
    std::exception_ptr failed;
    std::optional<StagedWrite> markerWrite;
    try {
        markerWrite = stageMarker();
    } catch (const FileError &) {
        failed = std::current_exception();
    }
    for (std::future<void> &w : writes)
        w.wait();
    if (cacheReady && threaded) {
        try {
            cacheWrite.get();
        } catch (const std::exception &e) {
            // A cache that cannot be written is dropped; the save goes on.
            result.cacheError = errorText(e);
            caches.dropStagedProgramCacheFiles(cacheFiles);
            cacheReady = false;
        }
    }
    for (std::future<void> &w : writes) {
        try {
            w.get();
        } catch (const FileError &) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    pairDigests = digests.get();
    if (!failed) {
        try {
            markerWrite->flush();
            for (std::optional<StagedWrite> &f : staged)
                f->flush();
            markerWrite->publish();
        } catch (const FileError &) {
            failed = std::current_exception();
        }
    }
    for (std::size_t i = 0; i < targets.size() && !failed; ++i) {
        try {
            staged[i]->publish();
            targets[i].replaced = true;
            if (loader.onFileReplaced)
                loader.onFileReplaced(targets[i].path);
        } catch (const FileError &) {
            failed = std::current_exception();
        }
    }
    if (failed) {
        staged.clear();
        markerWrite.reset();
        // Backups that are further names of scripts the failed save left in
        // place would change with them if those were later written in
        // place; with the pair whole as it was, they carry nothing and go.
        if (rollBack() && linkedBackups)
            for (const QString &f : result.backups)
                QFile::remove(f);
        std::rethrow_exception(failed);
    }
    // Both scripts are in place.
    unmarkInterrupted();
    for (const Target &t : targets)
        result.written << t.path;
}

// The marker of a save under way, staged with the files: it takes its name
// (flushed to the disk) before the first script is replaced, so a save that
// ends before both are in place (a kill, a crash, a power cut) leaves it for
// the next load to find. It names the backup pair and the files that pair
// restores.
StagedWrite ProgramSave::stageMarker()
{
    marker = loader.interruptedSaveMarker(P);
    const QString priv = loader.privateDir();
    const QDir from(priv);
    QStringList lines;
    const QStringList restores = {resolvePathForWrite(priv, P + kPrg), backupDefinition};
    for (int i = 0; i < result.backups.size() && i < restores.size(); ++i)
        lines << from.relativeFilePath(result.backups.at(i)) + QLatin1Char('\t') + from.relativeFilePath(restores.at(i));
    const QString folder = QFileInfo(marker).absolutePath();
    madeMarkerFolder = !QFileInfo(folder).isDir();
    makePath(folder);
    return StagedWrite(marker, interruptedSaveMarkerBytes(P, lines));
}

// The save is no longer one a load must ask about. A folder made for the
// marker alone goes with it (a copy under a new name gets no cache).
void ProgramSave::unmarkInterrupted()
{
    QFile::remove(marker);
    if (madeMarkerFolder)
        QDir().rmdir(QFileInfo(marker).absolutePath());
}

// The files that were replaced get their old bytes back (new ones are
// removed), the last one first, so the scripts on disk stay one whole pair;
// the staged cache files go and the cache in place stays as it was.
bool ProgramSave::rollBack()
{
    if (cacheReady && threaded)
        caches.dropStagedProgramCacheFiles(cacheFiles);
    cacheReady = false;
    bool whole = true;
    for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
        if (!t->replaced)
            continue;
        try {
            if (t->existed)
                writeFileAtomic(t->path, t->old);
            else if (!QFile::remove(t->path) && QFileInfo::exists(t->path))
                whole = false;
        } catch (const FileError &) {
            whole = false;
        }
    }
    // Scripts that could not all be put back stay marked: the next load
    // asks about them.
    if (whole)
        unmarkInterrupted();
    return whole;
}

// The staged cache files take the cache's names, then the digest record of
// the bytes written makes them valid. A cache that cannot be committed is
// discarded: the next load parses the scripts.
void ProgramSave::commit()
{
    if (cacheReady) {
        try {
            if (threaded) {
                caches.commitProgramCacheFiles(cacheFiles);
                caches.writeProgramCacheRecord(cacheFiles, pairDigests, definition);
            } else {
                makeSharedCacheFolder();
                caches.writeProgramCacheInPlace(cacheFiles, pairDigests, definition, true);
            }
            result.cacheWritten = true;
        } catch (const std::exception &e) {
            result.cacheError = errorText(e);
            if (threaded)
                caches.dropStagedProgramCacheFiles(cacheFiles);
        }
    }
    if (withCache && !result.cacheWritten) {
        try {
            caches.discardProgramCache(P, true);
        } catch (const std::exception &) {
        }
    }
}

// Both sides get their cache folder, as every cache write makes them; a
// shared side that cannot take it does not stop the cache.
void ProgramSave::makeSharedCacheFolder() const
{
    const QString shared = loader.sharedDir();
    if (!shared.isEmpty() && QFileInfo(shared).isDir()) {
        try {
            makePath(caches.cacheFolder(false));
        } catch (const FileError &) {
        }
    }
}

const QByteArray &ProgramSave::bytesOf(Content c) const
{
    return c == Content::Prg ? prgBytes : c == Content::Prf ? prfBytes : placeholder;
}

// Puts the private pair as it stands into bak/ under the save's stamp; a
// missing definition script has no backup. A script that is a plain file
// with no other name is backed up as a second name of that same file: the
// rename that puts the new script in place leaves the old file under the
// backup's name alone, so its bytes need neither a copy nor a flush of
// their own. Otherwise (a link, a file with other names, a file system
// without hard links) the backup is a copy. The old scripts stay in place
// until the new ones replace them.
QStringList ProgramSave::backupPair()
{
    const QString priv = loader.privateDir();
    const QString prg = findPathCaseInsensitive(priv, P + kPrg);
    if (prg.isEmpty())
        return {};
    const bool hasPrf = !backupDefinition.isEmpty() && QFileInfo(backupDefinition).isFile();
    const QString bak = joinPath(priv, QStringLiteral("bak/"));
    makePath(bak);
    if (hasOneName(prg) && (!hasPrf || hasOneName(backupDefinition))) {
        const auto linked = nameBackupPair(
            bak, hasPrf, [&](const QString &name) { return linkExclusive(prg, name); },
            [&](const QString &name) { return linkExclusive(backupDefinition, name); });
        if (linked) {
            linkedBackups = true;
            return *linked;
        }
    }

    auto bytesOnDisk = [this](const QString &path) {
        if (!threaded)
            for (const Target &t : targets)
                if (t.existed && t.path == path)
                    return t.old;
        return readFileBytes(path);
    };
    const QByteArray prgOld = bytesOnDisk(prg);
    const QByteArray prfOld = hasPrf ? bytesOnDisk(backupDefinition) : QByteArray();
    // Both copies are written whole (side by side) before either gets its
    // name; when one cannot be written, neither is kept and the first one's
    // error (in this order) is thrown.
    std::unique_ptr<ExclusiveFile> prgFile, prfFile;
    std::vector<std::function<void()>> writes;
    writes.push_back([&] { prgFile = std::make_unique<ExclusiveFile>(bak, prgOld); });
    if (hasPrf)
        writes.push_back([&] { prfFile = std::make_unique<ExclusiveFile>(bak, prfOld); });
    runAll(writes);
    prgFile->flush();
    if (prfFile)
        prfFile->flush();
    const auto publish = [](ExclusiveFile &f, const QString &name) {
        return f.publishAs(name) ? LinkResult::Linked : LinkResult::Taken;
    };
    return *nameBackupPair(
        bak, hasPrf, [&](const QString &name) { return publish(*prgFile, name); },
        [&](const QString &name) { return publish(*prfFile, name); });
}

// The stamp has milliseconds, and a counter when a pair of that name is
// already there. The names are taken exclusively, the declaration's first:
// a save that finds it taken (another save of the same moment, in this
// process or another) goes on to the next counter, so every save keeps its
// own backup and none replaces another. Nothing when the names cannot be
// given here (no hard links), with no name left taken.
std::optional<QStringList> ProgramSave::nameBackupPair(const QString &bak, bool hasPrf, const BackupNamer &prgAs,
                                                       const BackupNamer &prfAs) const
{
    const QString stamp = P + QLatin1Char('_') + backupStamp(when);
    for (int n = 1; n <= 100000; ++n) {
        const QString base = bak + stamp + (n == 1 ? QString() : QLatin1Char('_') + QString::number(n));
        const QString prgName = base + QStringLiteral(".prg.q7bak"), prfName = base + QStringLiteral(".prf.q7bak");
        const LinkResult first = prgAs(prgName);
        if (first == LinkResult::Unsupported)
            return std::nullopt;
        if (first == LinkResult::Taken)
            continue;
        try {
            // A definition backup of that name left by another save makes
            // the name taken too: a pair is always of one save.
            const LinkResult second = hasPrf ? prfAs(prfName)
                                             : QFileInfo::exists(prfName) ? LinkResult::Taken : LinkResult::Linked;
            if (second != LinkResult::Linked) {
                QFile::remove(prgName);
                if (second == LinkResult::Unsupported)
                    return std::nullopt;
                continue;
            }
        } catch (...) {
            QFile::remove(prgName);
            throw;
        }
        QStringList made{prgName};
        if (hasPrf)
            made << prfName;
        return made;
    }
    throw FileError(QStringLiteral("Cannot find a free backup name for %1 in %2").arg(quoted(stamp), quoted(bak)));
}

} // namespace kv
