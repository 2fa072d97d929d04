// The hand-written program of tests/fixtures/program_full: reading it gives
// exactly the expected rows of every per-program table, and writing those rows
// gives back the two files byte for byte.
#include "repository/program/program_script.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include "platform/text.h"
#include "repository/program/program_script_actions.h"
#include "repository/tables/schema.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace kv;
using T = ProgramTable;

namespace {

const QString kDir = QStringLiteral(KV_FIXTURES "/program_full/");
// F opens a reference and S parts its view from its field, so F, ord, S, id names field id of view
// ord. A reference to a whole view, as in the Recordset operations below, has no S part.
const QString F = QString(kFieldRefMark);
const QString S = QString(kFieldSepMark);
const QString SEC = QString(kSection);
// This takes the place of a view name when a reference means a program variable: F, VARS, S, grand
// points at the variable grand and not at a field of some view.
const QString VARS = "prg" + SEC + "_" + SEC + "var";

// The file is opened without the Text flag, so line ends arrive as they are on disk, which the
// byte for byte comparisons depend on. If the open fails, the expectation reports it and an empty
// array comes back.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// A row of nulls with the given columns set (text as RowBuilder stores it).
QVariantList row(T t, Values values)
{
    RowBuilder b(t);
    // A C string in the list becomes a QString inside QVariant, so it goes through b.text like
    // other text. Numbers, booleans and null variants are put into their slot directly, and a
    // column left out stays null.
    for (const auto &[name, v] : values) {
        const int c = programColumn(t, name);
        if (v.typeId() == QMetaType::QString)
            b.text(c, v.toString());
        else
            b.values()[c] = v;
    }
    return b.take();
}

std::string describe(T t, const QVariantList &r)
{
    const TableSchema &s = programTableSchema(t);
    QString out;
    for (int c = 0; c < r.size(); ++c)
        if (!r[c].isNull())
            out += s.columns[c].name + "=" + r[c].toString().toHtmlEscaped() + " ";
    return out.toStdString();
}

void expectRows(T t, const Rows &actual, const Rows &expected)
{
    SCOPED_TRACE(programTableName(t).toStdString());
    // The sizes must agree before the loop runs, because it indexes expected with the positions of
    // actual. Rows are then compared by position, so a right set of rows in the wrong order fails
    // too.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "row " << i << "\n  actual:   " << describe(t, actual[i])
                                          << "\n  expected: " << describe(t, expected[i]);
}

// Covers the fields that most operations need. The caller sets callparam, service, tipologia and
// exp4 to exp6 on the returned value where an operation uses them, and otherwise they keep their
// defaults.
ops::OperationRow op(int id, const char *kind, QString ref = {}, int exp1 = 0, int exp2 = 0, int exp3 = 0)
{
    ops::OperationRow o;
    o.id = id;
    o.kind = kind;
    o.q7ref = ref;
    o.exp1 = exp1;
    o.exp2 = exp2;
    o.exp3 = exp3;
    return o;
}

ProgramRows readFixture()
{
    ProgramReadOptions o;
    o.program = "orders";
    o.prgFile = kDir + "orders.prg";
    o.prfFile = kDir + "orders.prf";
    return parseProgramScripts(readScriptText(o.prgFile), readScriptText(o.prfFile), o);
}

} // namespace

