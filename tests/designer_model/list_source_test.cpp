// The list source of list boxes: the three forms read into the edits or the
// pairs and built back, the refusals that keep a list writable, and every
// list built here written by the program writer, checked by the real php -l
// and read back by the form reader unchanged.
#include "designer_model/list_source.h"

#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/php_lint.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;

namespace {

QString lat(const char *s) { return QString::fromLatin1(s); }

const forms::ColumnMap &cols(const char *table)
{
    static const forms::ColumnMap f(*findTableSchema(lat("t_form")));
    static const forms::ColumnMap c(*findTableSchema(lat("t_controlliform")));
    return QLatin1String(table) == QLatin1String("t_form") ? f : c;
}

QVariantList row(const char *table, std::initializer_list<std::pair<const char *, QVariant>> cells)
{
    QVariantList r = cols(table).blankRow();
    for (const auto &[n, v] : cells)
        r[cols(table).index(lat(n))] = v;
    return r;
}

QString phpLint(const QStringList &lines) { return kvtest::phpLintLines(lines); }

// A list box of program P holding the list source, written into a
// definition script, checked by php -l, and read back: the list source the
// reader gives.
QString writtenAndReadBack(const QString &listSource, QString *lint)
{
    const QString P = lat("P");
    const std::vector<QVariantList> formRows = {
        row("t_form", {{"prg", P}, {"nomeform", lat("F")}, {"posizione", 1}, {"vertalign", lat("Top")},
                       {"orizzalign", lat("Left")}})};
    const std::vector<QVariantList> ctrlRows = {
        row("t_controlliform", {{"prg", P}, {"nomeform", lat("F")}, {"nomecontrollo", lat("lb")},
                                {"tipo", lat("listbox")}, {"parent", lat("_stage_F")},
                                {"scelte_possibili", listSource}})};
    QStringList lines{lat("<?php")};
    forms::appendFormFunctions(lines, cols("t_form"), formRows, cols("t_controlliform"), ctrlRows, {P, {}});
    lines << lat("?>");
    *lint = phpLint(lines);
    const ScriptIndex ix(lines.join(lat("\r\n")) + lat("\r\n"));
    std::vector<QVariantList> readForms = formRows, readCtrls;
    forms::readFormFunctions(ix, {P, lat("P.prf")}, cols("t_form"), readForms, cols("t_controlliform"),
                             readCtrls);
    if (readCtrls.size() != 1)
        return lat("<no control read>");
    return readCtrls[0][cols("t_controlliform").index(lat("scelte_possibili"))].toString();
}

ListItems pairs(std::vector<ListPair> p)
{
    ListItems i;
    i.pairs = std::move(p);
    return i;
}

} // namespace

TEST(ListSource, ThreeFormsReadAndBuiltBack)
{
    // Three literal pairs, written with blanks around "=>" and between the
    // pairs, come back in their order joined by "," without blanks.
    const ListItems lit = readListSource(lat("\"a\" => \"Alpha\", \"b\"=>\"Beta\" ,\"c\" => \"C c\""), lat("P"));
    EXPECT_EQ(lit.pairs, (std::vector<ListPair>{{lat("a"), lat("Alpha")}, {lat("b"), lat("Beta")},
                                                {lat("c"), lat("C c")}}));
    EXPECT_TRUE(lit.view.isEmpty() && lit.expression.isEmpty());
    const ListSourceResult lr = listSourceOf(lit, lat("P"));
    EXPECT_TRUE(lr.changed);
    EXPECT_EQ(lr.value, lat("\"a\" => \"Alpha\",\"b\" => \"Beta\",\"c\" => \"C c\""));

    // Pairs keep the developer's order, not the key order.
    EXPECT_EQ(literalList({{lat("z"), lat("Z")}, {lat("a"), lat("A")}, {{}, {}}}),
              lat("\"z\" => \"Z\",\"a\" => \"A\""));

    // A view list with filter expression 5 of program P.
    const QString vl = lat("q7_view2list(\"cust\", \"id\", \"name\", P_exp_5())");
    const ListItems v = readListSource(vl, lat("P"));
    EXPECT_EQ(v.view, lat("cust"));
    EXPECT_EQ(v.keyField, lat("id"));
    EXPECT_EQ(v.textField, lat("name"));
    EXPECT_EQ(v.expression, lat("5"));
    EXPECT_EQ(listSourceOf(v, lat("P")).value, vl);
    // Without a filter.
    const ListItems v2 = readListSource(lat("q7_view2list(\"cust\", \"id\", \"name\")"), lat("P"));
    EXPECT_EQ(v2.expression, QString());
    EXPECT_EQ(listSourceOf(v2, lat("P")).value, lat("q7_view2list(\"cust\", \"id\", \"name\")"));

    // The expression reference.
    const ListItems e = readListSource(lat("[q7exp_12]"), lat("P"));
    EXPECT_EQ(e.expression, lat("12"));
    EXPECT_TRUE(e.pairs.empty() && e.view.isEmpty());
    EXPECT_EQ(listSourceOf(e, lat("P")).value, lat("[q7exp_12]"));

    // Empty edits and no pairs: the empty literal list; a view without its
    // fields and no expression leaves the value.
    const ListSourceResult empty = listSourceOf({}, lat("P"));
    EXPECT_TRUE(empty.changed);
    EXPECT_EQ(empty.value, QString());
    ListItems half;
    half.view = lat("cust");
    EXPECT_FALSE(listSourceOf(half, lat("P")).changed);
    EXPECT_TRUE(listSourceOf(half, lat("P")).error.isEmpty());
    // A piece without "=" is a text without key; the scan stops at an empty piece.
    EXPECT_EQ(readListSource(lat("\"x\",,\"a\" => \"A\""), lat("P")).pairs,
              (std::vector<ListPair>{{QString(), lat("x")}}));
}

