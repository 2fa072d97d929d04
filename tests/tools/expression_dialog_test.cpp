/*
 * Exercises Tf_sceltaexpr on a fixture repository: checking an expression with PHP, editing it in
 * the script editor and choosing it in a modal run. A check is asynchronous: check_exp writes
 * check_exp.tmp and starts the interpreter, so the tests call waitCheck before they read its
 * result from the memo. Calls that open the script editor block until it closes, so
 * answerNextModal has to be queued before them. The dialog and the tests share the current record
 * of t_espressioni, which is why each test locates a row first.
 */
#include "tools/expression_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table_model.h"
#include "repository/seams/cross_reference.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"
#include "tools/script_editor.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

// Keeps each call as "kind:name,name", so that F10 on record 3 can be checked as "exps:3".
struct RecordingCrossReference : CrossReferenceEntry {
    QStringList calls;
    void showCrossReference(const QString &kind, const QStringList &names) override
    {
        calls << kind + ":" + names.join(',');
    }
};

// Answers the next modal dialog (the script editor) with fn once it is up.
void answerNextModal(const std::function<void(QWidget *)> &fn)
{
    // The zero timer fires only when an event loop runs, which is the one of the modal dialog
    // opened next. fn is captured by copy because this function has returned by then. fn must also
    // close the dialog, or the blocked call never comes back.
    QTimer::singleShot(0, [fn] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        fn(w);
    });
}

class ExpressionDialogTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    // Declared after the prompter it refers to, so it is destroyed first. In the same way d comes
    // after the repository, chooser and context it is built on.
    PrompterScope scope{prompter};
    SelectorRepository f;
    ScriptedChooser chooser;
    QTemporaryDir tmp;
    FixedProjectContext context;
    std::unique_ptr<Tf_sceltaexpr> d;
    Table &t = *f.dm.t_espressioni;

    void SetUp() override
    {
        context.temp = tmp.path() + "/";
        context.held = true;
        d = std::make_unique<Tf_sceltaexpr>(f.dm, context, chooser);
    }

    // Changes the current record through edit and post, so the caller must have located the row.
    void setExpression(const QString &ret, const QString &expr)
    {
        t.edit();
        t.setValue("return", ret);
        t.setValue("expr", expr);
        t.post();
    }

    // Runs the event loop until the check ends, for at most 10 seconds. It returns at once when no
    // check is running.
    void waitCheck()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d->checkRunning(); }, 10000));
    }

    // The "<missing>" marker keeps a file that was never written apart from an empty one.
    QByteArray checkFile() const
    {
        QFile file(context.temp + "check_exp.tmp");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString memo() const { return d->Memo1->toPlainText(); }
};

} // namespace

TEST_F(ExpressionDialogTest, CheckRunsRealPhpOnTheFiveLines)
{
    ASSERT_TRUE(t.locate({"idexp"}, {3}));
    setExpression("$a + 1", "");
    d->check_exp();
    waitCheck();
    // The blank third line is the empty "expr" script. The return text is put in brackets after
    // it, inside a function, so it is linted as an expression and not as free statements.
    EXPECT_EQ(checkFile(), QByteArray("<?php\r\nfunction kvcheckexp() {\r\n\r\nreturn ($a + 1);}\r\n?>\r\n"));
    EXPECT_TRUE(memo().startsWith("No syntax errors")) << memo().toStdString();
    EXPECT_EQ(d->memoColour(), QColor(Qt::white));
    EXPECT_EQ(d->pages->currentIndex(), 0);

    setExpression("$a +", "");
    d->check_exp();
    waitCheck();
    EXPECT_FALSE(memo().startsWith("No syntax errors"));
    EXPECT_FALSE(memo().isEmpty());
    EXPECT_EQ(d->memoColour(), Tf_sceltaexpr::alarmColour());
    // A failed check brings the result page to the front, while the good one above left page 0
    // showing.
    EXPECT_EQ(d->pages->currentIndex(), 1);

    // A "return" is refused without a run: the file stays as it was.
    QFile::remove(context.temp + "check_exp.tmp");
    // Upper case shows that the word is found whatever its case. The file was removed first, so
    // "<missing>" below proves that nothing was written.
    setExpression("RETURN 1", "");
    d->check_exp();
    EXPECT_FALSE(d->checkRunning());
    EXPECT_EQ(memo(), "ERROR: the RETURN statement is not allowed in expressions!");
    EXPECT_EQ(checkFile(), QByteArray("<missing>"));
    EXPECT_EQ(d->memoColour(), Tf_sceltaexpr::alarmColour());

    // Here "return" is only the start of a longer name, in both fields, and must not be refused.
    setExpression("$returned", "$returned = 1;");
    d->check_exp();
    waitCheck();
    EXPECT_TRUE(memo().startsWith("No syntax errors")) << memo().toStdString();

    // No interpreter: the memo says so, in the alarm colour.
    d->checker().runner().setInterpreter(QString());
    // The expression is still the valid one from above, so the alarm can only come from the
    // interpreter.
    d->check_exp();
    waitCheck();
    EXPECT_TRUE(memo().contains(PhpRunner::missingInterpreterText())) << memo().toStdString();
    EXPECT_EQ(d->memoColour(), Tf_sceltaexpr::alarmColour());
}

