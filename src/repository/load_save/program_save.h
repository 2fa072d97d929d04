// The save of one program as a transaction of named steps:
//
//   plan      the name written under and the files the save replaces;
//   stage     the backup pair of the scripts on disk, the old bytes of every
//             file to be replaced, the new scripts built from the tables and
//             the cache's table files written beside the cache;
//   write     a marker of the save under way put beside the program's
//             cache, every target file replaced through its own temporary
//             file (all of them flushed to the disk together before the
//             marker and then the files take their names), then the marker
//             removed;
//   roll back when a file cannot be written: the files replaced get their
//             old bytes back, in reverse order, and the staged cache goes;
//   commit    the staged cache files renamed into place, then the digest
//             record that makes them valid.
//
// Nothing on disk is replaced before the backup is complete, and a save that
// fails leaves the scripts and the cache as they were.
#pragma once

#include "platform/file_exclusive.h"
#include "platform/file_util.h"
#include "repository/load_save/program_io.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kv {

class ProgramSave {
public:
    // A save of the program held in the loader's tables under `program`
    // (empty: its own name).
    ProgramSave(ProgramLoader &loader, const QString &program);

    // Runs the steps in order. Throws ScriptError, TableError or FileError
    // as ProgramLoader::prg_exportExecute documents.
    ProgramSaveResult run();

private:
    enum class Content { Prg, Prf, Placeholder };
    // One file the save writes, with the bytes it held before.
    struct Target {
        QString path;
        Content content = Content::Prg;
        bool existed = false;
        QByteArray old;
        bool replaced = false;
    };

    void plan();
    void stage();
    StagedWrite stageMarker();
    void unmarkInterrupted();
    void write();
    // True when every replaced file got its old bytes back.
    bool rollBack();
    void commit();

    QStringList backupPair();
    using BackupNamer = std::function<LinkResult(const QString &name)>;
    std::optional<QStringList> nameBackupPair(const QString &bak, bool hasPrf, const BackupNamer &prgAs,
                                              const BackupNamer &prfAs) const;
    void makeSharedCacheFolder() const;
    const QByteArray &bytesOf(Content c) const;

    ProgramLoader &loader;
    const ScriptCaches &caches;
    QString requested;      // the name asked for ("" = own name)
    QString own;            // the program held in the tables
    QString P;              // the name written under
    bool viewModels = false;
    QString definition;     // the view-models program's views file
    QString backupDefinition;
    QDateTime when;
    std::vector<Target> targets;
    QByteArray prgBytes, prfBytes, placeholder;
    bool threaded = false;  // a program large enough to gain from threads
    bool withCache = false;
    bool cacheReady = false;
    ScriptCaches::ProgramCacheFiles cacheFiles;
    QStringList pairDigests;
    QString marker;         // the interrupted-save marker of this save
    bool madeMarkerFolder = false;
    bool linkedBackups = false; // the backups are further names of the old scripts
    ProgramSaveResult result;
};

} // namespace kv
