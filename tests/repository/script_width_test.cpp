// Values longer than their column's width: a read keeps them whole (program
// scripts, repository scripts, the main script), the binary and XML caches
// keep them whole, a save writes them whole into scripts that pass `php -l`,
// and typing a value through the table still stops at the entry width.
#include "app_scripts_support.h"

#include "repository/program/program_script.h"
#include "repository/program/program_script_rows.h"

#include <functional>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

QString fixtureText(const char *name)
{
    // Reading through readScriptText gives CR LF line ends, which the search patterns containing
    // \r\n in the tests below depend on.
    return readScriptText(fixturePath(QStringLiteral("program_forms/") + QLatin1String(name)));
}

// A text of n characters that stays one PHP string (letters, digits, blanks).
QString longText(const char *lead, int n)
{
    // Words are added until the text has at least n characters and the excess is cut, so the
    // length is exact: longText("pw", 6) grows to "pw w0 w1" and returns "pw w0 ". There is
    // nothing in it that quoting would have to escape.
    QString s = QLatin1String(lead);
    for (int i = 0; s.size() < n; ++i)
        s += QStringLiteral(" w%1").arg(i);
    return s.left(n);
}

QString replaced(QString text, const QString &from, const QString &to)
{
    // A pattern that is not found is reported, since otherwise a changed fixture would leave the
    // text as it was. The first occurrence alone is replaced.
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    text.replace(text.indexOf(from), from.size(), to);
    return text;
}

int entryWidthOf(const ColumnSchema &c)
{
    // An entry width of 0 means that the column has none of its own. Otherwise the smaller one
    // counts: width 50 with entry width 80 gives 50.
    return c.entryWidth > 0 ? std::min(c.width, c.entryWidth) : c.width;
}

void expectTypingStopsAtEntryWidth(Tdm_form &dm, const QString &table, const QString &column)
{
    Table &t = dm.tableRef(table);
    const ColumnSchema *c = dm.schemaOf(t).column(column);
    ASSERT_NE(c, nullptr);
    // The table may be read-only, so the flag is lifted for the edit and put back at the end. The
    // typed text is 300 characters over the column width and thus over the entry width as well.
    // Cancelling drops it, which leaves the row as it was for later checks.
    const bool ro = t.isReadOnly();
    t.setReadOnly(false);
    t.first();
    t.edit();
    t.setValue(column, QString(c->width + 300, QLatin1Char('z')));
    EXPECT_EQ(t.text(column).size(), entryWidthOf(*c)) << table.toStdString() << "." << column.toStdString();
    t.cancel();
    t.setReadOnly(ro);
}

void lintBytes(const QString &path, const QByteArray &bytes)
{
    putFile(path, bytes);
    expectPhpLintOk(path);
}

// One over-width value of a program: where it stands in the script and how
// its row is found.
struct ProgramCase {
    const char *family;
    T table;
    const char *column;
    const char *keyColumn;   // nullptr: the first row
    const char *key;
    int minLength;           // the value read must be at least this long
    const char *tail;        // and end so (nullptr: no check)
};

// The tail checks show that the end of a long value arrived, not merely enough characters. The
// rows without a key are taken as the first of their table.
const ProgramCase kProgramCases[] = {
    {"expression return", T::Espressioni, "return", nullptr, nullptr, 300, nullptr},
    {"list source", T::Controlliform, "scelte_possibili", "nomecontrollo", "lst_state", 390, "Value 19\""},
    {"column options", T::Controlliform, "parent_info", "nomecontrollo", "col_code", 300, "act_sort\""},
    {"caption", T::Controlliform, "caption", "nomecontrollo", "lbl_title", 260, nullptr},
    {"title", T::Form, "dicitura", "nomeform", "ordini_main", 150, nullptr},
    {"note", T::Programmi, "note", nullptr, nullptr, 2100, nullptr},
};

// The result refers to a row inside rows, or to a static empty list if nothing matches, so rows
// must outlive it. Callers test for the empty list before they use the row.
const QVariantList &findRow(const ProgramRows &rows, const ProgramCase &c)
{
    const Rows &all = rows[c.table];
    static const QVariantList none;
    if (all.empty())
        return none;
    if (!c.keyColumn)
        return all.front();
    // The name alone could pick a control of another form, so for controls the form has to be
    // ordini_main as well.
    const int k = programColumn(c.table, c.keyColumn);
    // Controls by form and name (two forms may hold the same control name).
    const int f = c.table == T::Controlliform ? programColumn(c.table, "nomeform") : -1;
    for (const QVariantList &r : all)
        if (rowText(r, k) == QLatin1String(c.key) && (f < 0 || rowText(r, f) == QLatin1String("ordini_main")))
            return r;
    return none;
}

} // namespace

