// The features the editors' grids share: the grid's and the columns' enter
// and exit signals, a lookup drop-down with its row count, a font colour per
// row, grey read-only columns, F5 and double click routed to the zoom, and a
// key hook that takes keys before the grid.
#include <gtest/gtest.h>

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kv;

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The fixture shows three rows in a grid whose first column is read-only. The grid is declared
// last and so is destroyed first, before the model and the table it shows.
struct GridForm {
    Table t{S("t_ops"), {intCol(S("id")), textCol(S("kind"), 30), textCol(S("ref"), 40)}};
    ScriptedPrompter answers;
    PrompterScope scope{answers};
    // The true marks id as read-only. View columns follow this list: 0 is id, 1 is kind and 2 is
    // ref, and the tests use these numbers.
    GridModel model{&t, {{S("id"), S("#"), true}, {S("kind"), S("Statement")}, {S("ref"), S("Object")}}};
    DataGrid grid;
    GridForm()
    {
        t.open();
        t.appendRows({{1, S("Message"), S("Box")}, {2, S("Block"), QString()}, {3, S("Remark"), S("x")}});
        t.first();
        grid.setTableModel(&model);
        // A fixed size and a shown grid give the cells rectangles on screen, which the mouse tests
        // need.
        grid.resize(500, 300);
        grid.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(GridFeatures, ColumnEnterAndExitAndGridEnter)
{
    GridForm f;
    QSignalSpy entered(&f.grid, &DataGrid::columnEntered);
    QSignalSpy exited(&f.grid, &DataGrid::columnExited);
    // This sets a known starting cell. The signals it may cause are cleared, so that the counts
    // below belong to the next move alone.
    f.grid.setCurrentIndex(f.model.index(0, 0));
    entered.clear();
    exited.clear();
    // Going from column 0 straight to 2 gives one exit with 0 and one enter with 2; column 1,
    // which was passed over, sends nothing.
    f.grid.setCurrentIndex(f.model.index(0, 2));
    ASSERT_EQ(exited.size(), 1);
    EXPECT_EQ(exited[0][0].toInt(), 0);
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0][0].toInt(), 2);
    // A row move in the same column is no column change.
    f.grid.setCurrentIndex(f.model.index(1, 2));
    EXPECT_EQ(entered.size(), 1);
    // A handler moving the focus on sends no second pair.
    QObject::connect(&f.grid, &DataGrid::columnEntered, &f.grid, [&](int c) {
        if (c == 1)
            f.grid.focusColumn(2);
    });
    // Entering column 1 brings entered from 1 to 2. The handler then moves the focus to column 2,
    // and as the count stays at 2, that second step was not signalled.
    f.grid.setCurrentIndex(f.model.index(1, 1));
    EXPECT_EQ(f.grid.focusedColumn(), 2);
    EXPECT_EQ(entered.size(), 2);

    QWidget window;
    auto *other = new QLineEdit(&window);
    // Changing the parent hides the grid, so this comes before window.show(), which shows its
    // children too.
    f.grid.setParent(&window);
    f.grid.move(0, 40);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    other->setFocus();
    QApplication::processEvents();
    // The spy is made only after the other editor has the focus, so it counts just the entry by
    // Tab.
    QSignalSpy gridEntered(&f.grid, &DataGrid::entered);
    f.grid.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The grid is a member of the fixture, but the window is destroyed first and deletes its
    // children. Without this the window would delete an object that was not made with new.
    f.grid.setParent(nullptr);
    EXPECT_EQ(gridEntered.size(), 1);
}

