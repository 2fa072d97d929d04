// Display texts of the calculated columns.
#include "repository/load_save/calc_columns.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "repository/text/script_text.h"
#include "repository/load_save/rename_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using namespace kv;
using kv::calc::operationTexts;

namespace {

// Strings rather than single characters, so X7F + "orders::First" joins into one QString
// reference.
const QString X7F(kFieldRefMark);
const QString X81(kFieldSepMark);
const QString X8F(kIoRefMark);
const QString X90(kIoSepMark);

// One row of the table below: the five members after label are the arguments of operationTexts in
// its order, and wide, view and field are the three texts it must return. The label is there to
// name the row in a failure.
struct OpCase {
    const char *label;
    QString kind;
    QString ref;
    int exp3;
    QString service;
    QString tipologia;
    QString wide;
    QString view;
    QString field;
};

} // namespace

TEST(CalcColumns, OperationReferenceTexts)
{
    const QString vars = kv::programVarsView();
    const std::vector<OpCase> cases = {
        {"recordset", "Recordset", X7F + "orders::First", 0, "", "", "orders :: First", "orders", ""},
        {"recordset locate", "Recordset", X7F + "orders::Locate", 0, "", "", "orders :: Locate", "orders", ""},
        {"recordset without command", "Recordset", X7F + "orders::", 0, "", "", "orders ???", "", ""},
        {"recordset without view", "Recordset", X7F + "::First", 0, "", "", "???", "", ""},
        {"recordset empty", "Recordset", "", 0, "", "", "???", "", ""},
        {"update", "Update", kv::fieldRef("orders", "total"), 0, "", "", "orders :: total", "orders", "total"},
        {"update local", "Update", kv::fieldRef(vars, "tot"), 0, "", "", "(LOCAL) :: tot", "(LOCAL)", "tot"},
        {"confirm session", "Confirm", kv::fieldRef("_q7SESSION", "user"), 0, "", "",
         "(SESSION) :: user", "(SESSION)", "user"},
        {"update without field", "Update", X7F + "orders", 0, "", "", "???", "orders", ""},
        {"update empty", "Update", "", 0, "", "", "???", "", ""},
        {"return parameter", "Return parameter", "2::code", 0, "", "", "(2) code", "", ""},
        {"return parameter empty", "Return parameter", "", 0, "", "", "???", "", ""},
        {"execute loop", "Execute action", "calc::False::" + X7F + "orders::Ascending", 0, "", "",
         "calc >>> orders", "orders", ""},
        {"execute plain true", "Execute action", "calc::True::", 0, "", "", "calc", "", ""},
        {"execute editor form, empty view", "Execute action", "calc::True::" + X7F + "::Ascending", 0, "", "",
         "calc", "", ""},
        {"execute false without loop", "Execute action", "calc::false::", 0, "", "", "calc (NO END ?\?\?)", "", ""},
        {"execute true with loop", "Execute action", "calc::TRUE::" + X7F + "orders::", 0, "", "",
         "calc (END TRUE ?\?\?) >>> orders", "orders", ""},
        {"execute expression end", "Execute action", "calc::12::" + X7F + "orders::", 0, "", "",
         "calc (END [12]) >>> orders", "orders", ""},
        {"execute without end", "Execute action", "calc", 0, "", "", "calc (END [])", "", ""},
        {"execute empty", "Execute action", "", 0, "", "", "???", "", ""},
        {"io line", "I/O", X8F + "exp" + X90 + "out_file", 1, "", "",
         "Protocol: [EXP] on I/O: [OUT_FILE] (Line)", "out_file", "exp"},
        {"io definition", "I/O", X8F + "Exp" + X90 + "f", 0, "", "", "Protocol: [EXP] on I/O: [F] (Definition)", "f", "Exp"},
        {"print", "Print", "3:0:7", 0, "", "", "ModelExp: <3> - PdfFileExp: <0>(...)", "", ""},
        {"print empty", "Print", "", 0, "", "", "ModelExp: <> - PdfFileExp: <>(...)", "", ""},
        {"call program", "Call program", "orders_prg", 0, "", "", "orders_prg", "", ""},
        {"call program cached", "Call program", "orders_prg", 0, "Cached", "", "orders_prg [cached]", "", ""},
        {"call program empty", "Call program", "", 0, "", "", "???", "", ""},
        {"call program by expression", "Call program", "[q7exp_4]", 0, "", "", "[q7exp_4]", "", ""},
        {"go to program", "Go to", "next_prg", 0, "svc", "program", "next_prg", "", ""},
        {"go to program empty", "Go to", "", 0, "", "program", "???", "", ""},
        {"go to url", "Go to", "", 0, "", "url", "[URL]", "", ""},
        {"go to other", "Go to", "x", 0, "", "", "???", "", ""},
        {"message", "Message", "Box", 0, "", "", "Box", "", ""},
        {"remark", "Remark", "just a note: a :: b", 0, "", "", "just a note: a :: b", "", ""},
        {"close", "Close program", "", 0, "", "", "", "", ""},
    };
    for (const OpCase &c : cases) {
        // The raw reference goes in, not a table row, so these rules are checked without a
        // repository.
        const calc::OperationTexts t = operationTexts(c.kind, c.ref, c.exp3, c.service, c.tipologia);
        EXPECT_EQ(t.wide, c.wide) << c.label;
        EXPECT_EQ(t.view, c.view) << c.label;
        EXPECT_EQ(t.field, c.field) << c.label;
    }
}

