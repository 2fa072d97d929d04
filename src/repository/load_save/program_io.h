// Loading a program into the sixteen per-program tables and saving it back.
//
// Loading program P takes the developer's private folder when it holds both
// P.prg and P.prf, else the shared folder when it does; from that side it
// takes the program cache when its digests match the scripts, else it parses
// the scripts and rewrites the cache. The caller shows which of the four
// sources was used ("Program P from user cache", ...).
//
// The view-models program "_q7viewmodels" is placed by the same test (its
// .prf is a placeholder), but its definition script is the application's
// views file, taken from the private folder when it is there, else from the
// shared one; its cache records the digest of the views file actually read,
// so a changed views file invalidates it.
//
// Saving copies the private pair (when there is one) into private_dir +
// "bak/" under a time stamp of its own (no backup replaces another), writes the new pair into the private folder (and
// into the shared folder when the program is new there), then a fresh cache
// with the digests of the bytes written. A save under another name is a copy:
// it gets no cache.
//
// A load that fails leaves the tables as they were and the repository's load
// flags as before the call, so numbering and cascades work again.
#pragma once

#include "repository/program/program_script.h"
#include "repository/text/script_cache.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {

class Tdm_form;
class Table;

enum class ProgramSource { None, UserScript, UserCache, GlobalScript, GlobalCache };

// " from user script", " from user cache", " from global script",
// " from global cache"; "" for None.
QString programSourceSuffix(ProgramSource source);
// "Program " + program + the suffix.
QString programEditingCaption(const QString &program, ProgramSource source);
// "Unknown program " + program.
QString unknownProgramMessage(const QString &program);
// The warning of a declaration script that declares another program than
// its file name: the scripts are loaded as the file's program.
QString declaredNameMessage(const QString &file, const QString &declared, const QString &program);

// The view-models program and the views file used when the application
// record names none.
const QString &viewModelsProgramName();
inline const QString kDefaultViewsFile = QStringLiteral("view_repository.inc");

// The time stamp of a backup: date and time with "_" separators, a blank
// between them, and the milliseconds ("2024_03_07 09_05_00_250"). A save
// that finds a backup of that stamp adds "_2", "_3", ...
QString backupStamp(const QDateTime &when);

// The marker a save of program P keeps beside the program's private cache
// (private_dir + "__source__/" + P + "/save.pending") from before the
// first of its scripts is replaced until both are in place; the program
// scan, the team scripts and git never look there. Its text: the line
// "Interrupted save of program " + P, then one line per backup file of the
// save, the backup's path and the path of the file it restores, both
// relative to the private folder and separated by a tab; CR LF after each.
inline const QString kInterruptedSaveMarker = QStringLiteral("save.pending");
QByteArray interruptedSaveMarkerBytes(const QString &program, const QStringList &lines);
// The question a load asks when it finds the marker, naming the backup pair
// (paths relative to the private folder). With a backup pair it is asked
// with the buttons Yes (restore the pair, then load it), No (load the
// scripts as they are) and Cancel (load nothing); without one (the save
// made the program) with Yes (load as they are) and No (load nothing).
QString interruptedSaveQuestion(const QString &program, const QStringList &backups);

struct ProgramLoadResult {
    ProgramSource source = ProgramSource::None;   // None: unknown program, nothing loaded
    QString caption;          // the "Editing object" caption ("" when unknown)
    QString prgPath;          // the scripts of the chosen side (the views file
    QString prfPath;          // for the view-models program; it may not exist)
    bool isPrivate = false;
    bool loaded() const { return source != ProgramSource::None; }
    // A cache that could not be loaded (the scripts were parsed instead) or
    // written after a parse (the load itself succeeded): the error's text.
    QString cacheError;
    // The load found the marker of an interrupted save and asked about it;
    // with source None the developer chose to load nothing.
    bool interruptedSave = false;
    bool backupRestored = false;   // the backup pair was put back first
};

struct ProgramSaveResult {
    QString program;          // the name written under
    QStringList written;      // the script files written, in order
    QStringList backups;      // the backup files made
    bool cacheWritten = false;
    QString cacheError;       // the cache could not be written: the error's text
};

class ProgramLoader {
public:
    // sharedDir and privateDir end with "/" (added when missing).
    ProgramLoader(Tdm_form &dm, const QString &sharedDir, const QString &privateDir);

    void setFolders(const QString &sharedDir, const QString &privateDir);
    const QString &sharedDir() const { return caches.sharedDir(); }
    const QString &privateDir() const { return caches.privateDir(); }
    const ScriptCaches &scriptCaches() const { return caches; }

