// The program-logic tools used as a developer uses them, on a copy of the
// demo opened as supervisor with customers held: the checker on every
// program of the demo and on a program broken on purpose, the expression
// dialog with its script editor (find and replace, check, save), and the
// program save that follows. The written scripts pass the real php -l and
// change only where the developer edited them.
#include "project_fixture.h"
#include "support/php_lint.h"

#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "tools/call_parameters_dialog.h"
#include "tools/checker_window.h"
#include "tools/crossref_window.h"
#include "tools/expression_dialog.h"
#include "tools/print_dialog.h"
#include "tools/script_editor.h"
#include "workbench/workbench.h"
#include "workbench/workbench_chooser.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace kv;
using namespace kvtest;

namespace {

// The macro is a string literal joined at compile time, and cleanPath folds the steps upwards:
// /x/tests/fixtures/../../demo becomes /x/demo.
QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

// A file that cannot be opened gives the same empty result as an empty one, so a caller that needs
// content has to check for it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// Every LF of a script preceded by CR, except the one the expression
// functions put after their script line.
bool crLfKept(const QByteArray &bytes)
{
    // The match starts at the LF itself. In "$n = 1;\nreturn (" the bare LF is accepted; in "$n =
    // 1;\n$m = 2;" it makes the result false.
    const QByteArray scriptEnd = "\nreturn (";
    // A LF at offset 0 has no byte before it and is tested for that first, so at(i - 1) is never
    // asked for -1. Near the end mid() returns fewer bytes, which simply do not match.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == '\n' && (i == 0 || bytes.at(i - 1) != '\r') && bytes.mid(i, scriptEnd.size()) != scriptEnd)
            return false;
    return true;
}

// Fixture for one supervisor session on a copy of the demo. openDemo comes first, then load; check
// and saveProgram work on the program loaded last.
class ToolsWalkthrough : public ProjectFixture {
protected:
    QString home;
    // The supervisor's private folder, where the scripts of the programs held are read and saved.
    QString priv;

    void openDemo()
    {
        home = root.path() + QStringLiteral("/demo/");
        copyFolder(demoDir(), home);
        QFile::remove(home + QStringLiteral("make_demo.py"));
        priv = home + QStringLiteral("prgs/supervisor/");
        start();
        // The user is entered before the project is opened, so that the demo opens with the
        // supervisor's holds and customers can be edited.
        work().e_user()->setText(QStringLiteral("supervisor"));
        openThroughRecentPage(home + QStringLiteral("htdocs/demo.php"));
        ASSERT_EQ(state().project_name, QStringLiteral("demo"));
    }

    void load(const QString &program)
    {
        // A program with a node in the tree is zoomed on, any other is located in the list and
        // selected. Either way the name is compared, so a test never goes on with the previous
        // program.
        if (QTreeWidgetItem *node = programNode(program)) {
            zoomOn(node);
        } else {
            ASSERT_TRUE(dm().elenco_prg->locate({QStringLiteral("nome")}, {program}));
            work().run(Command::select_program);
        }
        ASSERT_EQ(dm().t_programmi->text(QStringLiteral("nome")), program);
    }

    // Runs the checker on the loaded program and returns its report. It also makes sure that no
    // wait cursor and no modal window stay behind. errors_found() of the same window then tells
    // about this run, so read it before the next.
    QStringList check()
    {
        Tf_checkprg &c = wb->f_checkprg();
        c.check_globale();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return c.lines();
    }

