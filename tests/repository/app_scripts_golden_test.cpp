// The application-level scripts against golden files and the real PHP:
// a small project read and written back byte for byte; generated
// repositories with awkward values read back as written; every script
// passes php -l and hands a stand-in runtime exactly the stored values.
#include "app_scripts_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kv;
using namespace kvtest;

namespace {

const char *kScripts[] = {"db_repository.inc", "file_repository.inc", "mod_repository.inc",
                          "menu_repository.inc", "var_repository.inc"};

void openProject(TestProject &p)
{
    p.app->app_import(p.mainScript());
    p.app->dbtab_import();
}

// Writes the five scripts named in kScripts from the data module. The main script and the INI are
// not among them; app_export writes those.
void writeAll(TestProject &p)
{
    p.repo->db_export();
    p.repo->tables_export();
    p.repo->models_export();
    p.repo->menu_export();
    p.repo->appvars_export();
}

} // namespace

TEST(AppScriptsGolden, SmallProjectReadsAndWritesBackByteForByte)
{
    TestProject p(QStringLiteral("project_small"));
    openProject(p);
    EXPECT_FALSE(p.app->exitRequested);

    // A few values as the runtime must see them.
    EXPECT_EQ(dumpRows(*p.dm.t_servers, cols("nomeserver,nomefisico,password,chunksize")),
              QStringList({L1("s_main|localhost\\SQLEXPRESS|pa$$word{$x}|500"),
                           L1("s_old|C:\\temp\\new.db||0")}));
    // The asp column is text while check_esist_tab is a real boolean, which dumpRows prints in
    // lower case; hence False beside false.
    EXPECT_EQ(dumpRows(*p.dm.t_databases, cols("nomedb,asp,check_esist_tab")),
              QStringList({L1("db1|Column|true"), L1("db2|False|false"),
                           L1("db3|Schema|true")}));
    EXPECT_EQ(p.dm.t_tabelle->totalRowCount(), 10);
    // The label holds a comma, so this fails if the parser splits arguments without regard to
    // quotes.
    EXPECT_EQ(dumpRows(*p.dm.t_menu, cols("id,label,tipo")).at(1), L1("orders|Orders, open|Program"));
    EXPECT_EQ(dumpRows(*p.dm.t_menu, cols("label")).at(3), QString(L1("Citt")) + QChar(0xE0) + L1(" web"));
    EXPECT_EQ(dumpRows(*p.dm.t_applicazione, cols("q7_alias,app_version,titolo,default_menu,validate,startprg")),
              QStringList({QString(L1("/apps/rt|3.0|Piccola app ")) + QChar(0xE8)
                           + L1("|main|1|start_prg")}));

    writeAll(p);
    for (const char *s : kScripts)
        EXPECT_EQ(fileBytes(p.priv + L1(s)), fileBytes(fixturePath(L1("project_small/prgs/") + L1(s)))) << s;
    p.app->app_export();
    EXPECT_EQ(fileBytes(p.mainScript()), fileBytes(fixturePath(L1("project_small/htdocs/small.php"))));
    EXPECT_EQ(fileBytes(p.home + L1("small.ini")), fileBytes(fixturePath(L1("project_small/small.ini"))));
    // Opening left the view-models scripts of the fixture as they were.
    EXPECT_EQ(fileBytes(p.shared + L1("_q7viewmodels.prg")),
              fileBytes(fixturePath(L1("project_small/prgs/_q7viewmodels.prg"))));
}

TEST(AppScriptsGolden, FixtureScriptsPassPhpLint)
{
    for (const char *s : kScripts)
        expectPhpLintOk(fixturePath(L1("project_small/prgs/") + L1(s)));
    expectPhpLintOk(fixturePath(L1("project_small/htdocs/small.php")));
}

// --- generated repositories ----------------------------------------------------

