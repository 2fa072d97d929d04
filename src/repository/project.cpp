// Opening and closing a project, the local storage and the program list.
#include "repository/project.h"

#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/dm_form.h"
#include "repository/schema.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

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

// Gives the first capture of the first match. A text without the declaration yields a null string,
// so callers can treat a missing value and an empty one alike with isEmpty().
QString firstGroup(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// Drops the folder and cuts at the first dot, not the last: "/a/shop.main.prg" gives "shop". A
// name without a dot comes back whole. Main scripts and program files both get their names here,
// so a change affects project names and the program list together.
QString projectNameOf(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Works on the path text and validates both names before building folders from them; a refused
// name throws FileError. For "/srv/shop/main/shop.php" and developer "dev1", homeDir is
// "/srv/shop/", sharedDir "/srv/shop/prgs/" and privateDir "/srv/shop/prgs/dev1/".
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
    return p;
}

ProgramListEntry scanProgramFile(const QString &path, bool isPrivate)
{
    // The lazy group stops at the first quote followed by a closing parenthesis, so two
    // declarations on one line are not merged. The dot does not match a line break, so the quoted
    // value must stand on a single line.
    static const QRegularExpression folderRe(QStringLiteral("q7def::folder\\(\\\"(.*?)\\\"\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression moduleRe(QStringLiteral("q7def::module\\(\\\"(.*?)\\\"\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    ProgramListEntry e;
    e.path = path;
    e.isPrivate = isPrivate;
    e.name = projectNameOf(path);
    const QString text = decodeAnsi(readFileBytes(path));
    // A plain substring search over the whole text decides the type: one occurrence of the marker
    // makes the program "Interface", otherwise it is "Batch".
    e.type = text.contains(QLatin1String("q7def::form")) ? QStringLiteral("Interface") : QStringLiteral("Batch");
    e.folder = firstGroup(folderRe, text);
    e.module = firstGroup(moduleRe, text);
    const QDateTime t = QFileInfo(path).lastModified();
    e.modified = t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("---");
    return e;
}

// The helpers start without folders; open() supplies them once the paths are known. app is built
// from *repo, so repo must be initialised first, and that order follows the member declarations in
// the class, not this list.
Project::Project(Tdm_form &dm)
    : dm(dm),
      repo(std::make_unique<RepositoryScripts>(dm, ScriptCaches())),
      app(std::make_unique<AppScripts>(dm, *repo)),
      loader(std::make_unique<ProgramLoader>(dm, QString(), QString()))
{
}

Project::~Project() = default;

// open() clears this flag before the imports and does not test it between steps, so a caller has
// to ask after open() returns.
bool Project::exitRequested() const { return app->exitRequested; }

void Project::step(const QString &name)
{
    if (onProgress)
        onProgress(name);
}

// Returns false, changing nothing, when a project is already open; other failures arrive as
// exceptions. The order matters: folders reach the helpers first, then the tables are created, and
// only then do the imports and the program scan run.
bool Project::open(const QString &mainScript, const QString &developer)
{
    if (isOpen())
        return false;
    step(project_step::StartingUp);
    // Derived into a local first, so that a refused name throws before p or a helper has changed.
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

// A configured tempDir takes precedence; otherwise privateTempDir() supplies the folder. p must
// already be filled, because the project and developer names go into the table creation.
void Project::inizializza_tabelle()
{
    storage = tempDir.isEmpty() ? privateTempDir() : ensureTrailingSlash(tempDir);
    dm.createTables(storage, p.projectName, p.developerName);
}

// Rebuilds the list from disk, then copies it into the elenco_prg table, so both hold the same
// programs in the same order: private ones first, then shared ones. Needs the folders in p.
void Project::carica_prgExecute()
{
    list.clear();
    dm.attiva_disattiva_prg(true);
    const auto scan = [&](const QString &folder, bool isPrivate) {
        if (folder.isEmpty())
            return;
        for (const QString &file : findFiles(folder, QStringLiteral("*.prg"))) {
            const QString name = projectNameOf(file);
            if (!isSafeName(name))
                continue;
            // The lookup ignores case, so a shared "Orders.prg" is left out when the private
            // folder holds "orders.prg". Without this test the program would be listed twice.
            if (!isPrivate && !p.privateDir.isEmpty()
                && !findPathCaseInsensitive(p.privateDir, name + QStringLiteral(".prg")).isEmpty())
                continue;   // listed from the developer's working copy
            list.push_back(scanProgramFile(joinPath(folder, file), isPrivate));
        }
    };
    scan(p.privateDir, true);
    scan(p.sharedDir, false);

    // Columns are found by name, so the rows below do not depend on the order of the schema's
    // columns.
    const TableSchema &s = dm.schemaOf(*dm.elenco_prg);
    const int cName = s.columnIndex(QStringLiteral("nome"));
    const int cFolder = s.columnIndex(QStringLiteral("folder"));
    const int cModule = s.columnIndex(QStringLiteral("modulo"));
    const int cType = s.columnIndex(QStringLiteral("tipo"));
    const int cTime = s.columnIndex(QStringLiteral("data_modifica"));
    std::vector<QVariantList> rows;
    rows.reserve(list.size());
    for (const ProgramListEntry &e : list) {
        // One invalid QVariant per schema column; columns other than the five set here keep it.
        QVariantList r(s.columns.size());
        r[cName] = e.name;
        r[cFolder] = e.folder;
        r[cModule] = e.module;
        r[cType] = e.type;
        r[cTime] = e.modified;
        rows.push_back(std::move(r));
    }
    // Stays in scope to the end of the function, covering the emptying, the refill and the move to
    // the first row.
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

// Empties the tables before forgetting the paths and the list. p becomes a default ProjectPaths,
// so folder and project names read from it afterwards are empty.
void Project::close()
{
    for (const QString &name : closedTables()) {
        Table &t = dm.tableRef(name);
        // A pending edit is dropped, not posted, before the rows go, so unsaved changes must be
        // stored before close() is called.
        if (t.isEditing())
            t.cancel();
        t.emptyTable();
    }
    p = ProjectPaths();
    list.clear();
}

} // namespace kv