    // The main window's hooks run at the start and at the end of a load and
    // of a save (also when they fail).
    std::function<void()> disabilitaprgtab;
    std::function<void()> abilitaprgtab;
    // Asked before a load or an emptying replaces the per-program tables:
    // whoever still edits them (the form designer) lets go first, its own
    // save offered. False stops the step with SilentAbort, nothing changed.
    std::function<bool()> beforeTablesReplaced;
    // Runs beforeTablesReplaced; a step that offers other saves before it
    // replaces the tables calls it ahead of them.
    void releaseTables();
    // Gets the "Editing object" caption after each successful load.
    std::function<void(const QString &caption)> onEditingCaption;
    // The clock of the backup stamps.
    std::function<QDateTime()> clock;
    // Called after each script file a save has put in place, with its path,
    // on the thread that wrote it (tests stop a save there).
    std::function<void(const QString &path)> onFileReplaced;
    // The form functions' reader and writer (nullptr: the repository's own).
    const ProgramScriptHooks *hooks = nullptr;

    // Loads program P. When the last save of P was interrupted (its marker
    // is there) the load first asks interruptedSaveQuestion through the
    // prompter and loads nothing until the developer has chosen; restoring
    // puts the backup pair back over the private pair. An unknown program shows "Unknown program " + P through
    // the prompter, leaves the tables as they are and returns source None.
    // Throws ScriptError, TableError or FileError when the scripts cannot be
    // read; the tables then keep the program held before.
    ProgramLoadResult prg_importExecute(const QString &program);

    // Saves the program held in the tables under `program` (empty: its own
    // name), as the transaction of program_save.h. Throws ScriptError, TableError or FileError when it cannot; a
    // file that cannot be written throws FileError naming it, after the
    // files this save had replaced got their old bytes back.
    ProgramSaveResult prg_exportExecute(const QString &program = QString());

    // Empties the sixteen per-program tables and the value list, each left
    // open and empty.
    void svuota_tab_prg();

    // The two scripts of the program held in the tables, as a save under
    // `program` (empty: its own name) would write them.
    ProgramScripts buildScripts(const QString &program = QString()) const;

    // File name of the views file (t_applicazione.views, else the default).
    QString viewsFileName() const;
    // Where the view-models program's views file is read from: the private
    // copy when there is one, else the shared one (which may not exist).
    QString viewsFilePath() const;
    // The interrupted-save marker of program P ("" without a private folder).
    QString interruptedSaveMarker(const QString &program) const;

    // The program held in the tables (t_programmi.nome); "" when none.
    QString loadedProgram() const;

    // The sixteen tables with their cache files, in the cache's order.
    QList<CacheTable> cacheTables() const;
    // The rows of the sixteen tables.
    qint64 heldRowCount() const;

    // A program's read, write and cache run on several threads only from
    // this size on (its two scripts' bytes for a load, the rows of its
    // sixteen tables for a save); below it the hand-offs cost more than
    // they gain. Tests set them to 0 to take the threaded path.
    qint64 threadedProgramBytes = 256 * 1024;
    qint64 threadedProgramRows = 4000;

    // The cache bytes of each table as the last cache write made them; the
    // save's cache encodes only the tables changed since.
    ScriptCaches::EncodedTables &encodedCacheTables() { return encoded; }

    // The digest (md5Hex) of a script's bytes. The bytes of the last small
    // pair parsed are kept with their digests: a save that writes the same
    // bytes back takes them from there instead of digesting again.
    QString scriptDigest(const QByteArray &bytes) const;

private:
    struct Side;
    struct ReadPair;
    bool findSide(const QString &program, Side &side) const;
    bool settleInterruptedSave(const QString &program, ProgramLoadResult &result);
    bool scriptsMatchCache(const QString &program, const Side &side, ReadPair &pair) const;
    bool loadFromCache(const QString &program, const Side &side, QString &error, ReadPair &pair);
    void parseScripts(const QString &program, const Side &side, ProgramLoadResult &result, const ReadPair &pair);
    void writeCacheAfterParse(const QString &program, const Side &side, const QStringList &digests,
                              ProgramLoadResult &result);

    Tdm_form &dm;
    ScriptCaches caches;
    ScriptCaches::EncodedTables encoded;
    struct KnownDigest {
        QByteArray bytes;
        QString digest;
    };
    std::vector<KnownDigest> knownDigests;
};

} // namespace kv
