// Opening and closing a project, the local storage and the program list.
#include "repository/app/project.h"

#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/table.h"
#include "platform/table_files.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

namespace kv {

namespace {

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// The tables that closing a project empties.
const QStringList &closedTables()
{
    static const QStringList names = {
        QStringLiteral("t_applicazione"), QStringLiteral("t_servers"),      QStringLiteral("t_databases"),
        QStringLiteral("t_tabelle"),      QStringLiteral("t_campi"),        QStringLiteral("t_indicitesta"),
        QStringLiteral("t_indici"),       QStringLiteral("t_programmi"),    QStringLiteral("t_task"),
        QStringLiteral("t_aggreg"),       QStringLiteral("t_usa_file"),     QStringLiteral("t_select"),
        QStringLiteral("t_espressioni"),  QStringLiteral("t_form"),         QStringLiteral("t_controlliform"),
        QStringLiteral("t_azioni"),       QStringLiteral("t_operazioni"),   QStringLiteral("t_menu"),
        QStringLiteral("t_variabili_prg"), QStringLiteral("t_variabili_app"), QStringLiteral("t_modelli"),
        QStringLiteral("t_parametri"),    QStringLiteral("t_report"),       QStringLiteral("t_reportfield"),
        QStringLiteral("t_input_output"), QStringLiteral("t_printdef"),     QStringLiteral("t_value_list"),
        QStringLiteral("tmp_postab"),
    };
    return names;
}

QString firstGroup(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The time a file was last changed, in local time as "yyyy-mm-dd hh:mm:ss",
// or "---" when it cannot be told. Taken with localtime_r rather than
// through QDateTime, whose local-time conversion sets the time zone up again
// under a lock at every call and so serializes a scan on several threads;
// the scan sets it up once (tzset) before it starts.
QString modifiedText(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("---");
    const time_t when = st.st_mtime;
    struct tm local {};
    if (!::localtime_r(&when, &local))
        return QStringLiteral("---");
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

// Reads program scripts into program list entries. Each scanner has its own
// expressions, so scanners on different threads share nothing.
class ProgramScanner {
public:
    ProgramListEntry scan(const QString &path, bool isPrivate) const
    {
        ProgramListEntry e;
        e.path = path;
        e.isPrivate = isPrivate;
        e.name = projectNameOf(path);
        const QString text = decodeAnsi(readFileBytes(path));
        e.type = text.contains(QLatin1String("q7def::form")) ? QStringLiteral("Interface") : QStringLiteral("Batch");
        e.folder = firstGroup(folderRe, text);
        e.module = firstGroup(moduleRe, text);
        e.modified = modifiedText(path);
        return e;
    }

private:
    const QRegularExpression folderRe{QStringLiteral("q7def::folder\\(\\\"(.*?)\\\"\\)"),
                                      QRegularExpression::CaseInsensitiveOption};
    const QRegularExpression moduleRe{QStringLiteral("q7def::module\\(\\\"(.*?)\\\"\\)"),
                                      QRegularExpression::CaseInsensitiveOption};
};

// The names in a folder, to ask many times whether a name is there in some
// spelling: the answer of findFileCaseInsensitive from one listing.
class FolderNames {
public:
    explicit FolderNames(const QString &folder)
    {
        if (folder.isEmpty())
            return;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QString entry = it.fileName();
            exact.insert(entry);
            ++folded[entry.toCaseFolded()];
        }
    }
    // True when the folder holds name exactly, or a single entry that equals
    // it ignoring case (two such entries make the name ambiguous: not held).
    bool contains(const QString &name) const
    {
        return exact.contains(name) || folded.value(name.toCaseFolded()) == 1;
    }

private:
    QSet<QString> exact;
    QHash<QString, int> folded;
};

// True when the file holds exactly these bytes.
bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.size() != bytes.size() || !f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll() == bytes;
}

// Work for runAll: count items cut into slices of at least `least` items,
// one slice per core at most.
std::vector<std::pair<std::size_t, std::size_t>> slices(std::size_t count, std::size_t least)
{
    const std::size_t cores = coreCount();
    const std::size_t n = std::max<std::size_t>(1, std::min(cores, count / least));
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(count * i / n, count * (i + 1) / n);
    return out;
}

} // namespace

QString projectNameOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

ProjectPaths deriveProjectPaths(const QString &mainScript, const QString &developer)
{
    ProjectPaths p;
    const QFileInfo file(mainScript);
    p.mainScript = file.absoluteFilePath();
    p.projectName = projectNameOf(p.mainScript);
    p.developerName = developer;
    if (!isSafeName(p.projectName))
        throw FileError(QStringLiteral("Invalid project name %1 of file %2").arg(quoted(p.projectName), quoted(mainScript)));
    if (!isSafeName(developer))
        throw FileError(QStringLiteral("Invalid developer name %1").arg(quoted(developer)));
    // The folder that holds the main script's folder.
    p.homeDir = ensureTrailingSlash(QFileInfo(file.absolutePath()).absolutePath());
    p.sharedDir = p.homeDir + QStringLiteral("prgs/");
    p.privateDir = p.sharedDir + developer + QLatin1Char('/');
    // Holders are compared ignoring case: an existing developer folder
    // spelt in another case (the only one) is the developer's own, so that
    // the private folder and the holder of an object agree.
    const QString existing = findFileCaseInsensitive(p.sharedDir, developer);
    if (!existing.isEmpty() && existing != developer && QFileInfo(p.sharedDir + existing).isDir())
        p.privateDir = p.sharedDir + existing + QLatin1Char('/');
    return p;
}

ProgramListEntry scanProgramFile(const QString &path, bool isPrivate)
{
    return ProgramScanner().scan(path, isPrivate);
}

Project::Project(Tdm_form &dm)
    : dm(dm),
      repo(std::make_unique<RepositoryScripts>(dm, ScriptCaches())),
      app(std::make_unique<AppScripts>(dm, *repo)),
      loader(std::make_unique<ProgramLoader>(dm, QString(), QString()))
{
}

Project::~Project() = default;

bool Project::exitRequested() const { return app->exitRequested; }

void Project::step(const QString &name)
{
    if (onProgress)
        onProgress(name);
}

bool Project::open(const QString &mainScript, const QString &developer)
{
    if (isOpen())
        return false;
    step(project_step::StartingUp);
    const ProjectPaths derived = deriveProjectPaths(mainScript, developer);
    p = derived;
    repo->setCaches(ScriptCaches(p.sharedDir, p.privateDir));
    app->homeDir = p.homeDir;
    app->sharedDir = p.sharedDir;
    app->projectName = p.projectName;
    app->conversion = conversion;
    app->exitRequested = false;
    loader->setFolders(p.sharedDir, p.privateDir);
    list.clear();

    step(project_step::LocalStorage);
    inizializza_tabelle();
    step(project_step::Properties);
    app->app_import(p.mainScript);
    step(project_step::Variables);
    repo->vars_import();
    step(project_step::Tables);
    app->dbtab_import();
    step(project_step::Programs);
    carica_prgExecute();
    return true;
}

void Project::inizializza_tabelle()
{
    storage = tempDir.isEmpty() ? privateTempDir() : ensureTrailingSlash(tempDir);
    dm.createTables();
    QDir().mkpath(storage);
    // Every table's working file holds the table as created. A file left by
    // an earlier open that holds these bytes already is kept as it is; the
    // others are written side by side.
    struct Work {
        QString file;
        QByteArray bytes;
        QString table;
    };
    std::vector<Work> work;
    for (Table *t : dm.tables()) {
        QString file = dm.storageFileName(t->name(), storage, p.projectName, p.developerName);
        if (!file.isEmpty())
            work.push_back({std::move(file), t->saveToBinary(), t->name()});
    }
    std::vector<std::function<void()>> tasks;
    for (const auto &[from, to] : slices(work.size(), 8))
        tasks.push_back([&work, from = from, to = to] {
            for (std::size_t i = from; i < to; ++i)
                if (!fileHolds(work[i].file, work[i].bytes))
                    tablefiles::writeReplacing(work[i].file, work[i].bytes, work[i].table);
        });
    runAll(tasks);
}

void Project::carica_prgExecute()
{
    list.clear();
    dm.attiva_disattiva_prg(true);
    // The files to read, in the order of the list: the private folder's,
    // then the shared folder's that the developer does not hold.
    std::vector<std::pair<QString, bool>> files;
    const FolderNames held(p.privateDir);
    const auto collect = [&](const QString &folder, bool isPrivate) {
        if (folder.isEmpty())
            return;
        for (const QString &file : findFiles(folder, QStringLiteral("*.prg"))) {
            const QString name = projectNameOf(file);
            if (!isSafeName(name))
                continue;
            if (!isPrivate && !p.privateDir.isEmpty() && held.contains(name + QStringLiteral(".prg")))
                continue;   // listed from the developer's working copy
            files.emplace_back(joinPath(folder, file), isPrivate);
        }
    };
    collect(p.privateDir, true);
    collect(p.sharedDir, false);
    // The scripts are read on several threads; an error is the one of the
    // first file in the list's order that fails.
    ::tzset();
    std::vector<ProgramListEntry> found(files.size());
    std::vector<std::function<void()>> tasks;
    for (const auto &[from, to] : slices(files.size(), 64))
        tasks.push_back([&files, &found, from = from, to = to] {
            const ProgramScanner scanner;
            for (std::size_t i = from; i < to; ++i)
                found[i] = scanner.scan(files[i].first, files[i].second);
        });
    runAll(tasks);
    list = std::move(found);

    const TableSchema &s = dm.schemaOf(*dm.elenco_prg);
    const int cName = s.columnIndex(QStringLiteral("nome"));
    const int cFolder = s.columnIndex(QStringLiteral("folder"));
    const int cModule = s.columnIndex(QStringLiteral("modulo"));
    const int cType = s.columnIndex(QStringLiteral("tipo"));
    const int cTime = s.columnIndex(QStringLiteral("data_modifica"));
    std::vector<QVariantList> rows;
    rows.reserve(list.size());
    for (const ProgramListEntry &e : list) {
        QVariantList r(s.columns.size());
        r[cName] = e.name;
        r[cFolder] = e.folder;
        r[cModule] = e.module;
        r[cType] = e.type;
        r[cTime] = e.modified;
        rows.push_back(std::move(r));
    }
    RefreshSuspend suspend(*dm.elenco_prg);
    dm.elenco_prg->emptyTable();
    dm.elenco_prg->appendRows(rows);
    dm.elenco_prg->first();
}

QStringList Project::programNames() const
{
    QStringList out;
    for (const ProgramListEntry &e : list)
        out << e.name;
    return out;
}

void Project::close()
{
    for (const QString &name : closedTables()) {
        Table &t = dm.tableRef(name);
        if (t.isEditing())
            t.cancel();
        t.emptyTable();
    }
    p = ProjectPaths();
    list.clear();
}

} // namespace kv