TEST(ProgramScriptFixture, ReadsEveryTableAsExpected)
{
    const ProgramRows rows = readFixture();
    const QString P = "orders";

    expectRows(T::Programmi, rows[T::Programmi],
               {row(T::Programmi, {{"nome", P}, {"ref", "start"}, {"folder", "sales/orders"},
                                   {"modulo", "sales"}, {"tipo", "Batch"},
                                   {"note", "Order entry.\r\nSecond line of notes."}})});

    // The where argument is a QVariant because a view without a where expression has null in that
    // column, while a missing page rows expression is stored as 0.
    auto view = [&](int id, const char *name, int rows_, int rowsExp, QVariant where, bool agg, bool pr, bool pw,
                    const char *pre = "", const char *suf = "") {
        return row(T::Task, {{"prg", P}, {"id", id}, {"nome", name}, {"righevis", rows_}, {"matchpos", 0},
                             {"recordprefix", pre}, {"recordsufix", suf}, {"post_auto", false},
                             {"righevisexp", rowsExp}, {"autoaggregate", agg}, {"customwhereexp", where},
                             {"prepared_read", pr}, {"prepared_write", pw}});
    };
    expectRows(T::Task, rows[T::Task],
               {view(1, "ord", 20, 0, 12, true, true, true, "beforerow"),
                view(2, "lines", 10, 13, QVariant(), false, false, true, "", "afterrow"),
                view(3, "cust", 10, 0, QVariant(), false, false, false)});

    // Main and Link rows carry numbers in the three expression columns, with 0 for no expression,
    // while View rows leave them null. The flag withExps keeps those two states apart.
    auto table = [&](int task, int idriga, const char *kind, const char *table_, const char *alias,
                     const QString &key, bool withExps, int db = 0, int tab = 0) {
        QVariantList r = row(T::UsaFile, {{"prg", P}, {"idtask", task}, {"idriga", idriga}, {"tipo", kind},
                                          {"tabella", table_}, {"con_nome", alias}, {"chiave", key}});
        if (withExps) {
            r[programColumn(T::UsaFile, "chiave_exp")] = 0;
            r[programColumn(T::UsaFile, "dbname_exp")] = db;
            r[programColumn(T::UsaFile, "tablename_exp")] = tab;
        }
        return r;
    };
    // The third column counts from 1 within each view, and the joins below refer to it. A key can
    // also be an expression: [q7exp_5] stands in the key column itself, and chiave_exp stays 0.
    expectRows(T::UsaFile, rows[T::UsaFile],
               {table(1, 1, "Main", "orders", "o", "pk_orders", true, 0, 21),
                table(1, 2, "Link", "customers", "c", "[q7exp_5]", true),
                table(1, 3, "View", "cust", "cu", "byname", false),
                table(2, 1, "Main", "order_lines", "l", "", true),
                table(2, 2, "View", "ord", "o2", "", false),
                table(2, 3, "View", "cust", "cu2", "", false)});

    auto join = [&](int rowTab, int id, const char *field, int min, QVariant init) {
        return row(T::Union, {{"prg", P}, {"idtask", 1}, {"idrigatab", rowTab}, {"idcampo", id}, {"campo", field},
                              {"rangemin", min}, {"rangemax", 0}, {"not", 0}, {"like", 0}, {"init", init}});
    };
    // The first number is the idriga of the joined table within view 1: 2 is the link to customers
    // and 3 is the view cust. The link's joins leave init null and use the range columns, while
    // the join to the view has expression 7 in init.
    expectRows(T::Union, rows[T::Union],
               {join(2, 1, "code", 6, QVariant()), join(2, 2, "year", 0, QVariant()), join(3, 1, "code", 0, 7)});

    auto field = [&](int task, int id, const char *type, const char *alias, const char *table_, const char *field_,
                     QVariant init, int min = 0, int not_ = 0, int like = 0, const QString &sql = {}) {
        return row(T::Select, {{"prg", P}, {"idtask", task}, {"idcampo", id}, {"tipo", type}, {"con_nome", alias},
                               {"tabella", table_}, {"campo", field_}, {"init", init}, {"rangemin", min},
                               {"rangemax", 0}, {"not", not_}, {"like", like}, {"sql", sql}});
    };
    // A parameter sets no more than its type and alias. The field lambda would put zeros and empty
    // text into columns that have to stay null here, so this row is built by hand.
    QVariantList param = row(T::Select, {{"prg", P}, {"idtask", 1}, {"idcampo", 7}, {"tipo", "Parameter"},
                                         {"con_nome", "pyear"}});
    // For an SQL field, init has two readings. The field label has two lines in sql, expression 10
    // and a reference to custname, and init holds their count, 2. The field code2 has no sql text,
    // and its init 11 is the expression itself.
    expectRows(T::Select, rows[T::Select],
               {field(1, 1, "Select", "id", "o", "id", QVariant()),
                field(1, 2, "Select", "custname", "c", "name", QVariant(), 6, 0, 8),
                field(1, 3, "Select", "cuname", "cu", "name", QVariant()),
                field(1, 4, "Calculated", "total", "", "money", 9),
                field(1, 5, "SQL", "label", "", "text", 2, 0, 0, 0, "10\r\n" + F + "custname\r\n"),
                field(1, 6, "SQL", "code2", "", "text", 11),
                param,
                field(2, 1, "Select", "qty", "l", "qty", QVariant(), 0, 35),
                field(2, 2, "Select", "ordid", "o2", "id", QVariant()),
                field(2, 3, "Select", "cname", "cu2", "name", QVariant())});

    expectRows(T::Aggreg, rows[T::Aggreg],
               {row(T::Aggreg, {{"prg", P}, {"idtask", 1}, {"operatore", "SUM"}, {"campo_view", "total"},
                                {"result_view", VARS}, {"result_var", "grand"}})});

    expectRows(T::Variabili, rows[T::Variabili],
               {row(T::Variabili, {{"prg", P}, {"alias", "counter"}, {"picture", "int"}}),
                row(T::Variabili, {{"prg", P}, {"alias", "grand"}, {"picture", "money"}})});
    expectRows(T::Parametri, rows[T::Parametri],
               {row(T::Parametri, {{"prg", P}, {"id", 1}, {"nome", "customer"}, {"modello", "code"}}),
                row(T::Parametri, {{"prg", P}, {"id", 2}, {"nome", "year"}, {"modello", "num"}})});
    expectRows(T::InputOutput, rows[T::InputOutput],
               {row(T::InputOutput, {{"prg", P}, {"nome", "export"}, {"tipo", "File"}, {"direction", "Output"},
                                     {"outputfile", 20}})});
    expectRows(T::Report, rows[T::Report], {row(T::Report, {{"prg", P}, {"alias", "xml_out"}, {"tipo", "XML"}})});
    expectRows(T::Reportfield, rows[T::Reportfield],
               {row(T::Reportfield, {{"prg", P}, {"nomereport", "xml_out"}, {"id", 1}, {"alias", "f_id"},
                                     {"campo", QString(F + "ord" + S + "id")}, {"model", "code"}}),
                row(T::Reportfield, {{"prg", P}, {"nomereport", "xml_out"}, {"id", 2}, {"alias", "f_grand"},
                                     {"campo", QString(F + VARS + S + "grand")}, {"model", "money"}})});
    // The column fine of action after names another action, oops, which has its own row. For the
    // other two actions it is null.
    expectRows(T::Azioni, rows[T::Azioni],
               {row(T::Azioni, {{"prg", P}, {"azione", "after"}, {"fine", "oops"}}),
                row(T::Azioni, {{"prg", P}, {"azione", "oops"}}),
                row(T::Azioni, {{"prg", P}, {"azione", "start"}})});

    // Operations, action by action, in statement order.
    std::vector<std::pair<QString, ops::OperationRow>> expected;
    auto add = [&](const char *action, ops::OperationRow o) { expected.emplace_back(action, o); };
    add("after", op(1, "Block", {}, 0, 32));
    add("after", op(2, "Update", F + "ord" + S + "id", 31, 33));
    add("after", op(3, "Block end"));
    add("after", op(4, "Debugger"));
    add("oops", op(1, "Message", "Box", 34));
    add("oops", op(2, "Message", "Popup", 34));
    add("oops", op(3, "Message", "Report", 34));
    {
        // With a parameter list, exp1 and exp3 both hold the number of its lines: null, the field
        // reference and [q7exp_14] make 3. The number 15 in exp2 is an expression.
        auto o = op(1, "Call program", "custprg", 3, 15, 3);
        o.callparam = "null\r\n" + F + "ord" + S + "id\r\n[q7exp_14]";
        o.service = "Cached";
        add("start", o);
    }
    add("start", op(2, "Call program", "[q7exp_16]"));
    add("start", op(3, "Close program"));
    add("start", op(4, "Confirm", F + "ord" + S + "custname", 17));
    // The part after the action name is either the literal True or an expression number, as 18 in
    // the next operation, and the last part can refer to a view.
    add("start", op(5, "Execute action", "after::True::"));
    add("start", op(6, "Execute action", "after::18::" + F + "lines::"));
    add("start", op(7, "Execute script", {}, 19));
    {
        auto o = op(8, "Go to", "other", 1, 0, 1);
        o.callparam = F + VARS + S + "grand";
        o.service = "svc";
        o.tipologia = "program";
        add("start", o);
    }
    {
        // For a url, exp1 is an expression number, here 22, whereas for the program target above
        // it is the count of parameters.
        auto o = op(9, "Go to", {}, 22);
        o.tipologia = "url";
        add("start", o);
    }
    add("start", op(10, "I/O", QString(kIoRefMark) + "xml_out" + QString(kIoSepMark) + "export"));
    add("start", op(11, "Message", "Status bar", 23));
    {
        auto o = op(12, "Print", "24:25:26");
        // The entry consists of six values, each closed by a bar, and SEC ends it. The second and
        // fifth are a single space and not nothing.
        o.callparam = "r1| |orders|xml_out| |id|" + SEC;
        // The three numbers in the reference text are repeated in exp4, exp5 and exp6, so the two
        // forms must agree. In the next Print, 24:0:0, the last two simply stay at their default.
        o.exp4 = 24;
        o.exp5 = 25;
        o.exp6 = 26;
        add("start", o);
    }
    {
        auto o = op(13, "Print", "24:0:0");
        o.exp4 = 24;
        add("start", o);
    }
    add("start", op(14, "Recordset", F + "ord::First"));
    {
        auto o = op(15, "Recordset", F + "ord::Locate", 2, 0, 2);
        // The keys are kept as PHP text that calls the expression functions by name, so the
        // program name orders is part of the stored value. The two keys give the 2 in exp1 and
        // exp3.
        o.callparam = "\"id\"=>orders_exp_27(),\"custname\"=>orders_exp_28()";
        add("start", o);
    }
    add("start", op(16, "Recordset", F + "lines::Snapshot start", 29));
    // The remark holds a comma, a semicolon and an ampersand pair, so reading fails this check if
    // it takes characters inside a remark for syntax.
    add("start", op(17, "Remark", "Remember: a, b; c && d"));
    add("start", op(18, "Return parameter", "2::year", 30));
    add("start", op(19, "Set menu", "mainmenu"));
    add("start", op(20, "Update", F + VARS + S + "grand", 31));
    Rows expectedOps;
    for (const auto &[action, o] : expected)
        expectedOps.push_back(progscript::operationToRow(o, P, action));
    expectRows(T::Operazioni, rows[T::Operazioni], expectedOps);

    // Expressions 5..35; five of them with scripts.
    Rows exps;
    // Unless the switch says otherwise, expression n has no script and returns the quoted text vn,
    // so expression 5 gives 'v5'. A mix-up of two expression numbers therefore shows up as a wrong
    // value.
    for (int n = 5; n <= 35; ++n) {
        QString expr, ret = QString("'v%1'").arg(n);
        switch (n) {
        case 9: expr = "$t = 0;\r\nforeach ($rows as $r) {\r\n\t$t += $r;\r\n}"; ret = "$t"; break;
        case 10: ret = "'Order '"; break;
        case 12: expr = "$w = \"1=1\";\r\nif ($year > 0) {\r\n\t$w .= \" and year = \" . $year;\r\n}"; ret = "$w"; break;
        // The return inside the braces belongs to the script part, and the closing one alone fills
        // the return column. A reader that stopped at the first return would give 5 here and lose
        // the rest.
        case 14: expr = "if ($x) {\r\nreturn (5);\r\n}"; ret = "6"; break;
        case 22: expr = "$u = 'http://host/page?a=1';"; ret = "$u . '&b=2'"; break;
        default: break;
        }
        exps.push_back(row(T::Espressioni, {{"prg", P}, {"idexp", n}, {"expr", expr}, {"return", ret}}));
    }
    expectRows(T::Espressioni, rows[T::Espressioni], exps);

    EXPECT_TRUE(rows[T::Form].empty());
    EXPECT_TRUE(rows[T::Controlliform].empty());
}