TEST(OverWidthValues, ProgramValuesAreKeptWholeThroughScriptCacheAndSave)
{
    // The form fixture with one value of each family made longer than its column.
    QString prg = fixtureText("ordini.prg");
    QString prf = fixtureText("ordini.prf");
    prg = replaced(prg, QStringLiteral("q7def::prgnotes(\"\");"),
                   QStringLiteral("q7def::prgnotes(\"") + longText("notes", 2100) + QStringLiteral("\");"));
    // The new function goes in before the closing tag. Its return value joins a string to $x, so
    // it is an expression and not a lone literal. The case table looks at the first expression
    // row, so this function has to supply that row.
    prf = replaced(prf, QStringLiteral("\r\n?>"),
                   QStringLiteral("\r\nfunction ordini_exp_90() {\r\n\t$x = 1;\nreturn (\"") + longText("ret", 300)
                       + QStringLiteral("\" . $x);\r\n\t} //|q7_fine_exp|\r\n?>"));
    QString items;
    // Twenty entries from k00 to k19, with a comma before all but the first. Each takes 19
    // characters, which with 19 commas makes 399, above the 390 that the case table asks for.
    for (int i = 0; i < 20; ++i)
        items += QStringLiteral("%1\"k%2\" => \"Value %2\"").arg(i ? QStringLiteral(",") : QString()).arg(i, 2, 10, QLatin1Char('0'));
    prf = replaced(prf, QStringLiteral("valori(array(\"a\" => \"A\",\"b\" => \"B\"))"),
                   QStringLiteral("valori(array(") + items + QStringLiteral("))"));
    prf = replaced(prf, QStringLiteral("array(\"01\", \"01\", \"01\", \"Code\","),
                   QStringLiteral("array(\"01\", \"01\", \"01\", \"") + longText("Code", 280) + QStringLiteral("\","));
    prf = replaced(prf, QStringLiteral("->label(\"Say \\\"hi\\\", {x} \\$5 "),
                   QStringLiteral("->label(\"") + longText("caption", 260) + QStringLiteral(" "));
    prf = replaced(prf, QStringLiteral("->titolo(\"Orders\");"),
                   QStringLiteral("->titolo(\"") + longText("title", 150) + QStringLiteral("\");"));

    ProgramReadOptions ro;
    ro.program = QStringLiteral("ordini");
    const ProgramRows rows = parseProgramScripts(prg, prf, ro);
    for (const ProgramCase &c : kProgramCases) {
        SCOPED_TRACE(c.family);
        const QVariantList &r = findRow(rows, c);
        ASSERT_FALSE(r.isEmpty());
        const QString v = rowText(r, programColumn(c.table, c.column));
        const int width = programTableSchema(c.table).column(QLatin1String(c.column))->width;
        // The value must really exceed the column width; if the column were widened, the checks
        // that follow would no longer prove anything.
        EXPECT_GT(v.size(), width) << "read past the width";
        EXPECT_GE(v.size(), c.minLength) << v.toStdString();
        if (c.tail) {
            EXPECT_TRUE(v.endsWith(QLatin1String(c.tail))) << v.toStdString();
        }
    }

    // A save writes them whole, into scripts PHP parses, that read back equal.
    const ProgramScripts written = writeProgramScripts(rows);
    QTemporaryDir dir;
    lintBytes(dir.filePath(QStringLiteral("ordini.prg")), written.prgBytes());
    lintBytes(dir.filePath(QStringLiteral("ordini.prf")), written.prfBytes());
    // The scripts are read back from their encoded bytes, so the encoding is part of the round
    // trip and not just the text.
    const ProgramRows back = parseProgramScripts(scriptTextFromBytes(written.prgBytes()),
                                                 scriptTextFromBytes(written.prfBytes()), ro);
    EXPECT_TRUE(sameRows(back, rows));

    // The repository and its binary program cache keep them whole.
    Tdm_form dm;
    // The tables have to exist before they are filled.
    dm.createTables();
    fillProgramTables(dm, rows);
    const ProgramRows stored = programRowsFromRepository(dm);
    for (const ProgramCase &c : kProgramCases) {
        const int col = programColumn(c.table, c.column);
        EXPECT_EQ(rowText(findRow(stored, c), col), rowText(findRow(rows, c), col)) << c.family;
    }
    Tdm_form cached;
    cached.createTables();
    // The loop turns the numbers from 0 up into table identifiers, so the enumeration must run
    // from 0 without gaps. The second repository gets its rows from the binary form alone.
    for (int i = 0; i < kProgramTableCount; ++i) {
        const QString name = programTableName(T(i));
        cached.tableRef(name).loadFromBinary(dm.tableRef(name).saveToBinary());
    }
    EXPECT_TRUE(sameRows(programRowsFromRepository(cached), stored));

    // Typing still stops at the entry width.
    for (const ProgramCase &c : kProgramCases)
        expectTypingStopsAtEntryWidth(dm, programTableName(c.table), QLatin1String(c.column));
}

