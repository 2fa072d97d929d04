// The five repository scripts of an application: servers and databases,
// tables with fields and indexes, data models, menu items and application
// variables. Writers build the script from the repository tables (in their
// active order) and save the developer's private copy; readers take the
// private copy when there is one, else the shared one, parse it into plain
// rows and fill the tables in one bulk step, so a script that cannot be read
// leaves the tables as they were and the error names file, line and
// statement. The tables and data-models scripts have repository caches
// (XML table files checked by MD5) that are loaded instead while the script
// is unchanged. The readers add the system tables, the built-in data models
// and the variable "_area" when the script lacks them.
#pragma once

#include "repository/text/script_cache.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace kv {

class Tdm_form;
class Table;

// Where the data of a reader came from.
enum class ScriptSource { None, PrivateCache, PrivateScript, SharedCache, SharedScript };

// The five units and their default file names (the application INI names them).
enum class RepoUnit { Servers, Tables, Models, Menus, AppVars };
QString defaultScriptName(RepoUnit unit);   // "db_repository.inc", "file_repository.inc", ...

// --- definitions the readers add ------------------------------------------------

struct SegmentDef { QString field; QString direction; };
struct IndexDef { QString name; std::vector<SegmentDef> segments; };
struct FieldDef { QString name; QString dbname; QString picture; };
struct TableDef {
    QString name, database, physicalName, primaryKey;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> uniqueIndexes, nonUniqueIndexes;
};
struct ModelDef { QString id, dataType, mask, selectionProgram; };

// The seven system tables, in the order they stand when all are added
// ("q7_users" first).
const std::vector<TableDef> &systemTables();
// The eight built-in data models, in the order they are added.
const std::vector<ModelDef> &builtinModels();

// Lines of one table definition as the tables script holds it: the table
// statement, an empty line and, when the table has a database, its fields, an
// empty line, its unique indexes, an empty line, its non-unique indexes, an
// empty line. A table without database is the commented-out statement and an
// empty line.
QStringList tableDefinitionLines(const TableDef &def);

// --- script texts (pure) --------------------------------------------------------

// Whole scripts as lists of lines, "<?php" first and "?>" last.
QStringList serversScriptLines(const Tdm_form &dm);
QStringList tablesScriptLines(const Tdm_form &dm);
QStringList modelsScriptLines(const Tdm_form &dm);
QStringList menuScriptLines(const Tdm_form &dm);
QStringList appVarsScriptLines(const Tdm_form &dm);

// Rows parsed from a script, each a full row of its table (column order of
// the schema, null where nothing is set).
using Rows = std::vector<QVariantList>;
struct ServersRows { Rows servers, databases; };
struct TablesRows { Rows tables, fields, indexes, segments, nuIndexes, nuSegments; };

// Parsers: text is the script text (CR LF joined), file names the script in
// errors. They throw ScriptError naming file, line and statement for a value
// that does not convert or a key met twice.
ServersRows parseServersScript(const QString &text, const QString &file);
// The system tables missing from text are put before it first.
TablesRows parseTablesScript(const QString &text, const QString &file);
// The built-in models missing from the script are added at the end.
Rows parseModelsScript(const QString &text, const QString &file);
Rows parseMenuScript(const QString &text, const QString &file);
// "_area" is added when missing.
Rows parseAppVarsScript(const QString &text, const QString &file);
// The text with the definitions of the missing system tables put before it.
QString withSystemTables(const QString &text);

// --- readers and writers ---------------------------------------------------------

class RepositoryScripts {
public:
    RepositoryScripts(Tdm_form &dm, const ScriptCaches &caches);

    // The workbench's "Editing object" caption and tables page.
    std::function<void(const QString &caption)> onEditingCaption;
    std::function<void(bool visible)> onTablesPageVisible;
    const QString &editingCaption() const { return caption; }

    const ScriptCaches &caches() const { return sc; }
    void setCaches(const ScriptCaches &caches) { sc = caches; }

    // File name of a unit's script, from the t_applicazione row (the default
    // when there is no row or the column is empty). Throws ScriptError for a
    // name that would leave the project folders.
    QString scriptName(RepoUnit unit) const;
    // Path of the unit's script on a side (existing spelling when one matches
    // ignoring case); "" when that side has no folder.
    QString scriptPath(RepoUnit unit, bool isPrivate) const;

    // Writers: each writes the private copy of its script.
    void db_export();
    void tables_export();    // also the caches, then reads the tables back
    void models_export();    // also the cache
    void menu_export();
    void appvars_export();

    // Readers: each empties its tables and fills them again.
    ScriptSource db_import();
    ScriptSource tables_import();
    ScriptSource models_import();
    ScriptSource menu_import();
    ScriptSource vars_import();
    // db_import, then tables_import.
    void dbtab_import();

private:
    struct Chosen;
    Chosen choose(RepoUnit unit, const QString &cacheName) const;
    void setCaption(const QString &text);
    void writeScript(RepoUnit unit, const QStringList &lines);
    QList<CacheTable> tablesCache() const;
    QList<CacheTable> modelsCache() const;

    Tdm_form &dm;
    ScriptCaches sc;
    QString caption;
};

// Replaces the rows of several tables at once: every table is emptied and
// filled; when one refuses its rows, all of them get their old rows back and
// the error passes on.
void replaceTableRows(const std::vector<std::pair<Table *, const Rows *>> &fill);

} // namespace kv