TEST(ProgramScriptFixture, WritingTheRowsGivesTheFilesBackByteForByte)
{
    const ProgramScripts s = writeProgramScripts(readFixture());
    const QByteArray prg = fileBytes(kDir + "orders.prg");
    const QByteArray prf = fileBytes(kDir + "orders.prf");
    EXPECT_EQ(s.prgBytes().toStdString(), prg.toStdString());
    EXPECT_EQ(s.prfBytes().toStdString(), prf.toStdString());
}

TEST(ProgramScriptFixture, LoadAndSaveThroughTheRepository)
{
    Tdm_form dm;
    dm.createTables();
    // The flag is set beforehand so that finding it false after the load proves that the load
    // cleared it.
    dm.program_modified = true;
    loadProgramFiles(dm, "orders", kDir + "orders.prg", kDir + "orders.prf");
    EXPECT_EQ(programRowsFromRepository(dm), readFixture());
    EXPECT_EQ(dm.t_task->totalRowCount(), 3);
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 27);
    // The highest view id in the fixture is 3, and the repository is expected to stand one past it
    // after a load.
    EXPECT_EQ(dm.last_view_id, 4);
    EXPECT_FALSE(dm.program_modified);
    EXPECT_FALSE(dm.program_loading);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    saveProgramFiles(dm, dir.filePath("orders.prg"), dir.filePath("orders.prf"));
    EXPECT_EQ(fileBytes(dir.filePath("orders.prg")), fileBytes(kDir + "orders.prg"));
    EXPECT_EQ(fileBytes(dir.filePath("orders.prf")), fileBytes(kDir + "orders.prf"));

    // Loading again replaces the rows rather than adding to them.
    loadProgramFiles(dm, "orders", kDir + "orders.prg", kDir + "orders.prf");
    // A load that added to the existing rows would give 54.
    EXPECT_EQ(dm.t_operazioni->totalRowCount(), 27);
}