namespace {

// Awkward text: quotes, separators, PHP specials, high bytes and the markers.
QString awkward(int n, int width)
{
    // Built once and shared. The backslash sequences are literal text here: the last two
    // characters are a backslash and an n, not a line end.
    static const QString base = QString::fromLatin1("a\"b,c;d)e$f\\g}h{$x}") + QChar(0xE9)
        + kFieldRefMark + kFieldSepMark + kIoRefMark + kIoSepMark + kSection + QChar(0x20AC)
        + QLatin1String("'q\\n");
    // The leading number keeps values with different n apart even where the width cuts the text.
    // With n = 1 and a wide column one character is dropped, so the value ends in a lone
    // backslash, which must not escape the closing quote; n = 4 drops four and ends before the
    // single quote. At least one character is kept.
    QString s = QString::number(n) + base;
    // Values of every length up to the width, from the front.
    return s.left(std::max(1, std::min(width, int(s.size()) - (n % 5))));
}

// Builds a row as wide as the table's schema, with columns not named left null. The values are
// placed by column name, so the order in the list is free, but a name has to exist in the schema.
QVariantList row(const char *table, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    const TableSchema *s = findTableSchema(L1(table));
    QVariantList r(s->columns.size());
    for (const auto &[c, v] : values)
        r[s->columnIndex(L1(c))] = v;
    return r;
}

void append(Table &t, const std::vector<QVariantList> &rows) { t.appendRows(rows); }

// Fills the repository (system tables, built-in models and _area first, as
// an empty project reads them) with rows full of awkward values.
void generate(TestProject &p)
{
    // These imports come before the appends, so that generated rows follow the built-in ones and
    // the table ids can continue after them.
    p.repo->tables_import();
    p.repo->models_import();
    p.repo->vars_import();

    std::vector<QVariantList> servers, dbs;
    // Prefix and width add up to 30, the width used for the other names, as in srv plus 27.
    // chunksize reaches 3 * 1000000007 = 3000000021, beyond a signed 32-bit integer, and the path
    // contains \t and \n as two characters apiece.
    for (int i = 0; i < 4; ++i)
        servers.push_back(row("t_servers", {{"nomeserver", QString(L1("srv") + awkward(i, 27))},
                                            {"tiposerver", awkward(i + 1, 30)},
                                            {"nomefisico", QString(awkward(i + 2, 300) + L1("C:\\temp\\new"))},
                                            {"utente", awkward(i + 3, 30)},
                                            {"password", i == 0 ? L1("pa$$word{$x}") : awkward(i + 4, 30)},
                                            {"chunksize", qint64(i * 1000000007LL)}}));
    append(*p.dm.t_servers, servers);
    const char *kinds[] = {"Column", "Schema", "Database", "False"};
    for (int i = 0; i < 4; ++i)
        dbs.push_back(row("t_databases", {{"nomedb", QString(L1("db") + awkward(i, 28))},
                                          {"server", awkward(i, 30)},
                                          {"nomefisicodb", awkward(i + 5, 30)},
                                          {"owner", awkward(i + 6, 20)},
                                          {"asp", L1(kinds[i])},
                                          {"check_esist_tab", i % 2 == 0}}));
    append(*p.dm.t_databases, dbs);

    std::vector<QVariantList> tabs, fields, heads, segs, nuHeads, nuSegs;
    // Seven tables are loaded by now, so the generated ones get the ids 8 to 11.
    const int first = p.dm.t_tabelle->totalRowCount() + 1;
    for (int t = 0; t < 4; ++t) {
        const int id = first + t;
        const bool noDb = t == 2;
        tabs.push_back(row("t_tabelle", {{"Id", id}, {"Nome", awkward(t, 30)}, {"Nome_fisico", awkward(t + 1, 30)},
                                         {"database", noDb ? QString() : awkward(t + 2, 30)},
                                         {"chiaveprimaria", awkward(t + 3, 30)}, {"folder", L1("root")}}));
        // A table without a database gets no fields or indexes, because the scripts make no
        // runtime call for it; its own row must still read back.
        if (noDb)
            continue;
        for (int f = 1; f <= 3; ++f)
            fields.push_back(row("t_campi", {{"id_tabella", id}, {"id_campo", f}, {"nomecampo", awkward(f, 30)},
                                             {"dbname", awkward(f + 1, 50)}, {"picture", awkward(f + 2, 30)}}));
        // Index x gets x + 1 segments, two and then three, so segment lists of different length
        // are covered. Index numbers start again at 1 for each table, and the ids in t_indicitesta
        // and t_indicitestanu overlap as well.
        for (int x = 1; x <= 2; ++x) {
            heads.push_back(row("t_indicitesta", {{"id_tabella", id}, {"id_indice", x}, {"nomekey", awkward(x, 30)}}));
            nuHeads.push_back(row("t_indicitestanu", {{"id_tabella", id}, {"id_indice", x},
                                                      {"nomekey", awkward(x + 7, 30)}}));
            for (int g = 1; g <= x + 1; ++g) {
                segs.push_back(row("t_indici", {{"id_tabella", id}, {"id_indice", x}, {"id_segmento", g},
                                                {"segmento", awkward(g, 30)}, {"direzione", g % 2 ? L1("A") : L1("D")}}));
                nuSegs.push_back(row("t_indicinu", {{"id_tabella", id}, {"id_indice", x}, {"id_segmento", g},
                                                    {"segmento", awkward(g + 3, 30)}, {"direzione", L1("D")}}));
            }
        }
    }
    append(*p.dm.t_tabelle, tabs);
    append(*p.dm.t_campi, fields);
    append(*p.dm.t_indicitesta, heads);
    append(*p.dm.t_indici, segs);
    append(*p.dm.t_indicitestanu, nuHeads);
    append(*p.dm.t_indicinu, nuSegs);

    std::vector<QVariantList> models, menu, vars;
    const char *types[] = {"Alpha", "Number", "Date", "Time", "Logical", "Structured"};
    for (int i = 0; i < 6; ++i)
        models.push_back(row("t_modelli", {{"idmodello", QString(L1("m") + awkward(i, 29))}, {"tipo_dato", L1(types[i])},
                                           {"maschera", awkward(i + 1, 255)},
                                           {"nomeprgscelta", i == 0 ? L1("[q7exp_3]") : awkward(i + 2, 50)}}));
    append(*p.dm.t_modelli, models);
    // One item per menu kind. id_padre is awkward text and doesn't name an existing item, so
    // reading back must not depend on the parent being found.
    const char *menuKinds[] = {"Menu", "Url", "Separator", "Program"};
    for (int i = 0; i < 4; ++i)
        menu.push_back(row("t_menu", {{"id", QString(L1("i") + awkward(i, 49))}, {"id_padre", awkward(i + 1, 50)},
                                      {"posizione", i + 1}, {"label", awkward(i + 2, 100)},
                                      {"tipo", L1(menuKinds[i])}, {"valore", awkward(i + 3, 50)},
                                      {"icona", awkward(i + 4, 240)}}));
    append(*p.dm.t_menu, menu);
    for (int i = 0; i < 4; ++i)
        vars.push_back(row("t_variabili_app", {{"alias", QString(L1("v") + awkward(i, 39))}, {"tipo", awkward(i + 1, 30)}}));
    append(*p.dm.t_variabili_app, vars);
}

struct Dump {
    // Snapshot of the repository as text rows, one list per table. It holds copies, so it stays as
    // it was while the data module is read again.
    QStringList servers, dbs, tabs, fields, heads, segs, nuHeads, nuSegs, models, menu, vars;
    bool operator==(const Dump &) const = default;
};

// Only the columns listed here are compared, so a column added to the scripts needs adding here
// too before the tests notice a loss in it.
Dump dump(const Tdm_form &dm, bool withFieldsOfTablesWithoutDb = true)
{
    Dump d;
    d.servers = dumpRows(*dm.t_servers, cols("nomeserver,tiposerver,nomefisico,utente,password,chunksize"));
    d.dbs = dumpRows(*dm.t_databases, cols("nomedb,server,nomefisicodb,owner,asp,check_esist_tab"));
    d.tabs = dumpRows(*dm.t_tabelle, cols("Id,Nome,Nome_fisico,database,chiaveprimaria,folder"));
    d.fields = dumpRows(*dm.t_campi, cols("id_tabella,id_campo,nomecampo,dbname,picture"));
    d.heads = dumpRows(*dm.t_indicitesta, cols("id_tabella,id_indice,nomekey"));
    d.segs = dumpRows(*dm.t_indici, cols("id_tabella,id_indice,id_segmento,segmento,direzione"));
    d.nuHeads = dumpRows(*dm.t_indicitestanu, cols("id_tabella,id_indice,nomekey"));
    d.nuSegs = dumpRows(*dm.t_indicinu, cols("id_tabella,id_indice,id_segmento,segmento,direzione"));
    d.models = dumpRows(*dm.t_modelli, cols("idmodello,tipo_dato,maschera,nomeprgscelta"));
    d.menu = dumpRows(*dm.t_menu, cols("id,id_padre,posizione,label,tipo,valore,icona"));
    d.vars = dumpRows(*dm.t_variabili_app, cols("alias,tipo"));
    (void)withFieldsOfTablesWithoutDb;
    return d;
}

// Compares list by list instead of with operator==, so a failure shows which table differs and in
// which values.
void expectSame(const Dump &a, const Dump &b)
{
    EXPECT_EQ(a.servers, b.servers);
    EXPECT_EQ(a.dbs, b.dbs);
    EXPECT_EQ(a.tabs, b.tabs);
    EXPECT_EQ(a.fields, b.fields);
    EXPECT_EQ(a.heads, b.heads);
    EXPECT_EQ(a.segs, b.segs);
    EXPECT_EQ(a.nuHeads, b.nuHeads);
    EXPECT_EQ(a.nuSegs, b.nuSegs);
    EXPECT_EQ(a.models, b.models);
    EXPECT_EQ(a.menu, b.menu);
    EXPECT_EQ(a.vars, b.vars);
}

} // namespace