TEST_F(ExpressionDialogTest, OneRunAtATimeAndALinkIsReplaced)
{
    // A link planted under the check file's name is replaced, its target untouched.
    const QString target = tmp.path() + "/target.txt";
    writeFileAtomic(target, "keep");
    ASSERT_TRUE(QFile::link(target, context.temp + "check_exp.tmp"));

    d->checker().runner().setInterpreter(QStringLiteral(KV_FIXTURES "/stub_php/slow_lint.sh"));
    ASSERT_TRUE(t.locate({"idexp"}, {1}));
    d->check_exp();   // sleeps
    EXPECT_TRUE(d->checkRunning());
    // Gives the first run time to be under way, so that the second call has a live process to
    // stop.
    QTest::qWait(300);
    d->check_exp();   // answers at once; the first is stopped
    waitCheck();
    // Waits on after the second answer, so that late output of the stopped run would show up in
    // the memo if it were still listened to.
    QTest::qWait(1500);
    EXPECT_EQ(memo(), "No syntax errors detected in run 1");
    EXPECT_EQ(readFileBytes(target), QByteArray("keep"));
    // Together with the unchanged target this shows that the link itself was replaced, not written
    // through.
    EXPECT_FALSE(QFileInfo(context.temp + "check_exp.tmp").isSymLink());
}

TEST_F(ExpressionDialogTest, ARunPastTheTimeLimitIsReported)
{
    d->checker().runner().setInterpreter(QStringLiteral(KV_FIXTURES "/stub_php/slow_lint.sh"));
    // The limit is in milliseconds and far below the 10 seconds of waitCheck, so the run is ended
    // by the limit and not by the test giving up.
    d->checker().runner().setTimeLimit(200);
    ASSERT_TRUE(t.locate({"idexp"}, {1}));
    d->check_exp();   // the first run sleeps past the limit
    waitCheck();
    EXPECT_FALSE(memo().isEmpty());
    EXPECT_FALSE(memo().startsWith("No syntax errors"));
    EXPECT_EQ(d->memoColour(), Tf_sceltaexpr::alarmColour());
}

TEST_F(ExpressionDialogTest, ScriptAndReturnGoThroughTheEditor)
{
    ASSERT_TRUE(t.locate({"idexp"}, {3}));
    // "&Change script": Save off, script mode; cancelled, the check still runs.
    answerNextModal([](QWidget *w) {
        auto *e = qobject_cast<Tf_editorphp *>(w);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->Save1->isEnabled());
        EXPECT_FALSE(e->single_line_mode);
        EXPECT_EQ(e->script(), "$a = 1;");
        e->reject();
    });
    d->modifica_exp();
    // modifica_exp returns once the editor is closed and has by then started the check, so no
    // event loop is needed in between.
    EXPECT_TRUE(d->checkRunning());
    waitCheck();
    EXPECT_TRUE(memo().startsWith("No syntax errors"));
    EXPECT_EQ(t.text("expr"), "$a = 1;");

    // Accepted: the script is stored as typed.
    answerNextModal([](QWidget *w) {
        auto *e = static_cast<Tf_editorphp *>(w);
        e->setScript("$a = 2;\r\n$b = 3;");
        QTest::mouseClick(e->b_save, Qt::LeftButton);
    });
    // Cleared first, so that the true below can only come from storing the script.
    f.dm.program_modified = false;
    d->modifica_exp();
    waitCheck();
    EXPECT_EQ(t.text("expr"), "$a = 2;\r\n$b = 3;");
    EXPECT_TRUE(f.dm.program_modified);

    // Zoom: single-line mode, Save on Enter, the text trimmed.
    answerNextModal([](QWidget *w) {
        auto *e = static_cast<Tf_editorphp *>(w);
        EXPECT_TRUE(e->single_line_mode);
        EXPECT_TRUE(e->Save1->isEnabled());
        EXPECT_EQ(e->script(), "$a");
        e->setScript("  $a + $b  ");
        // In single-line mode Enter saves and closes the editor instead of adding a line. The
        // outer blanks go: "  $a + $b  " is stored as "$a + $b".
        QTest::keyClick(e->Editor, Qt::Key_Return);
    });
    d->zoomReturn();
    EXPECT_EQ(t.text("return"), "$a + $b");
    waitCheck();
}

