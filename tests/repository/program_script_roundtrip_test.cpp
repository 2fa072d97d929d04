// Program scripts written from generated rows: values holding quotes,
// commas, semicolons, brackets, dollars, backslashes, braces, high bytes and
// the marker bytes come back unchanged; the scripts pass `php -l`; a save
// under another name renames what carries the program name.
#include "repository/program/program_script.h"

#include "platform/text.h"
#include "repository/program/operations.h"
#include "repository/program/program_script_actions.h"
#include "repository/tables/schema.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace kv;
using T = ProgramTable;

namespace {

const QString F = QString(kFieldRefMark);
const QString S = QString(kFieldSepMark);
const QString SEC = QString(kSection);
const QString VARS = "prg" + SEC + "_" + SEC + "var";

// A value no script line may break on: quotes, separators, escapes, braces,
// PHP interpolation, comment starts, high bytes and the marker bytes.
const QString H = decodeAnsi(QByteArray("q\" , ; ) ( $x {$y} \\ \\\" } { // /* # ? \xE9\x80\xFF \x7F\x81\x8F\x90\xA7 && |"));
// The same for values that stand in comments, with the comment ends and line breaks.
const QString HC = H + decodeAnsi(QByteArray(" */ ?> \r\n next\rline\nend \\n \\/"));

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

QVariantList row(T t, Values values)
{
    RowBuilder b(t);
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
            out += s.columns[c].name + "=" + r[c].toString() + " ";
    // Encoding back to single bytes prints the high characters as the bytes a script would hold,
    // which makes a difference in them visible in the failure text.
    return encodeAnsi(out).toStdString();
}

void expectSameRows(const ProgramRows &actual, const ProgramRows &expected)
{
    for (int i = 0; i < kProgramTableCount; ++i) {
        const T t = T(i);
        SCOPED_TRACE(programTableName(t).toStdString());
        // The sizes have to match before rows are indexed by position. On a mismatch the function
        // returns, so the tables after this one are not compared in that run.
        ASSERT_EQ(actual[t].size(), expected[t].size());
        for (size_t r = 0; r < actual[t].size(); ++r)
            EXPECT_EQ(actual[t][r], expected[t][r]) << "row " << r << "\n  actual:   " << describe(t, actual[t][r])
                                                    << "\n  expected: " << describe(t, expected[t][r]);
    }
}

ProgramRows parse(const ProgramScripts &s, const QString &program)
{
    ProgramReadOptions o;
    o.program = program;
    o.prgFile = program + ".prg";
    o.prfFile = program + ".prf";
    // What a file read gives: bytes decoded, line ends made CR LF.
    const QString prg = toCrLf(decodeAnsi(s.prgBytes()));
    // The sample text for comments holds a lone carriage return and a lone line feed, which toCrLf
    // would turn into pairs. Such values come back unchanged only if the writer escapes them and
    // does not put them into the script as they are.
    const QString prf = toCrLf(decodeAnsi(s.prfBytes()));
    return parseProgramScripts(prg, prf, o);
}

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

// A program whose values are hostile wherever a value is free text.
ProgramRows hostileProgram(const QString &P)
{
    ProgramRows rows;
    // HC may go where the value is written into a comment, and H elsewhere. The cut to 30
    // characters ends in two slashes, so that value finishes with a comment start.
    rows[T::Programmi].push_back(row(T::Programmi, {{"nome", P}, {"ref", H}, {"folder", HC}, {"modulo", HC.left(30)},
                                                     {"tipo", "Batch"}, {"note", HC}}));
    rows[T::Task].push_back(row(T::Task, {{"prg", P}, {"id", 1}, {"nome", "v1"}, {"righevis", 7}, {"matchpos", 0},
                                          {"recordprefix", H.left(50)}, {"recordsufix", H.right(50)},
                                          {"post_auto", false}, {"righevisexp", 0}, {"autoaggregate", true},
                                          {"customwhereexp", 3}, {"prepared_read", true}, {"prepared_write", false}}));
    // The prefix and suffix columns and the where expression are left out on purpose, so nulls
    // have to survive next to the filled columns of the first view.
    rows[T::Task].push_back(row(T::Task, {{"prg", P}, {"id", 2}, {"nome", "v2"}, {"righevis", 10}, {"matchpos", 0},
                                          {"post_auto", false}, {"righevisexp", 4}, {"autoaggregate", false},
                                          {"prepared_read", false}, {"prepared_write", true}}));
    auto table = [&](int task, int idriga, const char *kind, const QString &tab, const QString &alias,
                     const QString &key, bool exps) {
        QVariantList r = row(T::UsaFile, {{"prg", P}, {"idtask", task}, {"idriga", idriga}, {"tipo", kind},
                                          {"tabella", tab}, {"con_nome", alias}, {"chiave", key}});
        if (exps) {
            r[programColumn(T::UsaFile, "chiave_exp")] = 0;
            // Using the row number gives the two rows that have expressions different values, 1
            // and 2, so a swap between them would be noticed.
            r[programColumn(T::UsaFile, "dbname_exp")] = idriga;
            r[programColumn(T::UsaFile, "tablename_exp")] = 0;
        }
        return r;
    };
    // Referenced numbers need not exist as expressions: the rows at the end define 1 to 4 and
    // 70000, yet the key [q7exp_9] must come back. In the same way the view v3 is used here
    // without being declared.
    rows[T::UsaFile] = {table(1, 1, "Main", H.left(30), "m", H.left(30), true),
                        table(1, 2, "Link", "t2", "k", "[q7exp_9]", true),
                        table(1, 3, "View", "v2", "uv", H.left(30), false),
                        table(1, 4, "View", "v3", "uw", "", false)};
    auto join = [&](int rowTab, int id, const QString &field, QVariant init) {
        return row(T::Union, {{"prg", P}, {"idtask", 1}, {"idrigatab", rowTab}, {"idcampo", id}, {"campo", field},
                              {"rangemin", 2}, {"rangemax", 0}, {"not", 0}, {"like", 5}, {"init", init}});
    };
    // Joins refer to the row numbers above: 2 is the link k and 3 the view uv. The join to the
    // view carries an init expression, and the joins of the link leave it null.
    rows[T::Union] = {join(2, 1, "f1", QVariant()), join(2, 2, "f2", QVariant()), join(3, 1, "g1", 6)};
    auto field = [&](int id, const char *type, const QString &alias, const QString &tab, const QString &campo,
                     QVariant init, const QString &sql = {}) {
        return row(T::Select, {{"prg", P}, {"idtask", 1}, {"idcampo", id}, {"tipo", type}, {"con_nome", alias},
                               {"tabella", tab}, {"campo", campo}, {"init", init}, {"rangemin", 0},
                               {"rangemax", 7}, {"not", 0}, {"like", 0}, {"sql", sql}});
    };
    // Field a5 has three lines in sql, expression 12, a reference to a1 and expression 4, so init
    // is their count, 3. Field a6 has no sql text and its init 2 is an expression number.
    rows[T::Select] = {field(1, "Select", "a1", "m", H.left(50), QVariant()),
                       field(2, "Select", "a2", "uv", "x", QVariant()),
                       field(3, "Select", "a3", "uw", "y", QVariant()),
                       field(4, "Calculated", "a4", "", H.left(50), 8),
                       field(5, "SQL", "a5", "", "model", 3, "12\r\n" + F + "a1\r\n4\r\n"),
                       field(6, "SQL", "a6", "", "model", 2),
                       row(T::Select, {{"prg", P}, {"idtask", 1}, {"idcampo", 7}, {"tipo", "Parameter"}, {"con_nome", "a7"}})};
    rows[T::Aggreg] = {row(T::Aggreg, {{"prg", P}, {"idtask", 1}, {"operatore", "MAX"}, {"campo_view", H},
                                       {"result_view", VARS}, {"result_var", H}}),
                       row(T::Aggreg, {{"prg", P}, {"idtask", 1}, {"operatore", "SUM"}, {"campo_view", "a1"},
                                       {"result_view", VARS}, {"result_var", "tot"}})};
    rows[T::Variabili] = {row(T::Variabili, {{"prg", P}, {"alias", "tot"}, {"picture", H.left(30)}})};
    // The ids jump from 1 to 7, so a reader that numbered the parameters by position would give 2
    // for the second one and fail.
    rows[T::Parametri] = {row(T::Parametri, {{"prg", P}, {"id", 1}, {"nome", H.left(40)}, {"modello", H}}),
                          row(T::Parametri, {{"prg", P}, {"id", 7}, {"nome", "p7"}, {"modello", "m"}})};
    // The two rows differ in outputfile, 0 in one and null in the other. Both mean that there is
    // no expression, but the script has to keep them distinct.
    rows[T::InputOutput] = {row(T::InputOutput, {{"prg", P}, {"nome", H.left(40)}, {"tipo", "Spool"},
                                                 {"direction", "Input"}, {"outputfile", 0}}),
                            row(T::InputOutput, {{"prg", P}, {"nome", "noexp"}, {"tipo", "File"},
                                                 {"direction", "Output"}, {"outputfile", QVariant()}})};
    // The first 20 characters of H end in a single backslash. Written without escaping, it would
    // swallow the closing quote of the string.
    rows[T::Report] = {row(T::Report, {{"prg", P}, {"alias", "pr"}, {"tipo", H.left(20)}})};
    rows[T::Reportfield] = {row(T::Reportfield, {{"prg", P}, {"nomereport", "pr"}, {"id", 1}, {"alias", H.left(50)},
                                                 {"campo", QString(F + "v1" + S + H.left(60))}, {"model", H.left(30)}})};
    rows[T::Azioni] = {row(T::Azioni, {{"prg", P}, {"azione", "a"}, {"fine", H.left(50)}}),
                       row(T::Azioni, {{"prg", P}, {"azione", "b"}})};

    std::vector<ops::OperationRow> ops_;
    {
        auto o = op(1, "Call program", H.left(60), 4, 2, 4);
        // Four lines, hence the 4 in exp1 and exp3. The last one is free text, which must not be
        // mistaken for the null word, a reference or an expression before it.
        o.callparam = "null\r\n" + F + "v1" + S + "a1\r\n[q7exp_77]\r\n" + H.left(40);
        o.service = "Cached";
        ops_.push_back(o);
    }
    {
        auto o = op(2, "Go to", "[q7exp_5]", 1, 0, 1);
        o.callparam = F + VARS + S + "tot";
        o.service = H.left(50);
        o.tipologia = "program";
        ops_.push_back(o);
    }
    {
        auto o = op(3, "Go to", {}, 6);
        o.tipologia = "url";
        ops_.push_back(o);
    }
    ops_.push_back(op(4, "Close program", {}, 0, 9));
    ops_.push_back(op(5, "Confirm", F + "v1" + S + H.left(40), 3));
    ops_.push_back(op(6, "Update", F + H.left(30) + S + "f", 3, 1));
    // The parts of this reference are separated by double colons. H contains no colon, so hostile
    // text can fill the name parts without moving the borders.
    ops_.push_back(op(7, "Execute action", H.left(40) + "::False::" + F + H.left(30) + "::"));
    ops_.push_back(op(8, "Execute script", {}, 11));
    ops_.push_back(op(9, "I/O", QString(kIoRefMark) + H.left(30) + QString(kIoSepMark) + H.left(40), 0, 0, 1));
    ops_.push_back(op(10, "Message", "Popup", 2));
    {
        auto o = op(11, "Print", "1:2:0");
        // Bars separate the values of a resource entry. H ends in a bar, and the cut to 20
        // characters keeps it out, so the entry still has its six values.
        o.callparam = ops::composePrintResourceList({{"r1", "", H.left(20), "res", "m1", ""}, {"r2", "r1", "p", "q", "", "i"}});
        o.exp4 = 1;
        o.exp5 = 2;
        ops_.push_back(o);
    }
    {
        auto o = op(12, "Recordset", F + "v1::Locate", 1, 0, 1);
        // composeLocateKeys is given the program name because the keys are stored as PHP text with
        // calls such as hp_exp_3().
        o.callparam = ops::composeLocateKeys({{"a1", 3}}, P);
        ops_.push_back(o);
    }
    ops_.push_back(op(13, "Recordset", F + "v2::Snapshot attach", 3));
    // The whole of HC fits within 200 characters, so this remark includes the comment end, the PHP
    // end tag and the line breaks.
    ops_.push_back(op(14, "Remark", HC.left(200)));
    ops_.push_back(op(15, "Return parameter", "7::p7", 4));
    ops_.push_back(op(16, "Set menu", H));
    ops_.push_back(op(17, "Block", {}, 0, 5));
    ops_.push_back(op(18, "Debugger"));
    ops_.push_back(op(19, "Block end"));
    ops_.push_back(op(20, "Recordset", F + "v1::Delete all rows"));
    for (const auto &o : ops_)
        rows[T::Operazioni].push_back(progscript::operationToRow(o, P, "a"));
    // Operation ids start again at 1 for each action. This action has nothing but a remark, so its
    // body contains no executable statement and must still be read as an operation.
    rows[T::Operazioni].push_back(progscript::operationToRow(op(1, "Remark", "only a remark"), P, "b"));

    auto exp = [&](int n, const QString &expr, const QString &ret) {
        return row(T::Espressioni, {{"prg", P}, {"idexp", n}, {"expr", expr}, {"return", ret}});
    };
    // The string in the first script holds a closing brace, slashes and a semicolon. Finding the
    // end of the expression function therefore means following the PHP quotes and not searching
    // for those characters.
    rows[T::Espressioni] = {exp(1, "$a = \"} //|q7_fine_act| ;\";\r\n$b = '\"';", "$a . $b"),
                            exp(2, "", "\"" + QString("x\\\"y") + "\""),
                            exp(3, "if ($q) {\r\n\treturn (1);\r\n}\r\n$s = ')';", "(1) + (2)"),
                            exp(4, "function helper() { return 4; }\r\n$v = helper();", "$v"),
                            exp(70000, "$big = 1;", "$big")};
    // The rows hold an expression whose return starts and ends with brackets that do not pair, (1)
    // + (2). Stripping the first and last one would damage it. Another script defines a function
    // with a return of its own, which must stay in the script part.
    return rows;
}

// Runs the PHP syntax check on one file and gives true only for a normal exit with code 0. PHP
// must be on the search path: if it cannot be started or takes longer than 30 seconds, the result
// is false and output stays untouched.
bool phpLint(const QString &path, QString &output)
{
    QProcess p;
    // Merging the channels brings messages from standard error into the same text, so the failure
    // report holds whatever PHP printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("php"), {QStringLiteral("-l"), path});
    if (!p.waitForFinished(30000))
        return false;
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(ProgramScriptRoundTrip, HostileValuesComeBackUnchanged)
{
    const ProgramRows rows = hostileProgram("hp");
    const ProgramScripts s = writeProgramScripts(rows);
    expectSameRows(parse(s, "hp"), rows);
    // And a second write gives the same bytes.
    EXPECT_EQ(writeProgramScripts(parse(s, "hp")).prfBytes(), s.prfBytes());
}

TEST(ProgramScriptRoundTrip, WrittenScriptsPassPhpLint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both names are needed because the view-models program is written differently, with alias
    // prefixes and without page rows, so its syntax needs a check of its own.
    for (const QString &P : {QStringLiteral("hp"), QStringLiteral("_q7viewmodels")}) {
        ProgramRows rows = hostileProgram(P);
        const ProgramScripts s = writeProgramScripts(rows);
        for (const auto &[name, bytes] : {std::pair{QString(P + ".prg"), s.prgBytes()}, std::pair{QString(P + ".prf"), s.prfBytes()}}) {
            const QString path = dir.filePath(name);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            // Closing flushes the buffered bytes. Without it, PHP, which opens the file by its
            // path, could see an incomplete script.
            f.close();
            QString out;
            EXPECT_TRUE(phpLint(path, out)) << name.toStdString() << ": " << out.toStdString();
        }
    }
}

TEST(ProgramScriptRoundTrip, ViewModelsProgramHasAliasPrefixesAndNoPageRows)
{
    const QString P = "_q7viewmodels";
    ProgramRows rows = hostileProgram(P);
    // The view-models program has no variables, protocols, forms or actions.
    for (T t : {T::Variabili, T::Report, T::Reportfield, T::Azioni, T::Operazioni, T::InputOutput})
        rows[t].clear();
    const ProgramScripts s = writeProgramScripts(rows);
    const QString prf = s.prf.join("\n");
    // The rows do hold page rows, 7 for v1 and expression 4 for v2, so their absence from the
    // script is a decision of the writer and not a lack of data.
    EXPECT_FALSE(prf.contains("righe_vis"));
    // The table t2 is a Link row, so it must appear through usa_file_link, which the next check
    // looks for, and not through usa_file.
    EXPECT_TRUE(prf.contains("->usa_file(\"t2\"") == false);
    EXPECT_TRUE(prf.contains("usa_file_link(\"t2\",$_q7viewalias.\"k\","));
    // The join name is built from the table alias and the field: alias k and field f1 give
    // k_f1_join_. The alias prefix goes on the alias argument and is not part of this name.
    EXPECT_TRUE(prf.contains("unisci($task_v1->nome.\"_\".\"k_f1_join_\",$_q7viewalias.\"k\","));
    EXPECT_TRUE(prf.contains("usa($task_v1->nome.\"_\".\"a1\",$_q7viewalias.\"m\","));
    // The declaration script gets no empty lines for protocol or form functions.
    EXPECT_EQ(s.prg.at(s.prg.size() - 2), s.prg.filter("q7def::par(").last());

    ProgramRows back = parse(s, P);
    // Page rows are not written for view models: they read back as the default.
    static const int cRows = programColumn(T::Task, "righevis");
    static const int cRowsExp = programColumn(T::Task, "righevisexp");
    // The expected rows are adjusted, not the ones read back: v1 goes from 7 to 10 and v2 loses
    // its expression 4. The comparison then still covers the other columns of both views.
    for (QVariantList &r : rows[T::Task]) {
        r[cRows] = 10;
        r[cRowsExp] = 0;
    }
    expectSameRows(back, rows);
}

TEST(ProgramScriptRoundTrip, SaveUnderAnotherNameRenamesCallsAndForms)
{
    ProgramRows rows = hostileProgram("hp");
    rows[T::Form].push_back(row(T::Form, {{"prg", "hp"}, {"nomeform", "hp_main"}, {"posizione", 1},
                                         {"parentform", ""}, {"menu", true}, {"visibile", 3}, {"url", 0}}));
    // The second form names the first as its parent, so a rename has to reach both columns.
    // Visible 3 and url 6 are expressions and become calls, while 0 becomes true for the one and
    // false for the other.
    rows[T::Form].push_back(row(T::Form, {{"prg", "hp"}, {"nomeform", "hp_child"}, {"posizione", 2},
                                         {"parentform", "hp_main"}, {"menu", false}, {"visibile", 0}, {"url", 6}}));
    // The rows keep the name hp; the name given here applies to the written text. It replaces the
    // program prefix in form names, function names and expression calls.
    ProgramWriteOptions o;
    o.program = "copy";
    // The form declarations are expected in the declaration script even with these hooks.
    o.hooks = &noFormHooks();
    const ProgramScripts s = writeProgramScripts(rows, o);
    const QString prg = s.prg.join("\n"), prf = s.prf.join("\n");
    EXPECT_TRUE(prg.contains("q7def::prg(\"copy\", "));
    EXPECT_TRUE(prg.contains("q7def::form(\"copy_main\", \"\", True, \"copy_exp_3()\", false);"));
    EXPECT_TRUE(prg.contains("q7def::form(\"copy_child\", \"copy_main\", False, \"true\", \"copy_exp_6()\");"));
    EXPECT_TRUE(prf.contains("function copy" + SEC + SEC + "a_act($q7exe) {"));
    EXPECT_TRUE(prf.contains("array(\"a1\"=>copy_exp_3())"));   // the locate keys follow the new name
    // A single leftover call under the old name would refer to a function that the copy does not
    // define.
    EXPECT_FALSE(prf.contains("hp_exp_"));
    EXPECT_EQ(s.prg.count(QString()), 1 + 1 + 1 + 2);  // blank lines: after the notes, after prg, one protocol, two forms
}

TEST(ProgramScriptRoundTrip, ExpressionNumbersAboveSixteenBitsSurvive)
{
    const ProgramRows back = parse(writeProgramScripts(hostileProgram("hp")), "hp");
    static const int cId = programColumn(T::Espressioni, "idexp");
    // Kept in 16 bits, 70000 would come back as 4464, which is 70000 less 65536. The row is the
    // last one pushed, so back() also relies on the order of the expressions being kept.
    EXPECT_EQ(back[T::Espressioni].back()[cId].toInt(), 70000);
}
