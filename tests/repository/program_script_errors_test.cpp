// Bad program scripts: each fault gives a ScriptError naming the file, the
// line and the statement, and a load that fails leaves the repository as it was.
#include "repository/program/program_script.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The path ends in a slash, so a bare file name can be appended to it. KV_FIXTURES has to be a
// macro for a string literal, because it is joined to the literal beside it at compile time.
const QString kDir = QStringLiteral(KV_FIXTURES "/program_full/");

QString fixture(const char *name) { return readScriptText(kDir + name); }

int lineOf(const QString &text, const QString &needle)
{
    const qsizetype at = text.indexOf(needle);
    EXPECT_GE(at, 0) << needle.toStdString();
    return int(text.left(at).count(u'\n')) + 1;
}

struct BadCase {
    const char *name;
    bool inPrg;            // the fault is in the declaration script
    QString from, to;      // text replaced in the fixture
    QString message;       // part of the message
    // When this is empty, the test looks for the trimmed replacement text in the reported
    // statement. A case sets it when that text would identify the statement poorly, as with the
    // replacement 12 inside a q7def::io statement.
    QString statement;     // part of the statement named (defaults to `to`)
};

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    // ASSERT_TRUE returns from the function it stands in, so this helper must return void, and a
    // failed open ends the helper but not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeAnsi(text));
}

} // namespace

TEST(ProgramScriptErrors, EachFaultNamesFileLineAndStatement)
{
    const QString SEC = QString(kSection);
    const BadCase cases[] = {
        {"missing argument", true, "q7def::par(2, \"year\", \"num\");", "q7def::par(2);", "Missing argument 2", {}},
        {"not a number", true, "q7def::par(2,", "q7def::par(two,", "'two' is not a valid integer value", {}},
        {"string without an end", true, "q7def::act(\"oops\");", "q7def::act(\"oops);", "Unterminated string", {}},
        {"statement without an end", true, "q7def::protocol(\"xml_out\", \"XML\");", "q7def::protocol(\"xml_out\", (\"XML\";",
         "Statement without an end", "q7def::protocol"},
        {"duplicate view", true, "q7def::view(\"cust\", false, \"\", \"\", 0, 0);",
         "q7def::view(\"ord\", false, \"\", \"\", 0, 0);", "View ord is declared twice", {}},
        {"io file no expression", true, "orders_exp_20()", "12", "'12' is not an expression", "q7def::io"},
        {"unknown view", false, "\t$task_ord->usa(\"id\",", "\t$task_nosuch->usa(\"id\",", "Statement of an unknown view",
         "$task_nosuch->usa"},
        {"unknown protocol", false, "$protocollo_xml_out->usa(\"f_id\"", "$protocollo_other->usa(\"f_id\"",
         "Statement of an unknown protocol", "$protocollo_other"},
        {"unknown operation", false, "q7act::menu(\"mainmenu\")", "q7act::frobnicate(\"mainmenu\")",
         "Unknown operation q7act::frobnicate", {}},
        {"missing operation argument", false, "q7act::confirm(\"ord\", \"custname\", orders_exp_17())",
         "q7act::confirm(\"ord\", orders_exp_17())", "Missing argument 3 of q7act::confirm", {}},
        {"string without an end in an action", false, "q7act::menu(\"mainmenu\")", "q7act::menu(\"mainmenu)",
         "Unterminated string", {}},
        {"range that is no expression", false, "\"name\",\"orders_exp_6()\"", "\"name\",\"six\"",
         "'\"six\"' is not an expression of program orders (argument 4)", {}},
        {"join of no table", false, "unisci(\"c_year_join_\",\"c\"", "unisci(\"c_year_join_\",\"zz\"",
         "The join names no table zz of view ord", {}},
        {"page rows no number", false, "righe_vis = 20;", "righe_vis = twenty;", "'twenty' is not a valid integer value",
         {}},
        {"return id no number", false, "q7act::ret(2,", "q7act::ret(x2,", "'x2' is not a valid integer value", {}},
        {"duplicate field alias", false, "usa(\"custname\",\"c\"", "usa(\"id\",\"c\"", "Field alias id is used twice", {}},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString prg = fixture("orders.prg"), prf = fixture("orders.prf");
        QString &target = c.inPrg ? prg : prf;
        // Stops the test if the fixture no longer holds the text to break. Otherwise indexOf below
        // would give -1 and the case would not exercise its fault.
        ASSERT_TRUE(target.contains(c.from)) << c.from.toStdString();
        // Replacing by position and length changes the first occurrence and leaves later copies
        // alone. Since target is a reference, the change lands in prg or prf, whichever the case
        // chose, and the other script stays valid.
        target.replace(target.indexOf(c.from), c.from.size(), c.to);
        ProgramReadOptions o;
        o.program = "orders";
        // The parser is handed the texts themselves, so these paths serve as labels for errors and
        // need not exist on disk.
        o.prgFile = "/p/orders.prg";
        o.prfFile = "/p/orders.prf";
        try {
            parseProgramScripts(prg, prf, o);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.file(), c.inPrg ? o.prgFile : o.prfFile);
            // The expected line is looked up in the changed text, where the first match counts. A
            // replacement as short as 12 therefore works only while nothing earlier in that script
            // contains it.
            EXPECT_EQ(e.line(), lineOf(target, c.to)) << e.what();
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
            const QString stmt = c.statement.isEmpty() ? c.to.trimmed() : c.statement;
            EXPECT_TRUE(e.statement().contains(stmt)) << e.what() << "\nwanted: " << stmt.toStdString();
            const QString what = QString::fromStdString(e.what());
            EXPECT_TRUE(what.contains(e.file()) && what.contains(QString::number(e.line()))) << e.what();
        }
    }
}

