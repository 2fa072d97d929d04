// Widgets bound to a table: field binders and the data grid, driven with
// QTest key and mouse events offscreen.
#include <gtest/gtest.h>

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace kv;

namespace {

// The fixture is a two-row table with one bound editor per column, plus an unbound editor to move
// the focus to. The order of the members matters: answers must exist before scope refers to it,
// and the window, declared after the table, is destroyed first, so its widgets go while the table
// they show is still there.
struct Form {
    // The 30 is label's entry width, which the typing test checks by typing 40 characters. The
    // column order also gives the view columns of a TableModel built without a column list, so n
    // is column 4 there.
    Table t{QStringLiteral("t_menu"), {textCol(QStringLiteral("label"), 40, 30), boolCol(QStringLiteral("visible")),
                                       textCol(QStringLiteral("kind"), 10), memoCol(QStringLiteral("note")),
                                       intCol(QStringLiteral("n"))}};
    ScriptedPrompter answers;
    PrompterScope scope{answers};
    QWidget window;
    QLineEdit *label = new QLineEdit(&window);
    QCheckBox *visible = new QCheckBox(&window);
    QComboBox *kind = new QComboBox(&window);
    QPlainTextEdit *note = new QPlainTextEdit(&window);
    QLineEdit *number = new QLineEdit(&window);
    // No binder is made for this one. Giving it the focus makes a bound editor lose it, which is
    // what stores a typed value.
    QLineEdit *other = new QLineEdit(&window);
    Form()
    {
        // Sorting by n makes "first" the first row and "second" the next one. The unique key on
        // the same column is what lets a test provoke a refused post.
        t.setOrder({QStringLiteral("n")});
        t.addUniqueKey({QStringLiteral("n")});
        t.open();
        // The two rows differ in each column, so an editor that failed to follow a move would
        // show. The first note has CR LF line ends and the second is null, to cover the conversion
        // and the empty display.
        t.appendRows({{QStringLiteral("first"), true, QStringLiteral("A"), QStringLiteral("l1\r\nl2"), 1},
                      {QStringLiteral("second"), false, QStringLiteral("B"), QVariant(), 2}});
        // No row holds C, so choosing it is always a change of value.
        kind->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        auto *lay = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{label, visible, kind, note, number, other})
            lay->addWidget(w);
        new FieldBinder(&t, QStringLiteral("label"), label);
        new FieldBinder(&t, QStringLiteral("visible"), visible);
        new FieldBinder(&t, QStringLiteral("kind"), kind);
        new FieldBinder(&t, QStringLiteral("note"), note);
        new FieldBinder(&t, QStringLiteral("n"), number);
        // The editors take part in focus changes only once their window is shown and its events
        // are processed. The call to first() then fixes the starting row, wherever appending left
        // the table.
        window.show();
        QApplication::processEvents();
        t.first();
    }
    // Keys go in at the cursor or replace the selection, so a caller that wants to replace the old
    // text calls selectAll() before this. The focus change is processed before the first key, so
    // that the binder sees the same order of events as with a user.
    void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus();
        QApplication::processEvents();
        QTest::keyClicks(w, text);
    }
};

} // namespace

// Covers the direction from table to editor: a move, a value set by code and a cancel must each
// refresh the editors without any of them having the focus.
TEST(FieldBinder, ShowsTheCurrentRowAndFollowsMoves)
{
    Form f;
    EXPECT_EQ(f.label->text(), QStringLiteral("first"));
    EXPECT_TRUE(f.visible->isChecked());
    EXPECT_EQ(f.kind->currentText(), QStringLiteral("A"));
    // The stored CR LF arrives in the editor as a single line feed.
    EXPECT_EQ(f.note->toPlainText(), QStringLiteral("l1\nl2"));
    f.t.next();
    EXPECT_EQ(f.label->text(), QStringLiteral("second"));
    EXPECT_FALSE(f.visible->isChecked());
    EXPECT_EQ(f.kind->currentText(), QStringLiteral("B"));
    EXPECT_EQ(f.note->toPlainText(), QString());
    // The unposted value shows at once, and cancel brings back the stored "second".
    f.t.edit();
    f.t.setValue(QStringLiteral("label"), QStringLiteral("changed by code"));
    EXPECT_EQ(f.label->text(), QStringLiteral("changed by code"));
    f.t.cancel();
    EXPECT_EQ(f.label->text(), QStringLiteral("second"));
}

