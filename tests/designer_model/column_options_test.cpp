// The column options string and the grid options as the property dialogs
// build and read them, and each built value through the program's form
// writer, php -l and the reader back to the same value.
#include "designer_model/column_options.h"
#include "designer_model/form_geometry.h"

#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;

namespace {

// The section sign that separates the fields of a column options string.
const QString SEC(QChar(0xA7));

QString joinSec(const QStringList &fields) { return fields.join(SEC); }

// A valid value that other tests change field by field. The cells are given without leading zeros
// on purpose, since the builder pads them to two digits. Fields not set here keep their defaults.
ColumnOptions lineThreeExample()
{
    ColumnOptions o;
    o.line = "3";
    o.fromColumn = "1";
    o.toColumn = "2";
    o.title = "Customer name";
    o.hideSort = true;
    return o;
}

// The parent info of an edit in a grid and the options of that grid, written
// by the form writer as a program script and read back.
struct WrittenControls {
    QString parentInfo, gridOptions;
    QString lintOutput;   // empty when php -l passed
    // The script as written, kept so that a test can count calls in it and print it on failure.
    QStringList lines;
};

// Takes one form with a grid and an edit inside it through the writer and back. The parent info
// belongs to the edit, the grid options to the grid. PHP checks the file, while the reader gets
// the same lines from memory, so a failed check does not stop the reading.
WrittenControls writeAndRead(const QString &program, const QString &parentInfo, const QString &gridOptions)
{
    const forms::ColumnMap fc(*findTableSchema("t_form"));
    const forms::ColumnMap cc(*findTableSchema("t_controlliform"));
    // Used twice: as the row to write, and as the form the reader already knows when it reads the
    // controls.
    auto formRow = [&] {
        QVariantList r = fc.blankRow();
        r[fc.index("prg")] = program;
        r[fc.index("nomeform")] = QString(program + "_f");
        r[fc.index("posizione")] = 1;
        r[fc.index("vertalign")] = "Top";
        r[fc.index("orizzalign")] = "Left";
        return r;
    };
    auto controlRow = [&](const QString &name, const QString &type, const QString &parent) {
        QVariantList r = cc.blankRow();
        r[cc.index("prg")] = program;
        r[cc.index("nomeform")] = QString(program + "_f");
        r[cc.index("nomecontrollo")] = name;
        r[cc.index("tipo")] = type;
        r[cc.index("parent")] = parent;
        r[cc.index("riferimento")] = fieldRef("v", name);
        return r;
    };
    QVariantList grid = controlRow("grid", "table", forms::designStage(program + "_f"));
    // Replaces the field reference that controlRow gives to each control: a grid refers to a whole
    // view.
    grid[cc.index("riferimento")] = viewRef("v");
    grid[cc.index("GridOptions")] = gridOptions;
    QVariantList edit = controlRow("name", "edit", "grid");
    edit[cc.index("parent_info")] = parentInfo;
    edit[cc.index("taborder")] = 1;

    WrittenControls out;
    // Without the PHP tags, php -l would take the script for plain text and find nothing wrong.
    out.lines << "<?php";
    forms::appendFormFunctions(out.lines, fc, {formRow()}, cc, {grid, edit}, {program, {}});
    out.lines << "?>";

    QTemporaryDir dir;
    const QString path = dir.filePath(program + ".prf");
    QFile f(path);
    // On failure both values come back empty, so the caller's comparisons fail.
    if (!f.open(QIODevice::WriteOnly))
        return out;
    f.write(scriptBytes(out.lines));
    // Closing flushes the file, which has to be complete before the php process opens it.
    f.close();
    QProcess php;
    // The -l switch checks the syntax without running the script. php has to be on the path.
    php.start("php", {"-l", path});
    // A php that cannot be started, one that takes over 30 seconds and one that reports an error
    // all end here with a text in lintOutput.
    if (!php.waitForFinished(30000) || php.exitCode() != 0)
        out.lintOutput = "php -l failed: " + QString::fromLocal8Bit(php.readAllStandardOutput());

    // controlsRead starts empty, so whatever is found in it below came from the script.
    std::vector<QVariantList> formsRead{formRow()}, controlsRead;
    forms::readFormFunctions(ScriptIndex(out.lines.join("\r\n") + "\r\n"), {program, path}, fc, formsRead, cc,
                             controlsRead);
    for (const QVariantList &r : controlsRead) {
        if (forms::textOf(r, cc.index("nomecontrollo")) == "name")
            out.parentInfo = forms::textOf(r, cc.index("parent_info"));
        if (forms::textOf(r, cc.index("nomecontrollo")) == "grid")
            out.gridOptions = forms::textOf(r, cc.index("GridOptions"));
    }
    return out;
}

} // namespace

