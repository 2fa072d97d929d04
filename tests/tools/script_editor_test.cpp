/*
 * Drives a real Tf_editorphp window with key strokes and compares the script, the caret and the
 * completion list afterwards. Tests prepare the project context and the chooser's answers before
 * they call open, which loads the text, shows the window and puts the caret at the end. F5 takes
 * its answers from the chooser, and messages collect in the prompter's log. The last test runs the
 * window through exec to cover saving.
 */
#include "tools/script_editor.h"

#include "platform/prompter.h"
#include "platform/text.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

class ScriptEditorTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    ScriptedChooser chooser;
    FixedProjectContext context;
    // Declared last, so the editor is destroyed before the context, chooser and prompter it works
    // with.
    std::unique_ptr<Tf_editorphp> e;

    void SetUp() override
    {
        context.held = true;
        // Both lists pair up by position: entry 0 is displayed as "q7val(view, field)" but inserts
        // "q7val()", subject to the bracket setting.
        context.items = {"\\style{+B}q7val\\style{-B}(view, field)", "count"};
        context.inserts = {"q7val()", "count()"};
        e = std::make_unique<Tf_editorphp>(context, chooser);
    }

    // Shown without blocking: the read-only state and the lists are set on show.
    void open(const QString &text)
    {
        e->setScript(text);
        e->show();
        // A failed ASSERT leaves only this helper; the calling test goes on. With the caret moved
        // to the end below, typed keys are appended to the given text.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.get()));
        e->setCaretIndex(int(text.size()));
    }
};

} // namespace