TEST(AppScriptsGolden, GeneratedRepositoryReadsBackAsWritten)
{
    TestProject p;
    generate(p);
    // Taken before writeAll because tables_export reads the tables back into the same data module,
    // and the comparison needs the values from before.
    const Dump before = dump(p.dm);
    // The counts guard against two empty snapshots passing as equal.
    ASSERT_EQ(before.servers.size(), 4);
    ASSERT_EQ(before.tabs.size(), 11);
    // Three tables with a database times three fields give the nine generated ones; the 36 came
    // with the loaded tables.
    ASSERT_EQ(before.fields.size(), 36 + 9);
    // Eight built-in models plus six, and below one built-in variable plus four.
    ASSERT_EQ(before.models.size(), 14);
    ASSERT_EQ(before.vars.size(), 5);
    writeAll(p);
    // tables_export read the tables back from its fresh cache.
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from user cache"));
    expectSame(dump(p.dm), before);

    // Parse the scripts themselves: no caches, and a fresh data module.
    deleteFolder(p.priv + L1("__source__"));
    TestProject q;
    // With the cache folder gone before the copy, q gets scripts alone, so its import can't take
    // values from p's caches.
    copyFolder(p.priv, q.priv);
    q.repo->db_import();
    // The returned source proves which route was taken; equal rows alone wouldn't tell a parse
    // from a cached read.
    EXPECT_EQ(q.repo->tables_import(), ScriptSource::PrivateScript);
    EXPECT_EQ(q.repo->models_import(), ScriptSource::PrivateScript);
    q.repo->menu_import();
    q.repo->vars_import();
    expectSame(dump(q.dm), before);
    // The parse wrote the caches; the next read takes them.
    EXPECT_EQ(q.repo->tables_import(), ScriptSource::PrivateCache);
    EXPECT_EQ(q.repo->models_import(), ScriptSource::PrivateCache);
    expectSame(dump(q.dm), before);

    // Written again, the scripts are the same bytes.
    writeAll(q);
    for (const char *s : kScripts)
        EXPECT_EQ(fileBytes(q.priv + L1(s)), fileBytes(p.priv + L1(s))) << s;
}

