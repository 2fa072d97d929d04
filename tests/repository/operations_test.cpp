// Stored forms of operations: kinds, recordset codes, references, call
// parameter lines, print resource lists and locate key lists.
#include "repository/program/operations.h"

#include "platform/text.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ops;

namespace {
// The marks are taken from the code under test, so the expected texts below follow a change of
// mark, while separators such as "::", "|" and CRLF are spelled out and pin the stored form.
const QString F = QString(kFieldRefMark);
const QString S = QString(kFieldSepMark);
const QString SEC = QString(kSection);
} // namespace

// The order is part of the expectation, since the whole lists are compared. Kinds outside the
// choosable list must still map both ways, which is why the loop runs over both lists joined.
TEST(OperationKinds, ChoosableListIsTheFourteenInOrder)
{
    const QStringList expected = {"Call program", "Close program", "Confirm", "Execute action",
                                  "Execute script", "Go to", "I/O", "Message", "Print",
                                  "Recordset", "Remark", "Return parameter", "Set menu", "Update"};
    EXPECT_EQ(choosableKinds(), expected);
    EXPECT_EQ(scriptOnlyKinds(), (QStringList{"Block", "Block end", "Debugger"}));
    for (const QString &k : choosableKinds() + scriptOnlyKinds()) {
        const OperationKind kind = kindFromName(k);
        // None is also the answer for an unknown name, so a listed name missing from the mapping
        // shows up here.
        ASSERT_NE(kind, OperationKind::None) << k.toStdString();
        EXPECT_EQ(kindName(kind), k);
    }
    EXPECT_EQ(kindFromName("call program"), OperationKind::None);  // exact comparison
    EXPECT_EQ(kindName(OperationKind::None), QString());
}

// Walks the command table itself, so a new entry is checked for round trip and uniqueness without
// editing the loop; only the total below needs changing.
TEST(OperationRecordset, EveryCommandHasAUniqueCodeAndUnknownCodesGiveRefresh)
{
    QStringList codes;
    for (const auto &c : recordsetCommands()) {
        EXPECT_EQ(recordsetCode(c.name), QString(c.code));
        EXPECT_EQ(recordsetCommandForCode(c.code), QString(c.name));
        EXPECT_FALSE(codes.contains(c.code)) << c.code;
        codes << c.code;
    }
    EXPECT_EQ(codes.size(), 21);
    EXPECT_EQ(recordsetCode("Snapshot attach"), "SA");
    EXPECT_EQ(recordsetCode("Locate"), "L");
    // The two directions fail differently: an unknown name gives an empty code, while an unknown
    // code still gives a usable command.
    EXPECT_EQ(recordsetCode("Nothing"), QString());
    EXPECT_EQ(recordsetCommandForCode("Z"), "Refresh");
    EXPECT_EQ(recordsetCommandForCode("s"), "Refresh");  // codes are case-sensitive

    EXPECT_EQ(composeRecordsetReference("orders", "First"), F + "orders::First");
    const auto r = parseRecordsetReference(F + "orders::Next page");
    EXPECT_EQ(r.view, "orders");
    EXPECT_EQ(r.command, "Next page");
    // Without "::" there is no command part, and the result is empty rather than the Refresh
    // fallback used for codes.
    EXPECT_EQ(parseRecordsetReference(F + "orders").command, QString());
}

// The fallbacks do not mirror each other: an unknown name becomes 3, the code of Report, but an
// unknown code such as 7 reads as Popup. Blanks around a code are ignored.
TEST(OperationMessage, CodesBothWays)
{
    EXPECT_EQ(messageCode("Box"), 0);
    EXPECT_EQ(messageCode("Status bar"), 1);
    EXPECT_EQ(messageCode("Popup"), 2);
    EXPECT_EQ(messageCode("Report"), 3);
    EXPECT_EQ(messageCode("anything"), 3);
    EXPECT_EQ(messageKindForCode("0"), "Box");
    EXPECT_EQ(messageKindForCode(" 1 "), "Status bar");
    EXPECT_EQ(messageKindForCode("2"), "Popup");
    EXPECT_EQ(messageKindForCode("3"), "Report");
    EXPECT_EQ(messageKindForCode("7"), "Popup");
}

