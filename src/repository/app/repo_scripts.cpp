// What the readers and writers of the five repository scripts share: script
// names and paths, the choice of side, the bulk fill of tables and the write
// of a private copy.
#include "repository/app/repo_scripts_common.h"

#include "platform/digest.h"
#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"

#include <QFileInfo>

#include <memory>

namespace kv {

using namespace repo_script;

QString defaultScriptName(RepoUnit unit)
{
    switch (unit) {
    case RepoUnit::Servers: return L("db_repository.inc");
    case RepoUnit::Tables: return L("file_repository.inc");
    case RepoUnit::Models: return L("mod_repository.inc");
    case RepoUnit::Menus: return L("menu_repository.inc");
    case RepoUnit::AppVars: return L("var_repository.inc");
    }
    return QString();
}

// --- bulk fill ------------------------------------------------------------------

namespace {
// A load is no edit: a table the developer may not change still takes the
// rows of its script. Restores the read-only state on scope exit.
class WritableForLoad {
public:
    explicit WritableForLoad(Table &t) : t(t), was(t.isReadOnly()) { t.setReadOnly(false); }
    ~WritableForLoad() { t.setReadOnly(was); }
    // A copy would restore the read-only state a second time, possibly while the load still runs.
    WritableForLoad(const WritableForLoad &) = delete;
    WritableForLoad &operator=(const WritableForLoad &) = delete;
private:
    Table &t;
    bool was;
};
} // namespace

// All or nothing: either each table takes its new rows, or the ones already changed get their old
// rows back and the error goes on to the caller.
void replaceTableRows(const std::vector<std::pair<Table *, const Rows *>> &fill)
{
    // The guards live until the function is left, so the catch block also finds the tables
    // writable when it puts rows back. They are held by pointer because the class cannot be
    // copied.
    std::vector<std::unique_ptr<WritableForLoad>> writable;
    for (const auto &f : fill)
        writable.push_back(std::make_unique<WritableForLoad>(*f.first));
    // The old rows of every table, to put back when one refuses its new rows.
    std::vector<Rows> old(fill.size());
    // Saves the rows of all tables before the first is emptied, so an error in this pass comes
    // before any replacement. An edit under way is cancelled, not posted.
    for (size_t i = 0; i < fill.size(); ++i) {
        Table &t = *fill[i].first;
        if (!t.isActive())
            t.open();
        if (t.isEditing())
            t.cancel();
        const int nc = t.columnCount();
        for (int r : t.allRowsInOrder()) {
            QVariantList row;
            row.reserve(nc);
            // A calculated column gets a null value in its place, so that the columns after it
            // keep their index.
            for (int c = 0; c < nc; ++c)
                row.append(t.column(c).isCalculated() ? QVariant() : t.rowValue(r, c));
            old[i].push_back(std::move(row));
        }
    }
    size_t done = 0;
    try {
        for (; done < fill.size(); ++done) {
            Table &t = *fill[done].first;
            t.emptyTable();
            t.appendRows(*fill[done].second);
            t.first();
        }
    } catch (...) {
        // The table at done is included, since it may be emptied already when its new rows fail.
        // With three tables and a failure in the second, done is 1: tables 0 and 1 are restored,
        // and table 2 still has its old rows.
        for (size_t i = 0; i <= done && i < fill.size(); ++i) {
            Table &t = *fill[i].first;
            t.emptyTable();
            t.appendRows(old[i]);
            t.first();
        }
        throw;
    }
}

// --- readers and writers ----------------------------------------------------------

RepositoryScripts::RepositoryScripts(Tdm_form &dm, const ScriptCaches &caches) : dm(dm), sc(caches) {}

void RepositoryScripts::setCaption(const QString &text)
{
    caption = text;
    if (onEditingCaption)
        onEditingCaption(text);
}

QString RepositoryScripts::scriptName(RepoUnit unit) const
{
    QString name;
    const Table &app = *dm.t_applicazione;
    // The first application row decides. No row or a blank name leads to the default; the name,
    // default or not, must then pass isSafeRelativePath, or a ScriptError is thrown.
    const std::vector<int> rows = app.allRowsInOrder();
    if (!rows.empty()) {
        const char *col = "dbs";
        switch (unit) {
        case RepoUnit::Servers: col = "dbs"; break;
        case RepoUnit::Tables: col = "tables"; break;
        case RepoUnit::Models: col = "models"; break;
        case RepoUnit::Menus: col = "menus"; break;
        case RepoUnit::AppVars: col = "appvars"; break;
        }
        name = trimBlanks(app.rowValue(rows.front(), app.col(QLatin1String(col))).toString());
    }
    if (name.isEmpty())
        name = defaultScriptName(unit);
    if (!isSafeRelativePath(name))
        throw ScriptError(QStringLiteral("Invalid repository script name \"%1\"").arg(name));
    return name;
}

QString RepositoryScripts::scriptPath(RepoUnit unit, bool isPrivate) const
{
    // An empty path means that this side has no folder; choose then passes it over.
    if (sc.sideFolder(isPrivate).isEmpty())
        return QString();
    return sc.scriptPath(scriptName(unit), isPrivate);
}

RepositoryScripts::Chosen RepositoryScripts::choose(RepoUnit unit, const QString &cacheName) const
{
    Chosen c;
    // The private side comes first, so the developer's copy hides the shared script. The first
    // file found ends the search even when its cache is not valid: the shared side is not tried
    // instead.
    for (bool priv : {true, false}) {
        const QString p = scriptPath(unit, priv);
        if (p.isEmpty() || !QFileInfo(p).isFile())
            continue;
        c.exists = true;
        c.isPrivate = priv;
        c.path = p;
        c.cacheValid = !cacheName.isEmpty() && sc.CheckCache(scriptName(unit), cacheName, priv);
        return c;
    }
    return c;
}

namespace repo_script {

ReadScript readIfExists(const QString &path, bool exists)
{
    ReadScript r;
    if (!exists)
        return r;
    try {
        const QByteArray bytes = readFileBytes(path);
        // Taken from the raw bytes, before they are decoded to text.
        r.digest = md5Hex(bytes);
        r.text = scriptTextFromBytes(bytes);
    } catch (const FileError &e) {
        // Callers get a failed read as a ScriptError that carries the path, like other script
        // errors.
        throw ScriptError(e.message(), path, 0, QString());
    }
    return r;
}

QString sideCaption(const char *what, bool isPrivate, bool cache)
{
    return QLatin1String(what) + QLatin1String(isPrivate ? " from user " : " from global ")
        + QLatin1String(cache ? "cache" : "script");
}

ScriptSource sourceOf(bool exists, bool isPrivate, bool cache)
{
    if (!exists)
        return ScriptSource::None;
    if (isPrivate)
        return cache ? ScriptSource::PrivateCache : ScriptSource::PrivateScript;
    return cache ? ScriptSource::SharedCache : ScriptSource::SharedScript;
}

} // namespace repo_script

void RepositoryScripts::writeScript(RepoUnit unit, const QStringList &lines)
{
    // Writes go to the private side alone. Without a private folder there is nowhere to write, and
    // this throws.
    const QString folder = sc.sideFolder(true);
    if (folder.isEmpty())
        throw ScriptError(QStringLiteral("No private folder to write \"%1\" into").arg(scriptName(unit)));
    makePath(folder);
    writeScriptFile(resolvePathForWrite(folder, scriptName(unit)), lines);
}

void RepositoryScripts::dbtab_import()
{
    // If this throws, tables_import does not run.
    db_import();
    tables_import();
}

} // namespace kv