TEST(OverWidthValues, RepositoryValuesAreKeptWholeThroughScriptCacheAndSave)
{
    TestProject p(QStringLiteral("project_small"));
    const QString physical = longText("phys", 45), password = longText("pw", 45), label = longText("menu", 150),
                  alias = QStringLiteral("/apps/") + longText("runtime", 100);
    // Scripts are changed on disk and encoded again, and this happens before the first import so
    // that the import meets the long values.
    auto edit = [&](const QString &file, const QString &from, const QString &to) {
        const QString path = p.shared + file;
        putFile(path, encodeAnsi(replaced(readScriptText(path), from, to)));
    };
    // A new table with one field is put in right after the opening tag, its physical name longer
    // than the column.
    edit(QStringLiteral("file_repository.inc"), QStringLiteral("<?php\r\n"),
         QStringLiteral("<?php\r\nq7def::tab(\"longtab\", \"db1\", \"") + physical
             + QStringLiteral("\", \"id\");\r\n\tq7def::field(\"id\", \"id\", \"_q7alpha\");\r\n"));
    // The pattern is the value as it stands in the script, with its escapes, and quote() writes
    // the new one in the same form.
    edit(QStringLiteral("db_repository.inc"), QStringLiteral("\"pa\\$\\$word{\\$x}\""), quote(password));
    edit(QStringLiteral("menu_repository.inc"), QStringLiteral("\"Main menu\""), quote(label));
    {
        const QString path = p.mainScript();
        // The script holds a path that ends in a file name, while the column is expected to hold
        // the part before it. That is why alias is compared without /kvrnt.php.
        putFile(path, encodeAnsi(replaced(readScriptText(path), QStringLiteral("\"/apps/rt/kvrnt.php\""),
                                          quote(alias + QStringLiteral("/kvrnt.php")))));
    }

    struct Case {
        const char *family;
        const char *table, *column;
        QString value;
    };
    const Case cases[] = {
        {"physical name", "t_tabelle", "Nome_fisico", physical},
        {"password", "t_servers", "password", password},
        {"menu label", "t_menu", "label", label},
        {"runtime alias", "t_applicazione", "q7_alias", alias},
    };
    // Run after each stage with the same four values; the label tells in a failure which stage
    // lost one.
    auto expectWhole = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.family);
            const Table &t = p.dm.tableRef(QLatin1String(c.table));
            EXPECT_TRUE(dumpRows(t, {QLatin1String(c.column)}).contains(c.value));
        }
    };
    p.app->app_import(p.mainScript());
    p.app->dbtab_import();
    expectWhole("read from the scripts");
    // Checking the source matters: if this import went back to the scripts, the next line would
    // say nothing about the cache.
    EXPECT_EQ(p.repo->tables_import(), ScriptSource::SharedCache);
    expectWhole("read from the tables cache");

    // All the exports run before the lint checks and the second import, so those work on saved
    // scripts and not on the edited ones.
    p.repo->db_export();
    p.repo->tables_export();
    p.repo->menu_export();
    p.app->app_export();
    for (const char *f : {"db_repository.inc", "file_repository.inc", "menu_repository.inc"})
        expectPhpLintOk(p.priv + QLatin1String(f));
    expectPhpLintOk(p.mainScript());
    p.app->app_import(p.mainScript());
    p.app->dbtab_import();
    expectWhole("read back after a save");

    // Typing comes last, when the stored values have been compared, and is cancelled again for
    // each column.
    for (const Case &c : cases)
        expectTypingStopsAtEntryWidth(p.dm, QLatin1String(c.table), QLatin1String(c.column));
}