TEST(FieldBinder, TypingEntersEditAndLeavingStoresThroughSetText)
{
    Form f;
    QStringList seen;
    // The hook stands between the editor and the column: it records each text and must call
    // setValue itself for the text to reach the row. The size of seen therefore counts the stores.
    f.t.columnHooks(QStringLiteral("label")).setText = [&](Table &t, int c, const QString &text) {
        seen << text;
        t.setValue(c, text);
    };
    // With the old text selected, the 40 characters replace "first" instead of being added to it.
    f.label->selectAll();
    f.typeInto(f.label, QString(40, QLatin1Char('x')));
    EXPECT_EQ(f.t.state(), EditState::Edit);
    EXPECT_TRUE(seen.isEmpty()) << "stored when the editor is left, not per key";
    // Leaving label runs the hook once for all 40 keys. The column then holds 30 characters, and
    // the editor is refreshed to show the cut value as well.
    f.other->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(f.t.text(QStringLiteral("label")).size(), 30) << "typed values are cut to the entry width";
    EXPECT_EQ(f.label->text().size(), 30);

    // check box, combo box and memo
    f.visible->setFocus();
    // Row 1 starts checked, so one press of the space bar turns it to false.
    QTest::keyClick(f.visible, Qt::Key_Space);
    EXPECT_FALSE(f.t.asBool(QStringLiteral("visible")));
    f.kind->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a user's choice, so the
    // test emits it to stand for the user picking C.
    Q_EMIT f.kind->activated(2);
    EXPECT_EQ(f.t.text(QStringLiteral("kind")), QStringLiteral("C"));
    f.note->setFocus();
    // Ctrl+End puts the cursor behind "l2", so Return starts a third line there. The note keeps
    // the focus up to the post, so nothing but the post can bring its text into the row.
    QTest::keyClick(f.note, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(f.note, Qt::Key_Return);
    QTest::keyClicks(f.note, QStringLiteral("l3"));
    // posting writes the memo that is still being typed, with CR LF line ends
    f.t.post();
    EXPECT_EQ(f.t.text(QStringLiteral("note")), QStringLiteral("l1\r\nl2\r\nl3"));
    // An empty log means that no message and no question came up on the way.
    EXPECT_TRUE(f.answers.log.empty());
}

// The key that starts the row's edit is kept: entering edit state must not
// put the table's old value back over what was just typed.
TEST(FieldBinder, TheFirstKeyTypedOnARowInBrowseIsKept)
{
    Form f;
    ASSERT_EQ(f.t.state(), EditState::Browse);
    f.label->setFocus();
    QApplication::processEvents();
    // With the cursor behind "first", A starts the edit and B follows. If entering edit state
    // reloaded the editor, A would be lost and the text would not end as "firstAB".
    QTest::keyClick(f.label, Qt::Key_End);
    QTest::keyClicks(f.label, QStringLiteral("AB"));
    EXPECT_EQ(f.label->text(), QStringLiteral("firstAB"));
    f.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.t.text(QStringLiteral("label")), QStringLiteral("firstAB"));
    f.t.post();

    // The same is checked for the memo on row 2, whose note is null. Here the post collects the
    // text while the editor still has the focus.
    f.t.next();
    ASSERT_EQ(f.t.state(), EditState::Browse);
    f.note->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(f.note, QStringLiteral("xy"));
    f.t.post();
    EXPECT_EQ(f.t.text(QStringLiteral("note")), QStringLiteral("xy"));
    EXPECT_TRUE(f.answers.log.empty());
}

// "abc" is no integer, so storing it into n is refused. The refusal shows one error, cancels the
// row's edit and puts the old value back in the editor, leaving the table in browse state.
TEST(FieldBinder, ARefusedValueShowsItsMessageAndCancelsTheEdit)
{
    Form f;
    f.number->selectAll();
    f.typeInto(f.number, QStringLiteral("abc"));
    // Return stores the value without the focus leaving the editor.
    QTest::keyClick(f.number, Qt::Key_Return);
    EXPECT_EQ(f.t.state(), EditState::Browse);
    ASSERT_EQ(f.answers.log.size(), 1u);
    EXPECT_EQ(f.answers.log[0].kind, QStringLiteral("error"));
    EXPECT_EQ(f.number->text(), QStringLiteral("1")) << "the editor shows the value again";
    // a read-only table refuses the edit when typing starts
    f.t.setReadOnly(true);
    f.t.next();
    // A line edit has a read-only mode of its own; a check box has none, so it is disabled
    // instead.
    EXPECT_TRUE(f.label->isReadOnly());
    EXPECT_FALSE(f.visible->isEnabled());
}

