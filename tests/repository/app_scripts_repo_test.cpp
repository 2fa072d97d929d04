// The five repository scripts: statements written, what the readers take,
// the side choice with its captions, the caches, what the readers add, and a
// script that cannot be read leaving the tables as they were.
#include "app_scripts_support.h"

using namespace kv;
using namespace kvtest;

namespace {

// Every line, the last included, ends in CRLF, so when the result is compared with an exported
// file the match is byte for byte: a bare LF, or no line end after the closing tag, fails the
// test.
QByteArray script(std::initializer_list<const char *> lines)
{
    QByteArray out;
    for (const char *l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

int rowsOf(const Table &t) { return t.totalRowCount(); }

} // namespace

// --- servers and databases --------------------------------------------------------

TEST(RepoScriptsServers, WriterFormAndReaderRules)
{
    TestProject p;
    putFile(p.shared + L1("db_repository.inc"),
            script({"<?php", "// ==============  SERVERS ================",
                    "q7def::server(\"s1\", \"mysql\", \"host;port=1\", \"u\", \"p,w\", 12);",
                    "Q7DEF::SERVER(\"s2\", \"pg\", \"h\", \"\", \"\", );",        // no chunk size: 0
                    "// q7def::server(\"off\", \"x\", \"y\", \"z\", \"w\", 1);",  // commented out: skipped
                    "q7def::server;",                                             // no arguments: skipped
                    "// ==============  DATABASES ================",
                    "q7def::db(\"d1\", \"s1\", \"f1\", \"o1\", \"C\", true);",
                    "q7def::db(\"d2\", \"s1\", \"f2\", \"o2\", false, false);",
                    "q7def::db(\"d3\", \"s1\", \"f3\", \"o3\", true, TRUE);",   // kind true: Column
                    "q7def::db(\"d4\", \"s1\", \"f4\", \"o4\", \"\", x);",      // empty kind: False
                    "q7def::db(\"d5\", \"s2\", \"f5\", \"o5\", 'd', false);",
                    "?>"}));
    // The private folder holds no script yet, so the shared one is read. The export below changes
    // that choice for the second import.
    EXPECT_EQ(p.repo->db_import(), ScriptSource::SharedScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Servers and dbs repository from global script"));
    // The semicolon in "host;port=1" and the comma in "p,w" sit inside quotes, so they neither end
    // the statement nor split the argument. The second server matches despite its upper-case
    // spelling, and its blank last argument is stored as 0.
    EXPECT_EQ(dumpRows(*p.dm.t_servers, cols("nomeserver,tiposerver,nomefisico,utente,password,chunksize")),
              QStringList({L1("s1|mysql|host;port=1|u|p,w|12"), L1("s2|pg|h|||0")}));
    // The kind is read leniently: "C" and a bare true both give Column, 'd' gives Database
    // although it is lower case and single-quoted, and false or an empty string gives False. The
    // last argument is true for true or TRUE, while a stray word such as x counts as false.
    EXPECT_EQ(dumpRows(*p.dm.t_databases, cols("nomedb,asp,check_esist_tab")),
              QStringList({L1("d1|Column|true"), L1("d2|False|false"), L1("d3|Column|true"), L1("d4|False|false"),
                           L1("d5|Database|false")}));

    // Written back in key order, with the kind letters and truth words.
    p.repo->db_export();
    // An import followed by an export normalizes the script. The bare true of d3 comes back as
    // "C", the empty kind and the x of d4 both come back as false, and the blank chunk size of s2
    // becomes 0. The commented-out and argument-less statements are gone, because the writer works
    // from the table rows and not from the old text.
    EXPECT_EQ(fileBytes(p.priv + L1("db_repository.inc")),
              script({"<?php", "// ==============  SERVERS ================",
                      "q7def::server(\"s1\", \"mysql\", \"host;port=1\", \"u\", \"p,w\", 12);",
                      "q7def::server(\"s2\", \"pg\", \"h\", \"\", \"\", 0);",
                      "// ==============  DATABASES ================",
                      "q7def::db(\"d1\", \"s1\", \"f1\", \"o1\", \"C\", true);",
                      "q7def::db(\"d2\", \"s1\", \"f2\", \"o2\", false, false);",
                      "q7def::db(\"d3\", \"s1\", \"f3\", \"o3\", \"C\", true);",
                      "q7def::db(\"d4\", \"s1\", \"f4\", \"o4\", false, false);",
                      "q7def::db(\"d5\", \"s2\", \"f5\", \"o5\", \"D\", false);", "?>"}));
    // The private copy now wins.
    EXPECT_EQ(p.repo->db_import(), ScriptSource::PrivateScript);
    // The caption follows the side that was read, so it switches from global to user as soon as a
    // private script exists.
    EXPECT_EQ(p.repo->editingCaption(), L1("Servers and dbs repository from user script"));
}

TEST(RepoScriptsServers, ServerWithNullChunkSizeIsWrittenWithZero)
{
    TestProject p;
    // The row goes straight into the table because the reader turns a blank chunk size into 0;
    // only a row made some other way can carry the null that the writer has to handle here.
    p.dm.t_servers->appendRows({QVariantList{L1("s"), L1("t"), L1("f"), L1("u"), L1("p"), QVariant()}});
    EXPECT_TRUE(serversScriptLines(p.dm).contains(L1("q7def::server(\"s\", \"t\", \"f\", \"u\", \"p\", 0);")));
}

TEST(RepoScriptsServers, BadChunkSizeNamesThePlaceAndKeepsTheTables)
{
    TestProject p;
    putFile(p.shared + L1("db_repository.inc"),
            script({"<?php", "q7def::server(\"s1\", \"a\", \"b\", \"c\", \"d\", 1);", "?>"}));
    // A good import comes first so that the table holds a row that the failed import could lose.
    p.repo->db_import();
    ASSERT_EQ(rowsOf(*p.dm.t_servers), 1);
    // The statement for s2 is valid and stands before the bad one. If rows went into the table as
    // they were parsed, s2 would be there when s3 fails.
    putFile(p.shared + L1("db_repository.inc"),
            script({"<?php", "q7def::server(\"s2\", \"a\", \"b\", \"c\", \"d\", 2);",
                    "q7def::server(\"s3\", \"a\", \"b\", \"c\", \"d\", 1x);", "?>"}));
    try {
        p.repo->db_import();
        // FAIL records the failure and returns from the test, so reaching it means that the import
        // accepted the value. An exception of a type other than ScriptError is not caught here and
        // is reported by GoogleTest itself.
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_TRUE(e.file().endsWith(L1("db_repository.inc")));
        EXPECT_TRUE(e.statement().contains(L1("\"s3\"")));
        EXPECT_TRUE(e.message().contains(L1("'1x' is not a valid integer value")));
    }
    // Only s1 is left: the old row was not cleared and s2 was not added, so the script is taken as
    // a whole or not at all.
    EXPECT_EQ(dumpRows(*p.dm.t_servers, cols("nomeserver")), QStringList({L1("s1")}));
    // The flag has to be down after a failed import as well as a good one, so the reader must
    // reset it on the exception path too.
    EXPECT_FALSE(p.dm.bulk_loading);
}

TEST(RepoScriptsServers, DuplicateKeyIsAnErrorNamingTheStatement)
{
    TestProject p;
    putFile(p.shared + L1("db_repository.inc"),
            script({"<?php", "q7def::db(\"d\", \"s\", \"f\", \"o\", false, true);",
                    "q7def::db(\"d\", \"s\", \"f\", \"o\", false, true);", "?>"}));
    try {
        p.repo->db_import();
        FAIL() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_TRUE(e.message().contains(L1("\"d\""))) << e.text().toStdString();
    }
    // The first of the two statements is not kept either; the table was empty before the import
    // and is empty after it.
    EXPECT_EQ(rowsOf(*p.dm.t_databases), 0);
}

// --- tables -----------------------------------------------------------------------

TEST(RepoScriptsTables, SystemTablesAddedWhenMissing)
{
    // All seven, in their order, before the script's own tables.
    const TablesRows all = parseTablesScript(QString(), QString());
    QStringList names;
    for (const QVariantList &r : all.tables)
        names << r.at(findTableSchema(L1("t_tabelle"))->columnIndex(L1("Nome"))).toString();
    EXPECT_EQ(names, QStringList({L1("q7_users"), L1("q7_sessions"), L1("q7_options"), L1("q7_roles_per_user"),
                                  L1("q7_rights_per_role"), L1("q7_roles"), L1("q7_rights")}));
    // This total returns in later tests: one extra field in a script or table makes the 37 rows
    // expected there.
    EXPECT_EQ(all.fields.size(), 36u);
    EXPECT_TRUE(withSystemTables(QString()).contains(
        L1("\r\n\tq7def::index(\"asp_area\", \"area\",\"A\", \"q7user\",\"A\");\r\n")));
    EXPECT_TRUE(withSystemTables(QString()).contains(
        L1("\tq7def::index(\"upd_desc\", \"a_date\",\"D\", \"a_time\",\"D\", \"sid\",\"A\");")));

    // A script without only q7_sessions gets that one, at the top.
    QString text;
    // Builds a script that declares six of the seven system tables, so exactly one has to be
    // filled in.
    for (const TableDef &d : systemTables())
        if (d.name != L1("q7_sessions"))
            text += tableDefinitionLines(d).join(L1("\r\n")) + L1("\r\n");
    const QString withSessions = withSystemTables(text);
    EXPECT_TRUE(withSessions.startsWith(L1("q7def::tab(\"q7_sessions\", \"default\", \"q7sys_sessions\", \"sid\");")));
    // Six declarations from the text plus the added one make seven; a higher count would mean that
    // a table already present had been added again.
    EXPECT_EQ(withSessions.count(L1("q7def::tab(")), 7);
    // One declared with single quotes counts as present.
    const QString single = text + L1("q7def::tab('q7_sessions', 'default', 'x', 'sid');\r\n");
    // The text must come back unchanged. A search that knew only double quotes would miss this
    // declaration and put a second q7_sessions at the top.
    EXPECT_EQ(withSystemTables(single), single);
}

TEST(RepoScriptsTables, BlocksFieldsIndexesAndOffsets)
{
    // The text starts with all seven system tables so that the parser has none to insert.
    // Otherwise the inserted text would shift what follows, and the offsets expected below, which
    // are measured in this string, would not hold.
    QString sys;
    for (const TableDef &d : systemTables())
        sys += tableDefinitionLines(d).join(L1("\r\n")) + L1("\r\n");
    // Each piece tests one rule: separators inside quotes, an index, a non-unique index with two
    // segments, one with an empty pair, a commented-out table, and a field that follows a plain
    // comment.
    const QString own = L1("q7def::tab(\"t1\", \"db\", \"p1\", \"k\");\r\n\r\n"
                           "\tq7def::field(\"a\", \"a_db\", \"m1\");\r\n"
                           "\tq7def::field(\"b;c\", \"b\", \"m,2\");\r\n\r\n"
                           "\tq7def::index(\"k\", \"a\",\"A\");\r\n\r\n"
                           "\tq7def::nuindex(\"n1\", \"b\",\"D\", \"a\",\"A\");\r\n"
                           "\tq7def::nuindex(\"n2\", \"\",\"\");\r\n\r\n"
                           "// q7def::tab(\"t2\", \"\", \"t2\", \"\");\r\n\r\n"
                           "// a comment\r\n"
                           "\tq7def::field(\"orphan\", \"o\", \"m\");\r\n");
    const QString text = sys + own;
    const TablesRows r = parseTablesScript(text, L1("f.inc"));
    // Seven system tables, then t1, then the commented-out t2.
    ASSERT_EQ(r.tables.size(), 9u);
    const TableSchema *ts = findTableSchema(L1("t_tabelle"));
    // The row argument counts from 0 while the Id column counts from 1, so row 7 is the eighth
    // table and has Id 8.
    auto tv = [&](int row, const char *c) { return r.tables[size_t(row)].at(ts->columnIndex(L1(c))); };
    EXPECT_EQ(tv(7, "Id").toInt(), 8);
    EXPECT_EQ(tv(7, "Nome").toString(), L1("t1"));
    EXPECT_EQ(tv(7, "Nome_fisico").toString(), L1("p1"));
    EXPECT_EQ(tv(7, "chiaveprimaria").toString(), L1("k"));
    EXPECT_EQ(tv(7, "folder").toString(), L1("root"));
    const int blockAt = int(text.indexOf(L1("q7def::tab(\"t1\"")));
    // For a table, match is the offset of its declaration from the start of the whole script.
    EXPECT_EQ(tv(7, "match").toInt(), blockAt);
    // The text searched for is the end of the n2 line and is 7 characters long, so adding 7 lands
    // just past its semicolon. The block therefore takes in the last nuindex but not the line end,
    // the blank line or the comments after it.
    const int blockEnd = int(text.indexOf(L1("\"\",\"\");")) + 7);
    EXPECT_EQ(tv(7, "matchlen").toInt(), blockEnd - blockAt);
    // The commented-out table is a table, with no fields (the orphan field
    // after a comment belongs to no block).
    EXPECT_EQ(tv(8, "Nome").toString(), L1("t2"));
    // The empty database goes with the commented-out form: the writer puts the comment mark before
    // a table that has no database.
    EXPECT_EQ(tv(8, "database").toString(), QString());

    const TableSchema *fs = findTableSchema(L1("t_campi"));
    std::vector<QVariantList> own1;
    // Keeps the fields of Id 8 and above, which covers both t1 and t2. The count of two then shows
    // that the orphan field was attached to neither of them.
    for (const auto &f : r.fields)
        if (f.at(fs->columnIndex(L1("id_tabella"))).toInt() >= 8)
            own1.push_back(f);
    ASSERT_EQ(own1.size(), 2u);
    EXPECT_EQ(own1[1].at(fs->columnIndex(L1("nomecampo"))).toString(), L1("b;c"));
    EXPECT_EQ(own1[1].at(fs->columnIndex(L1("picture"))).toString(), L1("m,2"));
    // Field numbers start at 1 within each table; they do not run on from the system tables'
    // fields.
    EXPECT_EQ(own1[1].at(fs->columnIndex(L1("id_campo"))).toInt(), 2);
    // For a field, match is relative to its table's block and not to the script. Here the
    // declaration takes 34 characters, the two line ends 4 and the tab 1, so the field starts at
    // 39.
    EXPECT_EQ(own1[0].at(fs->columnIndex(L1("match"))).toInt(),
              int(text.indexOf(L1("q7def::field(\"a\""))) - blockAt);
    // The length runs from the q7def word through the semicolon, 32 characters here, leaving out
    // the leading tab and the line end.
    EXPECT_EQ(own1[0].at(fs->columnIndex(L1("matchlen"))).toInt(),
              int(QString(L1("q7def::field(\"a\", \"a_db\", \"m1\");")).size()));

    // Column 0 of these four row sets is compared with the table Id, so each call counts the
    // entries that belong to one table.
    auto count = [](const Rows &rows, int id) {
        int n = 0;
        for (const auto &x : rows)
            n += x.at(0).toInt() == id;
        return n;
    };
    EXPECT_EQ(count(r.indexes, 8), 1);
    EXPECT_EQ(count(r.segments, 8), 1);
    // Both n1 and n2 count as indexes, even though n2 names no column.
    EXPECT_EQ(count(r.nuIndexes, 8), 2);
    EXPECT_EQ(count(r.nuSegments, 8), 2);   // the empty pair of n2 gives no segment
}

TEST(RepoScriptsTables, TableWithoutDatabaseIsCommentedOutWithoutFields)
{
    // The table has a field, but the expected lines hold only the commented declaration and a
    // blank line. The script alone therefore cannot bring such a table's fields back.
    TableDef d{L1("memo"), QString(), L1("memo"), L1("k"), {{L1("f"), L1("f"), L1("m")}}, {}, {}};
    EXPECT_EQ(tableDefinitionLines(d),
              QStringList({L1("// q7def::tab(\"memo\", \"\", \"memo\", \"k\");"), QString()}));
    // An index without segments is written with one empty pair, which the parser reads back as an
    // index with no segments. The blank separator lines stay even though there are no fields and
    // no non-unique indexes.
    TableDef e{L1("t"), L1("db"), L1("t"), L1("k"), {}, {{L1("k"), {}}}, {}};
    EXPECT_EQ(tableDefinitionLines(e),
              QStringList({L1("q7def::tab(\"t\", \"db\", \"t\", \"k\");"), QString(), QString(),
                           L1("\tq7def::index(\"k\", \"\",\"\");"), QString(), QString()}));
}

TEST(RepoScriptsTables, SidesCachesAndCaptions)
{
    TestProject p;
    std::vector<bool> pageShown;
    p.repo->onTablesPageVisible = [&](bool v) { pageShown.push_back(v); };
    QStringList captions;
    p.repo->onEditingCaption = [&](const QString &c) { captions << c; };

    // Neither side: the system tables only.
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::None);
    EXPECT_EQ(rowsOf(*p.dm.t_tabelle), 7);
    // No cache is written when there was no script to build it from.
    EXPECT_FALSE(QFileInfo::exists(p.shared + L1("__source__")));

    putFile(p.shared + L1("file_repository.inc"),
            script({"<?php", "q7def::tab(\"t1\", \"db\", \"t1\", \"k\");", "", "\tq7def::field(\"a\", \"a\", \"m\");",
                    "?>"}));
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::SharedScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from global script"));
    // Reading the script also leaves a cache beside it, which is what the next import picks up.
    EXPECT_TRUE(QFileInfo::exists(p.shared + L1("__source__/tables.md5")));
    EXPECT_EQ(rowsOf(*p.dm.t_tabelle), 8);
    // The script has not changed since the last import, so the cache is used, and it must give the
    // same rows: 36 system fields plus the one of t1 make 37.
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::SharedCache);
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from global cache"));
    EXPECT_EQ(rowsOf(*p.dm.t_campi), 37);

    // A changed script is parsed again.
    putFile(p.shared + L1("file_repository.inc"),
            script({"<?php", "q7def::tab(\"t1\", \"db\", \"t1\", \"k\");", "q7def::tab(\"t9\", \"db\", \"t9\", \"k\");",
                    "?>"}));
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::SharedScript);
    // The seven system tables plus t1 and t9. Eight would mean that the old cache had been used
    // for the new text.
    EXPECT_EQ(rowsOf(*p.dm.t_tabelle), 9);

