// The project life cycle without its window: the names and folders of a
// project derived from its main script and the developer, the local storage
// of the repository tables, the readers of the application in their order,
// the program list, the program loader, and closing.
//
// The workbench wraps this with its progress panel, status bar and tree; the
// command-line round-trip tool uses it as it stands.
#pragma once

#include "repository/app/app_scripts.h"
#include "repository/load_save/program_io.h"
#include "repository/app/repo_scripts.h"
#include "repository/text/script_cache.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv {

class Tdm_form;

// The names and folders of an open project; folders end with "/".
struct ProjectPaths {
    QString mainScript;    // the file the project was opened from (absolute)
    QString projectName;   // its file name up to the first "."
    QString developerName;
    QString homeDir;       // the folder holding the main script's folder
    QString sharedDir;     // home + "prgs/"
    QString privateDir;    // shared + developer + "/"
};

// The file name (without folder) up to its first ".", or the whole name when
// it has none.
QString projectNameOf(const QString &fileName);
// Derives the names and folders. Throws FileError when the project or the
// developer name cannot be used as a file name (empty, "..", separators).
ProjectPaths deriveProjectPaths(const QString &mainScript, const QString &developer);

// The steps of an open, as the progress panel names them.
namespace project_step {
inline const QString StartingUp = QStringLiteral("Starting up");
inline const QString LocalStorage = QStringLiteral("Creating local storage");
inline const QString Properties = QStringLiteral("Project properties");
inline const QString Variables = QStringLiteral("Project variables");
inline const QString Tables = QStringLiteral("Project tables");
inline const QString Programs = QStringLiteral("Project programs");
} // namespace project_step

// One program script found by the scan of the program list.
struct ProgramListEntry {
    QString name;
    QString folder;       // of q7def::folder("...")
    QString module;       // of q7def::module("...")
    QString type;         // "Interface" or "Batch"
    QString modified;     // "yyyy-mm-dd hh:mm:ss", or "---"
    QString path;         // the .prg found
    bool isPrivate = false;
};

class Project {
public:
    explicit Project(Tdm_form &dm);
    ~Project();
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    // The folder of the local storage files; empty: the user's private
    // temporary folder.
    QString tempDir;
    // Told the name of each step of an open before it runs.
    std::function<void(const QString &step)> onProgress;
    // The conversion utility for applications of an older format.
    ConversionRunner *conversion = nullptr;

    // Opens the project of a main script for a developer: derives the
    // folders, creates the local storage, reads the application, its
    // variables, servers, databases and tables, and scans the programs.
    // Does nothing and returns false while a project is open. A failing step
    // throws the reader's error; the project then counts as open (its name is
    // set) until it is closed.
    bool open(const QString &mainScript, const QString &developer);
    // Empties the repository tables of the application and of the program;
    // nothing is saved.
    void close();
    bool isOpen() const { return !p.projectName.isEmpty(); }
    // True when the application declared an older definition format: the
    // conversion utility ran (or was due) and the program is to end.
    bool exitRequested() const;

    const ProjectPaths &paths() const { return p; }
    // The folder of the local storage in use (ends with "/").
    const QString &storageDir() const { return storage; }

    Tdm_form &repositoryData() { return dm; }
    RepositoryScripts &repository() { return *repo; }
    AppScripts &application() { return *app; }
    ProgramLoader &programs() { return *loader; }

    // Every table of the local storage recreated empty with its working file,
    // then the operation kinds and the view table kinds.
    void inizializza_tabelle();
    // Scans "*.prg" in the private folder, then in the shared one (skipping
    // the programs the developer holds) into elenco_prg.
    void carica_prgExecute();
    const std::vector<ProgramListEntry> &programList() const { return list; }
    // The names of the program list, in the order found.
    QStringList programNames() const;

private:
    void step(const QString &name);

    Tdm_form &dm;
    ProjectPaths p;
    QString storage;
    std::unique_ptr<RepositoryScripts> repo;
    std::unique_ptr<AppScripts> app;
    std::unique_ptr<ProgramLoader> loader;
    std::vector<ProgramListEntry> list;
};

// The program list entry of one .prg file (reads the file; FileError when it
// cannot be read).
ProgramListEntry scanProgramFile(const QString &path, bool isPrivate);

} // namespace kv
