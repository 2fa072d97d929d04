/*
 * Checks how print information is built, at two levels. The PrintRules tests call the rules
 * directly: the tree of output resources read from program files, the report made from a template,
 * the values refused and the start of the designer. The PrintDialogTest tests drive Tf_print,
 * where a resource list string is read into t_printdef, changed through the tree and grid, and
 * written back by resourceList. The designer is a stub script run as a separate process, so its
 * arguments are read back from a file that waitForArgs waits for.
 */
#include "tools/print_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/text.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "tools/call_print_rules.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kv;
using namespace kvtest;

namespace {

// Ends each resource group in the list string, while "|" ends each value within a group.
const QString SEC(QChar(0xA7));
const QString kDesigner = QStringLiteral(KV_FIXTURES "/stub_designer/designer.sh");

// Writes a small program file, creating its folder when needed. The body must bring its own line
// ends, because the closing tag follows it directly.
void writePrg(const QString &folder, const QString &program, const QString &body)
{
    QDir().mkpath(folder);
    const QString text = "<?php\r\n//3.0\r\nq7def::prg(\"" + program + "\", \"start\", \"\", __FILE__);\r\n" + body + "?>\r\n";
    writeFileAtomic(folder + "/" + program + ".prg", encodeAnsi(text));
}

// Gives one declaration line; dir is "I" for an input and "O" for an output, and only outputs
// reach the tree.
QString io(const char *name, const char *dir)
{
    return QString("q7def::io(\"%1\", \"F\", null, \"%2\");\r\n").arg(name, dir);
}

// Flattens the tree to text such as "alpha[a_out] beta[out1]", so one comparison covers names,
// nesting and order.
QString treeText(const std::vector<OutputProgram> &tree)
{
    QStringList out;
    for (const OutputProgram &p : tree)
        out << p.program + "[" + p.resources.join(',') + "]";
    return out.join(' ');
}

// The designer is started without waiting for it, so its file is polled for up to 5 seconds. The
// first line is the number of arguments and the rest are the arguments themselves.
QStringList waitForArgs(const QString &folder)
{
    const QString file = folder + "/designer_args.txt";
    if (!QTest::qWaitFor([&] { return QFile::exists(file); }, 5000))
        return {"<no run>"};
    return decodeAnsi(readFileBytes(file)).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(PrintRules, OutputTreeOverBothFolders)
{
    QTemporaryDir dir;
    const QString priv = dir.path() + "/private", shared = dir.path() + "/shared";
    // An input declaration before an output one.
    writePrg(priv, "beta", io("in1", "I") + io("out1", "O"));
    writePrg(priv, "alpha", io("a_out", "O"));
    writePrg(shared, "beta", io("shared_out", "O"));   // held privately: not repeated
    writePrg(shared, "gamma", io("g_in", "I"));         // no output: left out
    writePrg(shared, "delta", io("d2", "O") + io("d1", "O"));
    writeFileAtomic(shared + "/broken.prg", "<?php\r\nq7def::io(\"x\", \r\n");
    QStringList unreadable;
    const auto tree = outputResourceTree(priv + "/", shared + "/", &unreadable);
    // Programs of the private folder come first, by name, then those found only in the shared one.
    // Resources keep the order of their declarations, hence d2 before d1.
    EXPECT_EQ(treeText(tree), "alpha[a_out] beta[out1] delta[d2,d1]");
    // The broken file is reported by name and does not stop the others from being read.
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_TRUE(unreadable.first().contains("broken.prg"));
}

TEST(PrintRules, ReportFromTemplateKeepsEveryOtherByte)
{
    // The sample mixes CR LF and LF, holds a byte outside ASCII and has no line end at the end,
    // and all of that must survive. Only the DataInfo line is rewritten, and its odd indent and
    // trailing blanks are not kept.
    const QByteArray templ("object Report\r\n  Title = '\x80'\r\n   DataInfo = <>  \r\nend\nlast");
    EXPECT_EQ(reportFromTemplate(templ, {"ord", "lines"}),
              QByteArray("object Report\r\n  Title = '\x80'\r\n  DataInfo = <\r\n"
                         "    item\r\n      Alias = 'ord'\r\n      DatabaseAlias = 'Q7'\r\n    end\r\n"
                         "    item\r\n      Alias = 'lines'\r\n      DatabaseAlias = 'Q7'\r\n    end\r\n"
                         ">\r\nend\nlast"));
    // Without a DataInfo line there is nowhere to put the aliases, and the template comes back
    // unchanged.
    EXPECT_EQ(reportFromTemplate("a\nb", {"x"}), QByteArray("a\nb"));

    struct Case { QString value; bool refused; };
    // The two separators of the list string are refused, since a value holding one would be split
    // when read back. Blanks, quotes and an empty value do no harm there.
    const Case cases[] = {{"a|b", true}, {"a" + SEC, true}, {"a b", false}, {"'q'", false}, {"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(printValueRefused(c.value), c.refused) << c.value.toStdString();
}

TEST(PrintRules, DesignerGetsTheReportAsOneArgument)
{
    QTemporaryDir dir;
    // A shell would split this name at the blanks and run the touch command. The path must arrive
    // whole, and no file x may appear in the folder or the working directory.
    const QString folder = dir.path() + "/a b \"q\" $(touch x)";
    QDir().mkpath(folder);
    const QString report = folder + "/my 'report'.rep";
    writeFileAtomic(report, "r");
    // An empty string means that the designer was started; otherwise the result is the message to
    // show.
    EXPECT_EQ(startReportDesigner(kDesigner, report), "");
    EXPECT_EQ(waitForArgs(folder), QStringList({"1", report}));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x"));
    EXPECT_FALSE(QFile::exists("x"));

    EXPECT_EQ(startReportDesigner(dir.path() + "/none", report), reportDesignerMissingText());
    // The file exists but was written without the right to execute, which gives a different
    // message from a missing one.
    writeFileAtomic(dir.path() + "/plain", "#!/bin/sh\n");
    EXPECT_TRUE(startReportDesigner(dir.path() + "/plain", report).contains("not an executable file"));
}

namespace {

class PrintDialogTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    ScriptedChooser chooser;
    QTemporaryDir dir;
    FixedProjectContext context;
    std::unique_ptr<Tf_print> d;

    void SetUp() override
    {
        context.priv = dir.path() + "/private/";
        context.shared = dir.path() + "/shared/";
        context.exe = dir.path() + "/exe/";
        // The blank in the folder name makes the dialog tests cover paths with spaces as well.
        context.temp = dir.path() + "/temp dir/";
        // Only exe and temp are created here, because writePrg makes the private and shared
        // folders itself.
        QDir().mkpath(context.exe);
        QDir().mkpath(context.temp);
        writePrg(context.priv, "orders", io("ord_out", "O") + io("lines_out", "O"));
        writePrg(context.shared, "stock", io("stock_out", "O"));
        d = std::make_unique<Tf_print>(f.dm, context, chooser);
    }

    // Every value ends with "|", the last one too: {"a", "b"} gives "a|b|" followed by the section
    // sign.
    QString group(const QStringList &v) const { return v.join('|') + "|" + SEC; }
};

} // namespace

TEST_F(PrintDialogTest, StatementOpensExcludeAndOkRoundTrip)
{
    // Empty master fields with index fields set read back in place.
    const QString stored = group({"ord_out", " ", "orders", "ord_out", " ", "idx1"})
        + group({"stock_out", " ", "stock", "stock_out", "m1", "i1"});
    chooser.expressions = {9};
    const bool ok = runModal<Tf_print>(*d, [&](Tf_print &x) {
        EXPECT_EQ(x.windowTitle(), "Print information");
        EXPECT_EQ(x.e_modello->text(), "5");
        EXPECT_EQ(x.e_pdf->text(), "");
        EXPECT_EQ(f.dm.t_printdef->recordCount(), 2);
        // A single blank in the list string stands for an empty field, so it is loaded as "" and
        // resourceList writes it back as " ".
        EXPECT_EQ(f.dm.t_printdef->text("master_fields"), "");
        EXPECT_EQ(f.dm.t_printdef->text("index_fields"), "idx1");
        EXPECT_EQ(x.resourceList(), stored);
        // The tree: private program first, then the shared one.
        ASSERT_EQ(x.tree->topLevelItemCount(), 2);
        EXPECT_EQ(x.tree->topLevelItem(0)->text(0), "orders");
        EXPECT_EQ(x.tree->topLevelItem(0)->childCount(), 2);
        EXPECT_EQ(x.tree->topLevelItem(1)->text(0), "stock");
        // F5 on the printer edit.
        x.ed_printer->setFocus();
        QTest::keyClick(x.ed_printer, Qt::Key_F5);
        EXPECT_EQ(x.ed_printer->text(), "9");
        screenshot(x, "print_information");
        x.grid->setFocus();
        // b_exclude drops the current record, so moving to the last one removes stock_out and
        // leaves ord_out.
        f.dm.t_printdef->last();
        QTest::mouseClick(x.b_exclude, Qt::LeftButton);
        QTest::mouseClick(x.b_ok, Qt::LeftButton);
    }, [&] { return d->edit("5::7", stored); });
    // The first argument "5::7" holds three expression numbers split by colons. The 7 was in the
    // printer edit when F5 was pressed, so it is what the chooser was called with.
    EXPECT_TRUE(ok);
    EXPECT_EQ(chooser.calls, QStringList({"call_scelta_exp(7)"}));
    // The empty middle number is written as 0, and the 9 is the chooser's answer that replaced the
    // 7.
    EXPECT_EQ(d->print_exprs, "5:0:9");
    EXPECT_EQ(d->resourceList(), group({"ord_out", " ", "orders", "ord_out", " ", "idx1"}));
}

TEST_F(PrintDialogTest, IncludeRefusalsAndEmptyOk)
{
    d->prepare("", "");
    d->accept();
    EXPECT_EQ(prompter.texts(), QStringList({"Insert at least a resource before confirm"}));
    // Empty numbers come out as 0, and they can be read even though the OK was refused.
    EXPECT_EQ(d->print_exprs, "0:0:0");
    // Both resources of orders and the program node itself: only the resources.
    QTreeWidgetItem *orders = d->tree->topLevelItem(0);
    orders->setSelected(true);
    orders->child(0)->setSelected(true);
    orders->child(1)->setSelected(true);
    d->include();
    // The program node adds no group of its own. lines_out comes first although the program
    // declares ord_out first, so the list does not follow the order of declaration.
    EXPECT_EQ(d->resourceList(), group({"lines_out", " ", "orders", "lines_out", " ", " "})
                                     + group({"ord_out", " ", "orders", "ord_out", " ", " "}));
    // A value holding "|" is refused.
    prompter.clear();
    Table &t = *f.dm.t_printdef;
    t.edit();
    // Set through the table and not typed in the grid, so it is the check made on OK that has to
    // find it.
    t.setValue("master_fields", "a|b");
    t.post();
    d->accept();
    EXPECT_EQ(prompter.log.size(), 1u);
    EXPECT_TRUE(prompter.lastText().contains("a|b"));
}

TEST_F(PrintDialogTest, DesignNewReportFromTemplate)
{
    d->prepare("", group({"ord_out", " ", "orders", "ord_out", " ", " "})
                       + group({"stock_out", " ", "stock", "stock_out", " ", " "}));
    // No designer configured.
    d->design();
    EXPECT_EQ(prompter.texts(), QStringList({"Report manager not found. Check path in the settings area"}));

    context.reportDesigner = kDesigner;
    // Cancel starts nothing.
    prompter.clear();
    prompter.answers = {Answer::Cancel};
    d->design();
    EXPECT_EQ(prompter.texts(), QStringList({"Create new report?"}));
    // Leaves time for a designer started by mistake to write its file, as its absence right after
    // the call would prove nothing.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(context.temp + "designer_args.txt"));
    EXPECT_FALSE(QFile::exists(context.temp + "temp.rep"));

    // Yes: the template list, the new report and the designer on it.
    writeFileAtomic(context.exe + "b.rep", "object R\r\n  DataInfo = <>\r\nend\r\n");
    // Written after b.rep but expected first in the list, which shows that the templates are
    // sorted by name.
    writeFileAtomic(context.exe + "a.rep", "other");
    QDir().mkpath(context.exe + "sub");
    writeFileAtomic(context.exe + "sub/c.rep", "sub-folders are not listed");
    prompter.answers = {Answer::Yes};
    // The modal dialog here is the template list that design() opens, not Tf_print itself.
    // runModal passes on the result of the call, so the lambda adds a true.
    const bool chosen = runModal<Tf_scelta_da_list>(*d->templates, [&](Tf_scelta_da_list &l) {
        EXPECT_EQ(l.windowTitle(), "Template selection");
        ASSERT_EQ(l.list->count(), 2);
        EXPECT_EQ(l.list->item(0)->text(), context.exe + "a.rep");
        EXPECT_EQ(l.selected(), context.exe + "a.rep");   // the first preselected
        screenshot(l, "print_template_selection");
        l.list->clearSelection();
        QTest::mouseClick(l.b_ok, Qt::LeftButton);          // refused
        EXPECT_TRUE(l.isVisible());
        // Row 1 is b.rep, the template that has a DataInfo line, so the aliases of both resources
        // show up in temp.rep.
        l.list->setCurrentRow(1);
        QTest::mouseClick(l.b_ok, Qt::LeftButton);
    }, [&] { d->design(); return true; });
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(prompter.texts().contains("Select the template, please"));
    EXPECT_EQ(waitForArgs(context.temp), QStringList({"1", context.temp + "temp.rep"}));
    EXPECT_EQ(readFileBytes(context.temp + "temp.rep"),
              QByteArray("object R\r\n  DataInfo = <\r\n"
                         "    item\r\n      Alias = 'ord_out'\r\n      DatabaseAlias = 'Q7'\r\n    end\r\n"
                         "    item\r\n      Alias = 'stock_out'\r\n      DatabaseAlias = 'Q7'\r\n    end\r\n"
                         ">\r\nend\r\n"));

    // No: an existing report chosen in the file dialog.
    QFile::remove(context.temp + "designer_args.txt");
    prompter.answers = {Answer::No};
    // Takes the place of the file dialog. The named report is never created, so the stub gets the
    // path just as it was chosen.
    d->chooseReportFile = [&] { return context.temp + "old report.rep"; };
    d->design();
    EXPECT_EQ(waitForArgs(context.temp), QStringList({"1", context.temp + "old report.rep"}));
}