    // Saves the program held through its box, "&Save (no check)".
    void saveProgram()
    {
        QStringList asked;
        // Set up before the trigger, because the box is modal and the trigger does not return
        // until somebody has answered it.
        ModalAnswerer box([&](QWidget *w) {
            if (auto *b = qobject_cast<QMessageBox *>(w))
                asked << b->text();
            clickButton(w, QStringLiteral("&Save (no check)"));
        });
        work().menuAction(Command::salva)->trigger();
        // Lets events still queued run, so a second box opened late would be counted by the check
        // for exactly one answer.
        QTest::qWait(50);
        EXPECT_EQ(box.answered, 1);
        EXPECT_FALSE(dm().program_modified);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
};

} // namespace

// Every program of the demo checks clean; a program broken three ways
// gets one finding for each, and nothing else.
TEST_F(ToolsWalkthrough, CheckerOnEveryDemoProgramAndOnABrokenOne)
{
    openDemo();
    // The names are collected before any program is loaded: load() may move the cursor of this
    // same list, which would upset a loop over it.
    QStringList programs;
    Table &list = *dm().elenco_prg;
    for (list.first(); !list.eof(); list.next())
        programs << list.text(QStringLiteral("nome"));
    ASSERT_FALSE(programs.isEmpty());
    for (const QString &p : programs) {
        // Adds the program's name to each failure below, including those raised inside load and
        // check.
        SCOPED_TRACE(p.toStdString());
        load(p);
        const QStringList lines = check();
        EXPECT_FALSE(wb->f_checkprg().errors_found()) << lines.join('\n').toStdString();
    }
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    load(QStringLiteral("customers"));
    ASSERT_TRUE(state().editable);
    // The script before the three edits, compared at the end with what the check left on disk.
    const QByteArray before = fileBytes(priv + QStringLiteral("customers.prf"));
    Table &e = *dm().t_espressioni;
    ASSERT_TRUE(e.locate({QStringLiteral("idexp")}, {1}));
    e.edit();
    // An operator with nothing on its right, which PHP cannot parse: the first of the three
    // errors.
    e.setValue(QStringLiteral("return"), QStringLiteral("'Please' +"));
    e.post();
    Table &sel = *dm().t_select;
    sel.first();
    ASSERT_FALSE(sel.eof());
    // Stops at the first row of type "Select". The end is tested before the text is read, and
    // again after the loop in case no such row exists.
    while (!sel.eof() && sel.text(QStringLiteral("tipo")) != QLatin1String("Select"))
        sel.next();
    ASSERT_FALSE(sel.eof());
    sel.edit();
    // A field that the view does not have: the second error.
    sel.setValue(QStringLiteral("campo"), QStringLiteral("ghost_field"));
    sel.post();
    Table &op = *dm().t_operazioni;
    // The operations shown are those of the current action.
    ASSERT_TRUE(dm().t_azioni->locate({QStringLiteral("azione")}, {QStringLiteral("save_customer")}));
    bool found = false;
    // Only the first matching operation is changed, so that the checker has one missing action to
    // report and the total stays at three.
    for (op.first(); !op.eof() && !found; op.next())
        if (op.text(QStringLiteral("q7ref")).startsWith(QLatin1String("check_customer"))) {
            op.edit();
            // Only the action's name is replaced; whatever follows it in the reference is kept, so
            // the missing action is the sole thing wrong with it.
            op.setValue(QStringLiteral("q7ref"),
                        QString(op.text(QStringLiteral("q7ref")).replace(QLatin1String("check_customer"), QLatin1String("ghost_action"))));
            op.post();
            found = true;
        }
    ASSERT_TRUE(found);
    const QStringList lines = check();
    EXPECT_TRUE(wb->f_checkprg().errors_found());
    const QString text = lines.join(QLatin1Char('\n'));
    // The second line of the report holds the total: one expression, one select field and one
    // action make 3. value() returns an empty string for a short report, so the test fails there
    // without stopping the program.
    EXPECT_EQ(lines.value(1), "   ATTENTION! 3 errors found:") << text.toStdString();
    EXPECT_TRUE(lines.contains("Expression 1: syntax error in expression")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Check field in select: Row 1 View:customers")) << text.toStdString();
    EXPECT_TRUE(text.contains("Action \"ghost_action\" not found")) << text.toStdString();
    EXPECT_EQ(fileBytes(priv + QStringLiteral("customers.prf")), before);   // a check writes no script
}

// The expression dialog on expression 2: "&Change script" opens the editor,
// a find and replace edits the script, the check runs, "&Select"; the
// program save then writes only the edit.
TEST_F(ToolsWalkthrough, ExpressionScriptEditedCheckedAndSaved)
{
    openDemo();
    load(QStringLiteral("customers"));
    const QString program = dm().t_programmi->text(QStringLiteral("nome"));
    const QString path = priv + program + QStringLiteral(".prf");
    ASSERT_TRUE(state().editable);
    const QByteArray before = fileBytes(path);
    // fileBytes gives nothing for a missing file, and the comparisons after the save need real
    // content to mean anything.
    ASSERT_FALSE(before.isEmpty());

    QString memo;
    QStringList unexpected;
    // Queued before the call further down, which blocks in the dialog's own event loop. The timer
    // fires inside that loop, when the dialog is the active modal window.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<Tf_sceltaexpr *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        d->grab().save(dir + QStringLiteral("/walk_expression.png"));
        // The same arrangement one level deeper: the click on b_change blocks while the editor is
        // open, so the editor's steps have to be queued before it.
        QTimer::singleShot(0, [&, d] {
            auto *ed = qobject_cast<Tf_editorphp *>(QApplication::activeModalWidget());
            if (!ed) {
                unexpected << QStringLiteral("no editor");
                return;
            }
            ed->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_editor.png"));
            ed->setScript(QStringLiteral("$msg = 'old';\r\n$n = 1;"));
            ASSERT_TRUE(ed->Editor->findFirst(QStringLiteral("old"), false, true, false, false, true, 0, 0));
            // The section sign lies outside ASCII, so the test also covers the encoding of the
            // script when it is written.
            ed->Editor->replace(QStringLiteral("new ") + QChar(0xA7));
            ed->b_save->click();
        });
        d->b_change->click();
        // The check goes on after the editor has closed. The memo is read, and the choice
        // confirmed, only when it has ended, or after 20 seconds with a failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->checkRunning(); }, 20000));
        memo = d->Memo1->toPlainText();
        d->b_select->click();
    });
    // Returns after "&Select" has closed the dialog, with the number of the expression chosen.
    EXPECT_EQ(wb->chooser().call_scelta_exp(2), 2);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Table &e = *dm().t_espressioni;
    ASSERT_TRUE(e.locate({QStringLiteral("idexp")}, {2}));
    const QString script = QStringLiteral("$msg = 'new ") + QChar(0xA7) + QStringLiteral("';\r\n$n = 1;");
    // The table already holds the new script here, before the program save; the save only carries
    // it to disk.
    EXPECT_EQ(e.text(QStringLiteral("expr")), script);
    EXPECT_TRUE(memo.startsWith("No syntax errors detected")) << memo.toStdString();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    saveProgram();
    const QByteArray after = fileBytes(path);
    EXPECT_EQ(phpLintFile(path), QString());
    EXPECT_TRUE(crLfKept(after));
    // Outside the expression's function the bytes are those read.
    const QByteArray fn = "function " + program.toLatin1() + "_exp_2() {\r\n";
    const qsizetype at = before.indexOf(fn), atAfter = after.indexOf(fn);
    ASSERT_GE(at, 0);
    // The same offset in both files means that nothing before the function grew or shrank; the
    // next check compares those bytes too.
    ASSERT_EQ(atAfter, at);
    EXPECT_EQ(after.left(at), before.left(at));
    // The search for the end mark starts at the function, so it finds the mark of expression 2 and
    // not that of an earlier one. All from there to the end of the file must be unchanged.
    const QByteArray tail = before.mid(before.indexOf("} //|q7_fine_exp|", at));
    EXPECT_TRUE(after.endsWith(tail));
    // The script as it must stand in the file: a tab, the text in ANSI bytes, then the single bare
    // LF that crLfKept lets through.
    EXPECT_TRUE(after.contains(QByteArray("\t" + encodeAnsi(script) + "\nreturn (")));
    EXPECT_FALSE(QDir(priv).entryList(QDir::Files).join(' ').contains(QStringLiteral(".tmp")))
        << QDir(priv).entryList(QDir::Files).join(' ').toStdString();
}