TEST(ProgramScriptErrors, AFailedLoadLeavesTheRepositoryAsItWas)
{
    Tdm_form dm;
    dm.createTables();
    loadProgramFiles(dm, "orders", kDir + "orders.prg", kDir + "orders.prf");
    const ProgramRows before = programRowsFromRepository(dm);
    // The 27 operations are 4 of action after, 3 of oops and 20 of start. Checking the count first
    // keeps the later comparisons from passing on two empty repositories.
    ASSERT_EQ(before[ProgramTable::Operazioni].size(), 27u);
    // A successful load of this program clears program_modified and sets last_view_id to 4. True
    // and 99 are values it would not leave, so finding them again shows that the failed load kept
    // this state.
    dm.program_modified = true;
    dm.last_view_id = 99;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prg = dir.filePath("orders.prg"), prf = dir.filePath("orders.prf");
    writeFile(prg, fixture("orders.prg"));
    QString bad = fixture("orders.prf");
    bad.replace("q7act::menu(\"mainmenu\")", "q7act::frobnicate()");
    writeFile(prf, bad);
    EXPECT_THROW(loadProgramFiles(dm, "orders", prg, prf), ScriptError);
    EXPECT_EQ(programRowsFromRepository(dm), before);
    EXPECT_TRUE(dm.program_modified);
    EXPECT_EQ(dm.last_view_id, 99);
    EXPECT_FALSE(dm.program_loading);

    // A missing file is an error too, and changes nothing.
    EXPECT_THROW(loadProgramFiles(dm, "orders", dir.filePath("none.prg"), prf), ScriptError);
    EXPECT_EQ(programRowsFromRepository(dm), before);
}

TEST(ProgramScriptErrors, AFailingBulkStepPutsEveryTableBack)
{
    Tdm_form dm;
    dm.createTables();
    loadProgramFiles(dm, "orders", kDir + "orders.prg", kDir + "orders.prf");
    const ProgramRows before = programRowsFromRepository(dm);

    // Rows the readers never make: two operations with the same key, in a
    // table filled after eight others were already replaced.
    ProgramRows rows = before;
    // The copied row repeats program, action and id together. Passing the rows straight to
    // fillProgramTables skips the parser, so the duplicate is met by the tables, which is why
    // TableError is expected and not ScriptError.
    rows[ProgramTable::Operazioni].push_back(rows[ProgramTable::Operazioni].front());
    EXPECT_THROW(fillProgramTables(dm, rows), TableError);
    EXPECT_EQ(programRowsFromRepository(dm), before);
    EXPECT_FALSE(dm.program_loading);
}

namespace {

// rows with one more row in table t, named `name` in `column` (a copy of the
// table's first row, or a row of nulls).
ProgramRows withRow(ProgramRows rows, ProgramTable t, const char *column, const QString &name)
{
    // An empty table has no row to copy, so the new row starts as one null per column. The fixture
    // has no forms: the first form added below starts from nulls, and the second is a copy of the
    // first. As rows is taken by value, the caller's set stays unchanged and base can be reused.
    QVariantList r = rows[t].empty() ? QVariantList(programTableSchema(t).columns.size()) : rows[t].front();
    r[programColumn(t, column)] = name;
    rows[t].push_back(r);
    return rows;
}

} // namespace

// PHP does not tell letter case apart in function names: objects whose
// functions would differ only in case are refused before a line is written,
// naming both; names that merely look alike are written.
TEST(ProgramScriptWriteErrors, FunctionNamesThatDifferOnlyInLetterCaseAreRefused)
{
    using T = ProgramTable;
    ProgramReadOptions o;
    o.program = "orders";
    const ProgramRows base = parseProgramScripts(fixture("orders.prg"), fixture("orders.prf"), o);
    // The unchanged rows must be writable, or a refusal below could not be put down to the row
    // that was added.
    ASSERT_NO_THROW(writeProgramScripts(base));
    struct Case {
        ProgramRows rows;
        const char *first, *second;   // the objects named, in this order
    };
    // What must differ is the function name, not the object name, so clashes also cross kinds: a
    // view called xml_OUT_protocollo collides with protocol xml_out, and a view called Edit_form
    // with form edit.
    const Case refused[] = {
        {withRow(base, T::Task, "nome", "ORD"), "view \"ord\"", "view \"ORD\""},
        {withRow(base, T::Azioni, "azione", "Start"), "action \"start\"", "action \"Start\""},
        {withRow(base, T::Report, "alias", "XML_out"), "protocol \"xml_out\"", "protocol \"XML_out\""},
        {withRow(base, T::Task, "nome", "xml_OUT_protocollo"), "view \"xml_OUT_protocollo\"", "protocol \"xml_out\""},
        {withRow(withRow(base, T::Form, "nomeform", "main"), T::Form, "nomeform", "Main"), "form \"main\"",
         "form \"Main\""},
        {withRow(withRow(base, T::Form, "nomeform", "edit"), T::Task, "nome", "Edit_form"), "view \"Edit_form\"",
         "form \"edit\""},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.second);
        try {
            writeProgramScripts(c.rows);
            ADD_FAILURE() << "written";
        } catch (const ScriptError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.first))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.second))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("\"orders\"")) << e.message().toStdString();
        }
    }
    // Without their underscores these names would equal the view ord and the action start, so a
    // check that dropped punctuation would refuse them wrongly.
    const ProgramRows alike = withRow(withRow(base, T::Task, "nome", "or_d"), T::Azioni, "azione", "st_art");
    EXPECT_NO_THROW(writeProgramScripts(alike));
}