TEST(OperationActionReference, ReaderAndEditorForms)
{
    // Each text must survive parsing and composing unchanged. hasLoopPart carries what view and
    // order alone cannot: both are empty for "doit::True::", yet one of them filled is enough to
    // make the loop part present, as in the third case, where only the order is given.
    struct Case {
        QString text;
        QString action, end;
        bool loop;
        QString view, order;
    } cases[] = {
        {"doit::True::", "doit", "True", false, "", ""},
        {"doit::12::" + F + "lines::", "doit", "12", true, "lines", ""},
        {"doit::False::" + F + "::Ascending", "doit", "False", true, "", "Ascending"},
        {"doit::True::" + F + "v::Ascending", "doit", "True", true, "v", "Ascending"},
    };
    for (const auto &c : cases) {
        const ActionReference r = parseActionReference(c.text);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.endCondition, c.end);
        EXPECT_EQ(r.hasLoopPart, c.loop);
        EXPECT_EQ(r.loopView, c.view);
        EXPECT_EQ(r.order, c.order);
        EXPECT_EQ(composeActionReference(r), c.text);
    }
    // The editor form writes the loop part even with an empty view, and puts in Ascending as the
    // order.
    EXPECT_EQ(composeEditorActionReference("a", "True", ""), "a::True::" + F + "::Ascending");
    EXPECT_EQ(parseActionReference("lonely").action, "lonely");

    // Empty and "0" both count as True. Another number is no literal and gives no value, so
    // callers have to test the result before using it.
    EXPECT_EQ(endConditionLiteral(""), QString("True"));
    EXPECT_EQ(endConditionLiteral("0"), QString("True"));
    EXPECT_EQ(endConditionLiteral("True"), QString("True"));
    EXPECT_EQ(endConditionLiteral("False"), QString("False"));
    EXPECT_FALSE(endConditionLiteral("7").has_value());
}

TEST(OperationPrint, ReferenceKeepsPartPositions)
{
    EXPECT_EQ(composePrintReference(3, 0, 9), "3:0:9");
    const auto r = parsePrintReference("3:4:5");
    EXPECT_EQ(r.model, 3);
    EXPECT_EQ(r.pdf, 4);
    EXPECT_EQ(r.printer, 5);
    // An empty part counts as 0 and does not move the later ones forward.
    const auto e = parsePrintReference(":4:");
    EXPECT_EQ(e.model, 0);
    EXPECT_EQ(e.pdf, 4);
    EXPECT_EQ(e.printer, 0);
    EXPECT_EQ(parsePrintReference("").model, 0);
}

TEST(OperationPrint, ResourceListReaderAndEditorForms)
{
    // The rows leave different parts empty, so the two forms can be told apart. The reader form
    // stores each empty part as one blank. The editor form adds a blank after the parent, turning
    // "" into " " and "r1" into "r1 ", and leaves empty master and index fields with nothing
    // between the bars.
    std::vector<PrintResource> list = {
        {"r1", "", "prgA", "res1", "", "k1"},
        {"r2", "r1", "[q7exp_3]", "res2", "m1;m2", ""},
    };
    const QString reader = composePrintResourceList(list);
    EXPECT_EQ(reader, "r1| |prgA|res1| |k1|" + SEC + "r2|r1|[q7exp_3]|res2|m1;m2| |" + SEC);
    const QString editor = composeEditorPrintResourceList(list);
    EXPECT_EQ(editor, "r1| |prgA|res1||k1|" + SEC + "r2|r1 |[q7exp_3]|res2|m1;m2||" + SEC);

    const auto back = parsePrintResourceList(reader);
    // Stops the test before the indexing below if the list was split wrongly; the closing section
    // mark must not produce a third, empty entry.
    ASSERT_EQ(back.size(), 2u);
    // Code that looks for entries without a parent has to reckon with " " as well as "".
    EXPECT_EQ(back[0].parent, " ");  // stored blank comes back as stored
    EXPECT_EQ(back[1].program, "[q7exp_3]");
    EXPECT_EQ(back[1].masterFields, "m1;m2");
    EXPECT_EQ(parsePrintResourceList(editor)[1].indexFields, "");
    EXPECT_TRUE(parsePrintResourceList("").empty());
}