TEST(ProgramScriptFixture, FormFunctionsPlugInBetweenProtocolsAndActions)
{
    // The form script reader and writer, through the hooks: a program with
    // forms and controls reads and writes back byte for byte.
    const QString dir = QStringLiteral(KV_FIXTURES "/program_forms/");
    ProgramReadOptions o;
    o.program = "ordini";
    o.prgFile = dir + "ordini.prg";
    o.prfFile = dir + "ordini.prf";
    // No hooks are set in the options, yet forms and controls are read, so the default hooks must
    // cover form functions.
    const ProgramRows rows = parseProgramScripts(readScriptText(o.prgFile), readScriptText(o.prfFile), o);
    EXPECT_EQ(rows[T::Form].size(), 2u);
    EXPECT_FALSE(rows[T::Controlliform].empty());
    static const int cType = programColumn(T::Programmi, "tipo");
    // This program has forms and reads as Interface, while the fixture without forms reads as
    // Batch.
    EXPECT_EQ(rowText(rows[T::Programmi].front(), cType), "Interface");
    const ProgramScripts s = writeProgramScripts(rows);
    EXPECT_EQ(s.prgBytes(), fileBytes(o.prgFile));
    EXPECT_EQ(s.prfBytes(), fileBytes(o.prfFile));
}
