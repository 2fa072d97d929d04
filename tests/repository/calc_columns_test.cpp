// Display texts of the calculated columns.
#include "repository/calc_columns.h"

#include "platform/text.h"
#include "repository/script_text.h"
#include "repository/rename_text.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using namespace kv;
using kv::calc::operationTexts;

namespace {

const QString X7F(kFieldRefMark);
const QString X81(kFieldSepMark);
const QString X8F(kIoRefMark);
const QString X90(kIoSepMark);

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
        const calc::OperationTexts t = operationTexts(c.kind, c.ref, c.exp3, c.service, c.tipologia);
        EXPECT_EQ(t.wide, c.wide) << c.label;
        EXPECT_EQ(t.view, c.view) << c.label;
        EXPECT_EQ(t.field, c.field) << c.label;
    }
}

TEST(CalcColumns, ExpandedExpression)
{
    auto params = [](qint64 n) -> std::optional<QString> {
        if (n == 2)
            return QStringLiteral("code");
        if (n == 10)
            return QStringLiteral("$1\\x");
        return std::nullopt;
    };
    EXPECT_EQ(calc::expandedExpression("  $a = q7par(2);\r\n", " q7par(2) + q7par(3) ", params),
              "$a = q7par(\"code\");\r\nq7par(\"code\") + q7par(3)");
    EXPECT_EQ(calc::expandedExpression("", "q7par(10)", params), "\r\nq7par(\"$1\\x\")");
    EXPECT_EQ(calc::expandedExpression("", "q7par(22) myq7par(2) q7par( 2)", params),
              "\r\nq7par(22) myq7par(2) q7par( 2)");
    EXPECT_EQ(calc::expandedExpression("", "q7par(99999999999999999999999)", params),
              "\r\nq7par(99999999999999999999999)");
    EXPECT_EQ(calc::expandedExpression("", "", params), "\r\n");
}

TEST(CalcColumns, ProtocolShownField)
{
    EXPECT_EQ(calc::protocolShownField(""), "");
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef("orders", " total ")), "orders :: total");
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef(kv::programVarsView(), "x")), "(LOCAL) :: x");
    EXPECT_EQ(calc::protocolShownField(kv::fieldRef("_q7SESSION", "u")), "(SESSION) :: u");
    EXPECT_EQ(calc::protocolShownField(X7F + "orders"), "orders :: ");
}

TEST(CalcColumns, ShortReturnText)
{
    const QString hundred(100, QLatin1Char('a'));
    EXPECT_EQ(calc::shortReturnText(""), "");
    EXPECT_EQ(calc::shortReturnText(hundred), hundred);
    EXPECT_EQ(calc::shortReturnText(hundred + "b"), QString(70, QLatin1Char('a')) + " [...]");
}