TEST(ColumnOptions, LineThreeExampleBuiltAndParsed)
{
    const QString built = buildColumnOptions(lineThreeExample(), "P");
    // Twelve fields: the three cells padded and quoted, the title, the sort flag as a bare True,
    // and a bare 0 in seventh place. Texts that are not set are written as empty quotes, so each
    // field keeps its place.
    EXPECT_EQ(built, joinSec({"\"03\"", "\"01\"", "\"02\"", "\"Customer name\"", "True", "\"\"", "0", "\"\"",
                              "\"\"", "\"\"", "\"\"", "\"\""}));
    EXPECT_EQ(built.count(SEC), 11);
    // The first 14 characters are the three cells the grid computation replaces.
    EXPECT_EQ(built.left(14), gridParentInfo({"name", 3, 1, 2}, QString()));
    // Given an existing value, only the cells are replaced. They are the same here, so the string
    // has to come back unchanged.
    EXPECT_EQ(gridParentInfo({"name", 3, 1, 2}, built), built);

    ColumnOptions back = readColumnOptions(built, "P");
    // Reading keeps the padded cells, so the value read differs from the example in those three
    // fields only.
    ColumnOptions want = lineThreeExample();
    want.line = "03";
    want.fromColumn = "01";
    want.toColumn = "02";
    EXPECT_EQ(back, want);
    EXPECT_EQ(buildColumnOptions(back, "P"), built);
}

TEST(ColumnOptions, TextFieldsByExpressionAndEveryFieldBack)
{
    ColumnOptions o = lineThreeExample();
    o.title = "[q7exp_7]";
    // Field 3, counted from 0, is the title. A reference to expression 7 is written as an unquoted
    // call with the program's name in front, and reading turns it back.
    EXPECT_EQ(parentInfoFields(buildColumnOptions(o, "P")).at(3), "P_exp_7()");
    EXPECT_EQ(readColumnOptions(buildColumnOptions(o, "P"), "P").title, "[q7exp_7]");

    // Every field set, CSS classes by name and by expression.
    o.hideSort = false;
    o.rowCss = "odd";
    o.headerCss = "[q7exp_12]";
    o.footer = "Total";
    o.footerCss = "[q7exp_3]";
    o.tooltip = "The name";
    o.headerAction = "sort_names";
    const QString built = buildColumnOptions(o, "P");
    // The order differs from that of the assignments above: the row CSS comes before the 0, the
    // header CSS after it, then footer, footer CSS, tooltip and action.
    EXPECT_EQ(built, joinSec({"\"03\"", "\"01\"", "\"02\"", "P_exp_7()", "False", "\"odd\"", "0", "P_exp_12()",
                              "\"Total\"", "P_exp_3()", "\"The name\"", "\"sort_names\""}));
    ColumnOptions back = readColumnOptions(built, "P");
    EXPECT_EQ(back.title, "[q7exp_7]");
    EXPECT_EQ(back.headerCss, "[q7exp_12]");
    EXPECT_EQ(back.footerCss, "[q7exp_3]");
    EXPECT_EQ(back.rowCss, "odd");
    EXPECT_EQ(back.headerAction, "sort_names");
    EXPECT_EQ(buildColumnOptions(back, "P"), built);

    // Text that only looks like a reference stays text; another program's
    // call is text too.
    EXPECT_EQ(columnTextField("[q7exp_x]", "P"), "\"[q7exp_x]\"");
    // Blanks around a real reference are dropped before it is recognised.
    EXPECT_EQ(columnTextField(" [q7exp_4] ", "P"), "P_exp_4()");
    EXPECT_EQ(columnTextFromField("\"[q7exp_x]\"", "P"), "[q7exp_x]");
}

TEST(ColumnOptions, ShortAndSpacedValuesReadByField)
{
    // Three fields: the cells, everything else empty.
    const ColumnOptions three = readColumnOptions(joinSec({"\"02\"", "\"01\"", "\"01\""}), "P");
    ColumnOptions want;
    want.line = "02";
    want.fromColumn = "01";
    want.toColumn = "01";
    EXPECT_EQ(three, want);
    // An empty string reads as the default options.
    EXPECT_EQ(readColumnOptions(QString(), "P"), ColumnOptions{});

    // Fields stay in place when one is empty, and blanks around signs go.
    const QString gap = joinSec({"\"01\"", "\"01\"", "\"01\"", "", "True ", " \"odd\"", "0", "\"h\""});
    const ColumnOptions g = readColumnOptions(gap, "P");
    // The empty fourth field still counts, so True is read as the sort flag and not as the title.
    // The string ends after eight fields, and the footer, which would come next, is empty.
    EXPECT_TRUE(g.title.isEmpty());
    EXPECT_TRUE(g.hideSort);
    EXPECT_EQ(g.rowCss, "odd");
    EXPECT_EQ(g.headerCss, "h");
    EXPECT_TRUE(g.footer.isEmpty());
    EXPECT_EQ(parentInfoFields(" a " + SEC + SEC + "b"), (QStringList{"a", "", "b"}));
}