TEST_F(ScriptEditorTest, CompletionFollowsTheBracketRule)
{
    // The caret counts from the start of the inserted text: 6 lies between the brackets for "B"
    // and after "(" for "O", 5 lies after the bare name for "N". The 4 added below is the length
    // of "x = ".
    struct Case { const char *brackets; const char *text; int caret; };
    const Case cases[] = {{"B", "q7val()", 6}, {"O", "q7val(", 6}, {"N", "q7val", 5}};
    for (const Case &c : cases) {
        context.brackets = c.brackets;
        open("x = ");
        QTest::keyClicks(e->Editor, "q7");
        QTest::keyClick(e->Editor, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(e->completionShowing()) << c.brackets;
        EXPECT_EQ(e->completionShown(), QStringList({"q7val(view, field)"}));   // no markup
        QTest::keyClick(e->Editor, Qt::Key_Tab);
        EXPECT_FALSE(e->completionShowing());
        EXPECT_EQ(e->script(), QString("x = ") + c.text) << c.brackets;
        EXPECT_EQ(e->caretIndex(), 4 + c.caret) << c.brackets;
        e->hide();
    }
    // The pause after a trigger character opens it too; Enter takes the entry.
    context.brackets = "B";
    open("");
    QTest::keyClicks(e->Editor, "co");
    // The list opens only after a pause, so the event loop has to keep running here, for two
    // seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e->completionShowing(); }, 2000));
    EXPECT_EQ(e->completionShown(), QStringList({"count"}));
    QTest::keyClick(e->Editor, Qt::Key_Return);
    EXPECT_EQ(e->script(), "count()");
    EXPECT_EQ(e->caretIndex(), 6);
    // A bracket takes the entry too; its "(" is not typed twice.
    context.brackets = "O";
    open("");
    QTest::keyClicks(e->Editor, "q7");
    QTest::keyClick(e->Editor, Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClicks(e->Editor, "($x)");
    EXPECT_EQ(e->script(), "q7val($x)");
}

TEST_F(ScriptEditorTest, VariablesBeforeTheCaretAtTheEndOfTheList)
{
    open("$total = 1;\r\n$x = $total * 2;\r\n$later = 3;\r\n");
    e->setCaretIndex(int(e->script().indexOf("$later")));
    // Variables are collected up to the caret, so the caret must be placed first; "$later" begins
    // right there and stays out.
    e->aggiornavar();
    const QStringList inserts = e->completionList().inserts;
    EXPECT_EQ(inserts, QStringList({"q7val", "count", "$total", "$x"}));
    // Typing "$t" offers the one variable.
    e->setCaretIndex(int(e->script().size()));
    // "$later" now lies before the caret too but does not match "$t", and the half-typed "$t" is
    // not offered to itself.
    QTest::keyClicks(e->Editor, "$t");
    QTest::keyClick(e->Editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(e->completionShown(), QStringList({"$total"}));
    QTest::keyClick(e->Editor, Qt::Key_Tab);
    EXPECT_TRUE(e->script().endsWith("\r\n$total"));
}

TEST_F(ScriptEditorTest, LengthMessageInSingleLineModeOnly)
{
    const QString message = "Attention: expression code too long!\rPlease use script code instead.";
    struct Case { int length; bool singleLine; int messages; };
    const Case cases[] = {{255, true, 1}, {200, true, 0}, {300, false, 0}};
    for (const Case &c : cases) {
        prompter.clear();
        e->single_line_mode = c.singleLine;
        open("");
        // One insert call is one change, so 255 characters bring a single message and not one for
        // each character.
        e->Editor->insert(QString(c.length, 'a'));
        EXPECT_EQ(int(prompter.log.size()), c.messages) << c.length;
        if (c.messages) {
            EXPECT_EQ(prompter.lastText(), message);
            // Not refused: the text stays, and each further change warns again.
            EXPECT_EQ(e->script().size(), c.length);
            QTest::keyClicks(e->Editor, "b");
            EXPECT_EQ(int(prompter.log.size()), 2);
        }
        e->hide();
    }
}

TEST_F(ScriptEditorTest, F5InsertsTheSelectorAnswer)
{
    FieldChoice zero = ScriptedChooser::field("x");
    zero.itemField = "codice";
    zero.itemTable = "cli";
    zero.itemView = "clienti";
    zero.zeroValueChosen = true;
    // Taken in this order, one for each F5; the default FieldChoice at the end acts as a cancelled
    // selector.
    chooser.fields = {zero, ScriptedChooser::field("q7date()", SelectorPage::Functions), FieldChoice{}};
    e->current_program = "ordini";
    open("$a = OLD;");
    // Characters 5 to 7 are "OLD", so the answer replaces them and keeps the ";". The second F5
    // has no selection and inserts at index 0.
    e->selectRange(5, 8);
    QTest::keyClick(e->Editor, Qt::Key_F5);
    EXPECT_EQ(e->script(), "$a = q7zero('clienti','codice');");
    EXPECT_EQ(chooser.calls.last(), "call_scelta_campoprg(,1,1,1,1,)");
    e->setCaretIndex(0);
    QTest::keyClick(e->Editor, Qt::Key_F5);
    EXPECT_EQ(e->script(), "q7date()$a = q7zero('clienti','codice');");
    QTest::keyClick(e->Editor, Qt::Key_F5);   // cancelled: nothing changes
    EXPECT_EQ(e->script(), "q7date()$a = q7zero('clienti','codice');");
}

TEST_F(ScriptEditorTest, NothingChangesWhenNotHeld)
{
    context.held = false;
    // An answer is waiting, so the empty call log shows that F5 stops before it even asks the
    // chooser.
    chooser.fields = {ScriptedChooser::field("q7date()", SelectorPage::Functions)};
    open("$a = 1;");
    QTest::keyClicks(e->Editor, "xyz");
    QTest::keyClick(e->Editor, Qt::Key_Return);
    QTest::keyClick(e->Editor, Qt::Key_F5);
    QTest::keyClick(e->Editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(e->script(), "$a = 1;");
    EXPECT_TRUE(chooser.calls.isEmpty());
    EXPECT_FALSE(e->completionShowing());
}

TEST_F(ScriptEditorTest, BracketPairAfterTheCaretFirstAndOnlyInCode)
{
    // The code brackets are at 1 and 9, and at 13 and 15. The "(" at 7 is in a string and must not
    // count in the partner search, or it would take the ")" at 9 away from index 1.
    open("f($a, \"(\") + [1]");
    struct Case { int caret; int bracket; int partner; };
    const Case cases[] = {
        {1, 1, 9},     // "(" after the caret
        {10, 9, 1},    // ")" before the caret
        {8, -1, -1},   // the "(" before the caret is inside a string
        {13, 13, 15},  // "[" after the caret
        {3, -1, -1},
    };
    for (const Case &c : cases) {
        e->setCaretIndex(c.caret);
        EXPECT_EQ(e->bracketPair(), qMakePair(c.bracket, c.partner)) << c.caret;
    }
}

TEST_F(ScriptEditorTest, TextComesBackByteForByte)
{
    const QByteArray bytes("$a = '\x80\x81\x7F\x8F\x90\xA7';\r\n// \xE9t\xE9\r\nreturn_x;");
    const QString text = decodeAnsi(bytes);
    open(text);
    EXPECT_EQ(e->script(), text);
    EXPECT_EQ(encodeAnsi(e->script()), bytes);
    // Character indexes, not UTF-8 bytes: "Z" lands after the six code-page characters.
    e->setCaretIndex(12);
    // Six characters come before the code-page run, so index 12 is just before the closing quote.
    // Read as a UTF-8 offset, 12 would fall inside the run.
    QTest::keyClicks(e->Editor, "Z");
    QTest::keyClick(e->Editor, Qt::Key_Return);
    EXPECT_EQ(encodeAnsi(e->script()),
              QByteArray("$a = '\x80\x81\x7F\x8F\x90\xA7Z\r\n';\r\n// \xE9t\xE9\r\nreturn_x;"));
}

TEST_F(ScriptEditorTest, ModalRoundTripWithABracketPair)
{
    e->setScript("if ($a > 0) {\r\n    $b = f($a);\r\n}\r\n");
    const int result = runModal<Tf_editorphp>(*e, [&](Tf_editorphp &x) {
        EXPECT_EQ(x.windowTitle(), "ScriptEditor");
        // Index 3 is the "(" of the condition and 10 its ")". The labels count from one, so index
        // 3 on the first row reads "Column: 4".
        x.setCaretIndex(3);
        EXPECT_EQ(x.bracketPair(), qMakePair(3, 10));
        EXPECT_EQ(x.l_line->text(), "Line: 1");
        EXPECT_EQ(x.l_column->text(), "Column: 4");
        screenshot(x, "script_editor_bracket_pair");
        x.setCaretIndex(int(x.script().size()));
        // A lone "$" matches the variables and no function. Escape leaves it in the text, which is
        // why the saved script ends with it.
        QTest::keyClicks(x.Editor, "$");
        QTest::keyClick(x.Editor, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_EQ(x.completionShown(), QStringList({"$a", "$b"}));
        screenshot(x, "script_editor_completion");
        QTest::keyClick(x.Editor, Qt::Key_Escape);   // closes the proposal only
        EXPECT_FALSE(x.completionShowing());
        EXPECT_TRUE(x.isVisible());
        QTest::mouseClick(x.b_save, Qt::LeftButton);
    }, [&] { return e->exec(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(e->script(), "if ($a > 0) {\r\n    $b = f($a);\r\n}\r\n$");
}