// The Selector through the workbench's chooser: a view field of the held
// program chosen with Return, then Esc gives no choice.
TEST_F(ToolsWalkthrough, SelectorChoosesAViewField)
{
    openDemo();
    load(QStringLiteral("customers"));
    QString caption;
    ModalAnswerer pick([&](QWidget *w) {
        QTreeWidget *list = w->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        if (!list) {
            ADD_FAILURE() << "no field list in " << w->metaObject()->className();
            // Without the list no key can be sent, and the chooser would block for ever; closing
            // the window lets the call return so the failure is reported.
            w->close();
            return;
        }
        w->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_selector.png"));
        QTreeWidgetItem *leaf = nullptr;
        // The first visible item without children. An item with children only groups others, and
        // the loop ends at a null item when the tree is used up.
        for (QTreeWidgetItemIterator it(list); *it && !leaf; ++it)
            if ((*it)->childCount() == 0 && !(*it)->isHidden())
                leaf = *it;
        ASSERT_TRUE(leaf);
        caption = leaf->text(0);
        // Return acts on the current item, so the leaf is made current and given the focus before
        // the key is sent.
        list->setCurrentItem(leaf);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    });
    FieldChoice c = wb->chooser().call_scelta_campoprg(FieldChoiceRequest{});
    EXPECT_EQ(pick.answered, 1);
    EXPECT_TRUE(c.ok);
    EXPECT_FALSE(c.value.isEmpty());
    // The field returned is the one whose caption was selected in the list.
    EXPECT_EQ(c.itemField, caption);
    ModalAnswerer esc([&](QWidget *w) {
        QTreeWidget *list = w->findChild<QTreeWidget *>(QStringLiteral("ListView1"));
        ASSERT_TRUE(list);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    c = wb->chooser().call_scelta_campoprg(FieldChoiceRequest{});
    EXPECT_EQ(esc.answered, 1);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

// The call parameters and print information dialogs the workbench made,
// opened on the demo's programs and closed with OK.
TEST_F(ToolsWalkthrough, CallParametersAndPrintDialogs)
{
    openDemo();
    load(QStringLiteral("customers"));
    // The dialogs are looked up among the work window's children, so the test uses the instances
    // the workbench itself made.
    auto *params = work().findChild<Tf_parametri *>();
    auto *print = work().findChild<Tf_print *>();
    ASSERT_TRUE(params && print);
    for (const QString &called : {QStringLiteral("monthly"), QStringLiteral("orders")}) {
        SCOPED_TRACE(called.toStdString());
        // A new answerer for each program, so that the count of 1 below stands for this dialog
        // alone.
        ModalAnswerer ok([&](QWidget *w) {
            w->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_params_") + called + QStringLiteral(".png"));
            clickButton(w, QStringLiteral("&OK"));
        });
        EXPECT_TRUE(params->edit(home + QStringLiteral("prgs/") + called, QString(), true));
        EXPECT_EQ(ok.answered, 1);
        EXPECT_TRUE(params->declared());
        EXPECT_EQ(params->passed_count, 0);
    }
    ModalAnswerer ok([&](QWidget *w) {
        w->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_print.png"));
        EXPECT_EQ(w, print) << w->metaObject()->className();
        // A window other than the print dialog is rejected at once; left open, it would keep
        // edit() from returning.
        if (w != print) { static_cast<QDialog *>(w)->reject(); return; }
        // OK without a print resource is refused and the dialog stays.
        print->b_ok->click();
        EXPECT_TRUE(print->isVisible());
        // The dialog is still open after the refused OK, and rejecting it is what makes edit()
        // return false.
        print->reject();
    });
    EXPECT_FALSE(print->edit(QStringLiteral("1::2"), QString()));
    EXPECT_EQ(ok.answered, 1);
    // The text before the double colon is what the field shows: "1::2" gives "1".
    EXPECT_EQ(print->e_modello->text(), "1");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(prompts.texts(), QStringList{"Insert at least a resource before confirm"});
}

// The cross reference on the stand-in runtime from the programs page.
TEST_F(ToolsWalkthrough, CrossReferenceOnTheDemo)
{
    openDemo();
    load(QStringLiteral("customers"));
    // A cast to a reference throws when the type is another one, so the test fails here and does
    // not go on with a wrong window.
    auto &window = dynamic_cast<Tf_crossref &>(wb->crossReference());
    // Both the lookup and the variable below have to be in place before toggle(), which starts the
    // run.
    window.setRuntimeLookup([] { return QStringLiteral(KV_FIXTURES "/crossref/kvruntime.php"); });
    qputenv("KV_INSPECT_MODE", "tree");
    work().showPage(work().ts_programs());
    window.toggle();
    // The run goes on in the background while events are handled, for at most 20 seconds.
    const bool done = QTest::qWaitFor([&] { return !window.running(); }, 20000);
    // Cleared before the result is examined, so that a failed ASSERT cannot leave the variable set
    // for the tests that follow.
    qunsetenv("KV_INSPECT_MODE");
    EXPECT_TRUE(done);
    ASSERT_TRUE(window.ResTree()->topLevelItem(0));
    EXPECT_GT(window.ResTree()->topLevelItem(0)->childCount(), 0);
    window.grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_crossref.png"));
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The second toggle hides the window that the first one opened.
    window.toggle();
    EXPECT_FALSE(window.isVisible());
}