TEST(ListSource, RefusedAtOkNeverCut)
{
    struct Case {
        const char *what;
        ListItems items;
        const char *error;   // part of the message, "" for accepted
    };
    ListItems quoteKey = pairs({{lat("a\"b"), lat("A")}});
    ListItems view;
    view.view = lat("t\", exec(\"x");
    view.keyField = lat("k");
    view.textField = lat("t");
    ListItems field = view;
    field.view = lat("v");
    field.textField = lat("t)");
    ListItems filter = field;
    filter.textField = lat("t");
    filter.expression = lat("5; exec()");
    ListItems zero;
    zero.expression = lat("0");
    ListItems eightDigits;
    eightDigits.expression = lat("77000000");
    const QString k50(50, QLatin1Char('k')), t250(250, QLatin1Char('t'));
    const std::vector<Case> cases = {
        {"double quote in a key", quoteKey, "the value cannot hold \"\"\""},
        {"backslash in a text", pairs({{lat("a"), lat("A\\")}}), "the text cannot hold \"\\\""},
        {"dollar in a text", pairs({{lat("a"), lat("${x}")}}), "the text cannot hold \"$\""},
        {"comma in a text", pairs({{lat("a"), lat("A,B")}}), "the text cannot hold \",\""},
        {"equals in a key", pairs({{lat("a=b"), lat("A")}}), "the value cannot hold \"=\""},
        {"greater in a key", pairs({{lat("a>b"), lat("A")}}), "the value cannot hold \">\""},
        {"line end in a text", pairs({{lat("a"), lat("A\r\nB")}}), "control character"},
        {"NUL in a key", pairs({{QString(QChar(0)) + "k", lat("A")}}), "the value cannot hold a control character"},
        {"equals and greater in a text", pairs({{lat("a"), lat("x => y")}}), ""},
        {"code as a view", view, "View name"},
        {"code as a field", field, "Text field"},
        {"code as a filter", filter, "not an expression number"},
        {"filter zero", zero, "not an expression number"},
        {"eight digits do not read back", eightDigits, "not an expression number"},
        {"key of 50", pairs({{k50, lat("A")}}), ""},
        {"key of 51", pairs({{k50 + lat("k"), lat("A")}}), "Row 1: the value is longer than 50"},
        {"text of 251", pairs({{lat("a"), t250 + lat("t")}}), "Row 1: the text is longer than 250"},
        {"list over 200", pairs({{lat("a"), QString(100, QLatin1Char('x'))},
                                 {lat("b"), QString(100, QLatin1Char('y'))}}),
         "The list is longer than 200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ListSourceResult r = listSourceOf(c.items, lat("P"));
        EXPECT_EQ(checkListItems(c.items, lat("P")), r.error);
        if (*c.error) {
            EXPECT_TRUE(r.error.contains(lat(c.error))) << r.error.toStdString();
            EXPECT_FALSE(r.changed);
            EXPECT_TRUE(r.value.isEmpty());
        } else {
            EXPECT_EQ(r.error, QString());
            EXPECT_TRUE(r.changed);
        }
    }
}

TEST(ListSource, BuiltValuesPassPhpAndReadBackUnchanged)
{
    ListItems viewFiltered;
    viewFiltered.view = lat("customers");
    viewFiltered.keyField = lat("id");
    viewFiltered.textField = lat("name");
    viewFiltered.expression = lat("5");
    ListItems viewPlain = viewFiltered;
    viewPlain.expression.clear();
    ListItems exp;
    exp.expression = lat("8");
    const std::vector<ListItems> built = {
        pairs({{lat("a"), lat("Alpha")}, {lat("b"), lat("Beta")}, {lat("c"), lat("Gamma")}}),
        pairs({{lat("z"), lat("It's => here; ?> {x} <tag> 100%")}, {QString(), lat("no key")},
               {lat("k"), QString()}}),
        pairs({{lat("a"), QString() + QChar(0xA7) + QChar(0x7F) + QChar(0xE8)}}),
        pairs({}),
        viewFiltered,
        viewPlain,
        exp,
    };
    for (const ListItems &items : built) {
        const ListSourceResult r = listSourceOf(items, lat("P"));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        SCOPED_TRACE(r.value.toStdString());
        QString lint;
        EXPECT_EQ(writtenAndReadBack(r.value, &lint), r.value);
        EXPECT_EQ(lint, QString());
        // Read into the dialog again and built again: the same text.
        EXPECT_EQ(listSourceOf(readListSource(r.value, lat("P")), lat("P")).value, r.value);
    }
}