    // Writing makes the private copy and its cache; reading takes the cache.
    p.dm.tables_modified = true;
    p.repo->tables_export();
    // The export alone already sets the caption to the user cache, before any new import has run.
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from user cache"));
    EXPECT_TRUE(QFileInfo::exists(p.priv + L1("file_repository.inc")));
    for (const QString &f : repositoryCacheFileNames(L1("tables")))
        EXPECT_TRUE(QFileInfo::exists(p.priv + L1("__source__/") + f)) << f.toStdString();
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::PrivateCache);
    // A corrupt cache file is parsed from the script instead.
    putFile(p.priv + L1("__source__/fields.cache"), "not a packet");
    // The fallback stays on the private side: the private script is parsed, not the shared cache
    // or script, which are also there.
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::PrivateScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from user script"));
    // The nine tables now come from the exported private script, which shows that t1 and t9
    // survived the write.
    EXPECT_EQ(rowsOf(*p.dm.t_tabelle), 9);
    EXPECT_FALSE(p.dm.tables_modified);
    EXPECT_FALSE(p.dm.bulk_loading);
    EXPECT_FALSE(pageShown.empty());
    // The page may be hidden while the tables load, but the last call must show it again.
    EXPECT_TRUE(pageShown.back());
    EXPECT_FALSE(captions.isEmpty());
}