// Checks both directions: a move of the table moves the view's current row, and a key or a click
// in the view moves the table.
TEST(DataGrid, ViewAndTableCurrentRowFollowEachOther)
{
    Form f;
    TableModel model(&f.t);
    DataGrid grid;
    grid.setTableModel(&model);
    grid.resize(500, 300);
    grid.show();
    QApplication::processEvents();
    // The grid takes over the table's current row when it gets its model, without a move being
    // needed.
    EXPECT_EQ(grid.currentIndex().row(), 0);
    f.t.last();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    grid.setFocus();
    QTest::keyClick(grid.viewport(), Qt::Key_Up);
    EXPECT_EQ(f.t.asInt(QStringLiteral("n")), 1);
    // a click on a row moves the table there
    const QRect r = grid.visualRect(model.index(1, 0));
    // visualRect() gives viewport coordinates, so the click is sent to the viewport and not to the
    // grid.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(f.t.asInt(QStringLiteral("n")), 2);
}

TEST(DataGrid, LeavingARowPostsAndF6Cancels)
{
    Form f;
    TableModel model(&f.t);
    DataGrid grid;
    grid.setTableModel(&model);
    grid.show();
    QApplication::processEvents();
    // Writing through the model starts the edit just as a cell editor would, which keeps the test
    // independent of the delegate.
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("edited")));
    EXPECT_EQ(f.t.state(), EditState::Edit);
    grid.setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(f.t.state(), EditState::Browse);
    // The table now stands on row 2, so the posted text is looked up by its key instead of being
    // read from the current row.
    EXPECT_EQ(f.t.lookup({QStringLiteral("n")}, {1}, QStringLiteral("label")).toString(), QStringLiteral("edited"));

    ASSERT_TRUE(model.setData(model.index(1, 0), QStringLiteral("to be dropped")));
    grid.setFocus();
    // F6 cancels the edit on the same row. Both the table and the model must give "second" again,
    // or the view would keep drawing the dropped text.
    QTest::keyClick(&grid, Qt::Key_F6);
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.text(QStringLiteral("label")), QStringLiteral("second"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("second"));
}

TEST(DataGrid, ARefusedPostShowsItsMessageAndIsCancelled)
{
    Form f;
    TableModel model(&f.t);
    DataGrid grid;
    grid.setTableModel(&model);
    grid.show();
    QApplication::processEvents();
    // row 2 takes the key of row 1: moving off it is refused
    f.t.last();
    // Column 4 is n, so this changes 2 to 1, which row 1 already has under the unique key.
    ASSERT_TRUE(model.setData(model.index(1, 4), 1));
    // The move triggers the post. Once that is refused and cancelled, n of "second" is 2 again and
    // the current row is still free to change to row 1.
    grid.setCurrentIndex(model.index(0, 0));
    EXPECT_EQ(f.t.state(), EditState::Browse);
    ASSERT_FALSE(f.answers.log.empty());
    EXPECT_TRUE(f.answers.lastText().contains(QStringLiteral("Key violation")));
    EXPECT_EQ(f.t.lookup({QStringLiteral("label")}, {QStringLiteral("second")}, QStringLiteral("n")).toInt(), 2);
    EXPECT_EQ(f.t.asInt(QStringLiteral("n")), 1) << "the move the user asked for is made after the cancel";
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST(DataGrid, TypingIntoACellUsesTheTable)
{
    Form f;
    // The column list sets the view's columns: label is column 0 and n column 1, whatever their
    // places in the table.
    TableModel model(&f.t, {{QStringLiteral("label"), QStringLiteral("Label")}, {QStringLiteral("n"), QString()}});
    DataGrid grid;
    grid.setTableModel(&model);
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();
    // The window is activated and the grid focused before F2, so that the key and the editor it
    // opens work as for a user.
    grid.activateWindow();
    grid.setFocus();
    grid.setCurrentIndex(model.index(1, 0));
    QTest::keyClick(&grid, Qt::Key_F2);
    // The cell editor is a child of the viewport, which is why it is searched for there.
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed text replace "second".
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("typed"));
    // The text is copied before Return, because the editor may be gone once its value is
    // committed.
    const QString typedText = editor->text();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();   // the delegate commits queued
    EXPECT_EQ(typedText, QStringLiteral("typed"));
    EXPECT_TRUE(f.answers.log.empty()) << f.answers.lastText().toStdString();
    // Committing the cell only puts the value into the row being edited. The post comes with the
    // move to the row above, after which the value is looked up by key.
    EXPECT_EQ(f.t.state(), EditState::Edit);
    EXPECT_EQ(f.t.text(QStringLiteral("label")), QStringLiteral("typed"));
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.lookup({QStringLiteral("n")}, {2}, QStringLiteral("label")).toString(), QStringLiteral("typed"));
}