TEST(OperationCallParameters, LinesOfEachKind)
{
    // One line per kind, plus a second field line whose view holds section marks. The last line
    // has no line end, so composing must put CRLF between lines only.
    const QString text = "null\r\n" + F + "orders" + S + "id\r\n[q7exp_12]\r\n" + F
                       + "prg" + SEC + "_" + SEC + "var" + S + "total\r\nplain";
    const auto params = parseCallParameterLines(text);
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0].kind, CallParameter::Kind::Null);
    EXPECT_EQ(params[1].kind, CallParameter::Kind::Field);
    EXPECT_EQ(params[1].view, "orders");
    EXPECT_EQ(params[1].field, "id");
    EXPECT_EQ(params[2].kind, CallParameter::Kind::Expression);
    EXPECT_EQ(params[2].expression, 12);
    // Only the field separator splits view from field; section marks inside the view stay part of
    // it.
    EXPECT_EQ(params[3].view, "prg" + SEC + "_" + SEC + "var");
    EXPECT_EQ(params[4].kind, CallParameter::Kind::Text);
    EXPECT_EQ(params[4].text, "plain");
    EXPECT_EQ(composeCallParameterLines(params), text);
    EXPECT_EQ(callParameterCount(text), 5);
    EXPECT_EQ(callParameterCount(""), 0);
    // Blank lines and the final line end add nothing to the count: here only the null and the
    // expression are counted, giving 2.
    EXPECT_EQ(callParameterCount("null\r\n\r\n[q7exp_1]\r\n"), 2);

    // The editor form ends every line and drops trailing nulls.
    std::vector<CallParameter> withNulls = {params[2], params[0], params[0]};
    EXPECT_EQ(composeEditorCallParameterLines(withNulls), "[q7exp_12]\r\n");
    // A null before a real parameter is kept, because parameters go by position and dropping it
    // would move the expression from second place to first.
    EXPECT_EQ(composeEditorCallParameterLines({params[0], params[2]}),
              "null\r\n[q7exp_12]\r\n");
}

TEST(OperationLocateKeys, ComposeParseAndCount)
{
    // The second argument is the prefix of each call, so code with expression 4 becomes
    // "code"=>P_exp_4(). Parsing gives back the field and the number, not the prefix.
    const QString list = composeLocateKeys({{"code", 4}, {"year", 17}}, "P");
    EXPECT_EQ(list, "\"code\"=>P_exp_4(),\"year\"=>P_exp_17()");
    EXPECT_EQ(locateKeyCount(list), 2);
    const auto keys = parseLocateKeys(list);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].field, "code");
    EXPECT_EQ(keys[0].expression, 4);
    EXPECT_EQ(keys[1].field, "year");
    EXPECT_EQ(keys[1].expression, 17);
    EXPECT_EQ(locateKeyCount(""), 0);
    EXPECT_TRUE(parseLocateKeys("").empty());
    // Blanks around the items, as a hand-written script may have them.
    const auto loose = parseLocateKeys(" \"a\" => P_exp_2() , \"b\"=>P_exp_3()");
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(loose[0].field, "a");
    EXPECT_EQ(loose[1].expression, 3);
}

TEST(OperationReturnParameter, Reference)
{
    EXPECT_EQ(composeReturnParameterReference(3, "code"), "3::code");
    // The id is the text before "::", or the whole text when there is no separator, and it stays
    // text rather than a number.
    EXPECT_EQ(returnParameterId("3::code"), "3");
    EXPECT_EQ(returnParameterId("12"), "12");
}