TEST(GridFeatures, LookupDropDownShowsItsRowsAndStoresAChosenItem)
{
    GridForm f;
    // The items are k0 to k13, with number 3 replaced by the kind of the third row, so that the
    // box can open on a stored value.
    QStringList items;
    for (int i = 0; i < 14; ++i)
        items << S("k%1").arg(i);
    items[3] = S("Remark");
    // Fourteen is above the 10 rows a QComboBox shows by default, so the check of
    // maxVisibleItems() proves that the count was passed on.
    f.grid.setLookupColumn(1, items, 14);
    f.grid.setCurrentIndex(f.model.index(2, 1));
    f.grid.edit(f.model.index(2, 1));
    auto *box = f.grid.viewport()->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 14);
    EXPECT_EQ(box->maxVisibleItems(), 14);
    EXPECT_EQ(box->currentText(), S("Remark"));
    // This changes the box alone. The table gets "k5", the item at index 5, once the cell is left
    // and the queued events are processed.
    box->setCurrentIndex(5);
    f.grid.setCurrentIndex(f.model.index(2, 2));   // leaves the cell: committed
    QApplication::processEvents();
    EXPECT_EQ(f.t.text(S("kind")), S("k5"));
    // A value that is no item is shown as text.
    EXPECT_EQ(f.model.data(f.model.index(1, 1)).toString(), S("Block"));
}

