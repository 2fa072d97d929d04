// Writers, parsers and readers of the five repository scripts.
#include "repository/app/repo_scripts.h"

#include "platform/digest.h"
#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

namespace kv {

namespace {

const QString kTab = QStringLiteral("\t");

QString L(const char *s) { return QString::fromLatin1(s); }

// A full row of a repository table, columns set by name.
class RowOf {
public:
    explicit RowOf(const QString &table) : s(findTableSchema(table))
    {
        if (!s)
            throw ScriptError(QStringLiteral("Unknown table %1").arg(table));
        row = QVariantList(s->columns.size());
    }
    RowOf &set(const char *column, const QVariant &v)
    {
        const int i = s->columnIndex(QLatin1String(column));
        if (i < 0)
            throw ScriptError(QStringLiteral("Unknown column %1.%2").arg(s->name, QLatin1String(column)));
        row[i] = v;
        return *this;
    }
    QVariantList take() { return std::move(row); }

private:
    const TableSchema *s;
    QVariantList row;
};

// Values of a table row for the writers.
struct RowReader {
    const Table &t;
    int row;
    QString text(const char *c) const { return t.rowValue(row, t.col(QLatin1String(c))).toString(); }
    qint64 num(const char *c) const
    {
        const QVariant v = t.rowValue(row, t.col(QLatin1String(c)));
        return v.isValid() && !v.isNull() ? v.toLongLong() : 0;
    }
    bool flag(const char *c) const
    {
        const QVariant v = t.rowValue(row, t.col(QLatin1String(c)));
        return v.isValid() && !v.isNull() && v.toBool();
    }
};

QString q(const QString &v) { return quote(v); }

ScriptError statementError(const QString &message, const ScriptIndex &ix, int i, const QString &file)
{
    const ScriptStatement &s = ix.statements()[size_t(i)];
    return ScriptError(message, file, s.line, ix.statementText(i).toString());
}

// Runs fn, giving an error of it the place of statement i.
template <typename F>
auto atStatement(const ScriptIndex &ix, int i, const QString &file, F &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const ScriptError &e) {
        const ScriptStatement &s = ix.statements()[size_t(i)];
        throw e.at(file, s.line, ix.statementText(i).toString());
    }
}

// Refuses a key met twice, naming the statement that repeats it.
class KeyCheck {
public:
    KeyCheck(const ScriptIndex &ix, const QString &file, const char *what)
        : ix(ix), file(file), what(QLatin1String(what)) {}
    void add(const QString &key, int statement)
    {
        if (seen.contains(key))
            throw statementError(QStringLiteral("Key violation: %1 \"%2\" is defined twice").arg(what, key),
                                 ix, statement, file);
        seen.insert(key);
    }
    bool contains(const QString &key) const { return seen.contains(key); }

private:
    const ScriptIndex &ix;
    QString file;
    QString what;
    QSet<QString> seen;
};

bool blankBetween(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (text.at(i).unicode() > 0x20)
            return false;
    return true;
}

QString kindLetterOfMenu(const QString &tipo) { return tipo.left(1); }

QString menuKindOfLetter(const QString &letter)
{
    if (letter == QLatin1String("M")) return L("Menu");
    if (letter == QLatin1String("U")) return L("Url");
    if (letter == QLatin1String("S")) return L("Separator");
    if (letter == QLatin1String("P")) return L("Program");
    return letter;
}

QString modelLetterOfType(const QString &type)
{
    if (type == QLatin1String("Time"))
        return L("O");
    return type.left(1);
}

QString modelTypeOfLetter(const QString &letter)
{
    if (letter == QLatin1String("A")) return L("Alpha");
    if (letter == QLatin1String("O")) return L("Time");
    if (letter == QLatin1String("N")) return L("Number");
    if (letter == QLatin1String("D")) return L("Date");
    if (letter == QLatin1String("L")) return L("Logical");
    if (letter == QLatin1String("S")) return L("Structured");
    return letter;
}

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
    for (int r : t.allRowsInOrder())
        out[t.rowValue(r, c).toInt()].push_back(r);
    return out;
}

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