TEST(CalcColumns, ExpandedExpression)
{
    // Stands in for the parameter table: the function under test asks for a number and gets a
    // name, or nullopt when there is none.
    auto params = [](qint64 n) -> std::optional<QString> {
        if (n == 2)
            return QStringLiteral("code");
        // The name is $1\x, which a pattern replacement could take for a group reference or an
        // escape. It must be inserted as plain text.
        if (n == 10)
            return QStringLiteral("$1\\x");
        return std::nullopt;
    };
    // Both texts are trimmed before they are joined with one line end, so the first one's own
    // "\r\n" does not leave an empty line. Number 2 becomes "code" in quotes, while 3 has no name
    // and stays a number.
    EXPECT_EQ(calc::expandedExpression("  $a = q7par(2);\r\n", " q7par(2) + q7par(3) ", params),
              "$a = q7par(\"code\");\r\nq7par(\"code\") + q7par(3)");
    // The line end is there even when the first text is empty.
    EXPECT_EQ(calc::expandedExpression("", "q7par(10)", params), "\r\nq7par(\"$1\\x\")");
    // Number 2 is known, yet it is not replaced inside 22, after a longer function name, or behind
    // a space in the brackets.
    EXPECT_EQ(calc::expandedExpression("", "q7par(22) myq7par(2) q7par( 2)", params),
              "\r\nq7par(22) myq7par(2) q7par( 2)");
    // The number does not fit a qint64, so it must stay as written and not wrap round to some
    // parameter's number.
    EXPECT_EQ(calc::expandedExpression("", "q7par(99999999999999999999999)", params),
              "\r\nq7par(99999999999999999999999)");
    EXPECT_EQ(calc::expandedExpression("", "", params), "\r\n");
}

TEST(CalcColumns, ProtocolShownField)
{
    EXPECT_EQ(calc::protocolShownField(""), "");
    // Spaces around the field name are dropped.
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef("orders", " total ")), "orders :: total");
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef(kv::programVarsView(), "x")), "(LOCAL) :: x");
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef("_q7SESSION", "u")), "(SESSION) :: u");
    EXPECT_EQ(calc::protocolShownField(X7F + "orders"), "orders :: ");
}

TEST(CalcColumns, ShortReturnText)
{
    // 100 characters is the longest text shown whole. With 101, the first 70 are kept and " [...]"
    // follows, 76 in all.
    const QString hundred(100, QLatin1Char('a'));
    EXPECT_EQ(calc::shortReturnText(""), "");
    EXPECT_EQ(calc::shortReturnText(hundred), hundred);
    EXPECT_EQ(calc::shortReturnText(hundred + "b"), QString(70, QLatin1Char('a')) + " [...]");
}

// --- the columns of the data module ----------------------------------------------------

namespace {

class CalcColumnsInRepository : public ::testing::Test {
protected:
    // Must stay declared before dm, which is bound to *repo when the fixture is built.
    std::unique_ptr<Tdm_form> repo = makeRepository();
    Tdm_form &dm = *repo;

    void SetUp() override
    {
        // The program the tests' rows are added under; the expression test sets a parameter of
        // program Q against it.
        add(*dm.t_programmi, {{"nome", QStringLiteral("P")}});
    }

    // Appends one row and posts it. The new row stays current, so a test can read its calculated
    // columns straight afterwards.
    static void add(Table &t, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        t.append();
        for (const auto &[c, v] : values)
            t.setValue(QString::fromLatin1(c), v);
        t.post();
    }
};

} // namespace

