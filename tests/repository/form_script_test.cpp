// Form functions of the definition script: the control vocabulary, the
// fixture program with every control type read into rows and written back
// byte-identical, round trips of generated forms, single lines and their
// edge cases, bad input, and saving under another program name.
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include "platform/text.h"

#include "support/php_lint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

using namespace kv;
using namespace kv::forms;

namespace {

// The mark stands twice between program and form in a function name, and once between the fields
// of a grid column's options. Written out in a PHP array, those fields are joined by a comma and a
// space instead.
const QString S(kSection);
QString lat(const char *s) { return QString::fromLatin1(s); }
QVariant V(const QString &s) { return s; }

const TableSchema &formSchema() { return *findTableSchema(lat("t_form")); }
const TableSchema &controlSchema() { return *findTableSchema(lat("t_controlliform")); }
const ColumnMap &formCols()
{
    static const ColumnMap m(formSchema());
    return m;
}
const ColumnMap &controlCols()
{
    static const ColumnMap m(controlSchema());
    return m;
}

using Values = std::map<QString, QVariant>;

// Starts from a blank row and sets the named columns, so a column the caller leaves out is blank
// rather than at its schema default. FormPropertyLines has to fill the defaults in itself for this
// reason.
QVariantList makeRow(const ColumnMap &cols, const Values &values)
{
    QVariantList row = cols.blankRow();
    for (const auto &[k, v] : values)
        row[cols.index(k)] = v;
    return row;
}

// The three key columns are set after the caller's values and win over them. Top and Left are
// filled in when not given because the reader gives these for a form without align lines; with
// blanks here the comparison of whole form rows in AwkwardTextsAndSharedControlNames would fail.
QVariantList formRow(const QString &prg, const QString &name, int pos, Values more = {})
{
    more[lat("prg")] = prg;
    more[lat("nomeform")] = name;
    more[lat("posizione")] = pos;
    if (!more.count(lat("vertalign")))
        more[lat("vertalign")] = lat("Top");
    if (!more.count(lat("orizzalign")))
        more[lat("orizzalign")] = lat("Left");
    return makeRow(formCols(), more);
}

// Without a parent the control sits on the form's design stage, which the writer puts out as an
// empty third argument of ctrldef and the reader turns back into _stage_ plus the form name. The
// other defaults depend on the type and are set just where the caller gave no value; a value given
// as empty text is kept.
QVariantList controlRow(const QString &prg, const QString &form, const QString &name,
                        const QString &type, Values more = {})
{
    more[lat("prg")] = prg;
    more[lat("nomeform")] = form;
    more[lat("nomecontrollo")] = name;
    more[lat("tipo")] = type;
    if (!more.count(lat("parent")))
        more[lat("parent")] = designStage(form);
    if (type == lat("button") && !more.count(lat("extra1")))
        more[lat("extra1")] = lat(kButtonStandard);
    if ((type == lat("multipage") || type == lat("flowbox")) && !more.count(lat("extra2")))
        more[lat("extra2")] = lat("0");
    if (type == lat("table") && !more.count(lat("GridOptions")))
        more[lat("GridOptions")] = lat(kGridDefault);
    for (const char *c : {"extra1", "extra3"}) {
        // extra1 is numeric for all six types, extra3 just for image. For file and extra3 the
        // inner test is true and its negation makes numeric false; for image and extra3 the inner
        // test is false, so numeric stays true and the column gets "0".
        const bool numeric = (type == lat("file") || type == lat("htmlarea") || type == lat("treeview")
                              || type == lat("imglist") || type == lat("progress")
                              || type == lat("image"))
                             && !(type != lat("image") && QLatin1String(c) == QLatin1String("extra3"));
        if (numeric && !more.count(lat(c)))
            more[lat(c)] = lat("0");
    }
    return makeRow(controlCols(), more);
}

// Wraps the form functions in the opening and closing PHP lines so that the result can be linted
// and read as a whole script. program is the name written, stored the name the rows carry; stored
// is left empty when the two are the same.
QStringList writeForms(const std::vector<QVariantList> &forms,
                       const std::vector<QVariantList> &controls, const QString &program,
                       const QString &stored = {})
{
    QStringList lines;
    lines << lat("<?php");
    appendFormFunctions(lines, formCols(), forms, controlCols(), controls, {program, stored});
    lines << lat("?>");
    return lines;
}

struct ReadBack {
    std::vector<QVariantList> forms, controls;
};

// Reads the script text for declared forms (the rows as a declaration gives them).
ReadBack readForms(const QString &text, const QString &program,
                   const std::vector<QVariantList> &declared, const QString &file = lat("p.prf"))
{
    const ScriptIndex ix(text);
    ReadBack out;
    // The reader completes rows that are there already. A form function without a declared row is
    // an error, and so is a declared row without a function, so the declared rows must be in place
    // before the call.
    out.forms = declared;
    readFormFunctions(ix, {program, file}, formCols(), out.forms, controlCols(), out.controls);
    return out;
}

// The rows a declaration script would give: name, position, parent, menu, visibility, url.
std::vector<QVariantList> declaredOf(const std::vector<QVariantList> &forms)
{
    std::vector<QVariantList> out;
    const ColumnMap &fc = formCols();
    for (const QVariantList &f : forms) {
        // What is not copied stays blank, so a form that equals its original after reading has had
        // its title, alignment and sizes recovered from the form function and not from this row.
        QVariantList r = fc.blankRow();
        for (const char *c : {"prg", "nomeform", "posizione", "parentform", "menu", "visibile", "url",
                              "tmpselez"})
            r[fc.index(lat(c))] = f[fc.index(lat(c))];
        out.push_back(r);
    }
    return out;
}

QString joined(const QStringList &lines) { return lines.join(lat("\r\n")) + lat("\r\n"); }

// Text of a value as the comparisons use it; blank values of each kind alike.
QString valueText(const ColumnSchema &c, const QVariant &v)
{
    // A null value and a stored 0 both give "0", and null and false both give "false", so rows
    // compare by meaning and not by the type held in the variant.
    switch (c.kind) {
    case ColumnKind::Bool: return v.toBool() ? lat("true") : lat("false");
    case ColumnKind::SmallInt:
    case ColumnKind::Int:
    case ColumnKind::LargeInt: return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

QString blankText(const ColumnSchema &c)
{
    // Must give the same text as valueText gives for a blank value of the kind, because compareRow
    // uses it for columns that the expected file leaves out.
    switch (c.kind) {
    case ColumnKind::Bool: return lat("false");
    case ColumnKind::SmallInt:
    case ColumnKind::Int:
    case ColumnKind::LargeInt: return lat("0");
    default: return QString();
    }
}

// Looks a control up by form and name together, since two forms may each have a control of the
// same name. A control that is not found records a failure and gives an empty text; without the
// recorded failure a case that expects an empty value would pass.
QString control(const ReadBack &r, const QString &form, const QString &name, const char *column)
{
    const ColumnMap &cc = controlCols();
    for (const QVariantList &row : r.controls)
        if (textOf(row, cc.index(lat("nomeform"))) == form
            && textOf(row, cc.index(lat("nomecontrollo"))) == name)
            return valueText(controlSchema().columns[cc.index(lat(column))],
                             row[cc.index(lat(column))]);
    ADD_FAILURE() << "no control " << name.toStdString() << " in " << form.toStdString();
    return QString();
}

QString phpLint(const QStringList &lines) { return kvtest::phpLintLines(lines); }

// --- the fixture -------------------------------------------------------------------

QString fixturePath(const char *name)
{
    return QLatin1String(KV_FIXTURES) + QLatin1String("/program_forms/") + QLatin1String(name);
}

// One block of expected_rows.txt. name is empty for a form, and values holds just the columns the
// file lists; compareRow takes the others as blank.
struct ExpectedRow {
    QString kind, form, name;
    QMap<QString, QString> values;
};

std::vector<ExpectedRow> expectedRows()
{
    QFile f(fixturePath("expected_rows.txt"));
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // be used in a function that returns one.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<ExpectedRow> out;
    for (const QString &line : splitLines(decodeAnsi(f.readAll()))) {
        // A header is either "form" and the form name, or "control", the form name and the control
        // name, parted by single blanks, so these names cannot hold a blank. The column=value
        // lines below belong to it up to the next header, and the file must begin with a header.
        if (line.startsWith(lat("form ")) || line.startsWith(lat("control "))) {
            const QStringList w = line.split(QLatin1Char(' '));
            ExpectedRow r;
            r.kind = w[0];
            r.form = w[1];
            r.name = w.size() > 2 ? w[2] : QString();
            out.push_back(r);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString v = line.mid(eq + 1);
        QString u;
        for (qsizetype i = 0; i < v.size(); ++i) {
            // Undoes the escapes of the file: \r and \n become the control characters, and any
            // other character after a backslash stands for itself, so two backslashes give one.
            // Page1\r\nPage2 becomes two lines, the form in which a multipage keeps its pages. A
            // backslash at the very end is kept.
            if (v[i] == u'\\' && i + 1 < v.size()) {
                const QChar n = v[++i];
                u += n == u'r' ? QChar(u'\r') : n == u'n' ? QChar(u'\n') : n;
            } else {
                u += v[i];
            }
        }
        out.back().values.insert(line.left(eq), u);
    }
    return out;
}

void compareRow(const TableSchema &schema, const ColumnMap &cols, const QVariantList &row,
                const ExpectedRow &exp)
{
    for (int c = 0; c < int(schema.columns.size()); ++c) {
        const ColumnSchema &col = schema.columns[c];
        if (col.name == lat("Layer") || !col.isStored())
            continue;
        // A column the file does not list must be blank, so a reader that sets too much fails here
        // as well as one that sets too little.
        const QString want = exp.values.value(col.name, blankText(col));
        EXPECT_EQ(valueText(col, row[cols.index(col.name)]), want)
            << exp.kind.toStdString() << " " << exp.name.toStdString() << " column "
            << col.name.toStdString();
    }
}

struct Fixture {
    QString text;
    QByteArray bytes;
    std::vector<ExpectedRow> expected;
    std::vector<QVariantList> declared;
};

Fixture loadFixture()
{
    Fixture fx;
    QFile f(fixturePath("ordini.prf"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    fx.bytes = f.readAll();
    fx.text = readScriptText(fixturePath("ordini.prf"));
    fx.expected = expectedRows();
    // Builds the declared rows from the expected ones, so that form functions can be tested
    // without reading the declaration script. Names, parent, position and tmpselez are filled; the
    // other columns stay blank until the reader completes them.
    for (const ExpectedRow &e : fx.expected) {
        if (e.kind != lat("form"))
            continue;
        Values v;
        for (const char *c : {"prg", "nomeform", "parentform"})
            if (e.values.contains(lat(c)))
                v[lat(c)] = e.values.value(lat(c));
        v[lat("posizione")] = e.values.value(lat("posizione")).toInt();
        v[lat("tmpselez")] = e.values.value(lat("tmpselez")) == lat("true");
        QVariantList row = makeRow(formCols(), v);
        fx.declared.push_back(row);
    }
    return fx;
}

} // namespace

// ------------------------------------------------------------------ vocabulary

TEST(FormDefs, ControlTypesAndScriptNames)
{
    // The counts pin the vocabulary: a type or line added or dropped has to be entered here on
    // purpose. combobox is not among the 22; it maps to itself because unknown names pass
    // unchanged in both directions.
    EXPECT_EQ(controlTypes().size(), 22u);
    int differing = 0;
    for (const ControlTypeDef &t : controlTypes()) {
        const QString type = lat(t.type), script = lat(t.scriptName);
        EXPECT_EQ(scriptNameOfType(type), script);
        EXPECT_EQ(typeOfScriptName(script), type);
        EXPECT_TRUE(QString::fromLatin1(t.designClass).startsWith(lat("Tq7")));
        differing += type != script;
    }
    EXPECT_EQ(differing, 7);
    // Exact comparison; anything else passes unchanged, "combobox" included.
    EXPECT_EQ(scriptNameOfType(lat("Textarea")), lat("Textarea"));
    EXPECT_EQ(typeOfScriptName(lat("TEXT")), lat("TEXT"));
    EXPECT_EQ(scriptNameOfType(lat(kComboboxType)), lat("combobox"));
    EXPECT_EQ(typeOfScriptName(lat("combobox")), lat("combobox"));
    // The combo box shares the list box lines; map, group box and agente have none.
    EXPECT_EQ(typeControlLines(lat("combobox")).data(), typeControlLines(lat("listbox")).data());
    EXPECT_TRUE(typeControlLines(lat("map")).empty());
    EXPECT_TRUE(typeControlLines(lat("groupbox")).empty());
    EXPECT_TRUE(typeControlLines(lat("agente")).empty());
    EXPECT_EQ(commonControlLines().size(), 12u);
    EXPECT_EQ(formLines().size(), 27u);
    EXPECT_EQ(typeControlLines(lat("navigator")).size(), 1u + 15 + 7 + 6 + 6 + 6);
    // Every line names a column of its table.
    for (const LineDef &l : formLines())
        EXPECT_GE(formSchema().columnIndex(lat(l.column)), 0) << l.call;
    for (const LineDef &l : commonControlLines())
        EXPECT_GE(controlSchema().columnIndex(lat(l.column)), 0) << l.call;
    for (const ControlTypeDef &t : controlTypes())
        for (const LineDef &l : typeControlLines(lat(t.type)))
            EXPECT_GE(controlSchema().columnIndex(lat(l.column)), 0) << t.type << " " << l.call;
}

TEST(FormDefs, StoredCodes)
{
    for (const char *c : {"", "H", "V", "B"})
        EXPECT_TRUE(isExpandCode(lat(c))) << c;
    EXPECT_FALSE(isExpandCode(lat("h")));
    // Letter case and leading zeros count: F1 and F10 pass, while f5 and F01 are refused like F0
    // and F13, which lie outside the range.
    for (const char *c : {"", "F1", "F9", "F10", "F12"})
        EXPECT_TRUE(isButtonShortcut(lat(c))) << c;
    for (const char *c : {"f5", "F0", "F13", "F01", "F"})
        EXPECT_FALSE(isButtonShortcut(lat(c))) << c;
    EXPECT_EQ(designStage(lat("main")), lat("_stage_main"));
    EXPECT_TRUE(isDesignStage(lat("_stage_main")));
    // The kind is told from the text alone: a call of q7_view2list, an expression reference in
    // brackets, or a literal list. The listbox cases further down show the three written out: the
    // literal goes inside array(...), the other two do not.
    EXPECT_EQ(listSourceKind(lat("q7_view2list(\"v\", \"k\", \"t\")")), ListSourceKind::ViewList);
    EXPECT_EQ(listSourceKind(lat("[q7exp_8]")), ListSourceKind::Expression);
    EXPECT_EQ(listSourceKind(lat("\"a\" => \"A\"")), ListSourceKind::Literal);
    EXPECT_EQ(gridOptionFlags().size(), 8u);
    // For Default and for an empty text no grid_plus line is written; a text of eight flags, one
    // per entry of gridOptionFlags(), gets one.
    EXPECT_FALSE(gridOptionsOverride(lat("Default")));
    EXPECT_FALSE(gridOptionsOverride(QString()));
    EXPECT_TRUE(gridOptionsOverride(lat("1,0,0,0,0,0,0,0")));
}

// ------------------------------------------------------------------ fixture program

TEST(FormScriptFixture, ReadsEveryControlTypeIntoTheExpectedRows)
{
    const Fixture fx = loadFixture();
    const ReadBack r = readForms(fx.text, lat("ordini"), fx.declared);

    // Pointers into fx.expected, which stays alive and unchanged to the end of the test. Both
    // lists keep the order of the file, so the comparisons by index below need the reader to give
    // its rows in that order too.
    std::vector<const ExpectedRow *> forms, controls;
    for (const ExpectedRow &e : fx.expected)
        (e.kind == lat("form") ? forms : controls).push_back(&e);
    ASSERT_EQ(r.forms.size(), forms.size());
    ASSERT_EQ(r.controls.size(), controls.size());
    for (size_t i = 0; i < forms.size(); ++i)
        compareRow(formSchema(), formCols(), r.forms[i], *forms[i]);
    for (size_t i = 0; i < controls.size(); ++i)
        compareRow(controlSchema(), controlCols(), r.controls[i], *controls[i]);

    // Every one of the 22 types and a combo box from the script.
    QSet<QString> types;
    for (const QVariantList &c : r.controls)
        types.insert(textOf(c, controlCols().index(lat("tipo"))));
    for (const ControlTypeDef &t : controlTypes())
        EXPECT_TRUE(types.contains(lat(t.type))) << t.type;
    EXPECT_TRUE(types.contains(lat("combobox")));
}

TEST(FormScriptFixture, WritesBackByteIdentical)
{
    const Fixture fx = loadFixture();
    const ReadBack r = readForms(fx.text, lat("ordini"), fx.declared);
    // Writes the rows that were read, not the expected ones, so a value the reader lost or the
    // writer shaped differently shows as a byte difference.
    const QStringList lines = writeForms(r.forms, r.controls, lat("ordini"));
    const QByteArray out = scriptBytes(lines);
    EXPECT_EQ(out, fx.bytes);
    // The comparison of two whole files is hard to read in a test log, so the first differing line
    // is shown with its number. If one text is just the beginning of the other the loop finds no
    // such line, and the failed comparison above is what reports it.
    if (out != fx.bytes) {
        const QStringList want = splitLines(decodeAnsi(fx.bytes));
        for (qsizetype i = 0; i < std::min(want.size(), lines.size()); ++i)
            if (want[i] != lines[i]) {
                ADD_FAILURE() << "first difference at line " << i + 1 << ":\n  want "
                              << want[i].toStdString() << "\n  got  " << lines[i].toStdString();
                break;
            }
    }
    EXPECT_EQ(phpLint(lines), QString());
}

// ------------------------------------------------------------------ generated round trips

TEST(FormScriptRoundTrip, AwkwardTextsAndSharedControlNames)
{
    const QString P = lat("prog");
    // Holds what could end a string, a statement or a function too early for a reader that goes by
    // single characters: quotes, a semicolon, braces, a dollar sign, a backslash and the section
    // mark.
    const QString tricky = lat("He said \"yes, no\"; {x} } $var \\ end ") + S + S;
    // A full-width column options string whose row class holds ", ".
    QString options = lat("\"01\"") + S + lat("\"02\"") + S + lat("\"03\"") + S + lat("\"T, U\"") + S
                      + lat("False") + S + lat("\"a, b\"") + S + lat("0") + S + lat("\"h$x\"") + S
                      + lat("prog_exp_4()") + S + lat("\"f\\\"q\"") + S + lat("\"tip\"") + S + lat("\"");
    // Pads to 250 characters: with n so far, 250 - n - 1 letters and the closing quote are added,
    // which makes n + (249 - n) + 1 = 250. The last field stays a properly quoted text.
    options += QString(250 - options.size() - 1, QLatin1Char('z')) + lat("\"");
    ASSERT_EQ(options.size(), 250);

    std::vector<QVariantList> forms = {
        formRow(P, lat("prog_a"), 1, {{lat("dicitura"), tricky}, {lat("orizzalign"), lat("Right")},
                                     {lat("vertalign"), lat("Bottom")}, {lat("css_body"), lat("b")}}),
        formRow(P, lat("prog_b"), 2, {{lat("parentform"), lat("prog_a")}, {lat("dicitura"), lat("B")}}),
    };
    // Both forms have a control named same, with different captions and positions, so lines filed
    // by control name alone would mix the two. col sits in grid and carries the column options,
    // and mp keeps its pages as lines of one text.
    std::vector<QVariantList> controls = {
        controlRow(P, lat("prog_a"), lat("same"), lat("label"),
                   {{lat("caption"), tricky}, {lat("left"), 5}, {lat("vocecss"), lat("c1")}}),
        controlRow(P, lat("prog_a"), lat("grid"), lat("table"),
                   {{lat("riferimento"), V(kFieldRefMark + lat("v"))}, {lat("taborder"), 1},
                    {lat("Norecordmessage"), tricky.left(200)}}),
        controlRow(P, lat("prog_a"), lat("col"), lat("edit"),
                   {{lat("parent"), lat("grid")}, {lat("parent_info"), options},
                    {lat("riferimento"), V(kFieldRefMark + lat("v") + kFieldSepMark + lat("f"))}}),
        controlRow(P, lat("prog_a"), lat("btn"), lat("button"),
                   {{lat("caption"), lat("a}b")}, {lat("scelte_possibili"), tricky}, {lat("taborder"), 2}}),
        controlRow(P, lat("prog_b"), lat("same"), lat("label"),
                   {{lat("caption"), lat("other")}, {lat("left"), 7}, {lat("vocecss"), lat("c2")}}),
        controlRow(P, lat("prog_b"), lat("mp"), lat("multipage"),
                   {{lat("extra1"), lat("One, two\r\nSay \"x\"\r\n$p")}, {lat("scelte_possibili"), lat("B")},
                    {lat("taborder"), 1}}),
    };
    const QStringList lines = writeForms(forms, controls, P);
    EXPECT_EQ(phpLint(lines), QString());

    const ReadBack r = readForms(joined(lines), P, declaredOf(forms));
    // Both forms keep their own control "same".
    EXPECT_EQ(control(r, lat("prog_a"), lat("same"), "caption"), tricky);
    EXPECT_EQ(control(r, lat("prog_a"), lat("same"), "left"), lat("5"));
    EXPECT_EQ(control(r, lat("prog_b"), lat("same"), "caption"), lat("other"));
    EXPECT_EQ(control(r, lat("prog_b"), lat("same"), "vocecss"), lat("c2"));
    EXPECT_EQ(control(r, lat("prog_a"), lat("col"), "parent_info"), options);
    EXPECT_EQ(control(r, lat("prog_a"), lat("btn"), "caption"), lat("a}b"));
    EXPECT_EQ(control(r, lat("prog_a"), lat("btn"), "scelte_possibili"), tricky);
    EXPECT_EQ(control(r, lat("prog_b"), lat("mp"), "extra1"), lat("One, two\r\nSay \"x\"\r\n$p"));
    EXPECT_EQ(textOf(r.forms[0], formCols().index(lat("dicitura"))), tricky);
    EXPECT_EQ(textOf(r.forms[0], formCols().index(lat("orizzalign"))), lat("Right"));
    // A child form is placed relative to its parent whatever its function says.
    EXPECT_EQ(textOf(r.forms[1], formCols().index(lat("orizzalign"))), lat("Left"));

    // Rows read back equal the rows written (taborders renumbered per form).
    EXPECT_EQ(r.forms, forms);
    // Writing what was read must give the same lines again. This covers the control columns that
    // are not looked at singly above.
    const QStringList again = writeForms(r.forms, r.controls, P);
    EXPECT_EQ(again, lines);
}

// ------------------------------------------------------------------ single lines

struct LineCase {
    const char *what;
    const char *type;
    Values values;        // columns of the control written
    const char *line;     // a line the script must hold ("" for none to check)
    const char *absent;   // a call that must not be written ("" for none)
    const char *column;   // column read back
    QString expect;       // its value
};

// A case is a program P with one form F and one control c. The row is written, the text is
// searched for a call that must or must not be there, and the script is read back for one column,
// so writer and reader are tested together.
TEST(FormScriptLines, WrittenAndReadBack)
{
    const QString P = lat("P");
    // A reference is FR, the view, FS and the field. FR + orders + FS + code goes out as the last
    // two arguments of ctrldef, "orders" and "code"; with the view alone the last argument is
    // empty, and no FS is added on reading.
    const QString FR(kFieldRefMark), FS(kFieldSepMark);
    // The value read back is not in every case the value written. Two marks with no text read as
    // empty, the plain text X of an agente comes back with FS before it, active page 3 of a
    // multipage reads 0, a button with an empty style reads Standard, and expression number -3
    // gives no line and reads 0.
    const std::vector<LineCase> cases = {
        {"stage parent", "edit", {}, "ctrldef(\"c\", \"edit\", \"\", \"\", \"\");", "", "parent", lat("_stage_F")},
        {"bound edit", "edit", {{lat("riferimento"), V(FR + lat("orders") + FS + lat("code"))}},
         "ctrldef(\"c\", \"edit\", \"\", \"orders\", \"code\");", "", "riferimento", FR + lat("orders") + FS + lat("code")},
        {"table view only", "table", {{lat("riferimento"), V(FR + lat("orders"))}},
         "ctrldef(\"c\", \"tab\", \"\", \"orders\", \"\");", "css", "riferimento", FR + lat("orders")},
        {"unbound marks only", "edit", {{lat("riferimento"), V(FR + FS)}},
         "ctrldef(\"c\", \"edit\", \"\", \"\", \"\");", "", "riferimento", QString()},
        {"agente plain text", "agente", {{lat("riferimento"), lat("X")}},
         "ctrldef(\"c\", \"agente\", \"\", \"\", \"X\");", "", "riferimento", FS + lat("X")},
        {"edit bound to a view alone", "edit", {{lat("riferimento"), V(FR + lat("orders"))}},
         "ctrldef(\"c\", \"edit\", \"\", \"orders\", \"\");", "", "riferimento", FR + lat("orders")},
        {"visibile 0", "edit", {}, "", "visibile", "visibile", lat("0")},
        {"visibile 7", "edit", {{lat("visibile"), 7}}, "->visibile(P_exp_7());", "", "visibile", lat("7")},
        {"tooltip 12", "edit", {{lat("TooltipExp"), 12}}, "->popup(\"P_exp_12()\");", "", "TooltipExp", lat("12")},
        {"page 2", "edit", {{lat("parent"), lat("mp")}, {lat("parent_info"), lat("2")}},
         "->info_padre(array(2));", "", "parent_info", lat("2")},
        {"mask reference", "edit", {{lat("maschera"), lat("[q7exp_3]")}}, "->maschera(P_exp_3());", "", "maschera", lat("[q7exp_3]")},
        {"mask model", "edit", {{lat("maschera"), lat("_q7date")}}, "->maschera(\"_q7date\");", "", "maschera", lat("_q7date")},
        {"button standard", "button", {{lat("extra1"), lat("Standard")}}, "", "style", "extra1", lat("Standard")},
        {"button empty style", "button", {{lat("extra1"), QString()}}, "", "style", "extra1", lat("Standard")},
        {"button href", "button", {{lat("extra1"), lat("Href")}}, "->style(1);", "", "extra1", lat("Href")},
        {"button shortcut", "button", {{lat("extra2"), lat("F5")}}, "->shortcut(\"F5\");", "", "extra2", lat("F5")},
        {"document empty path", "document", {{lat("extra1"), QString()}}, "->path(P_exp_());", "", "extra1", QString()},
        {"separator orientation", "separator", {{lat("caption"), lat("vertical")}}, "", "label", "caption", QString()},
        {"list literal", "listbox", {{lat("scelte_possibili"), lat("\"a\" => \"A\",\"b\" => \"B\"")}},
         "->valori(array(\"a\" => \"A\",\"b\" => \"B\"));", "", "scelte_possibili", lat("\"a\" => \"A\",\"b\" => \"B\"")},
        {"list view", "listbox", {{lat("scelte_possibili"), lat("q7_view2list(\"v\", \"k\", \"t\", P_exp_2())")}},
         "->valori(q7_view2list(\"v\", \"k\", \"t\", P_exp_2()));", "", "scelte_possibili",
         lat("q7_view2list(\"v\", \"k\", \"t\", P_exp_2())")},
        {"list expression", "listbox", {{lat("scelte_possibili"), lat("[q7exp_8]")}}, "->valori(P_exp_8());", "",
         "scelte_possibili", lat("[q7exp_8]")},
        {"list empty", "listbox", {}, "->valori(array());", "", "scelte_possibili", QString()},
        {"list literal naming a call", "listbox", {{lat("scelte_possibili"), lat("\"k\" => \"x_exp_1()\"")}},
         "->valori(array(\"k\" => \"x_exp_1()\"));", "", "scelte_possibili", lat("\"k\" => \"x_exp_1()\"")},
        {"list broken literal", "listbox", {{lat("scelte_possibili"), lat("\"a => (")}},
         "->valori(\"\\\"a => (\");", "", "scelte_possibili", lat("\"a => (")},
        {"rows empty", "listbox", {}, "->righe();", "", "extra1", lat("True")},
        {"tree empty activation", "treeview", {}, "->activation();", "", "scelte_possibili", lat("True")},
        {"tree activation 2", "treeview", {{lat("scelte_possibili"), lat("2")}}, "->activation(2);", "",
         "scelte_possibili", lat("2")},
        {"images lister width 0", "imglist", {}, "", "items_w", "exp1", lat("0")},
        {"progress start action", "progress", {{lat("azione"), lat("begin")}}, "->start_action(\"begin\");", "azione",
         "azione", lat("begin")},
        {"multipage active page", "multipage", {{lat("extra2"), lat("3")}, {lat("scelte_possibili"), lat("L")}},
         "->buttons(\"L\");", "label", "extra2", lat("0")},
        {"multipage pages", "multipage", {{lat("extra1"), lat("Page1\r\nPage2")}},
         "->label(array(\"Page1\",\"Page2\"));", "", "extra1", lat("Page1\r\nPage2")},
        {"grid default", "table", {{lat("GridOptions"), lat("Default")}}, "", "grid_plus", "GridOptions", lat("Default")},
        {"grid empty", "table", {{lat("GridOptions"), QString()}}, "", "grid_plus", "GridOptions", lat("Default")},
        {"grid flags", "table", {{lat("GridOptions"), lat("1,1,1,0,1,1,0,0")}}, "->grid_plus(array(1,1,1,0,1,1,0,0));",
         "", "GridOptions", lat("1,1,1,0,1,1,0,0")},
        {"table css kept", "table", {{lat("vocecss"), lat("grid")}}, "->css(\"grid\");", "", "vocecss", lat("grid")},
        {"navigator 9999", "navigator", {{lat("InsertVisible"), 9999}}, "->visible_new(P_exp_9999());", "",
         "InsertVisible", lat("9999")},
        {"navigator horizontal", "navigator", {{lat("extra1"), lat("horizontal")}}, "", "vertical", "extra1", QString()},
        {"css by expression", "label", {{lat("vocecss"), lat("[q7exp_15]")}}, "->css(P_exp_15());", "", "vocecss",
         lat("[q7exp_15]")},
        {"caption naming a call", "label", {{lat("caption"), lat("see P_exp_1()")}}, "->label(\"see P_exp_1()\");", "",
         "caption", lat("see P_exp_1()")},
        {"file target", "file", {{lat("extra1"), lat("4")}}, "->save_as(P_exp_4());", "", "extra1", lat("4")},
        {"combobox lines", "combobox", {{lat("scelte_possibili"), lat("[q7exp_6]")}, {lat("extra1"), lat("3")}},
         "ctrldef(\"c\", \"combobox\",", "", "scelte_possibili", lat("[q7exp_6]")},
        {"expand code", "edit", {{lat("Expand"), lat("V")}}, "->expand(\"V\");", "", "Expand", lat("V")},
        {"negative expression number", "edit", {{lat("abilitato"), -3}}, "", "modificabile", "abilitato", lat("0")},
    };
    // Gathers the functions of the cases into one script, so that a single lint call covers them.
    QStringList allLines{lat("<?php")};
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<QVariantList> forms = {formRow(P, lat("F"), 1)};
        const std::vector<QVariantList> controls = {controlRow(P, lat("F"), lat("c"), lat(c.type), c.values)};
        const QStringList lines = writeForms(forms, controls, P);
        const QString text = joined(lines);
        if (*c.line) {
            EXPECT_TRUE(text.contains(lat(c.line))) << text.toStdString();
        }
        // Searched as a call on the control's own variable, $ctrl_c->css( for css, so a form line
        // of the same name or a word inside a text does not count.
        if (*c.absent) {
            EXPECT_FALSE(text.contains(lat("$ctrl_c->") + lat(c.absent) + lat("("))) << text.toStdString();
        }
        // Leaves out the first and last line, the PHP tags of this case, because the joined script
        // has one pair of its own.
        allLines << lines.mid(1, lines.size() - 2);
        const ReadBack r = readForms(text, P, declaredOf(forms));
        ASSERT_EQ(r.controls.size(), 1u);
        EXPECT_EQ(control(r, lat("F"), lat("c"), c.column), c.expect) << text.toStdString();
    }
    // Every script written passes the PHP syntax check (one function per case).
    for (qsizetype i = 0, n = 0; i < allLines.size(); ++i)
        if (allLines[i].startsWith(lat("function P")))
            allLines[i].replace(lat("F_form_def("), lat("F") + QString::number(n++) + lat("_form_def("));
    // The cases name their function alike, and PHP does not let a function be declared twice in a
    // script. The loop above turns F_form_def( in the header into F0_form_def(, F1_form_def( and
    // so on; the parameter name may repeat, so it is left alone.
    allLines << lat("?>");
    EXPECT_EQ(phpLint(allLines), QString());
}

TEST(FormScriptLines, FormPropertyLines)
{
    const QString P = lat("P");
    // Defaults give no align lines; a title by expression; refresh interval.
    std::vector<QVariantList> forms = {
        formRow(P, lat("P_main"), 1, {{lat("left"), 300}, {lat("top"), 100}, {lat("larghezza"), 400},
                                      {lat("altezza"), 300}, {lat("orizzalign"), lat("Center")},
                                      {lat("dicitura"), lat("Orders")}}),
        formRow(P, lat("P_two"), 2, {{lat("dicitura_exp"), 5}, {lat("dicitura"), lat("by expression")},
                                     {lat("timer_refresh"), 4}, {lat("css_title"), lat("[q7exp_9]")},
                                     {lat("css_title_no"), lat("off")}}),
        formRow(P, lat("P_three"), 3, {{lat("dicitura"), QString()}}),
    };
    const QStringList lines = writeForms(forms, {}, P);
    // The text expected once the schema defaults are in place; P_two shows them as 300, 100, 400
    // and 400. Its title goes out as the bare call P_exp_5(), while the refresh expression goes
    // out as a quoted text. P_main gets align_o for Center but no line for Top. The empty title of
    // P_three still gets its line, because a function without a titolo line is read as a title by
    // expression.
    const QStringList want = {
        lat("<?php"),
        lat("function P") + S + S + lat("P_main_form_def($form_P_main) {"),
        lat("\t$form_P_main->x(300);"),
        lat("\t$form_P_main->y(100);"),
        lat("\t$form_P_main->larghezza(400);"),
        lat("\t$form_P_main->altezza(300);"),
        lat("\t$form_P_main->align_o(\"Center\");"),
        lat("\t$form_P_main->titolo(\"Orders\");"),
        lat("\t\t}"),
        lat("function P") + S + S + lat("P_two_form_def($form_P_two) {"),
        lat("\t$form_P_two->x(300);"),
        lat("\t$form_P_two->y(100);"),
        lat("\t$form_P_two->larghezza(400);"),
        lat("\t$form_P_two->altezza(400);"),
        lat("\t$form_P_two->titolo(P_exp_5());"),
        lat("\t$form_P_two->css_title(P_exp_9());"),
        lat("\t$form_P_two->css_title_no(\"off\");"),
        lat("\t$form_P_two->refresh_exp(\"P_exp_4()\");"),
        lat("\t\t}"),
        lat("function P") + S + S + lat("P_three_form_def($form_P_three) {"),
        lat("\t$form_P_three->x(300);"),
        lat("\t$form_P_three->y(100);"),
        lat("\t$form_P_three->larghezza(400);"),
        lat("\t$form_P_three->altezza(400);"),
        lat("\t$form_P_three->titolo(\"\");"),
        lat("\t\t}"),
        lat("?>"),
    };
    // formRow leaves left/top/size blank unless given: fill the defaults of the schema.
    for (auto &f : forms)
        for (const char *c : {"left", "top", "larghezza", "altezza"})
            if (intOf(f, formCols().index(lat(c))) == 0)
                f[formCols().index(lat(c))] = formSchema().column(lat(c))->defaultValue;
    // The loop above sets a column where it holds 0, so the sizes given for P_main stay and the
    // blank ones of the other two forms take the schema default.
    EXPECT_EQ(writeForms(forms, {}, P), want);

    const ReadBack r = readForms(joined(want), P, declaredOf(forms));
    const ColumnMap &fc = formCols();
    EXPECT_EQ(textOf(r.forms[0], fc.index(lat("orizzalign"))), lat("Center"));
    EXPECT_EQ(textOf(r.forms[0], fc.index(lat("vertalign"))), lat("Top"));
    EXPECT_EQ(textOf(r.forms[1], fc.index(lat("dicitura"))), lat("by expression"));
    EXPECT_EQ(intOf(r.forms[1], fc.index(lat("dicitura_exp"))), 5);
    EXPECT_EQ(intOf(r.forms[1], fc.index(lat("timer_refresh"))), 4);
    // The call P_exp_9() is turned back into the stored form [q7exp_9], while titolo and
    // refresh_exp give plain numbers.
    EXPECT_EQ(textOf(r.forms[1], fc.index(lat("css_title"))), lat("[q7exp_9]"));
    EXPECT_EQ(textOf(r.forms[1], fc.index(lat("css_title_no"))), lat("off"));
    EXPECT_EQ(textOf(r.forms[2], fc.index(lat("dicitura"))), QString());
    (void)lines;

    // A function without a "titolo" line: by expression 0. An expression call
    // of another program in an expression line reads as 0.
    const QString text = lat("<?php\r\nfunction P") + S + S
                         + lat("P_x_form_def($form_P_x) {\r\n\t$form_P_x->x(1);\r\n\t$form_P_x->y(2);\r\n"
                               "\t$form_P_x->larghezza(3);\r\n\t$form_P_x->altezza(4);\r\n"
                               "\t$form_P_x->y_exp(Q_exp_5());\r\n\t\t}\r\n?>\r\n");
    const ReadBack r2 = readForms(text, P, {formRow(P, lat("P_x"), 1)});
    EXPECT_EQ(textOf(r2.forms[0], fc.index(lat("dicitura"))), lat("by expression"));
    EXPECT_EQ(intOf(r2.forms[0], fc.index(lat("dicitura_exp"))), 0);
    // y_exp is the line of top_exp. The call of program Q is let through here, whereas in a
    // control's visibile line it is an error, as NameFileLineAndStatementAndLoadNothing shows.
    EXPECT_EQ(intOf(r2.forms[0], fc.index(lat("top_exp"))), 0);
    EXPECT_EQ(intOf(r2.forms[0], fc.index(lat("altezza"))), 4);
}

TEST(FormScriptLines, EmptyNamesAndTaborders)
{
    const QString P = lat("P");
    // A declaration with an empty name gets "control_" + its position; its
    // lines are looked up under that name.
    const QString text = lat("<?php\r\nfunction P") + S + S
                         + lat("P_f_form_def($form_P_f) {\r\n\t$form_P_f->x(1);\r\n\t$form_P_f->y(2);\r\n"
                               "\t$form_P_f->larghezza(3);\r\n\t$form_P_f->altezza(4);\r\n"
                               "\t$ctrl_a = $form_P_f->ctrldef(\"a\", \"label\", \"\", \"\", \"\");\r\n"
                               "\t\t$ctrl_a->x(1);\r\n\t\t$ctrl_a->y(1);\r\n\t\t$ctrl_a->larghezza(1);\r\n"
                               "\t\t$ctrl_a->altezza(1);\r\n"
                               "\t$ctrl_control_1 = $form_P_f->ctrldef(\"\", \"edit\", \"\", \"\", \"\");\r\n"
                               "\t\t$ctrl_control_1->x(5);\r\n\t\t$ctrl_control_1->y(1);\r\n"
                               "\t\t$ctrl_control_1->larghezza(1);\r\n\t\t$ctrl_control_1->altezza(1);\r\n"
                               "\t\t}\r\n?>\r\n");
    // Positions count from 0: a is number 0 and the unnamed control number 1, hence control_1 and
    // the lines on $ctrl_control_1.
    const ReadBack r = readForms(text, P, {formRow(P, lat("P_f"), 1)});
    ASSERT_EQ(r.controls.size(), 2u);
    EXPECT_EQ(control(r, lat("P_f"), lat("control_1"), "left"), lat("5"));
    // Tab order is not the position in the form: the label gets 0 and the edit, though second,
    // gets 1.
    EXPECT_EQ(control(r, lat("P_f"), lat("control_1"), "taborder"), lat("1"));
    EXPECT_EQ(control(r, lat("P_f"), lat("a"), "taborder"), lat("0"));
}

// ------------------------------------------------------------------ bad input

struct BadCase {
    const char *what;
    const char *body;        // lines of the form function after its header
    int line;                // line of the error
    const char *statement;   // text the error's statement must hold
    const char *message;     // text the message must hold
};

// The reader must throw a ScriptError that names file, line and statement, and both row lists must
// be as they were before the call.
TEST(FormScriptErrors, NameFileLineAndStatementAndLoadNothing)
{
    const QString P = lat("P");
    // A complete geometry, so that the error comes from the body. Its four lines also fix where
    // the body starts: a line added here shifts the numbers in the table below.
    const char *geometry = "\t$form_P_f->x(1);\r\n\t$form_P_f->y(2);\r\n\t$form_P_f->larghezza(3);\r\n"
                           "\t$form_P_f->altezza(4);\r\n";
    const char *decl = "\t$ctrl_c = $form_P_f->ctrldef(\"c\", \"edit\", \"\", \"\", \"\");\r\n";
    const std::vector<BadCase> cases = {
        {"control of a form that does not exist",
         "\t$ctrl_c = $form_P_g->ctrldef(\"c\", \"edit\", \"\", \"\", \"\");\r\n", 7, "$form_P_g->ctrldef",
         "form that does not exist"},
        {"form line of a form that does not exist", "\t$form_P_zz->x(1);\r\n", 7, "$form_P_zz->x(1)",
         "form that does not exist"},
        {"line of an undeclared control", "\t\t$ctrl_nobody->x(1);\r\n", 7, "$ctrl_nobody->x(1)",
         "not declared"},
        {"missing coordinate",
         "\t$ctrl_c = $form_P_f->ctrldef(\"c\", \"edit\", \"\", \"\", \"\");\r\n\t\t$ctrl_c->x(1);\r\n"
         "\t\t$ctrl_c->larghezza(1);\r\n\t\t$ctrl_c->altezza(1);\r\n",
         7, "ctrldef(\"c\"", "control c: y"},
        {"non-numeric size",
         "\t$ctrl_c = $form_P_f->ctrldef(\"c\", \"edit\", \"\", \"\", \"\");\r\n\t\t$ctrl_c->x(1);\r\n"
         "\t\t$ctrl_c->y(1);\r\n\t\t$ctrl_c->larghezza(abc);\r\n\t\t$ctrl_c->altezza(1);\r\n",
         10, "$ctrl_c->larghezza(abc)", "'abc' is not a valid integer value"},
        {"visibility of another program",
         "\t$ctrl_c = $form_P_f->ctrldef(\"c\", \"edit\", \"\", \"\", \"\");\r\n\t\t$ctrl_c->x(1);\r\n"
         "\t\t$ctrl_c->y(1);\r\n\t\t$ctrl_c->larghezza(1);\r\n\t\t$ctrl_c->altezza(1);\r\n"
         "\t\t$ctrl_c->visibile(Q_exp_3());\r\n",
         12, "visibile(Q_exp_3())", "no expression call of program P"},
        {"duplicate control", "DECL DECL", 12, "ctrldef(\"c\"", "declared twice"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.what);
        QString body = lat(c.body);
        // Both copies have all four coordinates, so what is refused is the second declaration and
        // not an incomplete control.
        if (body == lat("DECL DECL")) {
            const QString one = lat(decl) + lat("\t\t$ctrl_c->x(1);\r\n\t\t$ctrl_c->y(1);\r\n"
                                                "\t\t$ctrl_c->larghezza(1);\r\n\t\t$ctrl_c->altezza(1);\r\n");
            body = one + one;
        }
        // Line 1 "<?php", 2 the header, 3-6 the form's geometry, 7 the first body line.
        const QString text = lat("<?php\r\nfunction P") + S + S + lat("P_f_form_def($form_P_f) {\r\n")
                             + lat(geometry) + body + lat("\t\t}\r\n?>\r\n");
        const std::vector<QVariantList> declared = {formRow(P, lat("P_f"), 1)};
        std::vector<QVariantList> forms = declared, controls;
        try {
            readFormFunctions(ScriptIndex(text), {P, lat("/x/P.prf")}, formCols(), forms, controlCols(),
                              controls);
            // Reached when the call did not throw; without it such a case would skip the error
            // checks unseen.
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.file(), lat("/x/P.prf"));
            EXPECT_EQ(e.line(), c.line) << e.text().toStdString();
            EXPECT_TRUE(e.statement().contains(lat(c.statement))) << e.statement().toStdString();
            EXPECT_TRUE(e.message().contains(lat(c.message))) << e.message().toStdString();
            EXPECT_TRUE(e.text().contains(lat("/x/P.prf"))) << e.text().toStdString();
        }
        // Nothing read before the error may stay in the caller's rows. The form's geometry is good
        // in these scripts and comes before the error, so a reader that filled the rows as it went
        // would fail here.
        EXPECT_EQ(forms, declared);
        EXPECT_TRUE(controls.empty());
    }
}

TEST(FormScriptErrors, FormsWithoutOrBeyondTheirDeclarations)
{
    const QString P = lat("P");
    const QString fn = lat("function P") + S + S
                       + lat("P_f_form_def($form_P_f) {\r\n\t$form_P_f->x(1);\r\n\t$form_P_f->y(2);\r\n"
                             "\t$form_P_f->larghezza(3);\r\n\t$form_P_f->altezza(4);\r\n\t\t}\r\n");
    // A declared form without its function.
    {
        std::vector<QVariantList> forms = {formRow(P, lat("P_f"), 1), formRow(P, lat("P_g"), 2)}, controls;
        // Kept to compare after the throw, since P_f does have a good function and could have been
        // filled before P_g was found to have none.
        const auto before = forms;
        EXPECT_THROW(readFormFunctions(ScriptIndex(lat("<?php\r\n") + fn + lat("?>\r\n")), {P, lat("P.prf")},
                                       formCols(), forms, controlCols(), controls),
                     ScriptError);
        EXPECT_EQ(forms, before);
    }
    // A form function of a form the declaration does not name.
    {
        const QString g = QString(fn).replace(lat("P_f"), lat("P_h"));
        std::vector<QVariantList> forms = {formRow(P, lat("P_f"), 1)}, controls;
        try {
            readFormFunctions(ScriptIndex(lat("<?php\r\n") + fn + g + lat("?>\r\n")), {P, lat("P.prf")},
                              formCols(), forms, controlCols(), controls);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.line(), 8);
            EXPECT_TRUE(e.message().contains(lat("P_h")));
        }
    }
    // A size that is no number in the form's own lines.
    {
        const QString bad = QString(fn).replace(lat("altezza(4)"), lat("altezza(\"4x\")"));
        std::vector<QVariantList> forms = {formRow(P, lat("P_f"), 1)}, controls;
        try {
            readFormFunctions(ScriptIndex(lat("<?php\r\n") + bad + lat("?>\r\n")), {P, lat("P.prf")},
                              formCols(), forms, controlCols(), controls);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.line(), 6);
            EXPECT_TRUE(e.statement().contains(lat("altezza")));
        }
    }
}

// ------------------------------------------------------------------ saving under a new name

TEST(FormScriptRename, SavingUnderAnotherProgramName)
{
    // The rows keep the stored name P and are written as Q. The new name has to go into the
    // function name, the form name that begins with the old one, and the expression calls,
    // including those inside a list source or column options, which are stored as text.
    const QString P = lat("P"), Q = lat("Q");
    const std::vector<QVariantList> forms = {formRow(P, lat("P_main"), 1, {{lat("top_exp"), 3}})};
    const std::vector<QVariantList> controls = {
        controlRow(P, lat("P_main"), lat("lst"), lat("listbox"),
                   {{lat("scelte_possibili"), lat("q7_view2list(\"v\", \"k\", \"t\", P_exp_2())")},
                    {lat("visibile"), 4}}),
        controlRow(P, lat("P_main"), lat("grid"), lat("table"), {{lat("taborder"), 1}}),
        controlRow(P, lat("P_main"), lat("col"), lat("label"),
                   {{lat("parent"), lat("grid")},
                    {lat("parent_info"), V(lat("\"01\"") + S + lat("\"01\"") + S + lat("\"01\"") + S + lat("P_exp_7()"))}}),
    };
    const QString text = joined(writeForms(forms, controls, Q, P));
    EXPECT_TRUE(text.contains(lat("function Q") + S + S + lat("Q_main_form_def($form_Q_main) {")));
    EXPECT_TRUE(text.contains(lat("\t$form_Q_main->y_exp(Q_exp_3());")));
    EXPECT_TRUE(text.contains(lat("$ctrl_lst = $form_Q_main->ctrldef(")));
    EXPECT_TRUE(text.contains(lat("->visibile(Q_exp_4());")));
    // This call sits inside stored text, so it has to be replaced in the text itself and not built
    // from a number, as for visibile above.
    EXPECT_TRUE(text.contains(lat("->valori(q7_view2list(\"v\", \"k\", \"t\", Q_exp_2()));")));
    EXPECT_TRUE(text.contains(lat("->info_padre(array(\"01\", \"01\", \"01\", Q_exp_7()));")));
    // The design stage is the stored form's, so controls on the form keep "" as parent.
    EXPECT_TRUE(text.contains(lat("ctrldef(\"lst\", \"listcombo\", \"\", \"\", \"\");")));
    // Nothing of the old name may be left in an expression call or form name, also where no line
    // above looks for it.
    EXPECT_FALSE(text.contains(lat("P_exp")));
    EXPECT_FALSE(text.contains(lat("P_main")));
}

// ------------------------------------------------------------------ through the repository

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/program/prf_index.h"
#include "repository/program/program_script.h"

namespace {

std::vector<QVariantList> tableRows(const Table &t)
{
    std::vector<QVariantList> out;
    for (int r : t.allRowsInOrder()) {
        QVariantList row;
        for (int c = 0; c < t.columnCount(); ++c)
            row.append(t.rowValue(r, c));
        out.push_back(row);
    }
    return out;
}

// A file that cannot be opened reads as empty, so a script that was not saved shows up as a byte
// difference from its fixture.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(FormScriptRepository, FixtureProgramLoadsAndSavesByteIdentical)
{
    Tdm_form dm;
    dm.createTables();
    loadProgramFiles(dm, lat("ordini"), fixturePath("ordini.prg"), fixturePath("ordini.prf"));

    // The tables hold the expected rows.
    const std::vector<ExpectedRow> expected = expectedRows();
    const std::vector<QVariantList> forms = tableRows(*dm.t_form);
    const std::vector<QVariantList> controls = tableRows(*dm.t_controlliform);
    size_t fi = 0;
    // Controls are looked up by form and name, so this test does not depend on the order of their
    // rows in the table; forms are compared in order. The pointers lead into controls, which is
    // not changed while the map is in use.
    std::map<std::pair<QString, QString>, const QVariantList *> byName;
    const ColumnMap &cc = controlCols();
    for (const QVariantList &c : controls)
        byName[{textOf(c, cc.index(lat("nomeform"))), textOf(c, cc.index(lat("nomecontrollo")))}] = &c;
    size_t nControls = 0;
    for (const ExpectedRow &e : expected) {
        if (e.kind == lat("form")) {
            ASSERT_LT(fi, forms.size());
            compareRow(formSchema(), formCols(), forms[fi++], e);
            continue;
        }
        ++nControls;
        const auto it = byName.find({e.form, e.name});
        ASSERT_NE(it, byName.end()) << e.name.toStdString();
        compareRow(controlSchema(), cc, *it->second, e);
    }
    // The loop found a match for the expected rows; equal counts add that the tables hold no row
    // beyond them.
    EXPECT_EQ(fi, forms.size());
    EXPECT_EQ(nControls, controls.size());

    QTemporaryDir dir;
    const QString prg = dir.filePath(lat("ordini.prg")), prf = dir.filePath(lat("ordini.prf"));
    saveProgramFiles(dm, prg, prf);
    EXPECT_EQ(fileBytes(prf), fileBytes(fixturePath("ordini.prf")));
    EXPECT_EQ(fileBytes(prg), fileBytes(fixturePath("ordini.prg")));
}

TEST(FormScriptRepository, TablesRoundTripAndAFailedLoadChangesNothing)
{
    const Fixture fx = loadFixture();
    Tdm_form dm;
    dm.createTables();
    Table &forms = *dm.t_form;
    Table &controls = *dm.t_controlliform;
    {
        // The block ends the lift as soon as the declared rows are in, before the script is
        // loaded. These rows come first because loadFormScripts completes declared forms.
        LinkLift lift(forms);
        forms.appendRows(fx.declared);
    }
    const ScriptIndex ix(fx.text);
    loadFormScripts(ix, {lat("ordini"), fixturePath("ordini.prf")}, dm);
    EXPECT_EQ(controls.totalRowCount(), 33);
    // A finished load must leave both loading flags off and must not count as a change to the
    // program.
    EXPECT_FALSE(dm.program_loading);
    EXPECT_FALSE(dm.bulk_loading);
    EXPECT_FALSE(dm.program_modified);

    // The writer reads the tables directly.
    QStringList lines{lat("<?php")};
    appendFormFunctions(lines, forms, controls, {lat("ordini"), QString()});
    lines << lat("?>");
    EXPECT_EQ(scriptBytes(lines), fx.bytes);

    // A script with an error leaves both tables as they were.
    const auto formsBefore = tableRows(forms);
    const auto controlsBefore = tableRows(controls);
    QString bad = fx.text;
    // Both zeros become capital letters O, so the size looks like 300 but is no number.
    bad.replace(lat("$ctrl_sep1->larghezza(300);"), lat("$ctrl_sep1->larghezza(3OO);"));
    // Makes sure the line was found in the fixture; if it were changed there, replace() would do
    // nothing and the script would load without error.
    ASSERT_NE(bad, fx.text);
    try {
        loadFormScripts(ScriptIndex(bad), {lat("ordini"), lat("ordini.prf")}, dm);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_TRUE(e.statement().contains(lat("$ctrl_sep1->larghezza(3OO)")));
        EXPECT_GT(e.line(), 1);
    }
    // The tables were full from the good load before, so this shows that a failed load neither
    // empties nor partly replaces them.
    EXPECT_EQ(tableRows(forms), formsBefore);
    EXPECT_EQ(tableRows(controls), controlsBefore);
}

TEST(FormScriptLines, FunctionFoundWhateverItsLetterCase)
{
    // Function names are found case-insensitively; the lines go through the
    // function's own parameter.
    const QString P = lat("P");
    // The script spells the program p, the form p_main and the suffix FORM_DEF, while the row says
    // P_Main. The control calls mix case as well: X, Y and LARGHEZZA must be taken as x, y and
    // larghezza.
    const QString text = lat("<?php\r\nfunction p") + S + S
                         + lat("p_main_FORM_DEF($form_p_main) {\r\n\t$form_p_main->x(7);\r\n"
                               "\t$form_p_main->y(2);\r\n\t$form_p_main->larghezza(3);\r\n"
                               "\t$form_p_main->altezza(4);\r\n"
                               "\t$ctrl_a = $form_p_main->ctrldef(\"a\", \"label\", \"\", \"\", \"\");\r\n"
                               "\t\t$ctrl_a->X(1);\r\n\t\t$ctrl_a->Y(1);\r\n\t\t$ctrl_a->LARGHEZZA(1);\r\n"
                               "\t\t$ctrl_a->altezza(1);\r\n\t\t}\r\n?>\r\n");
    const ReadBack r = readForms(text, P, {formRow(P, lat("P_Main"), 1)});
    EXPECT_EQ(intOf(r.forms[0], formCols().index(lat("left"))), 7);
    ASSERT_EQ(r.controls.size(), 1u);
    // The parent is built from the form name in the row, not from the spelling in the script.
    EXPECT_EQ(control(r, lat("P_Main"), lat("a"), "parent"), lat("_stage_P_Main"));
}