// --- system tables and built-in models ----------------------------------------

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

const std::vector<ModelDef> &builtinModels()
{
    static const std::vector<ModelDef> defs = {
        {L("_q7alpha"), L("Alpha"), L("C50"), QString()},
        {L("_q7date"), L("Date"), L("-"), QString()},
        {L("_q7time"), L("Time"), L(":"), QString()},
        {L("_q7logical"), L("Logical"), QString(), QString()},
        {L("_q7text"), L("Alpha"), L("C10000000"), QString()},
        {L("_q7sid"), L("Alpha"), L("C32"), QString()},
        {L("_q7structure"), L("Structured"), QString(), QString()},
        {L("_q7number"), L("Number"), L("8"), QString()},
    };
    return defs;
}

// --- writers' texts -------------------------------------------------------------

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
    if (d.database.isEmpty())
        return {QLatin1String("// ") + stmt, QString()};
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

QStringList serversScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php"), L("// ==============  SERVERS ================")};
    const Table &s = *dm.t_servers;
    for (int r : s.allRowsInOrder()) {
        const RowReader v{s, r};
        if (v.text("nomeserver").isEmpty())
            continue;
        out << QLatin1String("q7def::server(") + q(v.text("nomeserver")) + QLatin1String(", ")
                   + q(v.text("tiposerver")) + QLatin1String(", ") + q(v.text("nomefisico"))
                   + QLatin1String(", ") + q(v.text("utente")) + QLatin1String(", ") + q(v.text("password"))
                   + QLatin1String(", ") + QString::number(v.num("chunksize")) + QLatin1String(");");
    }
    out << L("// ==============  DATABASES ================");
    const Table &d = *dm.t_databases;
    for (int r : d.allRowsInOrder()) {
        const RowReader v{d, r};
        if (v.text("nomedb").isEmpty())
            continue;
        const QString asp = v.text("asp");
        QString kind = L("false");
        if (asp == QLatin1String("Column"))
            kind = L("\"C\"");
        else if (asp == QLatin1String("Schema"))
            kind = L("\"S\"");
        else if (asp == QLatin1String("Database"))
            kind = L("\"D\"");
        out << QLatin1String("q7def::db(") + q(v.text("nomedb")) + QLatin1String(", ") + q(v.text("server"))
                   + QLatin1String(", ") + q(v.text("nomefisicodb")) + QLatin1String(", ") + q(v.text("owner"))
                   + QLatin1String(", ") + kind + QLatin1String(", ") + phpBool(v.flag("check_esist_tab"))
                   + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

QStringList tablesScriptLines(const Tdm_form &dm)
{
    const Table &tt = *dm.t_tabelle;
    const auto fields = groupBy(*dm.t_campi, "id_tabella");
    const auto heads = groupBy(*dm.t_indicitesta, "id_tabella");
    const auto nuHeads = groupBy(*dm.t_indicitestanu, "id_tabella");
    // Segments by table and index.
    auto segmentsOf = [](const Table &t) {
        QHash<QPair<int, int>, std::vector<int>> out;
        const int ct = t.col(L("id_tabella")), ci = t.col(L("id_indice"));
        for (int r : t.allRowsInOrder())
            out[qMakePair(t.rowValue(r, ct).toInt(), t.rowValue(r, ci).toInt())].push_back(r);
        return out;
    };
    const auto segs = segmentsOf(*dm.t_indici);
    const auto nuSegs = segmentsOf(*dm.t_indicinu);
    static const std::vector<int> none;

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

QStringList modelsScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php")};
    const Table &t = *dm.t_modelli;
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        if (v.text("idmodello").isEmpty())
            continue;
        out << QLatin1String("q7def::model(") + q(v.text("idmodello")) + QLatin1String(", ")
                   + q(modelLetterOfType(v.text("tipo_dato"))) + QLatin1String(", ") + q(v.text("maschera"))
                   + QLatin1String(", ") + q(v.text("nomeprgscelta")) + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

QStringList menuScriptLines(const Tdm_form &dm)
{
    // Every item, whatever the menu editor's filter shows.
    QStringList out = {L("<?php"), L("// --- Menu items ---")};
    const Table &t = *dm.t_menu;
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        if (v.text("id").isEmpty())
            continue;
        out << QLatin1String("q7def::menu_item(") + q(v.text("id_padre")) + QLatin1String(", ")
                   + q(kindLetterOfMenu(v.text("tipo"))) + QLatin1String(", ") + q(v.text("id"))
                   + QLatin1String(", ") + q(v.text("label")) + QLatin1String(", ") + q(v.text("valore"))
                   + QLatin1String(", true, true, ") + q(v.text("icona")) + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

QStringList appVarsScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php")};
    const Table &t = *dm.t_variabili_app;
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        out << QLatin1String("q7def::appvar(") + q(v.text("alias")) + QLatin1String(", ") + q(v.text("tipo"))
                   + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

// --- parsers --------------------------------------------------------------------

namespace {

// Statements of a call name that the readers take: case-insensitive, not
// inside a comment, with an argument list.
template <typename F>
void forEachCall(const ScriptIndex &ix, const char *name, bool caseSensitive, bool takeCommented, F &&fn)
{
    const QString n = L(name);
    for (int i : ix.withHead(n)) {
        const ScriptStatement &s = ix.statements()[size_t(i)];
        if (s.argsOffset < 0 || (s.commented && !takeCommented))
            continue;
        if (caseSensitive && s.head != n)
            continue;
        fn(i, ix.arguments(i));
    }
}

bool allQuoted(const QStringList &args, int from, int to)
{
    for (int k = from; k < to && k < args.size(); ++k)
        if (!isQuoted(args.at(k)))
            return false;
    return args.size() >= to;
}

QString argAt(const QStringList &args, int k) { return k < args.size() ? unquote(args.at(k)) : QString(); }

} // namespace

ServersRows parseServersScript(const QString &text, const QString &file)
{
    ServersRows out;
    const ScriptIndex ix(text);
    KeyCheck servers(ix, file, "server");
    forEachCall(ix, "q7def::server", false, false, [&](int i, const QStringList &a) {
        const QString chunkText = a.size() > 5 ? trimBlanks(a.at(5)) : QString();
        const qint64 chunk = chunkText.isEmpty()
            ? 0 : atStatement(ix, i, file, [&] { return scriptInt64(chunkText); });
        const QString name = argAt(a, 0);
        servers.add(name, i);
        out.servers.push_back(RowOf(L("t_servers"))
                                  .set("nomeserver", name)
                                  .set("tiposerver", argAt(a, 1))
                                  .set("nomefisico", argAt(a, 2))
                                  .set("utente", argAt(a, 3))
                                  .set("password", argAt(a, 4))
                                  .set("chunksize", chunk)
                                  .take());
    });
    KeyCheck dbs(ix, file, "database");
    forEachCall(ix, "q7def::db", false, false, [&](int i, const QStringList &a) {
        const QString k = argAt(a, 4).toLower();
        QString kind = L("False");
        if (k == QLatin1String("true") || k == QLatin1String("c"))
            kind = L("Column");
        else if (k == QLatin1String("s"))
            kind = L("Schema");
        else if (k == QLatin1String("d"))
            kind = L("Database");
        const QString name = argAt(a, 0);
        dbs.add(name, i);
        out.databases.push_back(RowOf(L("t_databases"))
                                    .set("nomedb", name)
                                    .set("server", argAt(a, 1))
                                    .set("nomefisicodb", argAt(a, 2))
                                    .set("owner", argAt(a, 3))
                                    .set("asp", kind)
                                    .set("check_esist_tab", a.size() > 5 && scriptTruth(a.at(5)))
                                    .take());
    });
    return out;
}

QString withSystemTables(const QString &text)
{
    QString out = text;
    const auto &defs = systemTables();
    for (auto it = defs.rbegin(); it != defs.rend(); ++it) {
        const QString &n = it->name;
        if (out.contains(QLatin1String("q7def::tab(\"") + n + QLatin1Char('"'))
            || out.contains(QLatin1String("q7def::tab('") + n + QLatin1Char('\'')))
            continue;
        out = joinCrLf(tableDefinitionLines(*it)) + out;
    }
    return out;
}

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

    auto closeBlock = [&] {
        if (pending.isEmpty())
            return;
        const TableSchema *s = findTableSchema(L("t_tabelle"));
        pending[s->columnIndex(L("matchlen"))] = blockEnd - blockStart;
        out.tables.push_back(std::move(pending));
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
            if (s.argsOffset < 0 || a.size() != 4 || !allQuoted(a, 0, 4)) {
                // Not a table statement of this form: no block.
                pending.clear();
                blockStart = blockEnd = -1;
                continue;
            }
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
        const bool inBlock = !pending.isEmpty() && (isField || isIndex || isNu)
            && s.offset >= blockEnd && blankBetween(text, blockEnd, s.offset);
        if (!inBlock) {
            closeBlock();
            continue;
        }
        const int blockOffset = s.offset - blockStart;
        blockEnd = s.offset + s.length;
        if (s.argsOffset < 0)
            continue;
        const QStringList a = ix.arguments(i);
        if (isField) {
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
        const int no = isIndex ? ++indexNo : ++nuNo;
        (isIndex ? out.indexes : out.nuIndexes)
            .push_back(RowOf(isIndex ? L("t_indicitesta") : L("t_indicitestanu"))
                           .set("id_tabella", k)
                           .set("id_indice", no)
                           .set("nomekey", unquote(a.at(0)))
                           .take());
        int segNo = 0;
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
    closeBlock();
    return out;
}

Rows parseModelsScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck ids(ix, file, "data model");
    forEachCall(ix, "q7def::model", true, false, [&](int i, const QStringList &a) {
        if (a.size() != 4 || !allQuoted(a, 0, 4))
            return;
        const QString id = unquote(a.at(0));
        if (id.isEmpty())
            return;
        ids.add(id, i);
        out.push_back(RowOf(L("t_modelli"))
                          .set("idmodello", id)
                          .set("tipo_dato", modelTypeOfLetter(unquote(a.at(1))))
                          .set("maschera", unquote(a.at(2)))
                          .set("nomeprgscelta", unquote(a.at(3)))
                          .take());
    });
    for (const ModelDef &m : builtinModels()) {
        if (ids.contains(m.id))
            continue;
        out.push_back(RowOf(L("t_modelli"))
                          .set("idmodello", m.id)
                          .set("tipo_dato", m.dataType)
                          .set("maschera", m.mask)
                          .set("nomeprgscelta", m.selectionProgram)
                          .take());
    }
    return out;
}

Rows parseMenuScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck ids(ix, file, "menu item");
    int pos = 0;
    forEachCall(ix, "q7def::menu_item", false, false, [&](int i, const QStringList &a) {
        if (a.size() != 8 || !allQuoted(a, 0, 5) || !isQuoted(a.at(7)))
            return;
        const QString id = unquote(a.at(2));
        ids.add(id, i);
        out.push_back(RowOf(L("t_menu"))
                          .set("id", id)
                          .set("id_padre", unquote(a.at(0)))
                          .set("posizione", ++pos)
                          .set("label", unquote(a.at(3)))
                          .set("tipo", menuKindOfLetter(unquote(a.at(1))))
                          .set("valore", unquote(a.at(4)))
                          .set("icona", unquote(a.at(7)))
                          .take());
    });
    return out;
}

Rows parseAppVarsScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck aliases(ix, file, "application variable");
    forEachCall(ix, "q7def::appvar", false, false, [&](int i, const QStringList &a) {
        const QString alias = argAt(a, 0);
        aliases.add(alias, i);
        out.push_back(RowOf(L("t_variabili_app")).set("alias", alias).set("tipo", argAt(a, 1)).take());
    });
    if (!aliases.contains(L("_area")))
        out.push_back(RowOf(L("t_variabili_app")).set("alias", L("_area")).set("tipo", L("_q7alpha")).take());
    return out;
}

// --- bulk fill ------------------------------------------------------------------

namespace {
// A load is no edit: a table the developer may not change still takes the
// rows of its script. Restores the read-only state on scope exit.
class WritableForLoad {
public:
    explicit WritableForLoad(Table &t) : t(t), was(t.isReadOnly()) { t.setReadOnly(false); }
    ~WritableForLoad() { t.setReadOnly(was); }
    WritableForLoad(const WritableForLoad &) = delete;
    WritableForLoad &operator=(const WritableForLoad &) = delete;
private:
    Table &t;
    bool was;
};
} // namespace

void replaceTableRows(const std::vector<std::pair<Table *, const Rows *>> &fill)
{
    std::vector<std::unique_ptr<WritableForLoad>> writable;
    for (const auto &f : fill)
        writable.push_back(std::make_unique<WritableForLoad>(*f.first));
    // The old rows of every table, to put back when one refuses its new rows.
    std::vector<Rows> old(fill.size());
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

struct RepositoryScripts::Chosen {
    bool exists = false;
    bool isPrivate = false;
    bool cacheValid = false;
    QString path;
};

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
    if (sc.sideFolder(isPrivate).isEmpty())
        return QString();
    return sc.scriptPath(scriptName(unit), isPrivate);
}

RepositoryScripts::Chosen RepositoryScripts::choose(RepoUnit unit, const QString &cacheName) const
{
    Chosen c;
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

namespace {
struct ReadScript {
    QString text;
    QString digest;
};
ReadScript readIfExists(const QString &path, bool exists)
{
    ReadScript r;
    if (!exists)
        return r;
    try {
        const QByteArray bytes = readFileBytes(path);
        r.digest = md5Hex(bytes);
        r.text = scriptTextFromBytes(bytes);
    } catch (const FileError &e) {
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
} // namespace

QList<CacheTable> RepositoryScripts::tablesCache() const
{
    QList<CacheTable> out;
    for (Table *t : {dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu, dm.t_indicinu})
        out.append({t, dm.cacheFileName(t->name())});
    return out;
}

QList<CacheTable> RepositoryScripts::modelsCache() const
{
    return {{dm.t_modelli, dm.cacheFileName(dm.t_modelli->name())}};
}

void RepositoryScripts::writeScript(RepoUnit unit, const QStringList &lines)
{
    const QString folder = sc.sideFolder(true);
    if (folder.isEmpty())
        throw ScriptError(QStringLiteral("No private folder to write \"%1\" into").arg(scriptName(unit)));
    makePath(folder);
    writeScriptFile(resolvePathForWrite(folder, scriptName(unit)), lines);
}

void RepositoryScripts::db_export() { writeScript(RepoUnit::Servers, serversScriptLines(dm)); }

void RepositoryScripts::tables_export()
{
    {
        std::vector<std::unique_ptr<RefreshSuspend>> suspended;
        for (const CacheTable &ct : tablesCache())
            suspended.push_back(std::make_unique<RefreshSuspend>(*ct.table));
        writeScript(RepoUnit::Tables, tablesScriptLines(dm));
        // The digest record goes last, so a cache half written is never valid.
        sc.saveRepositoryCache(scriptName(RepoUnit::Tables), QStringLiteral("tables"), tablesCache(), true);
    }
    tables_import();
}

void RepositoryScripts::models_export()
{
    writeScript(RepoUnit::Models, modelsScriptLines(dm));
    sc.saveRepositoryCache(scriptName(RepoUnit::Models), QStringLiteral("models"), modelsCache(), true);
}

void RepositoryScripts::menu_export() { writeScript(RepoUnit::Menus, menuScriptLines(dm)); }

void RepositoryScripts::appvars_export() { writeScript(RepoUnit::AppVars, appVarsScriptLines(dm)); }

ScriptSource RepositoryScripts::db_import()
{
    LoadingGuard guard(dm, LoadFlag::Bulk);
    const Chosen c = choose(RepoUnit::Servers, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    const ServersRows rows = parseServersScript(s.text, c.path);
    replaceTableRows({{dm.t_servers, &rows.servers}, {dm.t_databases, &rows.databases}});
    if (c.exists)
        setCaption(sideCaption("Servers and dbs repository", c.isPrivate, false));
    dm.servers_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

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
            sc.loadRepositoryCache(cache, c.isPrivate);
            dm.t_tabelle->first();
            setCaption(sideCaption("Tables repository", c.isPrivate, true));
            return sourceOf(true, c.isPrivate, true);
        } catch (const std::exception &) {
            // A cache that does not load is parsed again from its script.
        }
    }
    const ReadScript s = readIfExists(c.path, c.exists);
    const TablesRows rows = parseTablesScript(s.text, c.path);
    if (onTablesPageVisible)
        onTablesPageVisible(false);
    dm.attiva_disattiva_tables(true);
    {
        std::vector<std::unique_ptr<LinkLift>> lifted;
        for (Table *t : six)
            if (t->master())
                lifted.push_back(std::make_unique<LinkLift>(*t));
        replaceTableRows({{dm.t_tabelle, &rows.tables}, {dm.t_campi, &rows.fields},
                          {dm.t_indicitesta, &rows.indexes}, {dm.t_indici, &rows.segments},
                          {dm.t_indicitestanu, &rows.nuIndexes}, {dm.t_indicinu, &rows.nuSegments}});
    }
    if (c.exists) {
        // The cache is a speed-up: a side that cannot take it (a shared
        // folder without write access) still reads its script.
        try {
            sc.saveRepositoryCache(scriptName(RepoUnit::Tables), QStringLiteral("tables"), cache, c.isPrivate,
                                   s.digest);
        } catch (const std::exception &) {
        }
    }
    dm.t_tabelle->setFiltered(false);
    for (Table *t : six)
        t->first();
    if (onTablesPageVisible)
        onTablesPageVisible(true);
    dm.tables_modified = false;
    setCaption(sideCaption("Tables repository", c.exists && c.isPrivate, false));
    return sourceOf(c.exists, c.isPrivate, false);
}

ScriptSource RepositoryScripts::models_import()
{
    LoadingGuard guard(dm, LoadFlag::Bulk);
    const Chosen c = choose(RepoUnit::Models, QStringLiteral("models"));
    if (c.exists && c.cacheValid) {
        try {
            sc.loadRepositoryCache(modelsCache(), c.isPrivate);
            dm.t_modelli->first();
            setCaption(sideCaption("Data-models repository", c.isPrivate, true));
            return sourceOf(true, c.isPrivate, true);
        } catch (const std::exception &) {
        }
    }
    const ReadScript s = readIfExists(c.path, c.exists);
    const Rows rows = parseModelsScript(s.text, c.path);
    replaceTableRows({{dm.t_modelli, &rows}});
    dm.models_modified = false;
    if (c.exists) {
        try {
            sc.saveRepositoryCache(scriptName(RepoUnit::Models), QStringLiteral("models"), modelsCache(),
                                   c.isPrivate, s.digest);
        } catch (const std::exception &) {
        }
    }
    setCaption(sideCaption("Data-models repository", c.exists && c.isPrivate, false));
    return sourceOf(c.exists, c.isPrivate, false);
}

ScriptSource RepositoryScripts::menu_import()
{
    const Chosen c = choose(RepoUnit::Menus, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    const Rows rows = parseMenuScript(s.text, c.path);
    replaceTableRows({{dm.t_menu, &rows}});
    if (c.exists)
        setCaption(sideCaption("Menu repository", c.isPrivate, false));
    dm.menu_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

ScriptSource RepositoryScripts::vars_import()
{
    const Chosen c = choose(RepoUnit::AppVars, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    const Rows rows = parseAppVarsScript(s.text, c.path);
    replaceTableRows({{dm.t_variabili_app, &rows}});
    if (c.exists)
        setCaption(QLatin1String("Application variables") + QLatin1String(c.isPrivate ? " from user script"
                                                                                    : " from global script"));
    dm.appvars_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

void RepositoryScripts::dbtab_import()
{
    db_import();
    tables_import();
}

} // namespace kv
