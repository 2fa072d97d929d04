// The tables script (tables, fields, unique and non-unique indexes): the
// system tables it always holds, writer, parser and reader with its cache.
#include "repository/app/repo_scripts_common.h"

#include "repository/tables/dm_form.h"

#include <QHash>

#include <memory>

namespace kv {

using namespace repo_script;

namespace {

// Counts every character up to 0x20 as blank, which covers space, tab, CR and LF. An empty range
// is blank too, so statements that touch are accepted.
bool blankBetween(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (text.at(i).unicode() > 0x20)
            return false;
    return true;
}

// The last line gets its CR LF as well, so other script text can follow the result directly.
QString joinCrLf(const QStringList &lines)
{
    QString out;
    for (const QString &l : lines) {
        out += l;
        out += QLatin1String("\r\n");
    }
    return out;
}

// Rows of a detail table grouped by an integer column (in the table's order).
QHash<int, std::vector<int>> groupBy(const Table &t, const char *column)
{
    QHash<int, std::vector<int>> out;
    const int c = t.col(QLatin1String(column));
    // One pass per detail table; the writer then finds the rows of each table by key instead of
    // scanning again.
    for (int r : t.allRowsInOrder())
        out[t.rowValue(r, c).toInt()].push_back(r);
    return out;
}

// Builds a definition in database "default" without non-unique indexes. Each field pair is a name
// and its picture, and the column name equals the field name. The exception is a field "area" when
// physOfArea is given: in q7_users it gets the column name "asp_area".
TableDef sysTable(const char *name, const char *phys, const char *pk,
                  std::initializer_list<std::pair<const char *, const char *>> fields,
                  std::initializer_list<std::pair<const char *, std::initializer_list<const char *>>> uniques,
                  const char *physOfArea = nullptr)
{
    TableDef t;
    t.name = L(name);
    t.database = L("default");
    t.physicalName = L(phys);
    t.primaryKey = L(pk);
    for (const auto &f : fields) {
        const QString fn = L(f.first);
        const QString db = (physOfArea && fn == QLatin1String("area")) ? L(physOfArea) : fn;
        t.fields.push_back({fn, db, L(f.second)});
    }
    for (const auto &u : uniques) {
        IndexDef ix;
        ix.name = L(u.first);
        for (const char *seg : u.second) {
            // "name D" marks a descending segment.
            const QString sgm = L(seg);
            // "a_date D" loses its last two characters and becomes segment "a_date" with direction
            // "D"; "sid" has no mark and gets "A".
            if (sgm.endsWith(QLatin1String(" D")))
                ix.segments.push_back({sgm.chopped(2), L("D")});
            else
                ix.segments.push_back({sgm, L("A")});
        }
        t.uniqueIndexes.push_back(ix);
    }
    return t;
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// order of the entries decides the order in which withSystemTables places them.
const std::vector<TableDef> &systemTables()
{
    static const std::vector<TableDef> defs = {
        sysTable("q7_users", "q7sys_users", "q7user",
                 {{"q7user", "_q7alpha"}, {"q7password", "_q7sid"}, {"area", "_q7alpha"},
                  {"expire_date", "_q7date"}, {"last_date", "_q7date"}, {"last_time", "_q7time"},
                  {"login_type", "q7sys_login_type"}, {"last_pwd_date", "_q7date"},
                  {"force_pwd_change", "_q7logical"}, {"pwds_history", "q7sys_long_str"},
                  {"no_pwd_change", "_q7logical"}, {"creation_date", "_q7date"}, {"admin", "_q7logical"},
                  {"poweruser", "_q7logical"}, {"hidden", "_q7logical"}},
                 {{"q7user", {"q7user"}}, {"asp_area", {"area", "q7user"}}}, "asp_area"),
        sysTable("q7_sessions", "q7sys_sessions", "sid",
                 {{"sid", "_q7sid"}, {"q7user", "_q7alpha"}, {"c_date", "_q7date"}, {"c_time", "_q7time"},
                  {"a_date", "_q7date"}, {"a_time", "_q7time"}, {"e_date", "_q7date"}, {"e_time", "_q7time"},
                  {"terminal_id", "kvterminal_id"}, {"app_name", "_q7alpha"},
                  {"run_mode", "q7sys_app_run_mode"}, {"host", "kvhost"}},
                 {{"sid", {"sid"}}, {"expire", {"e_date", "e_time", "sid"}},
                  {"creation", {"c_date", "c_time", "sid"}}, {"lastupdate", {"a_date", "a_time", "sid"}},
                  {"upd_desc", {"a_date D", "a_time D", "sid"}}}),
        sysTable("q7_options", "q7sys_options", "id",
                 {{"q7user", "_q7alpha"}, {"code", "_q7alpha"}, {"value", "_q7sid"}},
                 {{"id", {"q7user", "code"}}}),
        sysTable("q7_roles_per_user", "q7sys_roles_per_user", "q7user",
                 {{"q7user", "_q7alpha"}, {"role_name", "_q7alpha"}},
                 {{"q7user", {"q7user", "role_name"}}, {"role_name", {"role_name", "q7user"}}}),
        sysTable("q7_rights_per_role", "q7sys_rights_per_role", "role_name",
                 {{"role_name", "_q7alpha"}, {"right_code", "_q7alpha"}},
                 {{"role_name", {"role_name", "right_code"}}, {"right_code", {"right_code", "role_name"}}}),
        sysTable("q7_roles", "q7sys_roles", "role_name", {{"role_name", "_q7alpha"}},
                 {{"role_name", {"role_name"}}}),
        sysTable("q7_rights", "q7sys_rights", "right_code", {{"right_code", "_q7alpha"}},
                 {{"right_code", {"right_code"}}}),
    };
    return defs;
}

// call includes the opening parenthesis. The index "upd_desc" gives "upd_desc", "a_date","D",
// "a_time","D", "sid","A" as its arguments. An index without segments is written with one empty
// pair, which parseTablesScript drops, so it comes back without segments.
static QString indexLine(const char *call, const IndexDef &ix)
{
    QString s = kTab + QLatin1String(call) + q(ix.name);
    if (ix.segments.empty()) {
        s += QLatin1String(", \"\",\"\"");
    } else {
        for (const SegmentDef &g : ix.segments)
            s += QLatin1String(", ") + q(g.field) + QLatin1Char(',') + q(g.direction);
    }
    return s + QLatin1String(");");
}

QStringList tableDefinitionLines(const TableDef &d)
{
    const QString stmt = QLatin1String("q7def::tab(") + q(d.name) + QLatin1String(", ") + q(d.database)
        + QLatin1String(", ") + q(d.physicalName) + QLatin1String(", ") + q(d.primaryKey)
        + QLatin1String(");");
    // Fields and indexes are not written for such a table. parseTablesScript does not test whether
    // a statement is commented out, so the line can still be read back as a table with an empty
    // database.
    if (d.database.isEmpty())
        return {QLatin1String("// ") + stmt, QString()};
    // The empty lines between the groups are harmless to the parser, which allows blanks between
    // the statements of one block. Other text put there would end the block.
    QStringList out = {stmt, QString()};
    for (const FieldDef &f : d.fields)
        out << kTab + QLatin1String("q7def::field(") + q(f.name) + QLatin1String(", ") + q(f.dbname)
                   + QLatin1String(", ") + q(f.picture) + QLatin1String(");");
    out << QString();
    for (const IndexDef &ix : d.uniqueIndexes)
        out << indexLine("q7def::index(", ix);
    out << QString();
    for (const IndexDef &ix : d.nonUniqueIndexes)
        out << indexLine("q7def::nuindex(", ix);
    out << QString();
    return out;
}

// Puts the six tables back together: fields and index heads are found by table id, segments by
// table id and index id together. Each group keeps its table's active order, which becomes the
// order of the statements and so the numbering on the next read.
QStringList tablesScriptLines(const Tdm_form &dm)
{
    const Table &tt = *dm.t_tabelle;
    const auto fields = groupBy(*dm.t_campi, "id_tabella");
    const auto heads = groupBy(*dm.t_indicitesta, "id_tabella");
    const auto nuHeads = groupBy(*dm.t_indicitestanu, "id_tabella");
    // Segments by table and index.
    auto segmentsOf = [](const Table &t) {
        // The key needs both ids because index numbers start again at 1 in each table.
        QHash<QPair<int, int>, std::vector<int>> out;
        const int ct = t.col(L("id_tabella")), ci = t.col(L("id_indice"));
        for (int r : t.allRowsInOrder())
            out[qMakePair(t.rowValue(r, ct).toInt(), t.rowValue(r, ci).toInt())].push_back(r);
        return out;
    };
    const auto segs = segmentsOf(*dm.t_indici);
    const auto nuSegs = segmentsOf(*dm.t_indicinu);
    // Stands in for the fields of a table that has none, so the loop below can refer to a vector
    // in either case without copying.
    static const std::vector<int> none;

    // Serves both kinds of index, since their head and segment tables use the same column names. A
    // head without segments still gives an IndexDef, so the index is not lost.
    auto indexesOf = [&](const Table &ht, const QHash<int, std::vector<int>> &hs, const Table &st,
                         const QHash<QPair<int, int>, std::vector<int>> &ss, int id) {
        std::vector<IndexDef> out;
        const auto it = hs.constFind(id);
        if (it == hs.constEnd())
            return out;
        for (int r : *it) {
            const RowReader h{ht, r};
            IndexDef ix;
            ix.name = h.text("nomekey");
            const auto sit = ss.constFind(qMakePair(id, int(h.num("id_indice"))));
            if (sit != ss.constEnd())
                for (int sr : *sit) {
                    const RowReader sv{st, sr};
                    ix.segments.push_back({sv.text("segmento"), sv.text("direzione")});
                }
            out.push_back(std::move(ix));
        }
        return out;
    };

    QStringList out = {L("<?php")};
    for (int r : tt.allRowsInOrder()) {
        const RowReader v{tt, r};
        TableDef d;
        d.name = v.text("Nome");
        // A table without a name is dropped together with its fields and indexes.
        if (d.name.isEmpty())
            continue;
        d.database = v.text("database");
        d.physicalName = v.text("Nome_fisico");
        d.primaryKey = v.text("chiaveprimaria");
        const int id = int(v.num("Id"));
        const auto fit = fields.constFind(id);
        for (int fr : (fit == fields.constEnd() ? none : *fit)) {
            const RowReader f{*dm.t_campi, fr};
            if (f.text("nomecampo").isEmpty())
                continue;
            d.fields.push_back({f.text("nomecampo"), f.text("dbname"), f.text("picture")});
        }
        d.uniqueIndexes = indexesOf(*dm.t_indicitesta, heads, *dm.t_indici, segs, id);
        d.nonUniqueIndexes = indexesOf(*dm.t_indicitestanu, nuHeads, *dm.t_indicinu, nuSegs, id);
        out << tableDefinitionLines(d);
    }
    out << L("?>");
    return out;
}

// Goes through the definitions backwards and puts each missing one in front, so they end up in
// their listed order. If q7_roles and q7_rights are missing, q7_rights is added first and q7_roles
// then lands before it. An empty text yields all the system tables.
QString withSystemTables(const QString &text)
{
    QString out = text;
    const auto &defs = systemTables();
    for (auto it = defs.rbegin(); it != defs.rend(); ++it) {
        const QString &n = it->name;
        // A literal search for the writer's spelling, with either kind of quote. The closing quote
        // matters: without it "q7_roles_per_user" would pass for "q7_roles".
        if (out.contains(QLatin1String("q7def::tab(\"") + n + QLatin1Char('"'))
            || out.contains(QLatin1String("q7def::tab('") + n + QLatin1Char('\'')))
            continue;
        out = joinCrLf(tableDefinitionLines(*it)) + out;
    }
    return out;
}

// Reads the statements in one pass as blocks: a table statement followed by its field and index
// statements with only blanks between them. A non-empty pending means that a block is open. Call
// names are compared with exact case here. All offsets refer to the text after withSystemTables,
// not to source.
TablesRows parseTablesScript(const QString &source, const QString &file)
{
    TablesRows out;
    const QString text = withSystemTables(source);
    const ScriptIndex ix(text);
    const QString tabName = L("q7def::tab"), fieldName = L("q7def::field"), indexName = L("q7def::index"),
                  nuName = L("q7def::nuindex");
    int k = 0;             // current block (0: none)
    int blockStart = 0, blockEnd = 0;
    int fieldNo = 0, indexNo = 0, nuNo = 0;
    QVariantList pending;  // the t_tabelle row of the open block

    // The row is held back until here because its matchlen is known only when the block ends. A
    // block starting at 100 whose last statement ends at 400 gets 300. With no open block this
    // does nothing.
    auto closeBlock = [&] {
        if (pending.isEmpty())
            return;
        const TableSchema *s = findTableSchema(L("t_tabelle"));
        pending[s->columnIndex(L("matchlen"))] = blockEnd - blockStart;
        out.tables.push_back(std::move(pending));
        // Emptied explicitly because an empty pending is the sign that no block is open, and a
        // moved-from list should not be relied on for that.
        pending.clear();
    };

    const auto &st = ix.statements();
    for (int i = 0; i < int(st.size()); ++i) {
        const ScriptStatement &s = st[size_t(i)];
        const bool isTab = s.head == tabName, isField = s.head == fieldName, isIndex = s.head == indexName,
                   isNu = s.head == nuName;
        if (isTab) {
            closeBlock();
            const QStringList a = ix.arguments(i);
            // Exactly four quoted arguments are required. Otherwise pending stays empty, and the
            // field and index statements that follow are passed over until the next valid table
            // statement.
            if (s.argsOffset < 0 || a.size() != 4 || !allQuoted(a, 0, 4)) {
                // Not a table statement of this form: no block.
                pending.clear();
                blockStart = blockEnd = -1;
                continue;
            }
            // Counts only accepted table statements, so the Ids run 1, 2, 3 in script order
            // whatever Ids the tables had before.
            ++k;
            blockStart = s.offset;
            blockEnd = s.offset + s.length;
            fieldNo = indexNo = nuNo = 0;
            pending = RowOf(L("t_tabelle"))
                          .set("Id", k)
                          .set("Nome", unquote(a.at(0)))
                          .set("database", unquote(a.at(1)))
                          .set("Nome_fisico", unquote(a.at(2)))
                          .set("chiaveprimaria", unquote(a.at(3)))
                          .set("match", s.offset)
                          .set("folder", L("root"))
                          .take();
            continue;
        }
        // The test of pending comes first and keeps blankBetween from running with the -1 set for
        // a refused table. A comment or any other text in between makes this false, and the rest
        // of that table's statements are then skipped.
        const bool inBlock = !pending.isEmpty() && (isField || isIndex || isNu)
            && s.offset >= blockEnd && blankBetween(text, blockEnd, s.offset);
        if (!inBlock) {
            closeBlock();
            continue;
        }
        // Field positions count from the start of the block: a table statement at 100 and a field
        // at 150 give 50.
        const int blockOffset = s.offset - blockStart;
        // Moved forward before the arguments are checked, so a malformed field or index is skipped
        // without cutting off the statements after it.
        blockEnd = s.offset + s.length;
        if (s.argsOffset < 0)
            continue;
        const QStringList a = ix.arguments(i);
        if (isField) {
            // Arguments after the third are ignored. A skipped field uses up no number, as fieldNo
            // grows only when a row is added.
            if (a.size() < 3 || !allQuoted(a, 0, 3))
                continue;
            out.fields.push_back(RowOf(L("t_campi"))
                                     .set("id_tabella", k)
                                     .set("id_campo", ++fieldNo)
                                     .set("nomecampo", unquote(a.at(0)))
                                     .set("dbname", unquote(a.at(1)))
                                     .set("picture", unquote(a.at(2)))
                                     .set("tipo", QString())
                                     .set("size", QString())
                                     .set("match", blockOffset)
                                     .set("matchlen", s.length)
                                     .take());
            continue;
        }
        if (a.isEmpty() || !isQuoted(a.at(0)))
            continue;
        // Unique and non-unique indexes are numbered separately, each from 1 within the table.
        const int no = isIndex ? ++indexNo : ++nuNo;
        (isIndex ? out.indexes : out.nuIndexes)
            .push_back(RowOf(isIndex ? L("t_indicitesta") : L("t_indicitestanu"))
                           .set("id_tabella", k)
                           .set("id_indice", no)
                           .set("nomekey", unquote(a.at(0)))
                           .take());
        int segNo = 0;
        // From the second argument on, the values are pairs of field and direction. "a_date","D",
        // "sid" gives segment 1 "a_date" with "D" and segment 2 "sid" with "A", the default for a
        // missing or empty direction.
        for (int p = 1; p < a.size(); p += 2) {
            const QString field = unquote(a.at(p));
            QString dir = p + 1 < a.size() ? unquote(a.at(p + 1)) : QString();
            // The pair an index without segments is written with.
            if (field.isEmpty())
                continue;
            if (dir.isEmpty())
                dir = L("A");
            (isIndex ? out.segments : out.nuSegments)
                .push_back(RowOf(isIndex ? L("t_indici") : L("t_indicinu"))
                               .set("id_tabella", k)
                               .set("id_indice", no)
                               .set("id_segmento", ++segNo)
                               .set("segmento", field)
                               .set("direzione", dir)
                               .take());
        }
    }
    // The last block has no statement after it to close it; without this call its table row would
    // be missing while its fields were kept.
    closeBlock();
    return out;
}

// One list serves both saving and loading, so table and cache file stay paired. Tables_import also
// takes its set of six tables from it.
QList<CacheTable> RepositoryScripts::tablesCache() const
{
    QList<CacheTable> out;
    for (Table *t : {dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu, dm.t_indicinu})
        out.append({t, dm.cacheFileName(t->name())});
    return out;
}

void RepositoryScripts::tables_export()
{
    {
        // The inner scope ends the suspension before tables_import runs, so the read-back works
        // with tables that refresh normally.
        std::vector<std::unique_ptr<RefreshSuspend>> suspended;
        for (const CacheTable &ct : tablesCache())
            suspended.push_back(std::make_unique<RefreshSuspend>(*ct.table));
        // The script is written before the cache because the cache counts as valid only for the
        // script it was saved with.
        writeScript(RepoUnit::Tables, tablesScriptLines(dm));
        // The digest record goes last, so a cache half written is never valid.
        sc.saveRepositoryCache(scriptName(RepoUnit::Tables), QStringLiteral("tables"), tablesCache(), true);
    }
    tables_import();
}

// Tries the cache first and returns early when it loads; otherwise it parses the script, replaces
// the rows of all six tables and renews the cache. With no script the text is empty, and the
// tables get just the system tables.
ScriptSource RepositoryScripts::tables_import()
{
    const QList<CacheTable> cache = tablesCache();
    std::vector<Table *> six;
    for (const CacheTable &ct : cache)
        six.push_back(ct.table);
    LoadingGuard guard(dm, LoadFlag::Bulk, six);
    const Chosen c = choose(RepoUnit::Tables, QStringLiteral("tables"));
    if (c.exists && c.cacheValid) {
        try {
            // The cache must come from the same side as the chosen script. If loading fails
            // halfway, the code below empties and refills each table, so rows loaded so far do not
            // remain.
            sc.loadRepositoryCache(cache, c.isPrivate);
            dm.t_tabelle->first();
            setCaption(sideCaption("Tables repository", c.isPrivate, true));
            return sourceOf(true, c.isPrivate, true);
        } catch (const std::exception &) {
            // A cache that does not load is parsed again from its script.
        }
    }
    const ReadScript s = readIfExists(c.path, c.exists);
    // Parsed before the page is hidden and the rows are replaced, so a script error needs no
    // clean-up of either.
    const TablesRows rows = parseTablesScript(s.text, c.path);
    if (onTablesPageVisible)
        onTablesPageVisible(false);
    dm.attiva_disattiva_tables(true);
    {
        // Only tables with a master have a link to lift. The block limits the lifting to the bulk
        // fill, where rows of many masters go in at once; the links are back before the cursors
        // are set below.
        std::vector<std::unique_ptr<LinkLift>> lifted;
        for (Table *t : six)
            if (t->master())
                lifted.push_back(std::make_unique<LinkLift>(*t));
        // One call for all six, so a refusal by one restores the rows of the others and ids cannot
        // end up pointing into a half-replaced set.
        replaceTableRows({{dm.t_tabelle, &rows.tables}, {dm.t_campi, &rows.fields},
                          {dm.t_indicitesta, &rows.indexes}, {dm.t_indici, &rows.segments},
                          {dm.t_indicitestanu, &rows.nuIndexes}, {dm.t_indicinu, &rows.nuSegments}});
    }
    // Without a script there is nothing to tie a cache to, so the system tables alone are not
    // cached.
    if (c.exists) {
        // The cache is a speed-up: a side that cannot take it (a shared
        // folder without write access) still reads its script.
        try {
            // Passes the digest of the bytes parsed above, which ties the cache to that text even
            // if the file changes in the meantime.
            sc.saveRepositoryCache(scriptName(RepoUnit::Tables), QStringLiteral("tables"), cache, c.isPrivate,
                                   s.digest);
        } catch (const std::exception &) {
        }
    }
    dm.t_tabelle->setFiltered(false);
    // Goes in the order of tablesCache, so t_tabelle is on its first row before the detail tables
    // are positioned.
    for (Table *t : six)
        t->first();
    if (onTablesPageVisible)
        onTablesPageVisible(true);
    dm.tables_modified = false;
    setCaption(sideCaption("Tables repository", c.exists && c.isPrivate, false));
    return sourceOf(c.exists, c.isPrivate, false);
}

} // namespace kv