TEST(AppScriptsGolden, GeneratedScriptsPassPhpLint)
{
    TestProject p;
    generate(p);
    writeAll(p);
    for (const char *s : kScripts)
        expectPhpLintOk(p.priv + L1(s));
    p.app->app_export();
    expectPhpLintOk(p.mainScript());
}

namespace {

// One definition call as the stand-in runtime prints it: name and arguments
// as text ("s:" + hex of a string's bytes, "b:true", "i:5").
QStringList runtimeCalls(const QStringList &scripts)
{
    QByteArray out, err;
    const int rc = runPhp(QStringList{fixturePath(L1("stub_runtime/run_scripts.php"))} + scripts, &out, &err);
    EXPECT_EQ(rc, 0) << err.toStdString() << out.toStdString();
    QStringList calls;
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QStringList parts{o.value(L1("call")).toString()};
        for (const QJsonValue &a : o.value(L1("args")).toArray()) {
            const QJsonObject ao = a.toObject();
            // The argument's key carries its PHP type, so the text true and the boolean true stay
            // distinct. An unknown type becomes "?", which matches no expected argument and so
            // shows up as a difference. toInteger keeps 64 bits, needed for a chunksize of
            // 3000000021.
            if (ao.contains(L1("s")))
                parts << L1("s:") + ao.value(L1("s")).toString();
            else if (ao.contains(L1("b")))
                parts << (ao.value(L1("b")).toBool() ? L1("b:true") : L1("b:false"));
            else if (ao.contains(L1("i")))
                parts << L1("i:") + QString::number(ao.value(L1("i")).toInteger());
            else
                parts << L1("?");
        }
        calls << parts.join(QLatin1Char(' '));
    }
    return calls;
}