TEST(RepoScriptsTables, TableWithoutDatabaseKeepsItsFieldsThroughTheCache)
{
    TestProject p;
    p.repo->tables_import();
    // The cells are positional and must follow the column order of the schema. Id 8 comes right
    // after the seven system tables, and the empty fourth cell is the database.
    p.dm.t_tabelle->appendRows({QVariantList{8, L1("memo"), L1("memo"), QString(), L1("k"), 0, 0, L1("root")}});
    p.dm.t_campi->appendRows({QVariantList{8, 1, L1("f"), L1("f"), QString(), QString(), 0, 0, L1("m")}});
    p.repo->tables_export();
    // The closing tag follows straight after the commented declaration, so the field of memo is
    // nowhere in the script.
    EXPECT_TRUE(fileBytes(p.priv + L1("file_repository.inc"))
                    .contains("\r\n// q7def::tab(\"memo\", \"\", \"memo\", \"k\");\r\n\r\n?>\r\n"));
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::PrivateCache);
    // The 37th field can only have come from the cache, since parsing the exported script would
    // give 36. For a table without a database the cache thus holds more than the script does.
    EXPECT_EQ(rowsOf(*p.dm.t_campi), 37);
}

// --- data models ------------------------------------------------------------------

TEST(RepoScriptsModels, BuiltinsLettersAndSelectionPrograms)
{
    TestProject p;
    EXPECT_EQ(p.repo->models_import(), ScriptSource::None);
    // The eight built-in models are loaded even when there is no script.
    EXPECT_EQ(dumpRows(*p.dm.t_modelli, cols("idmodello,tipo_dato,maschera")),
              QStringList({L1("_q7alpha|Alpha|C50"), L1("_q7date|Date|-"), L1("_q7logical|Logical|"),
                           L1("_q7number|Number|8"), L1("_q7sid|Alpha|C32"), L1("_q7structure|Structured|"),
                           L1("_q7text|Alpha|C10000000"), L1("_q7time|Time|:")}));

    putFile(p.shared + L1("mod_repository.inc"),
            script({"<?php", "q7def::model(\"m1\", \"O\", \"hh:mm\", \"pick-time\");",   // not a word: read anyway
                    "q7def::model(\"m2\", \"N\", \"10,2\", \"[q7exp_4]\");",
                    "q7def::model(\"\", \"A\", \"C1\", \"\");",                              // empty id: skipped
                    "q7def::model('m3', 'X', 'a\"b', '');",
                    "Q7DEF::MODEL(\"m4\", \"A\", \"C1\", \"\");",                           // other case: skipped
                    "q7def::model(\"_q7date\", \"D\", \"dd/mm\", \"\");",                   // replaces the built-in
                    "?>"}));
    EXPECT_EQ(p.repo->models_import(), ScriptSource::SharedScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Data-models repository from global script"));
    const QStringList got = dumpRows(*p.dm.t_modelli, cols("idmodello,tipo_dato,maschera,nomeprgscelta"));
    // Eight built-ins plus m1, m2 and m3. The script's _q7date takes the place of the built-in
    // one, so it adds nothing, and the statements with an empty id or upper-case spelling are
    // skipped. Unlike the server reader, this one is case-sensitive.
    EXPECT_EQ(got.size(), 11);
    EXPECT_TRUE(got.contains(L1("m1|Time|hh:mm|pick-time")));
    EXPECT_TRUE(got.contains(L1("m2|Number|10,2|[q7exp_4]")));
    // A type letter with no known word is kept as it is, so X survives both the reading and the
    // writing.
    EXPECT_TRUE(got.contains(L1("m3|X|a\"b|")));
    EXPECT_TRUE(got.contains(L1("_q7date|Date|dd/mm|")));
    EXPECT_EQ(p.repo->models_import(), ScriptSource::SharedCache);

    p.repo->models_export();
    const QByteArray written = fileBytes(p.priv + L1("mod_repository.inc"));
    EXPECT_TRUE(written.contains("\r\nq7def::model(\"m1\", \"O\", \"hh:mm\", \"pick-time\");\r\n"));
    // The writer uses double quotes throughout, so the quote that stood bare inside single quotes
    // now needs a backslash.
    EXPECT_TRUE(written.contains("\r\nq7def::model(\"m3\", \"X\", \"a\\\"b\", \"\");\r\n"));
    EXPECT_TRUE(QFileInfo::exists(p.priv + L1("__source__/models.cache")));
    EXPECT_TRUE(QFileInfo::exists(p.priv + L1("__source__/models.md5")));
    EXPECT_EQ(p.repo->models_import(), ScriptSource::PrivateCache);
    EXPECT_EQ(p.repo->editingCaption(), L1("Data-models repository from user cache"));
}

// --- menus --------------------------------------------------------------------------

TEST(RepoScriptsMenu, KindsPositionsAndLabelsWithCommas)
{
    TestProject p;
    putFile(p.shared + L1("menu_repository.inc"),
            script({"<?php", "// --- Menu items ---",
                    "q7def::menu_item(\"\", \"M\", \"root\", \"Main\", \"\", true, true, \"\");",
                    "q7def::menu_item(\"root\", \"P\", \"p1\", \"Open, then close\", \"prg1\", true, true, \"i.png\");",
                    "q7def::menu_item(\"root\",\"U\",\"u1\",\"Web\",\"http://x/?a=1;b=2\",true,true,\"\");",
                    "q7def::menu_item(\"root\", \"Z\", \"z1\", \"Other\", \"\", true, true, \"\");",
                    "q7def::menu_item(\"root\", \"S\", \"s1\");",                        // too few arguments
                    "?>"}));
    EXPECT_EQ(p.repo->menu_import(), ScriptSource::SharedScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Menu repository from global script"));
    // Positions count through the whole script and not per parent, which is why the children of
    // root start at 2. The s1 statement has too few arguments and uses up no position.
    EXPECT_EQ(dumpRows(*p.dm.t_menu, cols("id,id_padre,posizione,label,tipo,valore,icona")),
              QStringList({L1("root||1|Main|Menu||"), L1("p1|root|2|Open, then close|Program|prg1|i.png"),
                           L1("u1|root|3|Web|Url|http://x/?a=1;b=2|"), L1("z1|root|4|Other|Z||")}));
    p.repo->menu_export();
    // Positions are not written; the order of the statements carries them. The tight spacing of
    // the u1 statement is normalized, and the type words go back to their letters.
    EXPECT_EQ(fileBytes(p.priv + L1("menu_repository.inc")),
              script({"<?php", "// --- Menu items ---",
                      "q7def::menu_item(\"\", \"M\", \"root\", \"Main\", \"\", true, true, \"\");",
                      "q7def::menu_item(\"root\", \"P\", \"p1\", \"Open, then close\", \"prg1\", true, true, \"i.png\");",
                      "q7def::menu_item(\"root\", \"U\", \"u1\", \"Web\", \"http://x/?a=1;b=2\", true, true, \"\");",
                      "q7def::menu_item(\"root\", \"Z\", \"z1\", \"Other\", \"\", true, true, \"\");", "?>"}));
    // The source is the script again and not a cache, even directly after an export.
    EXPECT_EQ(p.repo->menu_import(), ScriptSource::PrivateScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Menu repository from user script"));
}

TEST(RepoScriptsMenu, WriterIgnoresTheEditorFilter)
{
    TestProject p;
    p.dm.t_menu->appendRows({QVariantList{L1("a"), QString(), 1, L1("A"), L1("Menu"), QString(), QString()},
                             QVariantList{L1("b"), L1("a"), 2, L1("B"), L1("Program"), L1("p"), QString()}});
    // The filter hides row b, so a writer that walked only the visible rows would drop it from the
    // script without any error.
    p.dm.t_menu->setFilter([](const Table &t, int r) { return t.rowValue(r, t.col(L1("id"))).toString() == L1("a"); });
    p.dm.t_menu->setFiltered(true);
    const QStringList lines = menuScriptLines(p.dm);
    // Two items plus the opening tag, the heading and the closing tag make five; with b left out
    // there would be four.
    EXPECT_EQ(lines.size(), 5);
    // The writer must leave the editor's view as it found it, so the filter is still on
    // afterwards.
    EXPECT_TRUE(p.dm.t_menu->isFiltered());
}

// --- application variables ------------------------------------------------------------

TEST(RepoScriptsAppVars, AreaAddedOnceAndEveryRowWritten)
{
    TestProject p;
    putFile(p.shared + L1("var_repository.inc"),
            script({"<?php", "q7def::appvar(\"lang\", \"_q7alpha\");", "q7def::appvar(\"x;y\", \"m,1\");", "?>"}));
    EXPECT_EQ(p.repo->vars_import(), ScriptSource::SharedScript);
    EXPECT_EQ(p.repo->editingCaption(), L1("Application variables from global script"));
    // The _area variable is not in the script; the reader adds it with the type _q7alpha.
    EXPECT_EQ(dumpRows(*p.dm.t_variabili_app, cols("alias,tipo")),
              QStringList({L1("_area|_q7alpha"), L1("lang|_q7alpha"), L1("x;y|m,1")}));
    p.repo->appvars_export();
    EXPECT_EQ(fileBytes(p.priv + L1("var_repository.inc")),
              script({"<?php", "q7def::appvar(\"_area\", \"_q7alpha\");", "q7def::appvar(\"lang\", \"_q7alpha\");",
                      "q7def::appvar(\"x;y\", \"m,1\");", "?>"}));
    EXPECT_EQ(p.repo->vars_import(), ScriptSource::PrivateScript);
    // The exported script now declares _area itself, so the reader must notice it and not add
    // another; otherwise there would be four rows or a duplicate key.
    EXPECT_EQ(rowsOf(*p.dm.t_variabili_app), 3);
    EXPECT_FALSE(p.dm.appvars_modified);
}

// --- script names -----------------------------------------------------------------------

TEST(RepoScriptsNames, NamesComeFromTheApplicationRowAndStayInsideTheFolders)
{
    TestProject p;
    // With no row in t_applicazione the default name applies. The row appended below changes the
    // answer of the same object, so the name is looked up at each call.
    EXPECT_EQ(p.repo->scriptName(RepoUnit::Tables), L1("file_repository.inc"));
    const TableSchema *s = findTableSchema(L1("t_applicazione"));
    // One null cell for each schema column; only the two set below hold a name, so the other units
    // fall back to their defaults, as the Models check shows.
    QVariantList row(s->columns.size());
    row[s->columnIndex(L1("menus"))] = L1("my_menus.inc");
    row[s->columnIndex(L1("dbs"))] = L1("../outside.inc");
    p.dm.t_applicazione->appendRows({row});
    EXPECT_EQ(p.repo->scriptName(RepoUnit::Menus), L1("my_menus.inc"));
    EXPECT_EQ(p.repo->scriptName(RepoUnit::Models), L1("mod_repository.inc"));
    // A name that climbs out of the folder is refused when it is looked up, and the export fails
    // with the same error type.
    EXPECT_THROW(p.repo->scriptName(RepoUnit::Servers), ScriptError);
    EXPECT_THROW(p.repo->db_export(), ScriptError);
    // An existing script is found whatever the case of its name.
    putFile(p.shared + L1("MY_MENUS.INC"),
            script({"<?php", "q7def::menu_item(\"\", \"M\", \"m\", \"M\", \"\", true, true, \"\");", "?>"}));
    EXPECT_EQ(p.repo->menu_import(), ScriptSource::SharedScript);
    EXPECT_EQ(rowsOf(*p.dm.t_menu), 1);
}

// --- bulk fill ---------------------------------------------------------------------------

TEST(RepoScriptsFill, AllTablesKeepTheirRowsWhenOneRefusesItsNewOnes)
{
    TestProject p;
    // Both tables start with a row so that a rollback can be told apart from a table that was
    // merely emptied.
    p.dm.t_servers->appendRows({QVariantList{L1("old_s"), L1("t")}});
    p.dm.t_databases->appendRows({QVariantList{L1("old_d"), L1("old_s")}});
    const Rows dbs = {QVariantList{L1("new_d"), L1("s")}};
    // The repeated key makes t_servers refuse its rows. It comes second in the call, so
    // t_databases, listed first, also has to get its old row back.
    const Rows servers = {QVariantList{L1("dup"), L1("t")}, QVariantList{L1("dup"), L1("t")}};
    // Set to check that the fill lifts the protection only for its own work and restores it after
    // a failure as well.
    p.dm.t_databases->setReadOnly(true);
    EXPECT_ANY_THROW(replaceTableRows({{p.dm.t_databases, &dbs}, {p.dm.t_servers, &servers}}));
    EXPECT_EQ(dumpRows(*p.dm.t_databases, cols("nomedb")), QStringList({L1("old_d")}));
    EXPECT_EQ(dumpRows(*p.dm.t_servers, cols("nomeserver")), QStringList({L1("old_s")}));
    EXPECT_TRUE(p.dm.t_databases->isReadOnly());

    // A read-only table still takes the rows of its script, and stays read-only.
    replaceTableRows({{p.dm.t_databases, &dbs}});
    EXPECT_EQ(dumpRows(*p.dm.t_databases, cols("nomedb")), QStringList({L1("new_d")}));
    EXPECT_TRUE(p.dm.t_databases->isReadOnly());
}