TEST(ColumnOptions, FaultsRefusedAtOk)
{
    // The unchanged example has no fault, so each message below comes from the one field that its
    // case changes.
    EXPECT_TRUE(columnOptionsFault(lineThreeExample(), "P").isEmpty());
    struct Case {
        const char *what;
        // A pointer to member lets one loop set a different field in each case.
        QString ColumnOptions::*member;
        QString value;
        const char *expect;   // a part of the message
    } cases[] = {
        {"sign in the title", &ColumnOptions::title, "a" + SEC + "b", "Title cannot hold the character"},
        {"sign in a CSS class", &ColumnOptions::headerCss, SEC, "Header CSS class cannot hold"},
        {"sign in the action", &ColumnOptions::headerAction, "x" + SEC, "Header action cannot hold"},
        {"comma in the footer", &ColumnOptions::footer, "a,b", "Footer cannot hold a comma"},
        {"quote in the tooltip", &ColumnOptions::tooltip, "say \"x\"", "Description (tooltip) cannot hold a comma"},
        {"title of 101", &ColumnOptions::title, QString(101, 'x'), "Title is longer than 100 characters."},
    };
    for (const Case &c : cases) {
        ColumnOptions o = lineThreeExample();
        o.*c.member = c.value;
        EXPECT_TRUE(columnOptionsFault(o, "P").contains(c.expect)) << c.what;
    }
    // Each text within its 100 characters, the whole string over 250.
    ColumnOptions o = lineThreeExample();
    // The two texts take 102 characters each with their quotes, and the whole string comes to 242,
    // just inside 250. The 40 characters of tooltip below make it 282, although no single text is
    // too long.
    o.title = QString(100, 't');
    o.footer = QString(100, 'f');
    EXPECT_TRUE(columnOptionsFault(o, "P").isEmpty());
    o.tooltip = QString(40, 'x');
    const QString fault = columnOptionsFault(o, "P");
    EXPECT_TRUE(fault.contains("at most 250 can be stored")) << fault.toStdString();
    EXPECT_GT(buildColumnOptions(o, "P").size(), kColumnOptionsWidth);
}

TEST(GridOptions, FlagsReadAndBuilt)
{
    const GridOptions alt = readGridOptions("1,0,1,0,1,0,1,0");
    EXPECT_TRUE(alt.override);
    EXPECT_EQ(alt.flags, (std::array<bool, 8>{true, false, true, false, true, false, true, false}));
    EXPECT_EQ(buildGridOptions(alt), "1,0,1,0,1,0,1,0");
    // The flags stay set in the value, but without the override they are not written.
    GridOptions off = alt;
    off.override = false;
    EXPECT_EQ(buildGridOptions(off), "Default");
    for (const char *none : {"", "Default"})
        EXPECT_EQ(readGridOptions(none), GridOptions{}) << none;
    // Flags that are missing at the end read as false, and blanks around a digit are ignored.
    EXPECT_EQ(readGridOptions(" 1 ,1").flags, (std::array<bool, 8>{true, true}));
    // Eight digits and seven commas make 15 characters, whatever the flags are.
    EXPECT_LE(buildGridOptions({true, {true, true, true, true, true, true, true, true}}).size(), 20);
}

TEST(ColumnOptions, BuiltValuesPassTheWriterPhpAndTheReader)
{
    ColumnOptions full = lineThreeExample();
    full.title = "[q7exp_7]";
    full.rowCss = "odd";
    full.headerCss = "[q7exp_12]";
    // The dollar sign, backslash and braces can all have a meaning inside a double-quoted PHP
    // string, so they test the writer's escaping and the reader's way back.
    full.footer = "Sum $x \\ {y}";
    full.tooltip = "It's";
    full.headerAction = "sort_names";
    const QString values[] = {
        buildColumnOptions(lineThreeExample(), "P"),
        buildColumnOptions(full, "P"),
        buildColumnOptions(ColumnOptions{}, "P"),
    };
    // The last one has the override on with all flags off, which has to stay different from
    // "Default".
    const QString grids[] = {"1,0,1,0,1,0,1,0", "Default", buildGridOptions({true, {}})};
    // Values and grid options are paired by index, which makes three scripts.
    for (int i = 0; i < 3; ++i) {
        const WrittenControls w = writeAndRead("P", values[i], grids[i]);
        EXPECT_EQ(w.lintOutput, QString()) << w.lines.join("\n").toStdString();
        // Only the edit carries column options, so the script holds exactly one such call, even
        // for the blank options.
        EXPECT_EQ(w.lines.filter("->info_padre(array(").size(), 1);
        // The stored string has to return character for character, not just with the same meaning.
        EXPECT_EQ(w.parentInfo, values[i]);
        EXPECT_EQ(w.gridOptions, grids[i]);
        EXPECT_EQ(readColumnOptions(w.parentInfo, "P"), readColumnOptions(values[i], "P"));
    }
}