// Hex of the code-page bytes, as the runtime prints it, so high bytes and quotes pass through JSON
// and the joining by blanks unharmed. S("db") gives "s:6462".
QString S(const QString &v) { return L1("s:") + QString::fromLatin1(encodeAnsi(v).toHex()); }

// The calls the scripts of the repository must make, in order.
QStringList expectedCalls(const Tdm_form &dm)
{
    QStringList c;
    auto txt = [](const Table &t, int r, const char *col) { return t.rowValue(r, t.col(L1(col))).toString(); };
    const Table &sv = *dm.t_servers;
    for (int r : sv.allRowsInOrder())
        c << QStringList{L1("server"), S(txt(sv, r, "nomeserver")), S(txt(sv, r, "tiposerver")),
                         S(txt(sv, r, "nomefisico")), S(txt(sv, r, "utente")), S(txt(sv, r, "password")),
                         L1("i:") + txt(sv, r, "chunksize")}.join(QLatin1Char(' '));
    const Table &db = *dm.t_databases;
    for (int r : db.allRowsInOrder()) {
        const QString asp = txt(db, r, "asp");
        // False becomes a boolean; the other kinds are passed as their first letter, so Column
        // gives S("C"), which is "s:43".
        const QString kind = asp == L1("False") ? L1("b:false") : S(asp.left(1));
        c << QStringList{L1("db"), S(txt(db, r, "nomedb")), S(txt(db, r, "server")), S(txt(db, r, "nomefisicodb")),
                         S(txt(db, r, "owner")), kind,
                         db.rowValue(r, db.col(L1("check_esist_tab"))).toBool() ? L1("b:true") : L1("b:false")}
                 .join(QLatin1Char(' '));
    }
    const Table &tt = *dm.t_tabelle;
    for (int r : tt.allRowsInOrder()) {
        if (txt(tt, r, "database").isEmpty())
            continue;
        const int id = tt.rowValue(r, tt.col(L1("Id"))).toInt();
        c << QStringList{L1("tab"), S(txt(tt, r, "Nome")), S(txt(tt, r, "database")), S(txt(tt, r, "Nome_fisico")),
                         S(txt(tt, r, "chiaveprimaria"))}.join(QLatin1Char(' '));
        const Table &f = *dm.t_campi;
        for (int fr : f.allRowsInOrder())
            if (f.rowValue(fr, f.col(L1("id_tabella"))).toInt() == id)
                c << QStringList{L1("field"), S(txt(f, fr, "nomecampo")), S(txt(f, fr, "dbname")),
                                 S(txt(f, fr, "picture"))}.join(QLatin1Char(' '));
        // Adds the calls for one kind of index of the current table. id is captured by reference
        // and the lambda is made anew for each table, so it sees the right one.
        auto indexes = [&](const Table &h, const Table &s, const char *call) {
            for (int hr : h.allRowsInOrder()) {
                if (h.rowValue(hr, h.col(L1("id_tabella"))).toInt() != id)
                    continue;
                const int ix = h.rowValue(hr, h.col(L1("id_indice"))).toInt();
                // A call has a variable number of arguments: the name, then a segment and a
                // direction for each segment, so three segments make seven.
                QStringList parts{L1(call), S(txt(h, hr, "nomekey"))};
                // Both ids have to match, because index numbers repeat from table to table.
                for (int sr : s.allRowsInOrder())
                    if (s.rowValue(sr, s.col(L1("id_tabella"))).toInt() == id
                        && s.rowValue(sr, s.col(L1("id_indice"))).toInt() == ix)
                        parts << S(txt(s, sr, "segmento")) << S(txt(s, sr, "direzione"));
                c << parts.join(QLatin1Char(' '));
            }
        };
        // The nuindex calls of a table come after its index calls, the order in which the script
        // must make them.
        indexes(*dm.t_indicitesta, *dm.t_indici, "index");
        indexes(*dm.t_indicitestanu, *dm.t_indicinu, "nuindex");
    }
    const Table &m = *dm.t_modelli;
    for (int r : m.allRowsInOrder()) {
        const QString type = txt(m, r, "tipo_dato");
        // Time is the exception to the first-letter rule and is passed as O; Alpha gives A and
        // Structured gives S.
        c << QStringList{L1("model"), S(txt(m, r, "idmodello")), S(type == L1("Time") ? L1("O") : type.left(1)),
                         S(txt(m, r, "maschera")), S(txt(m, r, "nomeprgscelta"))}.join(QLatin1Char(' '));
    }
    const Table &mn = *dm.t_menu;
    // The parent comes first and the item's own id third. The two booleans are constant and come
    // from no column, and posizione isn't passed.
    for (int r : mn.allRowsInOrder())
        c << QStringList{L1("menu_item"), S(txt(mn, r, "id_padre")), S(txt(mn, r, "tipo").left(1)),
                         S(txt(mn, r, "id")), S(txt(mn, r, "label")), S(txt(mn, r, "valore")), L1("b:true"),
                         L1("b:true"), S(txt(mn, r, "icona"))}.join(QLatin1Char(' '));
    const Table &v = *dm.t_variabili_app;
    for (int r : v.allRowsInOrder())
        c << QStringList{L1("appvar"), S(txt(v, r, "alias")), S(txt(v, r, "tipo"))}.join(QLatin1Char(' '));
    return c;
}

} // namespace