TEST_F(ExpressionDialogTest, ModalRoundTripKeepsTypedReturnOnEsc)
{
    RecordingCrossReference xref;
    // Set after the dialog was built and still reached by F10, so the dialog looks at the context
    // when the key is pressed. xref must live until the modal run is over.
    context.crossRef = &xref;
    ASSERT_TRUE(t.locate({"idexp"}, {3}));
    const bool chosen = runModal<Tf_sceltaexpr>(*d, [&](Tf_sceltaexpr &x) {
        EXPECT_EQ(x.windowTitle(), "Expression selection");
        EXPECT_EQ(x.pages->currentIndex(), 0);
        EXPECT_EQ(x.dbgrid1->currentIndex().column(), Tf_sceltaexpr::ColReturn);
        // The field holds CR LF line ends but a text edit gives back plain LF, so the stored text
        // is converted before comparing.
        EXPECT_EQ(x.m_script->toPlainText(), t.text("estesa").replace("\r\n", "\n"));
        QTest::keyClick(x.dbgrid1, Qt::Key_F10);
        screenshot(x, "expression_dialog");
        // Switching to "Check result" checks the current expression.
        x.pages->setCurrentIndex(1);
        EXPECT_TRUE(x.checkRunning());
        waitCheck();
        EXPECT_TRUE(memo().startsWith("No syntax errors")) << memo().toStdString();
        x.pages->setCurrentIndex(0);
        // Typing a new return text in the grid, then Esc.
        x.dbgrid1->edit(x.dbgrid1->currentIndex());
        // The open cell editor has the focus, not the grid, so the keys are sent to the focus
        // widget.
        QTest::keyClicks(QApplication::focusWidget(), "$a * 2");
        // Esc of the form while the cell is still being edited.
        x.a_esc->trigger();
    }, [&] { return d->choose(); });
    // Esc gives up the choice but not the typing: the open cell is committed and posted, as the
    // checks below show.
    EXPECT_FALSE(chosen);
    EXPECT_EQ(xref.calls, QStringList({"exps:3"}));
    EXPECT_FALSE(t.isEditing());
    EXPECT_TRUE(t.locate({"idexp"}, {3}));
    EXPECT_EQ(t.text("return"), "$a * 2");
}

TEST_F(ExpressionDialogTest, ProgramNotHeldRefusesEveryWriteOnce)
{
    f.dm.attiva_disattiva_prg(false);
    // Cleared after the program is released, so a true at the end would mean that a refused write
    // still marked it as modified.
    f.dm.program_modified = false;
    const QByteArray before = t.saveToXml();
    ASSERT_TRUE(t.locate({"idexp"}, {3}));
    answerNextModal([](QWidget *w) {
        auto *e = static_cast<Tf_editorphp *>(w);
        e->setScript("$changed");
        e->accept();
    });
    d->zoomReturn();
    d->newExpression();
    prompter.answers = {Answer::Yes};
    d->deleteExpression();
    const QString msg = "Table t_espressioni is read-only: The program is not checked out: check it out to change it.";
    // In call order: the zoom, the new record, then the delete, which asks first and is refused
    // only after the Yes.
    EXPECT_EQ(prompter.texts(), QStringList({msg, msg, "Delete record?", msg}));
    // Script editor refused too; the table is as it was.
    answerNextModal([](QWidget *w) {
        auto *e = static_cast<Tf_editorphp *>(w);
        e->setScript("$changed = 1;");
        e->accept();
    });
    d->modifica_exp();
    // The four messages above plus one for the script, so each refused write is reported once.
    EXPECT_EQ(prompter.log.size(), 5u);
    EXPECT_EQ(t.saveToXml(), before);
    EXPECT_FALSE(f.dm.program_modified);
    waitCheck();
}