TEST(GridFeatures, RowColoursAndGreyReadOnlyColumns)
{
    GridForm f;
    // The function is asked per row, and an invalid QColor means no colour of its own. The model
    // then answers the role with an invalid value, so the view falls back to its normal text
    // colour.
    f.model.setRowForeground([&](int row) {
        const QString kind = f.model.data(f.model.index(row, 1)).toString();
        return kind == S("Message") ? QColor(Qt::red) : QColor();
    });
    // Column 2 is asked although the colour depends on column 1, which shows that it applies to
    // the whole row.
    EXPECT_EQ(f.model.data(f.model.index(0, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(f.model.data(f.model.index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(f.model.data(f.model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(f.model.data(f.model.index(0, 1), Qt::BackgroundRole).isValid());
    // Editing is barred twice: the flag keeps the view from opening an editor, and setData()
    // refuses a direct write, so id stays 1.
    EXPECT_FALSE(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(f.model.setData(f.model.index(0, 0), 7));
    EXPECT_EQ(f.t.asInt(S("id")), 1);
}

TEST(GridFeatures, F5AndDoubleClickGoToTheZoomAndTheKeyHookComesFirst)
{
    GridForm f;
    f.grid.setZoomEnabled(true);
    QSignalSpy zoom(&f.grid, &DataGrid::zoomRequested);
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.model.index(1, 2));
    // The signal carries the column of the current cell, here 2.
    QTest::keyClick(&f.grid, Qt::Key_F5);
    ASSERT_EQ(zoom.size(), 1);
    EXPECT_EQ(zoom[0][0].toInt(), 2);
    const QRect r = f.grid.visualRect(f.model.index(2, 1));
    // The click is on another row, so the table must have moved there, to id 3, as well as the
    // zoom being requested for column 1.
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(zoom.size(), 2);
    EXPECT_EQ(zoom[1][0].toInt(), 1);
    EXPECT_EQ(f.t.asInt(S("id")), 3);
    EXPECT_FALSE(f.grid.isEditingCell());   // no editor opened

    QStringList hooked;
    // Returning true takes the key away from the grid; false lets the grid handle it. A typed
    // character would otherwise start editing the cell, so a closed editor after 7 shows that the
    // hook came first.
    f.grid.setKeyHook([&](QKeyEvent *e) {
        if (e->text() != S("7"))
            return false;
        hooked << e->text();
        return true;
    });
    QTest::keyClick(&f.grid, Qt::Key_7);
    EXPECT_EQ(hooked, QStringList{S("7")});
    EXPECT_FALSE(f.grid.isEditingCell());
}

// --- pick lists, passwords, search, several rows, check marks, grouping ---------------

#include "dataaware/group_view.h"

#include <QAccessible>
#include <QCheckBox>
#include <QTreeWidget>

namespace {

// The fixture holds four rows for the pick list, password, search, selection, check mark and
// grouping tests. Their view order is alpha, beta, Bravo, gamma, and the row numbers in the tests
// rely on it.
struct ServerForm {
    Table t{S("t_servers"), {textCol(S("nome"), 30), textCol(S("password"), 30), textCol(S("dir"), 1),
                             boolCol(S("check"))}};
    ScriptedPrompter answers;
    PrompterScope scope{answers};
    GridModel model{&t, {{S("nome"), S("Name")}, {S("password"), S("Password")}, {S("dir"), S("Asc/Desc")},
                         {S("check"), S("Modify tables")}}};
    DataGrid grid;
    ServerForm()
    {
        t.open();
        // Text entered for dir is reduced to its first letter in upper case, so "descending" would
        // be stored as "D" in the one-character column.
        t.columnHooks(S("dir")).setText = [](Table &tt, int c, const QString &text) {
            tt.setValue(c, text.left(1).toUpper());
        };
        // The null password of beta covers a row without one. Two names start with b in different
        // letter case, for the search, and dir splits the rows two and two, for the grouping.
        t.appendRows({{S("alpha"), S("s3cret!"), S("A"), true},
                      {S("beta"), QString(), S("D"), false},
                      {S("Bravo"), S("pw2"), S("A"), false},
                      {S("gamma"), S("pw3"), S("D"), true}});
        t.first();
        grid.setTableModel(&model);
        grid.resize(600, 300);
        grid.show();
        QApplication::processEvents();
    }
    // Asks the grid and not the table, since a pick list or a mask makes the drawn text differ
    // from the stored one.
    QString shown(int row, int column) { return grid.cellText(row, column); }
};

} // namespace

TEST(GridFeatures, PickListShowsOneTextAndStoresAnother)
{
    ServerForm f;
    // In each pair the first text is shown and the second is stored.
    f.grid.setPickList(2, {{S("Ascending"), S("A")}, {S("Descending"), S("D")}}, 2);
    EXPECT_EQ(f.shown(0, 2), S("Ascending"));
    EXPECT_EQ(f.shown(1, 2), S("Descending"));
    f.grid.setCurrentIndex(f.model.index(0, 2));
    f.grid.edit(f.model.index(0, 2));
    auto *box = f.grid.viewport()->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), S("Descending"));
    EXPECT_EQ(box->currentText(), S("Ascending"));
    // Index 1 is Descending. Leaving the cell stores its "D", and the cell goes on showing the
    // long text.
    box->setCurrentIndex(1);
    f.grid.setCurrentIndex(f.model.index(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(f.t.text(S("dir")), S("D"));
    EXPECT_EQ(f.shown(0, 2), S("Descending"));
    // A stored value of no item is drawn as it is.
    f.t.edit();
    f.t.setValue(S("dir"), S("X"));
    f.t.post();
    EXPECT_EQ(f.shown(0, 2), S("X"));
}

TEST(GridFeatures, PasswordIsMaskedInDisplayToolTipAndAccessibleTextAndSurvivesAnEdit)
{
    ServerForm f;
    f.grid.setPasswordColumn(1);
    const QModelIndex pw = f.model.index(0, 1);
    // The mask has eight marks while the password has seven characters, and the three-character
    // one stored later gives the same eight, so the mask does not tell the length.
    EXPECT_EQ(f.model.data(pw, Qt::DisplayRole).toString(), S("********"));
    // A null password shows as empty, so the mask also tells that one is set.
    EXPECT_EQ(f.model.data(f.model.index(1, 1), Qt::DisplayRole).toString(), QString());
    // Views and assistive tools read these roles instead of the display text, so each of them must
    // keep the password out as well.
    for (int role : {int(Qt::ToolTipRole), int(Qt::StatusTipRole), int(Qt::WhatsThisRole),
                     int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)})
        EXPECT_FALSE(f.model.data(pw, role).toString().contains(S("s3cret"))) << role;
    EXPECT_EQ(f.shown(0, 1), S("********"));
    // What a screen reader reads of the cell.
    QAccessible::setActive(true);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&f.grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // The accessible cell is reached through the table interface by row and column, and its name,
    // description and value are checked one by one, as a reader may speak any of them.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(0, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->text(QAccessible::Name).contains(S("s3cret")));
    EXPECT_FALSE(cell->text(QAccessible::Description).contains(S("s3cret")));
    EXPECT_FALSE(cell->text(QAccessible::Value).contains(S("s3cret")));
    // The grab of the grid shows the mask only (nothing to compare in pixels,
    // but the cell's drawn text above is what paints).

    // Opening the entry and leaving it unchanged stores nothing.
    f.grid.setCurrentIndex(pw);
    // If the entry committed its text without regard to a change, the row would go into edit state
    // just by being visited. Browse state and the old password show that it does not.
    f.grid.edit(pw);
    auto *entry = f.grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    f.grid.setCurrentIndex(f.model.index(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.text(S("password")), S("s3cret!"));
    // A typed one is stored as typed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.grid.setCurrentIndex(pw);
    f.grid.edit(pw);
    // The DeferredDelete events sent above have removed the first entry. processEvents() alone can
    // leave it waiting, and the search could then return the old editor instead of the new one.
    entry = f.grid.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(entry, nullptr);
    // setText() resets the line edit's modified mark, so the change has to be recognised in
    // another way than by isModified().
    entry->setText(S("n3w"));
    f.grid.setCurrentIndex(f.model.index(0, 0));
    QApplication::processEvents();
    f.t.post();
    EXPECT_EQ(f.t.text(S("password")), S("n3w"));
    EXPECT_EQ(f.model.data(pw, Qt::DisplayRole).toString(), S("********"));
}

TEST(GridFeatures, IncrementalSearchInOneColumn)
{
    ServerForm f;
    f.grid.setIncrementalSearchColumn(0);
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.model.index(0, 0));
    // Both beta and Bravo match "b"; the search takes the first in row order.
    QTest::keyClicks(&f.grid, S("b"));
    EXPECT_EQ(f.t.text(S("nome")), S("beta"));
    // The key is added to the search text, giving "bR", which only Bravo starts with. The text
    // keeps the case as typed although the comparison ignores it.
    QTest::keyClicks(&f.grid, S("R"));   // letter case ignored
    EXPECT_EQ(f.t.text(S("nome")), S("Bravo"));
    EXPECT_EQ(f.grid.searchText(), S("bR"));
    // Back at "b", the search finds beta again, which is the row the next check expects to stay.
    QTest::keyClick(&f.grid, Qt::Key_Backspace);
    EXPECT_EQ(f.grid.searchText(), S("b"));
    QTest::keyClicks(&f.grid, S("x"));   // nothing starts so: the row stays
    EXPECT_EQ(f.t.text(S("nome")), S("beta"));
    EXPECT_FALSE(f.grid.isEditingCell());
    EXPECT_EQ(f.t.state(), EditState::Browse);
    // Another column edits as typed.
    f.grid.setCurrentIndex(f.model.index(3, 2));
    // Column 2 is not the search column, so the same kind of key opens the cell editor.
    QTest::keyClicks(&f.grid, S("a"));
    EXPECT_TRUE(f.grid.isEditingCell());
}

TEST(GridFeatures, SeveralRowsInTheOrderPicked)
{
    ServerForm f;
    f.grid.setMultiSelect(true);
    // Clicks in column 0 of the row; the modifier decides whether the click starts a new choice or
    // changes the present one.
    auto click = [&](int row, Qt::KeyboardModifiers m) {
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, m, f.grid.visualRect(f.model.index(row, 0)).center());
    };
    click(2, Qt::NoModifier);
    click(0, Qt::ControlModifier);
    click(3, Qt::ControlModifier);
    // The list keeps the order of the clicks, not that of the rows, so code working through it
    // must not expect it to be sorted.
    EXPECT_EQ(f.grid.pickedRows(), (QList<int>{2, 0, 3}));
    click(0, Qt::ControlModifier);   // picked off again
    EXPECT_EQ(f.grid.pickedRows(), (QList<int>{2, 3}));
    // These are the same picks as row numbers of the table, each mapped by the model from its
    // place in the view.
    EXPECT_EQ(f.grid.pickedTableRows(), (QList<int>{f.model.physicalRowAt(2), f.model.physicalRowAt(3)}));
    // A click without a modifier drops the earlier picks and leaves this row alone.
    click(1, Qt::NoModifier);
    EXPECT_EQ(f.grid.pickedRows(), QList<int>{1});
}

TEST(GridFeatures, CheckMarkColumnTurnsOverWithAClickOrTheSpaceBar)
{
    ServerForm f;
    f.grid.setCheckMarkColumn(3);
    const QModelIndex c = f.model.index(1, 3);
    EXPECT_EQ(f.model.data(c, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // One click near the cell's corner both moves to row 1 and turns its mark from false to true;
    // no first click is needed to select the cell.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, f.grid.visualRect(c).topLeft() + QPoint(3, 3));
    QApplication::processEvents();
    EXPECT_TRUE(f.t.asBool(S("check")));
    f.grid.setFocus();
    EXPECT_EQ(f.grid.currentIndex(), c);
    QTest::keyClick(&f.grid, Qt::Key_Space);
    EXPECT_FALSE(f.t.asBool(S("check")));
    // Posting here leaves browse state behind, so the last check can tell whether the read-only
    // click started an edit.
    f.t.post();
    // A read-only grid draws the mark and changes nothing.
    f.model.setReadOnly(true);
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, f.grid.visualRect(c).center());
    EXPECT_FALSE(f.t.asBool(S("check")));
    EXPECT_EQ(f.t.state(), EditState::Browse);
}

TEST(GridFeatures, GroupByViewGroupsReadOnlyAndChoosesTheRow)
{
    ServerForm f;
    GroupByView view(&f.grid);
    view.resize(600, 300);
    view.show();
    EXPECT_FALSE(view.boxShown());
    // Showing the box groups nothing yet; that takes a column chosen in it.
    view.toggleBox();
    EXPECT_TRUE(view.boxShown());
    EXPECT_FALSE(view.isGrouped());
    // A pending change is posted first.
    f.t.edit();
    f.t.setValue(S("nome"), S("alpha2"));
    // Asc/Desc is column 2 of the model but index 3 here, as one entry stands ahead of the
    // columns. The choice posts the pending "alpha2" before the groups replace the grid.
    view.groupColumn()->setCurrentIndex(3);   // "Asc/Desc"
    ASSERT_TRUE(view.isGrouped());
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.text(S("nome")), S("alpha2"));
    QTreeWidget *tree = view.groupTree();
    EXPECT_TRUE(f.grid.isHidden());
    EXPECT_FALSE(tree->isHidden());
    // The rows fall into A with alpha2 and Bravo, and D with beta and gamma. Within a group they
    // keep the table's order, so gamma is child 1 of D.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), S("Asc/Desc: A (2)"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), S("Asc/Desc: D (2)"));
    EXPECT_EQ(tree->topLevelItem(1)->child(1)->text(0), S("gamma"));
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Choosing a row in the tree moves the table to it, so the edit below works on gamma.
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    EXPECT_EQ(f.t.text(S("nome")), S("gamma"));
    // A change elsewhere shows in the groups.
    f.t.edit();
    f.t.setValue(S("dir"), S("A"));
    f.t.post();
    // Gamma went from D to A, so the count rises from 2 to 3. The item is fetched from the tree
    // again instead of being kept across the change.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), S("Asc/Desc: A (3)"));
    // Hiding the box shows the grid again.
    view.toggleBox();
    EXPECT_FALSE(view.isGrouped());
    EXPECT_FALSE(f.grid.isHidden());
    EXPECT_TRUE(tree->isHidden());
    f.grid.setParent(nullptr);   // the form owns it
}