TEST(AppScriptsGolden, RuntimeReceivesExactlyTheStoredValues)
{
    TestProject p;
    generate(p);
    writeAll(p);
    QStringList scripts;
    for (const char *s : kScripts)
        scripts << p.priv + L1(s);
    const QStringList got = runtimeCalls(scripts);
    const QStringList want = expectedCalls(p.dm);
    // Stops on a count mismatch, since the loop indexes both lists by the size of want.
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(got.at(i), want.at(i)) << "call " << i;
    // The two values named in the rules of the scripts.
    EXPECT_TRUE(got.join(L1("\n")).contains(S(L1("pa$$word{$x}"))));
    // This is nomefisico of the first generated server (i = 0, so i + 2 = 2). If the backslashes
    // weren't escaped, PHP would turn \t and \n into a tab and a line end.
    EXPECT_TRUE(got.join(L1("\n")).contains(S(awkward(2, 300) + L1("C:\\temp\\new"))));
}

TEST(AppScriptsGolden, FixtureHandsTheRuntimeItsValues)
{
    const QStringList got = runtimeCalls({fixturePath(L1("project_small/prgs/db_repository.inc"))});
    // Two servers and three databases.
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got.at(0), QStringList({L1("server"), S(L1("s_main")), S(L1("mysql")), S(L1("localhost\\SQLEXPRESS")),
                                      S(L1("root")), S(L1("pa$$word{$x}")), L1("i:500")}).join(QLatin1Char(' ')));
    EXPECT_TRUE(got.at(1).contains(S(L1("C:\\temp\\new.db"))));
}
