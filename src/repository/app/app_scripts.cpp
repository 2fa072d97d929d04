// Main script, application INI, version rule and the load orchestration.
#include "repository/app/app_scripts.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/app/main_script.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/schema.h"

#include <QFile>
#include <QFileInfo>
#include "repository/text/script_text.h"

#include <QFileInfo>

namespace kv {

namespace {
const QString kApp = QStringLiteral("app");
const QString kViewModels = QStringLiteral("_q7viewmodels");

// The value gets a leading blank and double quotes, so Shop stands after the equals sign as a
// blank followed by "Shop".
QString quotedIniValue(const QString &v) { return QStringLiteral(" \"") + v + QLatin1Char('"'); }
} // namespace

// The order is that of the text, not of numbers: "2.9" is below "3.0", but "10.0" is below it too,
// since '1' comes before '3'. An empty version is smaller than any other text, so a script that
// declares none counts as older.
int compareVersions(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

QStringList viewModelsPrgLines()
{
    return {QStringLiteral("<?php"), QStringLiteral("//1.0.0"), QStringLiteral("//q7def::folder(\"_tools/\");"),
            QString(), QStringLiteral("q7def::prg('_q7viewmodels', '', '', __FILE__);"), QString(),
            QStringLiteral("?>")};
}

QStringList viewModelsPrfLines() { return {QStringLiteral("<?php"), QString(), QStringLiteral("?>")}; }

AppScripts::AppScripts(Tdm_form &dm, RepositoryScripts &repo) : dm(dm), repo(repo) {}

QString AppScripts::mainScriptPath() const
{
    return resolvePathForWrite(joinPath(homeDir, QStringLiteral("htdocs/")), projectName + QStringLiteral(".php"));
}

QString AppScripts::iniPath() const
{
    return resolvePathForWrite(homeDir, projectName + QStringLiteral(".ini"));
}

void AppScripts::app_export()
{
    // Both values go into the paths built below, so they are checked before a folder or file is
    // touched.
    if (homeDir.isEmpty() || !isSafeName(projectName))
        throw ScriptError(QStringLiteral("No project to write the application files of"));
    const Table &app = *dm.t_applicazione;
    const std::vector<int> rows = app.allRowsInOrder();
    // With no row in t_applicazione every column reads as an empty text, and the export still
    // writes both files, with validate falling back to 1.
    auto text = [&](const char *c) {
        return rows.empty() ? QString() : app.rowValue(rows.front(), app.col(QLatin1String(c))).toString();
    };
    const QString alias = text("q7_alias");
    // An alias of "/lib/kv" becomes "/lib/kv/kvrnt.php"; parseMainScript takes the file name off
    // again on import. An empty alias stays empty, so no path is written for the runtime.
    const QString runtime = alias.isEmpty() ? QString() : alias + QStringLiteral("/kvrnt.php");
    const QString script = mainScriptPath();
    makePath(QFileInfo(script).absolutePath());
    // The main script and the INI are one publication: when the INI cannot
    // be written, the main script goes back to what it was, so the two never
    // describe different states of the application.
    const bool hadScript = QFileInfo(script).isFile();
    // The old script is held as raw bytes, not decoded text, so putting it back changes nothing in
    // it.
    const QByteArray oldScript = hadScript ? readFileBytes(script) : QByteArray();
    writeScriptFile(script, mainScriptLines(runtime, toolVersion));
    try {
        writeIni(text);
    } catch (...) {
        // A script that did not exist before is removed, since there is no earlier content to go
        // back to.
        if (hadScript)
            writeFileAtomic(script, oldScript);
        else
            QFile::remove(script);
        throw;
    }
}

void AppScripts::writeIni(const std::function<QString(const char *)> &text)
{
    IniFile ini(iniPath());
    {
        // The commit is the last statement of the scope, so an exception from any key leaves the
        // block without reaching it and lands in app_export, which undoes the main script.
        IniFile::Batch batch(ini);
        ini.writeString(kApp, QStringLiteral("title"), quotedIniValue(text("titolo")));
        ini.writeString(kApp, QStringLiteral("activemenu"), quotedIniValue(text("default_menu")));
        const QString validate = text("validate");
        // The number is written without quotes, and an empty column becomes 1, the same default
        // that appini_import reads with.
        ini.writeString(kApp, QStringLiteral("validate"),
                        QLatin1Char(' ') + (validate.isEmpty() ? QStringLiteral("1") : validate));
        // A cleared start or on-request program removes its key: leaving the
        // old key would bring the cleared value back at the next open.
        for (const char *key : {"startprg", "reqprg"}) {
            const QString k = QLatin1String(key);
            if (text(key).isEmpty())
                ini.deleteKey(kApp, k);
            else
                ini.writeString(kApp, k, quotedIniValue(text(key)));
        }
        batch.commit();
    }
}

void AppScripts::appini_import(const QString &mainScript)
{
    // Reading and parsing come before the table is replaced, so an exception here leaves the old
    // row in place.
    const MainScriptInfo info = parseMainScript(readScriptText(mainScript));

    const TableSchema *s = findTableSchema(QStringLiteral("t_applicazione"));
    // One value per schema column; those not set below stay null. The setter uses the column index
    // unchecked, so each name passed to it must exist in the schema.
    QVariantList row(s->columns.size());
    auto set = [&](const char *c, const QVariant &v) { row[s->columnIndex(QLatin1String(c))] = v; };
    // Without a runtime assignment both columns stay null, though the version rule further down
    // still uses info.version.
    if (info.hasRuntime) {
        set("q7_alias", info.runtimeFolder);
        set("app_version", info.version);
    }
    // Missing keys for the script names fall back to the default name of their unit. The key
    // "vars" fills the column appvars; the other script keys have the name of their column.
    const IniFile ini(iniPath());
    set("titolo", ini.readString(kApp, QStringLiteral("title"), QString()));
    set("default_menu", ini.readString(kApp, QStringLiteral("activemenu"), QString()));
    set("validate", ini.readInteger(kApp, QStringLiteral("validate"), 1));
    set("startprg", ini.readString(kApp, QStringLiteral("startprg"), QString()));
    set("reqprg", ini.readString(kApp, QStringLiteral("reqprg"), QString()));
    set("dbs", ini.readString(kApp, QStringLiteral("dbs"), defaultScriptName(RepoUnit::Servers)));
    set("menus", ini.readString(kApp, QStringLiteral("menus"), defaultScriptName(RepoUnit::Menus)));
    set("models", ini.readString(kApp, QStringLiteral("models"), defaultScriptName(RepoUnit::Models)));
    set("tables", ini.readString(kApp, QStringLiteral("tables"), defaultScriptName(RepoUnit::Tables)));
    set("appvars", ini.readString(kApp, QStringLiteral("vars"), defaultScriptName(RepoUnit::AppVars)));
    const Rows rows = {row};
    replaceTableRows({{dm.t_applicazione, &rows}});

    // With a tool version of "3.0", a script of "3.1" only brings up the message and loading goes
    // on, while "2.5" or no version starts the conversion. The row is already in the table by
    // then.
    const int cmp = compareVersions(info.version, toolVersion);
    if (cmp > 0) {
        prompter().inform(kToolOutOfDateMessage);
    } else if (cmp < 0) {
        old_app_version = info.version;
        if (conversion)
            conversion->convert(mainScript, info.version);
        // Set whatever convert returns, and also when no converter is assigned.
        exitRequested = true;
    }
    dm.application_modified = false;
}

void AppScripts::app_import(const QString &mainScript)
{
    // This goes first so that the row with the script names is in place before the repository
    // scripts are read. The later imports run even when exitRequested was set; servers and tables
    // are loaded separately through dbtab_import.
    appini_import(mainScript);
    repo.menu_import();
    repo.models_import();
    repo.vars_import();
    writeViewModelsBootstrap();
}

void AppScripts::dbtab_import() { repo.dbtab_import(); }

bool AppScripts::writeViewModelsBootstrap()
{
    if (sharedDir.isEmpty())
        return false;
    // The .prg alone decides, in whatever letter case it is found; an existing one is left as it
    // is.
    if (!findPathCaseInsensitive(sharedDir, kViewModels + QStringLiteral(".prg")).isEmpty())
        return false;
    makePath(sharedDir);
    writeScriptFile(joinPath(sharedDir, kViewModels + QStringLiteral(".prg")), viewModelsPrgLines());
    // Only the .prg was looked for, so a .prf may already be there; it is written in either case.
    writeScriptFile(resolvePathForWrite(sharedDir, kViewModels + QStringLiteral(".prf")), viewModelsPrfLines());
    return true;
}

} // namespace kv