TEST_F(CalcColumnsInRepository, OperationColumnsFollowTheRow)
{
    add(*dm.t_azioni, {{"azione", QStringLiteral("a")}});
    add(*dm.t_operazioni, {{"operazione", QStringLiteral("I/O")}, {"q7ref", QString(X8F + "exp" + X90 + "file1")},
                           {"exp3", 1}});
    EXPECT_EQ(dm.t_operazioni->text("q7ref_wide"), "Protocol: [EXP] on I/O: [FILE1] (Line)");
    EXPECT_EQ(dm.t_operazioni->text("view_calc"), "file1");
    EXPECT_EQ(dm.t_operazioni->text("field_calc"), "exp");
    dm.t_operazioni->edit();
    dm.t_operazioni->setValue("exp3", 0);
    // The row is still being edited: the text follows the value just set and does not wait for
    // post.
    EXPECT_EQ(dm.t_operazioni->text("q7ref_wide"), "Protocol: [EXP] on I/O: [FILE1] (Definition)");
    dm.t_operazioni->setValue("operazione", QStringLiteral("Go to"));
    dm.t_operazioni->setValue("tipologia", QStringLiteral("url"));
    // q7ref still holds the I/O reference here. The new kind and type decide the text, and the
    // view and field columns become empty.
    EXPECT_EQ(dm.t_operazioni->text("q7ref_wide"), "[URL]");
    EXPECT_EQ(dm.t_operazioni->text("view_calc"), "");
    dm.t_operazioni->post();

    // Texts keep to the declared widths.
    add(*dm.t_operazioni, {{"operazione", QStringLiteral("Update")},
                           {"q7ref", kv::fieldRef(QString(60, QLatin1Char('v')), QString(60, QLatin1Char('f')))}});
    // The full text would be 60 + 4 + 60 = 124 characters and is cut to 100. The view is cut from
    // 60 to 40 and the field from 60 to 50.
    EXPECT_EQ(dm.t_operazioni->text("q7ref_wide").size(), 100);
    EXPECT_EQ(dm.t_operazioni->text("view_calc"), QString(40, QLatin1Char('v')));
    EXPECT_EQ(dm.t_operazioni->text("field_calc"), QString(50, QLatin1Char('f')));
}

TEST_F(CalcColumnsInRepository, ExpressionTextShowsParameterNames)
{
    add(*dm.t_parametri, {{"id", 2}, {"nome", QStringLiteral("code")}});
    add(*dm.t_parametri, {{"id", 3}, {"nome", QStringLiteral("kind")}});
    // Puts the current row on 3 while the expression asks for 2, so a lookup that moved the table
    // would show.
    ASSERT_TRUE(dm.t_parametri->locate({"id"}, {3}));
    add(*dm.t_espressioni, {{"expr", QStringLiteral(" $a = q7par(2);\r\n")}, {"return", QStringLiteral("q7par(7) . q7par(2)")}});
    EXPECT_EQ(dm.t_espressioni->text("estesa"), "$a = q7par(\"code\");\r\nq7par(7) . q7par(\"code\")");
    // Reading the column leaves the parameters' current row where it was.
    EXPECT_EQ(dm.t_parametri->asInt("id"), 3);
    // Nothing while a program is loading.
    dm.program_loading = true;
    EXPECT_EQ(dm.t_espressioni->text("estesa"), "");
    // Must be cleared again, or the column would stay empty in the check that follows.
    dm.program_loading = false;
    // A parameter of another program does not count.
    dm.t_parametri->appendRows({{QStringLiteral("Q"), 7, QStringLiteral("other")}});
    EXPECT_EQ(dm.t_espressioni->text("estesa"), "$a = q7par(\"code\");\r\nq7par(7) . q7par(\"code\")");
}

TEST_F(CalcColumnsInRepository, ProtocolLineAndFileNameExpression)
{
    add(*dm.t_report, {{"alias", QStringLiteral("exp")}});
    add(*dm.t_reportfield, {{"campo", kv::fieldRef(kv::programVarsView(), QStringLiteral("tot"))}});
    EXPECT_EQ(dm.t_reportfield->text("shown_field"), "(LOCAL) :: tot");
    // A line without a field gives an empty text, not bare colons.
    add(*dm.t_reportfield, {});
    EXPECT_EQ(dm.t_reportfield->text("shown_field"), "");

    const QString longText = QString(120, QLatin1Char('x'));
    add(*dm.t_espressioni, {{"return", QStringLiteral("'out.txt'")}});
    add(*dm.t_espressioni, {{"return", longText}});
    // The current row is the second expression, so the first has the number before it. Reading it
    // from the row avoids relying on where numbering starts.
    const int firstExp = dm.t_espressioni->asInt("idexp") - 1;
    ASSERT_TRUE(dm.t_espressioni->locate({"idexp"}, {firstExp}));
    // Points at the second expression while the table stands on the first, so the text must come
    // from a lookup and not from the current row.
    add(*dm.t_input_output, {{"nome", QStringLiteral("f")}, {"outputfile", firstExp + 1}});
    // 120 characters are over the limit of 100, so the short form of shortReturnText is shown.
    EXPECT_EQ(dm.t_input_output->text("decode_exp"), QString(70, QLatin1Char('x')) + " [...]");
    EXPECT_EQ(dm.t_espressioni->asInt("idexp"), firstExp);   // not moved
    dm.t_input_output->edit();
    dm.t_input_output->setValue("outputfile", firstExp);
    EXPECT_EQ(dm.t_input_output->text("decode_exp"), "'out.txt'");
    // Neither 0 nor a number that no expression has gives an error: the text is just empty.
    dm.t_input_output->setValue("outputfile", 0);
    EXPECT_EQ(dm.t_input_output->text("decode_exp"), "");
    dm.t_input_output->setValue("outputfile", 99);
    EXPECT_EQ(dm.t_input_output->text("decode_exp"), "");
    dm.t_input_output->post();
}
